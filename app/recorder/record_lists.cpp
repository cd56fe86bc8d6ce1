// The recordings list "vg_listview_record_operation": the audio files of the recordings folder,
// newest first by the later of their birth and modification times, each with its length from
// the engine's tags; a tap plays a recording, a long press or the multi-select menu removes. The
// player's count and index are told of a removal only while it plays from this list.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/music/music.h"
#include "app/recorder/recorder.h"
#include "app/recorder/recorder_private.h"
#include "lists/listthread/listthread.h"
#include "lists/listview/gestures.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/rows.h"
#include "lists/listview/song_ops.h"
#include "lists/listview/touch_listview.h"
#include "musicdb/media_record.h"
#include "quarn/device/device.h"
#include "quarn/dialog/dialog.h"
#include "quarn/fs/fs.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/scroll.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"

namespace {

// Fills, shows and prunes the list of recordings. qn_record_install_lists registers the loader and
// the gestures; creating the list runs the loader, which scans the folder, sorts the rows and
// notes in the instance whether storage answered. Removal starts with a dialog and goes through
// confirm to the touched row or the ticked ones; each row leaves the page, then the list is
// rebuilt at its old scroll position. The instance carries state between these paths: state blocks
// playback while a recording runs, and remove_selected tells confirm what to remove.
constexpr int32_t kNoticeMs = 1000;
constexpr size_t kNameChars = 220;
constexpr int32_t kSideways = 7;  // the feature bit that lets a sideways drag move the page
constexpr const char16_t* kAudio[] = {u"mp3", u"wav",  u"flac", u"ape", u"wma", u"ogg",
                                      u"m4a", u"aac",  u"dsf",  u"dff", u"iso", u"mp2",
                                      u"aif", u"aiff", u"wave", u"opus"};

// Folds only A to Z, so "MP3" equals "mp3" while other letters must match exactly.
bool same_folded(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// Makes the storage folder when the listing fails: 0, or -1 (logged).
int32_t make_folder(const char16_t* pattern, qf_find* find) {
    const std::u16string p(pattern);
    const size_t cut = p.find(u"\\record_operation");
    const std::u16string root = p.substr(0, cut) + u"\\";
    // The part before the folder, "a:\" for "a:\record_operation\*", must already exist, or the
    // card is taken to be absent. A pattern without the folder's name is refused the same way.
    if (cut == std::u16string::npos || qfaccessW(root.c_str(), 0) != 0) {
        qn_log_error(kRecordTag, "TF is not insert \n");
        return -1;
    }
    // 17 is the length of "\record_operation", so the path made ends right after the folder's
    // name.
    if (qfmkdir(p.substr(0, cut + 17).c_str()) != 0) {
        qn_log_error(kRecordTag, "record dir_path create fail \n");
        return -1;
    }
    // The search starts afresh because the scan goes on with find as if its own first call had
    // worked.
    if (qffindfirst(pattern, find, QF_FIND_TIMES) != 0) {
        qn_log_error(kRecordTag, "record dir create fail \n");
        return -1;
    }
    return 0;
}

// False leaves the entry out of the list: folders, hidden and system entries, overlong paths,
// names of no known audio type, and files whose length cannot be read.
bool fill_row(const char16_t* pattern, const qf_find& f, qn_media_record* row) {
    if (f.attrib & (QF_ATTR_DIRECTORY | QF_ATTR_HIDDEN | QF_ATTR_SYSTEM) || f.name[0] == u'.')
        return false;
    char16_t name[260] = {};
    std::u16string_view(f.name).substr(0, kNameChars).copy(name, kNameChars);
    std::u16string path(pattern);
    path.pop_back();  // the "*"
    path += f.name;
    // The audio check also cuts the extension off name, so it must come before the display name is
    // made; path keeps the full file name.
    if (path.size() >= 260 || !record_is_audio_file(name)) return false;
    // Without a duration service no length is known, and no file is listed.
    const int32_t ms = qn_record_services_in_force().duration_ms
                           ? qn_record_services_in_force().duration_ms(path.c_str())
                           : -1;
    if (ms < 0) return false;
    *row = qn_media_record{};
    path.copy(row->path, 259);
    qn_record_display_name(name);
    std::char_traits<char16_t>::copy(row->name, name, 259);
    row->end_time = -1;
    row->ctime = f.time_create;
    row->mtime = std::max(f.time_create, f.time_write);
    // For recordings this field carries the length in milliseconds.
    row->year = ms;
    // The second line shows the length, rounded as every other screen rounds it (now playing
    // shows the same recording's length).
    char text[32];
    qn_song_length_text(ms, 1, text, sizeof text);
    qn_utf8_to_utf16(text, row->artist, 128);
    return true;
}

// A negative result puts x first, so an mtime of 200 comes before one of 100. Comparing instead of
// subtracting avoids overflow.
int32_t newest_first(const void* a, const void* b) {
    const auto* x = static_cast<const qn_media_record*>(a);
    const auto* y = static_cast<const qn_media_record*>(b);
    return x->mtime > y->mtime ? -1 : x->mtime < y->mtime ? 1 : 0;
}

bool player_plays(const qn_media_record* row) {
    return qn_record_player_on_recordings() && qn_listview_item_is_playing(row);
}

// Tells the player of a removed row, when it plays from this list.
void report_removed(int32_t count, int32_t row) {
    if (!qn_record_player_on_recordings()) return;
    qn_music_player_set_param(QN_PLAYER_PARAM_COUNT, count, 0);
    qn_music_player_on_item_removed(row);
}

// Removes row `row` from the page.
void drop_row(qn_listview* lv, int32_t row) {
    // The total is taken under the same lock as the removal, so the two agree; the player is told
    // after the unlock.
    qn_listview_lock_page(lv);
    if (lv->page_list) qn_list_remove(lv->page_list, row);
    const int32_t count = lv->page_list ? qn_list_get_count(lv->page_list) : 0;
    lv->row_total = count;
    qn_listview_unlock_page(lv);
    report_removed(count, row);
}

void confirm(qn_touch_dialog* d) {
    // Read before the close, since d is not used after it.
    qn_activity* a = d->activity;
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
    qn_listview* lv = qn_record_list(a);
    if (!lv) return;
    qn_record_instance* r = qn_record_get_instance();
    if (r && r->remove_selected) {
        // Consumed here, so a later dialog opened by a long press removes just the touched row.
        r->remove_selected = 0;
        qn_record_remove_selected(a);
        return;
    }
    const int32_t row = qn_listview_touched_row(lv);
    qn_media_record rec{};
    if (row < 0 || qn_listview_row_record(lv, row, &rec) != 0) return;
    if (player_plays(&rec)) qn_music_player_close();
    qn_listview_remove_song(&rec);
    drop_row(lv, row);
    qn_record_list_reload(a);
}

// Shared by both buttons: the view's name decides, and user_data, set in remove_created, leads
// back to the dialog.
int32_t remove_button(wmt_view* layer, qn_view* view, wmt_event* event) {
    auto* d = static_cast<qn_touch_dialog*>(view ? view->user_data : nullptr);
    if (!d || !qn_touch_dialog_row_press(layer, view, event)) return 1;
    if (std::strcmp(view->name, "record_remove_tv_yes") == 0)
        confirm(d);
    else
        qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
    return 1;
}

void remove_created(qn_touch_dialog* d, void*) {
    if (!d || !d->activity || !d->activity->layout) return;
    for (const char* name : {"record_remove_tv_yes", "record_remove_tv_no"}) {
        qn_view* v = qn_layout_find_view(d->activity->layout, name, QN_LAYOUT_KIND_TEXTVIEW);
        if (!v) continue;
        qn_view_set_user_data(v, d);
        qn_view_set_on_touch(v, remove_button);
    }
}

// ---- Gestures ---------------------------------------------------------------------------------

int32_t on_drag(qn_view* group, wmt_view* layer, wmt_event* event) {
    if (qn_listview* lv = qn_listview_of_group(group, layer)) {
        qn_record_instance* r = qn_record_get_instance();
        // Bit 7 is the mask 0x80. It is decided anew on each drag, so the page stays put sideways
        // while a recording runs and can move again once it has ended.
        if (r && r->state == 1)
            lv->features &= ~(1u << kSideways);
        else
            lv->features |= 1u << kSideways;
    }
    return qn_listview_on_scroll(group, layer, event);
}

int32_t on_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = qn_listview_of_group(group, layer);
    if (!lv) return 1;
    qn_record_instance* r = qn_record_get_instance();
    if (r && r->state == 1) {
        qn_touch_dialog_show("please_stop_record", lv->activity, kNoticeMs, nullptr);
        return 1;
    }
    const int32_t row = qn_listview_touched_row(lv);
    qn_media_record rec{};
    if (row < 0 || qn_get_list_record(lv->key, row, &rec) != 0 || !rec.path[0]) return 1;
    if (r) r->played = 1;
    qn_listview_play_online_row(lv, &rec, row, layer);
    qn_listview_start_cover_timer(lv);
    return 1;
}

int32_t on_long_press(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = qn_listview_of_group(group, layer);
    if (lv && qn_listview_touched_row(lv) >= 0 && lv->touch && lv->touch->row_count > 0)
        qn_record_remove_dialog_open(group, lv->activity);
    return 1;
}

int32_t on_scroll_end(qn_view* group, wmt_view* layer, wmt_event* event) {
    qn_listview* lv = qn_listview_of_group(group, layer);
    qn_activity* a = lv ? lv->activity : nullptr;
    if (a && layer && a->drag_axis == 1) {
        int32_t min = 0, max = 0;
        qn_scroll_get_range_x(a, layer, &min, &max);
        // A range of 0 is excluded: otherwise a page that cannot move, with x = 0, would count as
        // dragged to its end and close.
        if (max != 0 && layer->x >= max) {
            qn_log_debug("qn_record_operation_listview", "scroll end destroy!!\n");
            qn_activity_schedule_close(a, kRecordRoot);
            return 1;
        }
    }
    return qn_listview_on_scroll_end(group, layer, event);
}

// A sideways move of the list moves the recorder screen with it.
void follow(qn_listview* lv, const wmt_rect* rect, uint32_t flags) {
    // Vertical scrolling passes through without moving the screen; a change of x is handed on with
    // the same rect and flags.
    if (!lv || !rect || !(flags & WMT_GEOM_X)) return;
    wmt_view* screen = qn_activity_find_view(lv->activity, kRecordRoot);
    if (!screen) {
        qn_log_error(kRecordTag, "record_operation scroll_callback fail\n");
        return;
    }
    wmt_view_set_geometry(screen, rect, 0, flags);
}

}  // namespace

