// Rows on screen: the row-template table a list takes from its layout, the walk over the rows a
// redraw meets and the binder that draws one row's pictures (cover, marks, arrows, playing mark,
// spinner) and hands its texts to the text binder (row_texts.cpp). Covers come from the cover
// slots the cover loader fills (covers.cpp).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "musicdb/music_db_read.h"
#include "quarn/activity/activity.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "lists/listthread/listthread.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/loaders.h"
#include "lists/listview/operations.h"
#include "lists/listview/radio_row.h"
#include "lists/listview/rows.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/system/list.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"

namespace {

// Turns a list's layout into a compact template table, then draws rows straight from that table on
// each redraw. Set-up fills the table, prepares blank cover slots, hooks the inner view's draw
// callback and starts the cover loader last. A redraw then computes which rows the rectangle
// touches, fetches a record for each and walks the templates in table order, image choice and text
// offset depending on that order. Cover slots are shared with the loader's thread and are read
// under the slot lock, while page data has its own lock. Teardown stops the loader before it
// releases the slots.
constexpr const char* kTag = "qn_listview_instance";

// Pairs a piece of a view's name with a binding kind. The match is by substring, so a layout may
// add a prefix or suffix to the name.
struct fragment_row {
    const char* fragment;
    int32_t binding;
};

// First match wins: "iv_shade_cover" holds "iv_cover"'s letters only after "shade_", so the
// order matters only where one fragment contains another.
constexpr fragment_row kFragments[] = {
    {"iv_cover", QN_BIND_COVER},       {"iv_shade_cover", QN_BIND_SHADE},
    {"iv_select", QN_BIND_SELECT},     {"iv_level", QN_BIND_LEVEL},
    {"iv_dsd", QN_BIND_DSD},           {"iv_aac", QN_BIND_MQA},
    {"iv_menu", QN_BIND_MENU},         {"iv_playing", QN_BIND_PLAYING},
    {"iv_enter", QN_BIND_ENTER},       {"menu_iv_icon", QN_BIND_MENU_ICON},
    {"iv_loading", QN_BIND_LOADING},   {"iv_line", QN_BIND_LINE},
    {"iv_remove", QN_BIND_REMOVE},     {"tv_title", QN_BIND_TITLE},
    {"tv_artist", QN_BIND_ARTIST},     {"tv_index", QN_BIND_INDEX},
    {"tv_count", QN_BIND_COUNT},       {"tv_duration", QN_BIND_DURATION},
    {"tv_time", QN_BIND_TIME},
};

// Kinds whose cover template shows one fixed icon per row.
constexpr int32_t kMenuKinds[] = {1, 22, 24, 33, 39, 40, 57, 58, 59, 60};

// Starts zeroed, so an entry that was not supplied is null. Callers here test the pointer before
// each call, and new uses must do the same.
qn_listview_row_services g_services{};

// Draws a row picture at its place. A row that straddles the top of a canvas page starts above
// the canvas: the part of its picture that falls inside is drawn, as the row's texts are, so no
// seam cuts a row's icons where one page meets the next.
void draw_picture(qn_canvas* canvas, const qn_bitmap* picture, const wmt_rect& at) {
    // The amount cut off is how far the place lies before the canvas's edge. With at.y = -10 and a
    // picture 40 high, top is 10: source rows 10 to 39 are drawn at y 0.
    const int32_t left = std::max(0, -at.x);
    const int32_t top = std::max(0, -at.y);
    if (left == 0 && top == 0) {
        qn_draw_image_at(canvas, picture, &at);
        return;
    }
    // The picture lies wholly outside; going on would give a source rectangle of zero or negative
    // size.
    if (left >= picture->width || top >= picture->height) return;
    const wmt_rect src = {left, top, picture->width - left, picture->height - top};
    const wmt_rect dst = {at.x + left, at.y + top, src.w, src.h};
    qn_draw_image_rect(canvas, picture, &dst, &src);
}

// Null when no hook is installed; set-up then stores no templates.
qn_layout* layout_of(qn_listview* lv) {
    const qn_listview_hooks* h = qn_listview_get_hooks();
    return h && h->activity_layout ? h->activity_layout(lv->activity) : nullptr;
}

int32_t child_count(const qn_view* v) { return v->children ? qn_list_get_count(v->children) : 0; }
// The list's elements are pointers to views, hence the second dereference. The result may be null,
// which collect accepts.
qn_view* child_at(const qn_view* v, int32_t i) {
    void* slot = qn_list_get(v->children, i);
    return slot ? *static_cast<qn_view**>(slot) : nullptr;
}

// Walks the tree depth first, parents before children, so the table follows the layout's order.
// Groups are passed through without an entry of their own. The shared counter n stops the walk at
// QN_ROW_TEMPLATES at every depth.
void collect(const qn_view* v, qn_row_template* out, int32_t* n) {
    if (!v || *n >= QN_ROW_TEMPLATES) return;
    const char* cls = v->head.name ? v->head.name : "";
    const bool group = std::strcmp(cls, "qn_viewgroup") == 0 || std::strcmp(cls, "qn_touch_listview") == 0;
    if (!group && std::strlen(cls) > 3) {
        qn_row_template& e = out[(*n)++];
        // Drops the "qn_" prefix: "qn_imageview" becomes "imageview", the form set-up compares
        // with.
        std::snprintf(e.kind, sizeof e.kind, "%s", cls + 3);
        std::snprintf(e.name, sizeof e.name, "%s", v->name);
    }
    // A nested touch list view has rows of its own, so its children must not become templates of
    // this list.
    if (std::strcmp(cls, "qn_touch_listview") == 0) return;
    for (int32_t i = 0; i < child_count(v) && *n < QN_ROW_TEMPLATES; ++i) collect(child_at(v, i), out, n);
}

// Climbs from the given view through its parents. The draw callback receives just a view, and this
// is how it gets back to the list; null means no touch list view was met.
qn_listview* listview_of(qn_view* rows) {
    if (!rows) return nullptr;
    // The rows view is the touch list view's inner group; the touch list view itself may be
    // handed in too.
    for (qn_view* v = rows; v; v = v->parent) {
        // The cast holds only for this class, so the name is checked first.
        if (v->head.name && std::strcmp(v->head.name, "qn_touch_listview") == 0)
            return reinterpret_cast<qn_touch_listview*>(v)->listview;
    }
    return nullptr;
}

bool is_dsd(const qn_media_record& r) { return r.format == 0xD5D0 || r.format == 0xD570; }

// Extra offset for the second text line: 16 when the theme setting is 0, otherwise none.
int32_t theme_shift() { return sys_data_get(SYS_DATA_THEME) == 0 ? 16 : 0; }

bool u16_eq(const char16_t* a, const char16_t* b) { return std::u16string_view(a) == std::u16string_view(b); }

bool key_is(const char16_t* key, const char16_t* text) {
    return std::u16string_view(key) == std::u16string_view(text);
}

bool key_has(const char16_t* key, const char16_t* text) {
    return std::u16string_view(key).find(text) != std::u16string_view::npos;
}

// The cover slot a row shows (the slot's picture, read under the slot lock), or null.
qn_bitmap* cover_picture(qn_listview* lv, const qn_media_record& r, int32_t n, const qn_row_template& t) {
    // Genre lists use slots as a fixed picture table indexed by genre, not by song. The range
    // check turns an unknown genre into null, and pick_image then shows the template's own
    // picture.
    if (lv->kind == 5 && lv->genre_pictures) {
        const int32_t g = qn_listview_genre_index(lv, r.name);
        return g >= 0 && g < QN_COVER_SLOTS ? lv->cover_slots[g].picture : nullptr;
    }
    // Row n shows template image n. Rows past the eighth get null here and fall back to image 0 in
    // pick_image.
    for (int32_t k : kMenuKinds)
        if (lv->kind == k) return n >= 0 && n < QN_ROW_TEMPLATE_IMAGES ? t.images[n] : nullptr;
    // Streaming rows are matched by cover path, other rows by song path. Kind 18 takes the
    // decision from the player's list key in place of its own.
    bool by_cover_path = qn_listview_is_streaming_key(lv->key) != 0;
    if (lv->kind == 18) {
        char16_t key[260] = {};
        if (g_services.player_list) g_services.player_list(key, nullptr, nullptr);
        by_cover_path = qn_listview_is_streaming_key(key) != 0;
    }
    for (qn_cover_slot& s : lv->cover_slots) {
        // A picture alone proves nothing: set-up gives slots blank bitmaps before any cover has
        // arrived. The valid flag tells the two apart.
        if (!s.valid || !s.picture) continue;
        // The test for a non-empty path keeps a record without one from matching a slot whose path
        // is empty too.
        if (by_cover_path ? (r.album_pic_path[0] && std::strncmp(s.path, r.album_pic_path, sizeof s.path) == 0)
                          : (r.path[0] && u16_eq(s.wpath, r.path)))
            return s.picture;
    }
    return nullptr;
}

// Compares the row with the player's current record. Without the player services, or with no
// player open, no row counts as playing.
bool is_playing_row(const qn_media_record& r) {
    if (!g_services.player_open || !g_services.player_open() || !g_services.player_list) return false;
    char16_t key[260] = {};
    qn_media_record cur{};
    g_services.player_list(key, nullptr, &cur);
    // Paths starting with 'h' are compared by record id, except under the "dlna" key and keys that
    // begin with "net_radio", which go by path below.
    if (cur.path[0] == u'h' && !key_is(key, u"dlna") && std::u16string_view(key).substr(0, 9) != u"net_radio")
        return cur.id == r.id;
    // The cue id is compared as well, so rows sharing one file path are not all marked.
    return cur.path[0] && u16_eq(cur.path, r.path) && cur.cue_id == r.cue_id;
}

// Steps at most one frame per call, and only after more than 200 ms. The frame and its time belong
// to the list, so rows drawn in one pass share the animation. The unsigned subtraction stays right
// when the tick count wraps.
qn_bitmap* spinner_frame(qn_listview* lv, const qn_row_template& t) {
    const uint32_t now = qn_get_tick_count();
    if (now - lv->spinner_tick > 200) {
        lv->spinner_tick = now;
        ++lv->spinner_frame;
    }
    // Wraps at the first missing image: with three pictures the frames run 0, 1, 2, and 3 finds
    // null and returns to 0.
    if (lv->spinner_frame < 0 || lv->spinner_frame >= QN_ROW_TEMPLATE_IMAGES || !t.images[lv->spinner_frame])
        lv->spinner_frame = 0;
    return t.images[lv->spinner_frame];
}

// The picture an image template shows on row n; `shift` takes the second line's text shift.
qn_bitmap* pick_image(qn_listview* lv, const qn_row_template& t, const qn_media_record* r, int32_t n,
                      int32_t* shift) {
    const bool multi = lv->multi_select_mode != 0;
    // Null means that nothing is drawn for this template on this row. The caller has checked that
    // image 0 exists, which is why image 0 serves as the fallback throughout.
    switch (t.binding) {
    case QN_BIND_COVER: {
        // The system language list marks the language in use only (by its table index: asking
        // the row's language would load that language's fonts).
        if (lv->kind == 32 &&
            n != sys_data_language_to_index(int32_t(sys_data_get(SYS_DATA_LANGUAGE))))
            return nullptr;
        qn_bitmap* p = nullptr;
        {
            // The lock is held for the lookup alone. It is not recursive, and the binder takes it
            // again to draw the cover, so it must be free on return.
            std::lock_guard<qn_slot_lock> guard(lv->slot_lock);
            p = cover_picture(lv, *r, n, t);
        }
        // Values 3, 4 and 5 pick template images 1, 2 and 3 and override any cover found above; a
        // missing image falls back to image 0.
        if (r->has_child_file == 3) return t.images[1] ? t.images[1] : t.images[0];
        if (r->has_child_file == 4) return t.images[2] ? t.images[2] : t.images[0];
        if (r->has_child_file == 5) return t.images[3] ? t.images[3] : t.images[0];
        return p ? p : t.images[0];
    }
    case QN_BIND_SELECT: {
        if (!multi) return nullptr;
        const bool selected = qn_listview_song_ticked(lv, r) != 0;
        return selected && t.images[1] ? t.images[1] : t.images[0];
    }
    case QN_BIND_LEVEL:
        // Such a row shows the QN_BIND_MQA picture instead of a level mark, and just the text
        // offset is set here.
        if (r->mqa) {
            *shift = 2;
            return nullptr;
        }
        // Keeps the index below within range: quality 1 to 3 maps to images 0 to 2.
        if (is_dsd(*r) || r->quality < 1 || r->quality > 3) return nullptr;
        *shift = r->quality == 3 ? theme_shift() : 0;
        return t.images[r->quality - 1];
    case QN_BIND_DSD:
        if (!is_dsd(*r) || r->mqa) return nullptr;
        *shift = theme_shift();
        return t.images[0];
    case QN_BIND_MQA:
        return r->mqa ? t.images[0] : nullptr;
    case QN_BIND_MENU:
    case QN_BIND_ENTER:
        return multi ? nullptr : t.images[0];
    case QN_BIND_PLAYING:
        if (!is_playing_row(*r)) return nullptr;
        // Remembers where the mark was last drawn; set-up resets it to -1.
        lv->playing_mark_row = n;
        return g_services.player_state && g_services.player_state() == 1 && t.images[1] ? t.images[1]
                                                                                       : t.images[0];
    case QN_BIND_MENU_ICON:
        // Row 0 carries no icon in these lists, which also keeps n - 1 below from going negative.
        if (n == 0 || multi) return nullptr;
        if (key_is(lv->key, u"m3u") || key_is(lv->key, u"folder")) return t.images[n == 1 ? 1 : 2];
        if (key_has(lv->key, u".m3u") || key_has(lv->key, u"book_mark")) return t.images[1];
        if (std::u16string_view(lv->key).substr(0, 18) == u"list_radio_collect")
            return t.images[n == 1 ? 1 : 0];
        // Icons start at row 1: row 1 takes image 0 and row 8 image 7, while row 9 and later get
        // none.
        return n - 1 < QN_ROW_TEMPLATE_IMAGES ? t.images[n - 1] : nullptr;
    default:
        return t.images[0];
    }
}

// The spinner runs while the list's data is not ready, and also while the player changes tracks.
bool spinner_shows(qn_listview* lv) {
    return !qn_list_is_ready(lv->root) || (g_services.player_busy && g_services.player_busy());
}

}  // namespace

