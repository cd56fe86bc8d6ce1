// The title page of the equalizer screen, over the band page: back (closed on the activity's
// next turn, taking the band page first), the preset menu, reset of the current preset with its
// level, and the switch. It carries the status bar. While the player plays a stream the engine
// cannot equalize, the switch is refused and opening the screen switches the equalizer off.
#include <cstdio>
#include <cstring>

#include "app/equalizer/eq_private.h"
#include "app/music/music.h"
#include "app/topbar/topbar.h"
#include "quarn/dialog/dialog.h"
#include "quarn/graphics/graphics.h"
#include "quarn/graphics/image_load.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/widgets/imageview.h"

namespace {

constexpr const char* kGroup = "vg_eq_title_orlo";
constexpr const char* kFile = "orlo_eq_title.view";
constexpr const char* kBack = "eq_title_iv_back";
constexpr const char* kPreset = "eq_title_iv_preset";
constexpr const char* kReset = "eq_title_iv_reset";
constexpr const char* kSwitch = "eq_title_iv_switch";
// Refreshed once at creation. title_refresh has a branch for back, preset and switch only, so the
// remaining names pass through it without effect.
constexpr const char* kRefreshed[] = {kBack, kPreset, "eq_title_tv_preset", kReset, "eq_title_tv_reset", kSwitch};

void destroy_live(void* record) { qn_eq_title_page_destroy(record); }

// The kind passed to the search is what makes the cast valid: a view of another kind under the
// same name must not come back as an image view.
qn_imageview* image_view(qn_activity* a, const char* name) {
    return a && a->layout
               ? reinterpret_cast<qn_imageview*>(qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_IMAGEVIEW))
               : nullptr;
}

// Reached through the activity's `eq_page`, so the answer is null while no band state is stored
// there.
qn_eq_band_page* band_page(qn_activity* a) {
    auto* s = a ? static_cast<qn_eq_band_state*>(a->eq_page) : nullptr;
    return s ? s->page : nullptr;
}

// The layout lists eight pictures; the presets past them take their own from the theme (the
// last one, without a menu row, shows as custom).
void show_preset(qn_imageview* iv, int32_t type, qn_eq_title_page* t) {
    // An answer of 0 from `select` ends the work here. Otherwise the range test keeps the number
    // in the path within 0..9, and without a title record there is no owner for a loaded picture.
    if (iv->select(iv, type) == 0 || !t || type < 0 || type >= QN_EQ_PRESETS) return;
    char path[64];
    // Type 8 gives "eq\preset_8.png"; type 9, the custom one, gives "eq\preset_0.png".
    std::snprintf(path, sizeof path, "eq\\preset_%d.png", type == 9 ? 0 : type);
    // The record owns one theme picture at a time. It stays loaded after a change to a preset the
    // layout can show, until the next load or the end of the page.
    qn_bitmap_release(t->extra_preset);
    t->extra_preset = qn_bitmap_load_theme(path, QN_FORMAT_ARGB8888, 0);
    iv->set_image(iv, t->extra_preset);
}

// Works only once the root view's `user_data` is set, which creation does before its first
// refresh.
qn_eq_title_page* title_of(qn_activity* a) {
    qn_view* root = a && a->layout ? qn_layout_find_view(a->layout, kGroup, QN_LAYOUT_KIND_VIEWGROUP) : nullptr;
    return root ? static_cast<qn_eq_title_page*>(root->user_data) : nullptr;
}

void invalidate(wmt_view* layer, qn_view* view) {
    if (layer && view) qn_view_invalidate(layer, view);
}

// Bound to down, up, move and click alike, so the row press test decides which event of a touch
// acts. Each path answers 1, acted upon or not.
int32_t on_click(qn_view* view, wmt_view* layer, wmt_event* event) {
    if (!qn_touch_dialog_row_press(layer, view, event)) return 1;
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!a || !view || !wmt_scene_scroll_finished(a->scene)) return 1;
    auto* title = static_cast<qn_eq_title_page*>(view->user_data);
    const bool on = sys_data_get(SYS_DATA_EQ) == 1;
    const int32_t type = int32_t(sys_data_get(SYS_DATA_EQ_TYPE));
    qn_eq_band_page* band = band_page(a);
    qn_eq_band_state* state = qn_eq_band_state_of(band);
    if (std::strcmp(view->name, kBack) == 0) {
        // Destroying the page frees its record, so the close must not run inside the page's own
        // handler.
        qn_activity_schedule_close(a, kGroup);
    } else if (std::strcmp(view->name, kPreset) == 0) {
        if (!on) {
            qn_eq::ask_turn_on(a);
            return 1;
        }
        qn_eq::reload_band_state(state);
        qn_eq_menu_show(view, a);
    } else if (std::strcmp(view->name, kReset) == 0) {
        if (!on) {
            qn_eq::ask_turn_on(a);
            return 1;
        }
        if (state) state->level = 0;
        // The level goes to 0 before the curve is applied, because the engine gets level + value:
        // with a level of 3, a built-in 2 dB would go out as 5.
        sys_data_set_eq_level(type, 0);
        qn_reset_equalizer_gain(type);
        // The page state has its own copy of the values, apart from the table just reset, so it is
        // reloaded before the redraw.
        qn_eq::reload_band_state(state);
        qn_eq::redraw_band_page(band);
    } else if (std::strcmp(view->name, kSwitch) == 0) {
        // Tested before the new value is worked out, so the refusal holds for switching on and off
        // alike and leaves the setting untouched.
        if (qn_music_player_is_mqa()) {
            qn_touch_dialog_show("aac_disable_vsef_eq", a, qn_eq::kNoticeMs, nullptr);
            return 1;
        }
        // A stored value other than 1 counts as off and becomes 1.
        const int32_t next = sys_data_get(SYS_DATA_EQ) == 1 ? 0 : 1;
        sys_data_set(SYS_DATA_EQ, next);
        if (title) title->switch_state = next;
        // Comes after the store, since the refresh reads the setting and not `switch_state`.
        qn_eq::title_refresh(a, kSwitch, layer);
        qn_eq::redraw_band_page(band);
    }
    return 1;
}

