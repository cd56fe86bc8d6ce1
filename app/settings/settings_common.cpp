// Helpers the settings screens share: layout lookup, the scroll guard of taps, press marks,
// texts, the canvas fill and the hooks to screens of other modules.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/settings/settings.h"
#include "app/settings/settings_private.h"
#include "musicdb/media_record.h"
#include "quarn/activity/canvas_fill.h"
#include "quarn/activity/activity.h"
#include "quarn/graphics/graphics.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/layout/layout.h"
#include "lists/listview/listview.h"
#include "lists/listview/rows.h"
#include "lists/listview/touch_listview.h"
#include "quarn/widgets/textview.h"
#include "quarn/system/list.h"
#include "quarn/sysdata/sys_data_side.h"

namespace {

// Gives the settings screens one way to open a page, react to touch, fill a canvas and draw list
// rows. A page goes from a layout file name to a view group, a live view and its canvas. A list
// goes from text keys to records, and a redraw then picks the rows inside the given rectangle and
// hands each to the screen's own draw function. The hooks and the table of registered screens
// outlive the calls and have no lock; one of them has to know a screen before qn_settings_open can
// reach it.
qn_settings_hooks g_hooks{};

}  // namespace

void qn_settings_set_hooks(const qn_settings_hooks* hooks) { g_hooks = hooks ? *hooks : qn_settings_hooks{}; }

const qn_settings_hooks& qn_settings_hooks_get(void) { return g_hooks; }

// Only the first strlen(name) bytes are compared, so the order of files decides between names with
// a common start: "orlo_set" takes "orlo_settings.view" if that stands before
// "orlo_set_sub_back.view". Without a match out keeps its old content; after one it is cleared
// first, which leaves the handlers empty for the caller to fill.
bool qn_settings_find_layout(const char* const* files, int32_t count, const char* name,
                             const char* group, qn_screen_layout* out) {
    if (!files || !name || !out) return false;
    const size_t n = std::strlen(name);
    for (int32_t i = 0; i < count; ++i) {
        if (std::strncmp(files[i], name, n) != 0) continue;
        *out = {};
        if (sys_data_layout_path(out->path, files[i]) <= 0) return false;
        std::snprintf(out->handler.name, sizeof out->handler.name, "%s", group);
        return true;
    }
    return false;
}

qn_view* qn_settings_open_page(qn_activity* a, const char* const* files, int32_t count, const char* name,
                               const char* group, void (*destroy)(void* record), void* record, bool font_offset,
                               qn_screen_layout* layout, wmt_view** view) {
    if (!a || !a->layout || !name || !layout || !view) return nullptr;
    // The newest view group is remembered so that the check after the lookup can tell a group this
    // file brought from an older one of the same name. If no file matches or nothing is added, the
    // last node stays the same and the page is refused.
    void* newest = qn_layout_last_node(a->layout, QN_LAYOUT_KIND_VIEWGROUP);
    if (qn_settings_find_layout(files, count, name, group, layout))
        qn_layout_add_file(a->layout, layout->path, nullptr);
    qn_view* root = qn_layout_find_view(a->layout, group, QN_LAYOUT_KIND_VIEWGROUP);
    if (!root || qn_layout_last_node(a->layout, QN_LAYOUT_KIND_VIEWGROUP) == newest) return nullptr;
    *view = qn_activity_create_view(a, destroy, record);
    if (!*view) {
        // The group is already in the layout here, so it has to come out again or a failed open
        // would leave it behind.
        qn_layout_remove_viewgroup(a->layout, group);
        return nullptr;
    }
    if (font_offset) qn_activity_apply_font_offset(root, sys_data_font_offset());
    qn_view_set_on_refresh(root, qn_settings_fill_canvas);
    qn_activity_attach_view(a, *view);
    qn_canvas_create(&a->canvases, *view, 0, nullptr);
    return root;
}

bool qn_settings_scroll_finished(wmt_view* layer) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    return !a || !a->scene || wmt_scene_scroll_finished(a->scene) != 0;
}

namespace {

struct screen_entry {
    std::string name;
    qn_settings_screen_opener opener;
};
// Filled at start-up, before the GUI thread opens anything.
std::vector<screen_entry>& screens() {
    static std::vector<screen_entry> list;
    return list;
}

}  // namespace