// Copies the table, so the caller's structure need not outlive the call. Null puts back the empty
// table.
void qn_listview_set_row_services(const qn_listview_row_services* services) {
    g_services = services ? *services : qn_listview_row_services{};
}
const qn_listview_row_services& qn_listview_row_services_get(void) { return g_services; }

int32_t qn_listview_binding_kind(const char* name) {
    if (!name || !name[0]) return -1;
    for (const fragment_row& f : kFragments)
        if (std::strstr(name, f.fragment)) return f.binding;
    return -1;
}

// Set-up for lists that take their templates from their own view tree: collects the entries, then
// hands them on.
int32_t qn_listview_default_row_setup(qn_touch_listview* view) {
    if (!view || !view->listview) return -1;
    qn_row_template entries[QN_ROW_TEMPLATES]{};
    int32_t n = 0;
    collect(view->listview->root, entries, &n);
    return qn_listview_setup_row_views(view, entries, n);
}

// May run again on the same list: counters and marks are reset first and the table is rebuilt. The
// given entries supply names and kinds, while pictures, places and colours come from the layout's
// nodes.
int32_t qn_listview_setup_row_views(qn_touch_listview* view, const qn_row_template* entries,
                                    int32_t count) {
    qn_listview* lv = view ? view->listview : nullptr;
    if (!lv) return -1;
    lv->image_templates = lv->text_templates = 0;
    lv->cover_template = -1;
    lv->playing_mark_row = -1;
    lv->press_row = -1;
    qn_layout* layout = layout_of(lv);
    count = std::clamp(count, 0, int32_t(QN_ROW_TEMPLATES));
    // Counts entries kept, not entries read. Skipped ones leave no gap, which matters because the
    // binder stops at the first empty kind.
    int32_t stored = 0;
    for (int32_t i = 0; i < count && entries; ++i) {
        qn_row_template e = entries[i];
        e.view = nullptr;
        const int32_t binding = qn_listview_binding_kind(e.name);
        if (binding >= 0) {
            e.binding = binding;
        } else if (e.name[0]) {
            qn_log_error(kTag, "line:%d,must deal with\n", __LINE__);
        }
        if (!layout) continue;
        if (std::strcmp(e.kind, "imageview") == 0) {
            auto* node = static_cast<qn_layout_imageview_node*>(
                qn_layout_find_node(layout, e.name, QN_LAYOUT_KIND_IMAGEVIEW));
            if (!node) continue;
            // Must be taken before stored moves on, as it is the index this entry is about to get.
            if (std::strstr(e.name, "iv_cover")) lv->cover_template = stored;
            e.view = node->view;
            for (int32_t k = 0; k < QN_ROW_TEMPLATE_IMAGES; ++k) e.images[k] = node->images[k];
            e.rect = node->rect;
            ++lv->image_templates;
        } else if (std::strcmp(e.kind, "textview") == 0) {
            auto* node = static_cast<qn_layout_textview_node*>(
                qn_layout_find_node(layout, e.name, QN_LAYOUT_KIND_TEXTVIEW));
            if (!node) continue;
            e.view = node->view;
            if (auto* tv = reinterpret_cast<qn_textview*>(node->view)) tv->set_type(tv, 37);
            e.rect = node->rect;
            e.color = node->color;
            e.focus_color = node->focus_color;
            ++lv->text_templates;
        } else {
            continue;
        }
        lv->row_templates[stored++] = e;
    }
    // Clears what an earlier, longer set-up may have left; the empty kind here also ends the
    // binder's walk.
    for (int32_t i = stored; i < QN_ROW_TEMPLATES; ++i) lv->row_templates[i] = qn_row_template{};
    if (qn_listview_has_feature(lv, 0) && lv->cover_template >= 0) {
        const qn_bitmap* tpl = lv->row_templates[lv->cover_template].images[0];
        std::lock_guard<qn_slot_lock> guard(lv->slot_lock);
        for (qn_cover_slot& s : lv->cover_slots) {
            // Slots that already have a picture keep it, so repeated set-up does not allocate
            // again.
            if (s.picture || !tpl) continue;
            s.picture = qn_bitmap_create(tpl->width, tpl->height, tpl->format);
            if (s.picture) std::memset(s.picture->pixels, 0, size_t(s.picture->size));
        }
    }
    std::memset(lv->covered, 0, sizeof lv->covered);
    if (lv->kind == 2) {
        const int32_t slashes = qn_listview_key_backslashes(lv->key);
        // The number is the backslash count less 2: a key with four gives
        // "vg_listview_explorer##2".
        if (slashes > 3) std::snprintf(lv->covered[0], sizeof lv->covered[0], "vg_listview_explorer##%d", slashes - 2);
    }
    // Rows are drawn from the templates: the touch list view makes no row views of its own.
    if (stored > 0 && view->inner) {
        view->make_row = [](qn_touch_listview*, int32_t, qn_view*, int32_t) -> qn_view* { return nullptr; };
        qn_view_set_on_draw_rect(view->inner, qn_listview_bind_visible_rows);
    }
    // Comes last because the loader's thread writes the slots, which need their pictures and sizes
    // by then.
    if (qn_listview_has_feature(lv, 0) && lv->cover_template >= 0) qn_listview_start_covers(lv, QN_COVER_SLOTS);
    return 0;
}