// Changes its argument on success: "take.1.MP3" becomes "take.1" and the result is 1. With no dot
// or an unknown extension, name stays as it was and the result is 0.
int32_t record_is_audio_file(char16_t* name) {
    if (!name) return 0;
    std::u16string_view n(name);
    const size_t dot = n.rfind(u'.');
    if (dot == std::u16string_view::npos) return 0;
    const std::u16string_view ext = n.substr(dot + 1);
    for (const char16_t* known : kAudio)
        if (same_folded(ext, known)) {
            name[dot] = 0;
            return 1;
        }
    return 0;
}

// Turns a name made by qn_record_time_name into a readable time: "2024-05-06_07-08-09" becomes
// "2024-05-06 07:08:09". Names shorter than 17 bytes, or without '-' at index 4 and '_' at index
// 10, stay untouched; 17 bytes are what makes index 16 valid.
void qn_record_display_name(char16_t* name) {
    char text[1040] = "";
    qn_utf16_to_utf8(name, text, sizeof text);
    if (std::strlen(text) < 17 || text[4] != '-' || text[10] != '_') return;
    text[10] = ' ';
    text[13] = ':';
    text[16] = ':';
    qn_utf8_to_utf16(text, name, 260);
}

// Appends to rows without clearing it first. 0 means the folder was read, even if no recording was
// found; -1 means bad arguments or no usable storage.
int32_t qn_record_operation_scan(const char16_t* pattern, qn_list* rows) {
    if (!pattern || !rows || !pattern[0]) return -1;
    // A card taken out counts as gone while its folder still answers: no recording of it is
    // listed, and the list and the record button say that no card is in.
    if (system_if_storage_mounted(pattern) == 0) {
        qn_log_error(kRecordTag, "TF is not insert \n");
        return -1;
    }
    qf_find f{};
    if (qffindfirst(pattern, &f, QF_FIND_TIMES) != 0 && make_folder(pattern, &f) != 0) return -1;
    // f already holds the first entry, from the call above or from make_folder, hence the test at
    // the end of the loop.
    do {
        qn_media_record row{};
        if (fill_row(pattern, f, &row)) qn_list_append(rows, &row);
    } while (qffindnext(&f) == 0);
    qffindclose(&f);
    return 0;
}