void qn_settings_register_screen(const char* name, qn_settings_screen_opener opener) {
    if (!name) return;
    auto& list = screens();
    // A name has one entry at most: an old one goes before the new one is added, and a null opener
    // therefore unregisters the screen.
    std::erase_if(list, [&](const screen_entry& e) { return e.name == name; });
    if (opener) list.push_back({name, opener});
}

void qn_settings_open(qn_activity* activity, const char* what) {
    if (what) {
        // An opener that returns false lets the search go on, down to the hook below. The loop
        // walks the vector while openers run, so an opener must not register screens itself.
        for (const auto& e : screens())
            if (e.name == what && e.opener(activity, what)) return;
    }
    if (g_hooks.open_screen && g_hooks.open_screen(activity, what)) return;
    qn_log_info("qn_settings", "%s is not connected\n", what ? what : "");
}

namespace {

void mark(qn_view* view, wmt_view* layer, uint8_t on) {
    view->highlight = on;
    qn_view_mark_dirty(view);
    qn_view* root = view;
    while (root->parent) root = root->parent;
    wmt_rect r = view->rect;
    qn_view_get_abs_rect(root, layer, view, &r);
    qn_view_invalidate_rect(layer, &r, 0);
}

}  // namespace

int32_t qn_settings_press(qn_view* view, wmt_view* layer, wmt_event*) {
    if (view && layer && qn_settings_scroll_finished(layer) && qn_view_get_hit(view, 1)) mark(view, layer, 1);
    return 1;
}

int32_t qn_settings_release(qn_view* view, wmt_view* layer, wmt_event*) {
    // The test of highlight keeps the stream of move events from redrawing a view that was never
    // marked. The scroll state is not asked, so a mark also goes when the touch has turned into a
    // scroll.
    if (view && layer && view->highlight) mark(view, layer, 0);
    return 1;
}

qn_view_gestures qn_settings_button(qn_view_gesture_fn click) {
    qn_view_gestures g{};
    g.click = click;
    g.down = qn_settings_press;
    g.up = qn_settings_release;
    g.move = qn_settings_release;
    return g;
}

void qn_settings_text(const char* file, const char* key, char16_t* out, int32_t chars) {
    if (!out || chars <= 0) return;
    out[0] = 0;
    if (qn_get_text_from_ini(file, key, out, chars) != 0) out[0] = 0;
}

int32_t qn_settings_fill_canvas(qn_view* group, wmt_view* layer, qn_canvas* canvas) {
    uint32_t c = group ? group->bg_color : 0;
    const qn_bitmap* bg = group ? group->background : nullptr;
    if (bg && bg->pixels && bg->width > 0 && bg->height > 0) {
        // A two-byte pixel is split into its channels and packed as red, green, blue from the high
        // byte down: 16, 32 and 48 give 0x102030. Other formats are read as one 32-bit word.
        c = qn_bitmap_bytes_per_pixel(bg->format) == 2
                ? [&] {
                      const uint16_t p = *static_cast<const uint16_t*>(bg->pixels);
                      const qn_rgb rgb = bg->format == QN_FORMAT_RGB555 ? qn_rgb555_unpack(p) : qn_rgb565_unpack(p);
                      return (rgb.r << 16) | (rgb.g << 8) | rgb.b;
                  }()
                : *static_cast<const uint32_t*>(bg->pixels);
    }
    qn_activity_fill_ready_canvas(layer, canvas, c);
    return 0;
}

int32_t qn_settings_load_rows(qn_touch_listview* v, qn_list** slot, int32_t* total, const char* file,
                              const char* const* keys, int32_t count) {
    if (!v || !slot || !total || !keys) return -1;
    if (*slot)
        qn_list_clear(*slot);
    else
        *slot = qn_list_create(16, int32_t(sizeof(qn_media_record)), 64);
    if (!*slot) return -1;
    qn_media_record r{};
    for (int32_t i = 0; i < count; ++i) {
        // One record serves all rows, so its name is wiped each time; otherwise the tail of a
        // longer title would remain behind a shorter one.
        std::memset(r.name, 0, sizeof r.name);
        qn_settings_text(file, keys[i], r.name, 260);
        qn_list_append(*slot, &r);
    }
    v->row_count = count;
    v->page_start = 0;
    v->block_size = count;
    v->page_size = count;
    *total = count;
    return count;
}

