// The three pages that offer a new firmware: the info page with the version description, the
// op page with yes and no, and the title page with the version and a back arrow. They open
// together and close together; a sideways swipe of the info page carries all three.
#include <cstdio>
#include <cstring>
#include <new>

#include "app/topbar/topbar.h"
#include "app/update/update_private.h"
#include "quarn/fs/fs.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/scroll.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"

namespace {

using namespace qn_update;

// Shows the offered firmware on three layers that act as one. The info page draws the description
// through qn_upgrade_layout_description and takes the drags and flings; sideways movement is
// applied to all three layers by name, vertical movement scrolls the info page alone. Drawing also
// stores the text's height in scroll_height, which on_fling needs for its lower limit. Yes on the
// op page closes the pages and starts the download; no, the back arrow and a completed swipe only
// close them.
constexpr const char* kInfo = "vg_upgrade_info_orlo";
constexpr const char* kOp = "vg_upgrade_op_orlo";
constexpr const char* kTitle = "vg_upgrade_title_orlo";
constexpr int32_t kVersionChars = 63;
constexpr int32_t kSpringMs = 180;
constexpr int32_t kReleaseFraction = 391;
constexpr float kAxisRatio = 0.55f;

// Goes from the layer's name to the live view and its page; null when the layer is no longer live,
// which callers must check.
page* page_of(wmt_view* layer) {
    qn_live_view* live = layer && layer->name ? qn_activity_find_live(qn_activity_of(layer), layer->name)
                                              : nullptr;
    return live ? static_cast<page*>(live->instance) : nullptr;
}

int32_t consumed(qn_view*, wmt_view*, wmt_event*) { return 1; }
int32_t passed(qn_view*, wmt_view*, wmt_event*) { return 0; }

// ---- Op page ------------------------------------------------------------------------------------

int32_t on_yes(qn_view*, wmt_view* layer, wmt_event*) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!a) return 1;
    // Without access to the a: volume the pages stay open under the notice, so yes can be pressed
    // again.
    if (qfaccessW(u"a:\\", 0) != 0) {
        notice(a, "no_tf", kShortNoticeMs);
        return 1;
    }
    qn_upgrade_pages_close(a);
    qn_downloading_dialog_show(nullptr, a);
    return 1;
}

int32_t on_close_pages(qn_view*, wmt_view* layer, wmt_event*) {
    if (qn_activity* a = layer ? qn_activity_of(layer) : nullptr) qn_upgrade_pages_close(a);
    return 1;
}

// ---- Info page: moving the three pages ----------------------------------------------------------

void move_pages(qn_activity* a, int32_t dx) {
    const wmt_rect by = {dx, 0, 0, 0};
    for (const char* name : {kInfo, kOp, kTitle})
        if (wmt_view* v = qn_activity_find_view(a, name))
            wmt_view_set_geometry(v, &by, 0, WMT_GEOM_RELATIVE | WMT_GEOM_X);
    qn_topbar_update(a);
}

int32_t on_drag(qn_view* group, wmt_view* layer, wmt_event* event) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!a || !event) return 1;
    int32_t dx = 0, dy = 0;
    qn_scroll_axis_pick(a, event, &dx, &dy, kAxisRatio);
    // Once the page has left x 0 it keeps moving sideways whatever axis was picked, so a displaced
    // page does not scroll vertically.
    if (a->drag_axis == 1 || layer->x != 0) {
        int32_t min = 0, max = 0, step = 0;
        qn_scroll_get_range_x(a, layer, &min, &max);
        // The clamp limits the step for this layer, and the same step then moves all three, which
        // keeps them aligned.
        qn_scroll_clamp_x(layer, min, max, dx, &step);
        move_pages(a, step);
    } else if (group && std::strcmp(group->name, kInfo) == 0) {
        qn_scroll_drag_y_elastic(layer, group, dy, 0);
    }
    return 1;
}

