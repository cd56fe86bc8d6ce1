// The remove dialog of a book: the book leaves the book table and, with the box ticked (always
// from the folder explorer), its file goes too. A file that cannot be deleted keeps its row and
// the user is told. While the player plays from the book's folder, the folder lists lose the
// book and the player's position in its list moves back by one.
#include <algorithm>
#include <string>
#include <string_view>

#include "app/book/book.h"
#include "app/book/book_private.h"
#include "app/explorer/explorer.h"
#include "app/music/music.h"
#include "musicdb/media_record.h"
#include "musicdb/music_db.h"
#include "musicdb/system_lists.h"
#include "quarn/activity/activity.h"
#include "quarn/dialog/dialog.h"
#include "quarn/fs/fs.h"
#include "quarn/layout/layout.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "quarn/widgets/imageview.h"

namespace {

// Runs the remove dialog around one heap block holding a copy of the record, the tick and the
// mode. The buttons change or read that block: confirming picks between dropping the row alone and
// deleting the file as well, then shows a result notice. When the success notice closes, the list
// that the mode stands for is rebuilt. The player is reached through a replaceable table of
// functions.
constexpr int32_t kNoticeMs = 2000;
constexpr size_t kKeyChars = 259;

struct book_block {
    qn_media_record record;
    // Nonzero when the file is to be deleted too. It starts equal to the mode.
    int32_t select;
    // 0 for the book list, where the box can be changed; any other value is the explorer's case,
    // with the tick fixed.
    int32_t mode;
};

book_block* block_of(qn_touch_dialog* d) { return static_cast<book_block*>(d->create_data); }


qn_imageview* select_box(qn_touch_dialog* d) {
    qn_activity* a = d->activity;
    return a && a->layout ? reinterpret_cast<qn_imageview*>(qn_layout_find_view(
                                a->layout, "book_remove_iv_select", QN_LAYOUT_KIND_IMAGEVIEW))
                          : nullptr;
}

void flip_select(qn_touch_dialog* d) {
    book_block* b = block_of(d);
    qn_imageview* box = select_box(d);
    if (!b || !box || b->mode != 0) return;  // from the explorer the file always goes
    // The new value comes from the box's own state and is stored in the block, because confirm
    // reads the block and not the box.
    b->select = box->get_state(box) ? 0 : 1;
    box->select(box, b->select);
    if (d->scene_view) qn_view_invalidate(d->scene_view, &box->base);
}

const qn_book_player kMusicPlayer = {qn_music_player_is_open, qn_music_player_get_param,
                                     qn_music_player_set_param};
const qn_book_player* g_player = &kMusicPlayer;

// "a:\book\x.txt" gives "a:\book"; a path without a backslash gives an empty view. The result
// points into the argument, which must outlive it.
std::u16string_view folder_of(std::u16string_view path) {
    const size_t cut = path.rfind(u'\\');
    return cut == path.npos ? std::u16string_view() : path.substr(0, cut);
}

// Removes the book's row and file: false when the file could not be deleted (its row stays).
bool remove_with_file(const qn_media_record& r) {
    // A file that is already missing does not count as a failure, so its row can still go. The
    // file is deleted before the row, which lets a failure leave the database untouched.
    if (qfaccessW(r.path, 0) == 0 && qfremove(r.path) != 0) return false;
    // With the player closed the key stays empty, so the plain row removal below is taken.
    char16_t key[1024] = {};
    if (g_player->is_open()) g_player->get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    const std::u16string_view playing = folder_of(key);
    // The player plays from the book's own folder, not from one whose name merely begins alike.
    if (!playing.empty() && playing == folder_of(r.path)) {
        const std::u16string folder_key = std::u16string(playing) + u"\\*";
        qn_music_db_remove_book(&r, folder_key.c_str());
        int32_t first = 0, second = 0;
        g_player->get_param(QN_PLAYER_PARAM_OFFSETS, &first, &second);
        // The second offset moves from 5 to 4 but stays at 0 when it is 0; the first is written
        // back unchanged.
        g_player->set_param(QN_PLAYER_PARAM_OFFSETS, first, std::max(0, second - 1));
    } else {
        qn_delete_music_db(u"book", &r);
    }
    return true;
}

// Destroying and creating the list again loads its rows afresh. Nothing happens when the list is
// not open in this activity.
void refresh_book_list(qn_touch_dialog* d, void*) {
    qn_activity* a = d ? d->activity : nullptr;
    qn_listview* lv = nullptr;
    if (!a || qn_activity_find_listview(a, "vg_listview_book_list", &lv) != 1 || !lv) return;
    qn_listview_destroy(lv);
    qn_listview_create(a, "vg_listview_book_list", u"book");
}

void refresh_explorer(qn_touch_dialog* d, void*) {
    qn_activity* a = d ? d->activity : nullptr;
    qn_listview* top = nullptr;
    if (!a || qn_activity_current_listview(a, &top) != 1 || !top || !top->view ||
        !std::string_view(top->view->name).starts_with("vg_listview_explorer"))
        return;
    // The key is copied before any view is closed, since the list it belongs to may go with its
    // view.
    const std::u16string key = std::u16string(top->key).substr(0, kKeyChars);
    // A folder left empty is closed and not rebuilt.
    if (qn_explorer_folder_is_empty(key.c_str()) == 1) {
        qn_activity_close_view(a, top->view->name);
        return;
    }
    // The view name carries the folder depth. "a:\book\*" has two backslashes, so n is 1 and the
    // name ends in "##1"; "a:\*" gives 0 and no suffix.
    const int32_t n = int32_t(std::count(key.begin(), key.end(), u'\\')) - 1;
    std::string name = "vg_listview_explorer";
    if (n > 0) name += "##" + std::to_string(n);
    qn_activity_close_view(a, name.c_str());
    qn_listview* still = nullptr;
    // If a list with this key is still open after that, the current view is closed too and its
    // name is used for the new list.
    if (qn_activity_has_listview_key(a, key.c_str()) &&
        qn_activity_current_listview(a, &still) == 1 && still && still->view) {
        name = still->view->name;
        qn_activity_close_view(a, name.c_str());
    }
    qn_listview_create(a, name.c_str(), key.c_str());
}

void confirm(qn_touch_dialog* d) {
    book_block* b = block_of(d);
    if (!b) return;
    bool removed = true;
    if (b->select == 0)
        qn_delete_music_db(u"book", &b->record);
    else
        removed = remove_with_file(b->record);
    qn_touch_dialog_callbacks callbacks{};
    // The refresh waits for the success notice to close. A failure passes no callbacks, so the
    // list stays as it is.
    callbacks.on_close = b->mode == 0 ? refresh_book_list : refresh_explorer;
    qn_touch_dialog_show(removed ? "rm_success" : "rm_fail", d->activity, kNoticeMs,
                         removed ? &callbacks : nullptr);
    // Comes last because closing frees the block that b points to.
    qn_book_dialog_close(d);
}

void on_create(qn_touch_dialog* d, void*) {
    qn_activity* a = d->activity;
    book_block* b = block_of(d);
    if (!a || !a->layout || !b) return;
    d->user = reinterpret_cast<intptr_t>(b);
    qn_book_bind(d, "book_remove_tv_yes", QN_LAYOUT_KIND_TEXTVIEW, qn_book_button<confirm>);
    qn_book_bind(d, "book_remove_tv_no", QN_LAYOUT_KIND_TEXTVIEW,
                 qn_book_button<qn_book_dialog_close>);
    qn_book_bind(d, "book_remove_iv_select", QN_LAYOUT_KIND_IMAGEVIEW,
                 qn_book_button<flip_select>);
    // Shows the starting tick, which is set when the dialog opens from the explorer.
    if (qn_imageview* box = select_box(d)) box->select(box, b->select);
}

void on_close(qn_touch_dialog* d, void*) {
    delete block_of(d);
    d->create_data = nullptr;
    d->user = 0;
}

}  // namespace

// The pointer is kept and the table is not copied, so a table passed here must live as long as it
// is in use. Null brings back the music player.
void qn_book_set_player(const qn_book_player* player) { g_player = player ? player : &kMusicPlayer; }

qn_touch_dialog* qn_book_remove_dialog_show(qn_activity* a, const qn_media_record* record,
                                            int32_t mode) {
    if (!record) return nullptr;
    // The record is copied into the block, so the caller's may be a local, as in
    // qn_book_row_remove. The mode is passed twice, the first time as the starting tick.
    return qn_book_dialog_show("book_remove", a, book_block{*record, mode, mode}, on_create,
                               on_close);
}