void qn_listview_rows_free(qn_listview* lv) {
    if (!lv) return;
    // The loader goes first, since its thread writes the slots released below.
    if (lv->cover_loader && g_services.cover_stop) g_services.cover_stop(lv->cover_loader);
    lv->cover_loader = nullptr;
    std::lock_guard<qn_slot_lock> guard(lv->slot_lock);
    for (qn_cover_slot& s : lv->cover_slots) {
        qn_bitmap_release(s.picture);
        s.picture = nullptr;
        s.valid = 0;
    }
    qn_bitmap_release(lv->press_picture);
    lv->press_picture = nullptr;
    lv->genre_pictures = 0;
    if (lv->genre_words) qn_list_destroy(lv->genre_words);
    lv->genre_words = nullptr;
}

// Looks in the current page, then in the item cache, holding the page lock throughout. It never
// reads the database, so the binder can call it while drawing.
int32_t qn_listview_loaded_record(qn_listview* lv, int32_t n, qn_media_record* out) {
    if (!lv || !out || n < 0) return -1;
    qn_touch_listview* t = lv->touch;
    if (!t || t->page_size <= 0) return -1;
    qn_listview_lock_page(lv);
    const int32_t place = n % t->page_size;
    const qn_media_record* found = nullptr;
    // The place alone is ambiguous. With page size 10 and page start 20, row 23 has place 3 and
    // matches, while row 33 also has place 3 but fails the test and goes to the cache.
    if (n == t->page_start + place && lv->page_list)
        found = static_cast<const qn_media_record*>(qn_list_get(lv->page_list, place));
    if (!found && lv->item_cache)
        if (qn_cached_item* c = qn_listview_find_cached_item(lv->item_cache, n)) found = &c->record;
    // Copied before unlocking, because the pointer refers to shared page or cache memory.
    if (found) *out = *found;
    qn_listview_unlock_page(lv);
    return found ? 0 : -1;
}