int32_t qn_settings_bind_visible_rows(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect,
                                      int32_t rows, qn_settings_row_draw draw) {
    qn_listview* lv = nullptr;
    // The name test is what permits the cast: a view is taken as a touch list only under this
    // name. The nearest such view on the way up wins.
    for (qn_view* v = view; v && !lv; v = v->parent)
        if (v->head.name && std::strcmp(v->head.name, "qn_touch_listview") == 0)
            lv = reinterpret_cast<qn_touch_listview*>(v)->listview;
    if (!lv || !canvas || !rect || !draw || lv->row_height <= 0 || !lv->touch) return -1;
    const int32_t top = canvas->first_row + canvas->origin_y;
    const int32_t y = std::max(0, rect->y - top);
    const int32_t first = y / lv->row_height;
    // The end is rounded up so that a row cut by the lower edge is drawn too. With rows of 60, y =
    // 100 and a height of 150, first is 1 and last is 309 / 60 = 5, which draws rows 1 to 4.
    const int32_t last = std::min((y + rect->h + lv->row_height - 1) / lv->row_height, lv->touch->row_count);
    for (int32_t n = first; n < last && n < rows; ++n) draw(lv, layer, canvas, n);
    return 0;
}

void qn_settings_draw_row_picture(qn_canvas* canvas, const qn_row_template* t, int32_t picture, int32_t row_y) {
    if (!canvas || !t || picture < 0 || picture >= QN_ROW_TEMPLATE_IMAGES || !t->images[picture]) return;
    qn_bitmap* image = t->images[picture];
    const wmt_rect dst = {canvas->origin_x + t->rect.x, row_y + t->rect.y, image->width, image->height};
    qn_draw_image_at(canvas, image, &dst);
}

int32_t qn_settings_setup_row_views(qn_touch_listview* view, const qn_settings_row_view* rows, int32_t count,
                                    qn_view_draw_rect_fn binder) {
    if (!view || !rows || count <= 0 || count > QN_ROW_TEMPLATES) return -1;
    std::vector<qn_row_template> entries(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        std::snprintf(entries[size_t(i)].kind, sizeof entries[size_t(i)].kind, "%s", rows[i].kind);
        std::snprintf(entries[size_t(i)].name, sizeof entries[size_t(i)].name, "%s", rows[i].name);
    }
    if (qn_listview_setup_row_views(view, entries.data(), count) != 0) return -1;
    for (int32_t i = 0; i < count; ++i) {
        // The text modes are set on the list's own templates, found by name once the setup above
        // has succeeded. A mode of 0 leaves the type alone.
        const qn_row_template* t = rows[i].text_mode ? qn_settings_row_template(view->listview, rows[i].name) : nullptr;
        if (auto* tv = t ? reinterpret_cast<qn_textview*>(t->view) : nullptr) tv->set_type(tv, rows[i].text_mode);
    }
    // The rows are the list's own drawing.
    if (view->inner && binder) qn_view_set_on_draw_rect(view->inner, binder);
    return 0;
}

const qn_row_template* qn_settings_row_template(const qn_listview* lv, const char* name) {
    if (!lv || !name) return nullptr;
    for (const qn_row_template& t : lv->row_templates)
        if (t.kind[0] && std::strcmp(t.name, name) == 0) return &t;
    return nullptr;
}

void qn_settings_draw_row_text(wmt_view* layer, qn_canvas* canvas, const qn_row_template* t, const char16_t* text,
                               uint32_t colour, const wmt_rect* rect) {
    auto* tv = t ? reinterpret_cast<qn_textview*>(t->view) : nullptr;
    if (!tv || !canvas || !rect || !text || !text[0]) return;
    tv->set_font_color(tv, colour);
    tv->set_text(tv, text);
    qn_view_set_rect(&tv->base, rect);
    // One text view can draw row after row, so text, colour and rectangle are set right before
    // each draw. The origin is moved on a copy, or the shift would add up in the caller's canvas
    // from row to row.
    qn_canvas moved = *canvas;
    moved.origin_x += rect->x;
    moved.origin_y += rect->y;
    if (tv->base.on_draw) tv->base.on_draw(layer, &tv->base, &moved);
}