int32_t on_fling(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    page* p = page_of(layer);
    if (!a || !event || !p) return 1;
    const int32_t y = layer->scroll_y;
    // The largest scroll offset: a text height of 500 in a layer of 320 gives 180, and a text
    // shorter than the layer gives 0.
    const int32_t bottom = p->scroll_height - layer->h > 0 ? p->scroll_height - layer->h : 0;
    if (y < 0) {
        // Beyond either end the page springs back by its signed overshoot: with a bottom of 180, a
        // scroll_y of 200 passes 20 and one of -25 passes -25.
        wmt_scene_scroll_start(a->scene, layer, event->time, 0, y, kSpringMs);
    } else if (y > bottom) {
        wmt_scene_scroll_start(a->scene, layer, event->time, 0, y - bottom, kSpringMs);
    } else {
        const float vy = wmt_event_float(event->v[1]) / 6.0f;
        // The fling counts y with the opposite sign to scroll_y, hence the start at -y and the
        // range from -bottom to 0. The horizontal start and both its limits are the same value, so
        // x stays put.
        const wmt_fling_params f = {event->time, layer->scroll_x, -y, layer->scroll_x,
                                    layer->scroll_x, -bottom, 0, 0.0f, vy};
        wmt_scene_fling(a->scene, layer, &f);
    }
    if (a->drag_axis == 1) qn_scroll_snap2(layer, event, 1, 1, kSpringMs);
    return 1;
}

int32_t on_scroll_end(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!a || !event || a->drag_axis != 1) return 1;
    int32_t min = 0, max = 0;
    qn_scroll_get_range_x(a, layer, &min, &max);
    qn_scroll_snap2(layer, event, kReleaseFraction, 1, kSpringMs);
    // The pages close only when the swipe has come to rest at the far end of its range. A max of 0
    // is excluded, as a page resting at x 0 would otherwise count as swiped away.
    if (max != 0 && layer->x == max)
        for (const char* name : {kInfo, kOp, kTitle}) qn_activity_schedule_close(a, name);
    return 1;
}

// ---- Info page: the description ---------------------------------------------------------------

struct text_pen {
    qn_font* font;
    qn_canvas* canvas;
};

int32_t pen_measure(void* user, const char16_t* text, int32_t count) {
    auto* pen = static_cast<text_pen*>(user);
    int32_t w = 0, h = 0;
    if (count > 0) pen->font->ops.measure(pen->font, text, count, &w, &h);
    return w;
}

void pen_draw(void* user, const char16_t* text, int32_t count, int32_t y) {
    auto* pen = static_cast<text_pen*>(user);
    const int32_t x0 = pen->canvas->origin_x + 10, y0 = pen->canvas->origin_y + y;
    // The layout's y is relative to the page, so the canvas origin is added. The clip is 340 wide,
    // the same width the lines are broken to, and 20 high, which keeps a line inside its 30-pixel
    // pitch.
    pen->font->ops.set_clip(pen->font, x0, y0, 340, 20);
    int32_t ex = 0, ey = 0;
    pen->font->ops.draw(pen->font, x0, y0, text, count, &ex, &ey);
}

void draw_description(wmt_view* layer, qn_view* root, qn_canvas* canvas) {
    auto* p = static_cast<page*>(root ? root->user_data : nullptr);
    if (!p || !canvas) return;
    const wmt_rect all = {canvas->origin_x, canvas->origin_y, canvas->width, canvas->height};
    // The fill comes before the checks below, so a missing style, font or description leaves an
    // empty page instead of old pixels.
    qn_draw_fill_rect(canvas, &all, 0xFF000000u);
    // This text view only lends its font size, colour and spacing; the description is never set as
    // its text.
    auto* style = reinterpret_cast<qn_textview*>(
        qn_layout_find_view(p->activity->layout, "upgrade_info_tv_info", QN_LAYOUT_KIND_TEXTVIEW));
    auto* font = reinterpret_cast<qn_font*>(canvas->font);
    qn_list* list = services().description ? services().description() : nullptr;
    const int32_t count = list ? qn_list_get_count(list) : 0;
    if (!style || !font || count <= 0) return;
    font->ops.set_size(font, style->font_width, style->font_height);
    font->ops.set_color(font, style->color);
    font->ops.set_spacing(font, style->spacing);
    const char16_t* lines[64];
    // At most 64 entries are laid out; later ones are left off. The pointers still belong to the
    // list and are used only during this draw.
    const int32_t n = count < 64 ? count : 64;
    for (int32_t i = 0; i < n; ++i) lines[i] = static_cast<const char16_t*>(qn_list_get(list, i));
    // Lives on the stack, which suffices because the layout calls both pen functions before it
    // returns.
    text_pen pen = {font, canvas};
    const int32_t end = qn_upgrade_layout_description(lines, n, 340, root->layout_content_rect.h,
                                                      pen_measure, pen_draw, &pen);
    const int32_t h = layer ? layer->h : 0;
    // The returned end lies one pitch below the last line, and the 30 takes that off. Twelve short
    // lines with enough content height end at 410, giving 380, so a layer 320 high can scroll by
    // 60. The taller of layer and text is used.
    p->scroll_height = (h > end ? h : end) - 30;
}