int32_t do_nothing(qn_view*, wmt_view*, wmt_event*) { return 0; }

}  // namespace

// Takes the state from the settings on each call, so callers store first. With a null layer the
// picture changes but no repaint is requested.
void qn_eq::title_refresh(qn_activity* a, const char* name, wmt_view* layer) {
    qn_imageview* iv = name ? image_view(a, name) : nullptr;
    if (!iv) return;
    if (std::strcmp(name, kBack) == 0) {
        iv->select(iv, 0);
    } else if (std::strcmp(name, kSwitch) == 0) {
        iv->select(iv, sys_data_get(SYS_DATA_EQ) == 1 ? 1 : 0);
    } else if (std::strcmp(name, kPreset) == 0) {
        show_preset(iv, int32_t(sys_data_get(SYS_DATA_EQ_TYPE)), title_of(a));
    } else {
        return;
    }
    invalidate(layer, &iv->base);
}

qn_eq_title_page* qn_eq_title_page_create(qn_activity* a, const char* layout_name) {
    if (!a || !a->layout || !layout_name) return nullptr;
    auto* t = static_cast<qn_eq_title_page*>(qn_malloc(sizeof(qn_eq_title_page)));
    if (!t) return nullptr;
    std::memset(t, 0, sizeof *t);
    t->activity = a;
    t->switch_state = int32_t(sys_data_get(SYS_DATA_EQ));
    // The engine cannot equalize what the player now plays: the switch goes off with the screen.
    if (qn_music_player_is_mqa()) sys_data_set(SYS_DATA_EQ, 0);
    qn_view* root = qn_eq::add_layout(a, kFile, layout_name, kGroup, &t->layout);
    if (!root) {
        qn_free(t);
        return nullptr;
    }
    // Must precede the refresh below: a preset with a theme picture finds its record through this
    // pointer.
    root->user_data = t;
    // Runs after the setting may have been switched off above, so the switch shows the final
    // state.
    for (const char* name : kRefreshed) qn_eq::title_refresh(a, name, nullptr);
    t->view = qn_activity_create_view(a, destroy_live, t);
    if (!t->view) {
        // The group goes before the picture and the record, because its views still point to both.
        qn_layout_remove_viewgroup(a->layout, kGroup);
        qn_bitmap_release(t->extra_preset);
        qn_free(t);
        return nullptr;
    }
    // Set unconditionally, unlike in the loop below: the switch is the one view whose click uses
    // the record.
    if (qn_imageview* sw = image_view(a, kSwitch)) sw->base.user_data = t;
    qn_activity_attach_view(a, t->view);
    qn_canvas_create(&a->canvases, t->view, 0, nullptr);
    t->topbar = qn_topbar_attach(a, "topbar", t->view);
    qn_view_gestures& g = t->layout.handler.handlers;
    g.drag = g.fling = g.scroll_end = g.up = do_nothing;
    qn_activity_bind_handlers(a, &t->layout.handler, 1);
    for (const char* name : {kBack, kPreset, kReset, kSwitch}) {
        qn_imageview* iv = image_view(a, name);
        if (!iv) continue;
        if (!iv->base.user_data) iv->base.user_data = t;
        qn_view_handler h{};
        std::snprintf(h.name, sizeof h.name, "%s", name);
        h.handlers.down = h.handlers.up = h.handlers.move = h.handlers.click = on_click;
        qn_activity_bind_view(&iv->base, &h);
    }
    return t;
}

// Answers -1 for null, otherwise 0. The record is freed last, as each step before it reads from
// it.
int32_t qn_eq_title_page_destroy(void* record) {
    auto* t = static_cast<qn_eq_title_page*>(record);
    if (!t) return -1;
    // The band page goes first; unlinked, it does not come back to close this page.
    if (t->band && t->band_destroy) {
        qn_eq_band_page* band = t->band;
        band->title = nullptr;
        t->band = nullptr;
        t->band_destroy(band);
    }
    if (t->topbar) qn_topbar_detach(t->topbar);
    // The views may still show the theme picture, so they are taken down before it is released.
    qn_eq::take_down(t->activity, t->view);
    qn_bitmap_release(t->extra_preset);
    qn_free(t);
    return 0;
}