int32_t qn_record_operation_load(qn_touch_listview* v, qn_list** slot, int32_t size,
                                 int32_t* total) {
    qn_list* page = qn_listview_page_list(slot);
    if (!v || !v->listview || !page || !total) return -1;
    qn_record_instance* r = qn_record_get_instance();
    int32_t n = 0;
    if (qn_record_operation_scan(v->listview->key, page) != 0) {
        // The recorder_no_storage hook reads this to tell a missing card from a folder without
        // recordings.
        if (r) r->storage = 0;
        qn_list_clear(page);
    } else {
        if (r) r->storage = 1;
        n = qn_list_get_count(page);
        if (n > 1) qn_list_sort(page, newest_first, 0, n);
    }
    v->fixed_height = 1;
    qn_listview_set_counters(v, n, size);
    *total = n;
    // An empty list still answers 1; the true count is the one in *total.
    return n > 0 ? n : 1;
}

qn_listview* qn_record_list(qn_activity* a) {
    qn_listview* lv = nullptr;
    if (!a || qn_activity_find_listview(a, kRecordList, &lv) != 0) return nullptr;
    return lv;
}

// Rebuilds the list instead of refreshing it: pointers to the old one are dead afterwards, so the
// scroll position is read before and restored after.
void qn_record_list_reload(qn_activity* a) {
    qn_listview* lv = qn_record_list(a);
    const int32_t y = lv ? lv->scroll_y : 0;
    qn_record_operation_listview_create(a, kRecordPattern);
    if (qn_listview* made = qn_record_list(a); made && y > 0 && made->view) {
        // Fewer rows can make the old offset too large: with content 1000, view height 400 and an
        // old offset of 650, the new one is 600. Content shorter than the view gives 0.
        const int32_t bottom = std::max(0, made->content_height - made->view->h);
        const wmt_rect at = {made->view->scroll_x, std::min(y, bottom), 0, 0};
        wmt_view_set_scroll(made->view, &at, WMT_GEOM_Y);
        made->scroll_y = at.y;
    }
}