int32_t qn_listview_row_record(qn_listview* lv, int32_t n, qn_media_record* out) {
    if (!lv || !out || n < 0) return -1;
    // Radio rows are the radio module's records, not media records.
    if (lv->kind == 51) return qn_radio_listview_row_record(lv, n, out);
    if (qn_listview_loaded_record(lv, n, out) == 0) return 0;
    char16_t key[260] = {};
    int32_t offset = n;
    if (key_is(lv->key, u"cur_songlist")) {
        int32_t offsets[2] = {0, 0};
        if (g_services.player_list) g_services.player_list(key, offsets, nullptr);
        // Rows of the current song list are counted from the player's offsets: with offsets 3 and
        // 2, row 4 reads record 9 of the player's list.
        offset += offsets[0] + offsets[1];
    } else {
        // Copies 259 units into a zeroed buffer of 260, so the terminator is certain.
        std::char_traits<char16_t>::copy(key, lv->key, 259);
    }
    qn_media_record r{};
    // Reads into a local record, leaving the caller's untouched on failure. A record without a
    // path counts as a failure.
    if (qn_select_music_db(&r, offset, 1, QN_SELECT_RECORD, key) != 0 || !r.path[0]) return -1;
    *out = r;
    return 0;
}

// Three looks in order of preference: the view's own highlight rectangle, the theme's picture, or
// a plain tint when that picture is absent or smaller than the row.
void qn_listview_draw_press(qn_listview* lv, qn_view* view, qn_canvas* canvas) {
    if (!lv || !view || !canvas || !lv->touch || lv->row_height <= 0) return;
    const uint32_t tint = view->focus_color ? view->focus_color : 0x16FFFFFFu;
    if (view->highlight) {
        wmt_rect h = view->highlight_rect;
        // Folds y into the canvas height. C++ keeps the sign in %, hence the second step: with
        // height 480, y = -30 becomes 450 and y = 500 becomes 20.
        if (canvas->height > 0) h.y = ((h.y % canvas->height) + canvas->height) % canvas->height;
        qn_draw_blend_rect(canvas, &h, &h, tint);
        return;
    }
    if (lv->press_row < 0 || lv->press_row >= lv->touch->row_count) return;
    // The touched row, in the canvas's content coordinates, less its bottom line.
    const int32_t w = lv->row_width > 0 ? lv->row_width : canvas->width;
    wmt_rect h = {canvas->origin_x, canvas->origin_y + lv->press_row * lv->row_height, w,
                  lv->row_height - 2};
    const qn_bitmap* picture = lv->press_picture;
    if (!picture || picture->width < w || picture->height < h.h) {
        qn_draw_blend_rect(canvas, &h, &h, tint);
        return;
    }
    // The theme's picture, cut to the row.
    const wmt_rect cut = {h.x, h.y, w, h.h};
    const int32_t top = std::max(0, -cut.y);
    if (top >= cut.h) return;
    const wmt_rect src = {0, top, cut.w, cut.h - top};
    const wmt_rect dst = {cut.x, cut.y + top, src.w, src.h};
    qn_draw_image_rect(canvas, picture, &dst, &src);
}