// A redraw of a lower part alone draws nothing: the whole description is drawn from the top.
int32_t draw_description_rect(wmt_view* layer, qn_view* root, qn_canvas* canvas, const wmt_rect* rect) {
    if (!rect || rect->y <= 0) draw_description(layer, root, canvas);
    return 0;
}

}  // namespace

void* qn_upgrade_info_create(qn_activity* activity, const char* name) {
    qn_view_gestures root{};
    root.drag = on_drag;
    root.fling = on_fling;
    root.click = consumed;
    root.scroll_end = on_scroll_end;
    root.up = passed;
    // The info page leaves the menus alone because the op and title pages, opened with it, switch
    // them.
    page* p = open_page(activity, name, {"orlo_upgrade_info.view", kInfo, false}, root, nullptr, 0);
    if (!p) return nullptr;
    // The root exists only once the page is open, so the draw functions are set here and the
    // invalidate then asks for a draw that uses them.
    qn_view_set_on_draw(p->root, draw_description);
    qn_view_set_on_draw_rect(p->root, draw_description_rect);
    qn_view_invalidate(p->view, p->root);
    return p;
}

void* qn_upgrade_op_create(qn_activity* activity, const char* name) {
    const char* names[2] = {"upgrade_op_tv_yes", "upgrade_op_tv_no"};
    const qn_view_gesture_fn clicks[2] = {on_yes, on_close_pages};
    qn_view_handler buttons[2] = {};
    press_buttons(buttons, names, clicks, 2);
    return open_page(activity, name, {"orlo_upgrade_op.view", kOp, true}, {}, buttons, 2);
}

void* qn_upgrade_title_create(qn_activity* activity, const char* name) {
    qn_view_handler back{};
    std::snprintf(back.name, sizeof back.name, "%s", "upgrade_title_iv_back");
    // Only the click is bound, not press_buttons' set, so the arrow gets no highlight from
    // button_press.
    back.handlers.click = on_close_pages;
    page* p = open_page(activity, name, {"orlo_upgrade_title.view", kTitle, true}, {}, &back, 1);
    if (!p) return nullptr;
    auto* tv = reinterpret_cast<qn_textview*>(
        qn_layout_find_view(activity->layout, "upgrade_title_tv_version", QN_LAYOUT_KIND_TEXTVIEW));
    const char* version = services().version ? services().version() : nullptr;
    if (tv) {
        char16_t text[kVersionChars + 1] = {};
        // The buffer holds 63 characters and a terminator, which is written again afterwards so
        // that a long version still ends. Without a version the view is set to an empty text.
        if (version) qn_utf8_to_utf16(version, text, kVersionChars + 1);
        text[kVersionChars] = 0;
        tv->set_text(tv, text);
        qn_view_invalidate(p->view, &tv->base);
    }
    return p;
}

void qn_upgrade_pages_close(qn_activity* activity) {
    // Asked from the pages' own handlers: the loop closes them on its next turn.
    for (const char* name : {kInfo, kOp, kTitle}) qn_activity_schedule_close(activity, name);
}