bool qn_record_player_on_recordings(void) {
    char16_t key[260] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    return std::u16string_view(key) == kRecordPattern;
}

void* qn_record_operation_listview_create(qn_activity* a, const char16_t* pattern) {
    if (!a || !pattern) return nullptr;
    // qn_record_list finds the list by its name, so an old one has to go before another is made.
    if (qn_listview* open = qn_record_list(a)) qn_listview_destroy(open);
    qn_listview* lv = qn_listview_create(a, kRecordList, pattern);
    if (!lv) {
        if (wmt_view* e = qn_activity_find_view(a, "vg_exception_orlo")) {
            const wmt_rect away = {360, 0, 0, 0};
            wmt_view_set_geometry(e, &away, 0, WMT_GEOM_X);
        }
        return nullptr;
    }
    lv->geometry_hook = follow;
    // The loader filled every row at creation: nothing is left for the list thread to bring.
    qn_list_set_ready(lv->root, 1);
    return lv;
}

// Only opens the dialog; the answer arrives later in remove_button, which remove_created attaches
// to both buttons.
int32_t qn_record_remove_dialog_open(qn_view*, qn_activity* a) {
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = remove_created;
    return qn_touch_dialog_show("record_remove", a, 0, &callbacks) ? 0 : -1;
}

void qn_record_remove_selected(qn_activity* a) {
    qn_listview* lv = qn_record_list(a);
    if (!lv) return;
    bool closed = false;
    // With A, B and C listed and A and B ticked, index 0 drops A and then B; C is then at 0 and
    // not ticked, and index 1 finds no row and ends the loop.
    for (int32_t row = 0;;) {
        qn_media_record rec{};
        if (qn_listview_row_record(lv, row, &rec) != 0) break;
        if (!qn_listview_song_ticked(lv, &rec)) {
            ++row;
            continue;
        }
        if (!closed && player_plays(&rec)) {
            qn_music_player_close();
            closed = true;
        }
        qn_listview_remove_song(&rec);
        drop_row(lv, row);  // the same index now holds the next row
    }
    // The menu goes before the reload, because the reload destroys lv.
    if (lv->mult_menu) qn_listview_mult_menu_destroy(lv->mult_menu);
    qn_record_list_reload(a);
}

void qn_record_install_lists(void) {
    qn_listview_fill_desc(kRecordList, qn_record_operation_load, nullptr);
    qn_view_gestures g{};
    g.drag = on_drag;
    g.fling = qn_listview_on_fling;
    g.click = on_click;
    g.down = qn_listview_on_down;
    g.long_press = on_long_press;
    g.scroll_end = on_scroll_end;
    qn_listview_fill_desc_gestures(kRecordList, &g);
}