namespace {

// Widens one half-open range, blank_first up to but not including blank_end, to take in row n.
// Blank rows 7 and then 4 give 4 to 8, so rows between may be included though they are loaded. An
// end not above the start means empty.
void note_blank_row(qn_listview* lv, int32_t n) {
    if (lv->blank_end <= lv->blank_first) {
        lv->blank_first = n;
        lv->blank_end = n + 1;
        return;
    }
    lv->blank_first = std::min(lv->blank_first, n);
    lv->blank_end = std::max(lv->blank_end, n + 1);
}

}  // namespace

// The inner view's draw callback. The pressed look is drawn first, so that pictures and texts land
// on top of it.
int32_t qn_listview_bind_visible_rows(wmt_view* layer, qn_view* view, qn_canvas* canvas,
                                      const wmt_rect* rect) {
    qn_listview* lv = listview_of(view);
    if (!lv || !canvas || !rect || lv->row_height <= 0 || !lv->touch) return -1;
    qn_listview_draw_press(lv, view, canvas);
    const int32_t top = canvas->first_row + canvas->origin_y;  // the rows view's first content row
    const int32_t y = std::max(0, rect->y - top);
    const int32_t first = y / lv->row_height;
    // Rounds up to include a row that is partly covered. With rows 60 high, y = 50 and a height of
    // 100, first is 0 and last is 3, so rows 0, 1 and 2 are drawn.
    int32_t last = (y + rect->h) / lv->row_height + ((y + rect->h) % lv->row_height ? 1 : 0);
    last = std::min(last, lv->touch->row_count);
    // An empty list still gets one pass as row 0, giving the text binder and the spinner a chance
    // to draw.
    if (first == 0 && last <= 0 && lv->touch->row_count <= 0) {
        qn_listview_bind_row(layer, view, canvas, rect, 0, 0);
    }
    for (int32_t n = first; n < last; ++n) qn_listview_bind_row(layer, view, canvas, rect, n, first);
    lv->rows_drawn = 0;
    return 0;
}

// Finds the row's record, then draws the templates in table order. A missing record is not an
// error: texts are called with null, the spinner may still show, and other pictures are skipped.
int32_t qn_listview_bind_row(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect*,
                             int32_t n, int32_t) {
    qn_listview* lv = listview_of(view);
    if (!lv || !canvas) return -1;
    qn_media_record record{};
    bool has = false;
    if (lv->pages_ahead && lv->kind != 51 && qn_list_is_ready(lv->root)) {
        // A row whose page is not in yet is drawn empty now and again once its page is in: the
        // frame does not wait for the database.
        has = qn_listview_loaded_record(lv, n, &record) == 0;
        if (!has) note_blank_row(lv, n);
    } else if (qn_list_is_ready(lv->root) || lv->touch->row_count > 0) {
        has = qn_listview_row_record(lv, n, &record) == 0;
    }
    // Fills in a marker found for this song's path when the record has none. Just the local copy
    // changes, and it must happen before the walk, since several picture choices depend on it.
    if (has && !record.mqa && record.path[0]) {
        std::lock_guard<qn_slot_lock> guard(lv->slot_lock);
        for (const qn_mqa_slot& s : lv->mqa_slots)
            if (s.marker && u16_eq(s.path, record.path)) {
                record.mqa = s.marker;
                break;
            }
    }
    const int32_t row_y = canvas->origin_y + n * lv->row_height;
    const int32_t dx = lv->multi_select_mode ? QN_MULTI_SELECT_SHIFT : 0;
    // Carries the offset from mark templates to the text templates after them. A text that stands
    // before the marks in the table gets 0.
    int32_t shift = 0;
    for (int32_t i = 0; i < QN_ROW_TEMPLATES; ++i) {
        const qn_row_template& t = lv->row_templates[i];
        if (!t.kind[0]) break;
        if (std::strcmp(t.kind, "textview") == 0) {
            qn_listview_bind_text(lv, layer, canvas, has ? &record : nullptr, n, i, shift);
            continue;
        }
        if (!t.images[0]) continue;
        // Handled before the record check, because the spinner matters most when the row has no
        // data yet.
        if (t.binding == QN_BIND_LOADING) {
            if (!spinner_shows(lv)) continue;
            qn_bitmap* frame = spinner_frame(lv, t);
            if (!frame) continue;
            const wmt_rect dst = {canvas->origin_x + t.rect.x + dx, row_y + t.rect.y, frame->width, frame->height};
            if (layer && lv->activity) {
                // Asks for a redraw of the spinner's area. Frames advance only when drawn, so this
                // request keeps the animation moving.
                const wmt_rect dirty = {t.rect.x, n * lv->row_height + t.rect.y, frame->width, frame->height};
                qn_activity_invalidate_view(lv->activity, layer, &dirty, 0);
            }
            draw_picture(canvas, frame, dst);
            ++lv->spinner_draws;
            continue;
        }
        if (!has) continue;
        qn_bitmap* picture = pick_image(lv, t, &record, n, &shift);
        if (!picture) continue;
        // The tick box keeps its place while the other pictures move right by 26 to make room: one
        // at x 10 lands at 36.
        const int32_t x = canvas->origin_x + t.rect.x + (t.binding == QN_BIND_SELECT ? 0 : dx);
        const wmt_rect dst = {x, row_y + t.rect.y, picture->width, picture->height};
        // The picture may belong to a slot the loader's thread writes, so it is drawn under the
        // slot lock.
        if (t.binding == QN_BIND_COVER) {
            std::lock_guard<qn_slot_lock> guard(lv->slot_lock);
            draw_picture(canvas, picture, dst);
        } else {
            draw_picture(canvas, picture, dst);
        }
    }
    return 0;
}
