// The step counter screen: the device's count refreshed every second, reset, history, and the
// warning icon shown while standby is on (a tap explains it). The page follows a sideways drag
// and closes when let go at its far end.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "app/steps/steps.h"
#include "app/steps/steps_private.h"
#include "app/topbar/topbar.h"
#include "quarn/device/device.h"
#include "quarn/dialog/dialog.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/scroll.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/timer.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"

namespace {

// Shows the step count page and keeps it fresh with a timer. qn_step_create loads the layout,
// stores the record in the root view's user_data, attaches the view and starts the timer last;
// each tick updates the device's count, rewrites the text and redraws. Tap handlers are given only
// a layer and reach the activity through it, while the reset dialog finds the page again with
// screen_of. qn_step_destroy stops the timer before it frees the record that the timer points to.
constexpr const char* kFile = "orlo_step.view";
constexpr int32_t kWarningMs = 2000;

// Null when the activity has no layout or the page is not in it, so confirm_reset can run without
// an open page.
qn_step_screen* screen_of(qn_activity* a) {
    qn_view* root = a && a->layout ? qn_layout_find_view(a->layout, QN_STEP_ROOT, QN_LAYOUT_KIND_VIEWGROUP)
                                   : nullptr;
    return root ? static_cast<qn_step_screen*>(root->user_data) : nullptr;
}

void redraw(qn_step_screen* s) {
    qn_view* root = qn_layout_find_view(s->activity->layout, QN_STEP_ROOT, QN_LAYOUT_KIND_VIEWGROUP);
    if (root && s->view) qn_view_invalidate(s->view, qn_view_mark_dirty_tree(root));
}

void show_count(qn_activity* a) {
    auto* tv = reinterpret_cast<qn_textview*>(qn_layout_find_view(a->layout, "step_tv_step", QN_LAYOUT_KIND_TEXTVIEW));
    if (!tv) return;
    char text[32];
    std::snprintf(text, sizeof text, "%d", system_if_get_steps());
    char16_t wide[32] = {};
    // Widening unit by unit works because "%d" yields only ASCII: 8042 becomes four units. The
    // limit of 31 leaves the last zero of `wide` as terminator.
    for (int32_t i = 0; text[i] && i < 31; ++i) wide[i] = char16_t(text[i]);
    tv->set_text(tv, wide);
}

void update_view(qn_activity* a) {
    show_count(a);
    if (qn_view* warning = qn_layout_find_view(a->layout, "step_iv_warning", QN_LAYOUT_KIND_IMAGEVIEW))
        qn_view_set_hidden(warning, sys_data_get(SYS_DATA_STANDBY) != 0 ? 0 : 1);
}

int32_t handled(qn_view*, wmt_view*, wmt_event*) { return 1; }

int32_t on_reset(qn_view*, wmt_view* layer, wmt_event*) {
    // Nothing is reset yet; the count is cleared in confirm_reset, after "yes".
    if (layer) qn_step_reset_dialog_open(nullptr, qn_activity_of(layer));
    return 1;
}

int32_t on_history(qn_view*, wmt_view* layer, wmt_event*) {
    if (!layer) return 1;
    // Today's count is recorded first, so the list ends with it.
    system_lister_update_date();
    qn_step_history_open(qn_activity_of(layer), u"step");
    return 1;
}

int32_t on_warning(qn_view*, wmt_view* layer, wmt_event*) {
    if (layer && sys_data_get(SYS_DATA_STANDBY) == 1)
        qn_touch_dialog_show("step_standby_warning", qn_activity_of(layer), kWarningMs, nullptr);
    return 1;
}

constexpr qn_topbar_page_click kClicks[] = {
    {"step_iv_back", qn_topbar_page_back}, {"step_iv_reset", on_reset},
    {"step_iv_history", on_history},       {"step_iv_icon", handled},
    {"step_iv_warning", on_warning},
};

void bind(qn_activity* a) {
    // Static, because its address is handed on and must stay valid after bind returns.
    static qn_view_handler root{};
    qn_topbar_bind_scroll_page(a, &root, QN_STEP_ROOT, kClicks, int32_t(std::size(kClicks)));
}

void on_tick(intptr_t, void* user) { qn_step_tick(static_cast<qn_step_screen*>(user)); }

void destroy_live(void* screen) { qn_step_destroy(static_cast<qn_step_screen*>(screen)); }

}  // namespace

void qn_step_tick(qn_step_screen* s) {
    if (!s || !s->activity || !s->activity->layout) return;
    // Must come before show_count, which would otherwise display the count from before the update.
    system_if_step_update();
    show_count(s->activity);
    redraw(s);
}

qn_step_screen* qn_step_create(qn_activity* a, const char* name) {
    // The comparison runs over the length of `name`, so a prefix of kFile passes: "orlo_step"
    // matches its first 9 characters, "orlo_step2" fails at the tenth.
    if (!a || !a->layout || !name || std::strncmp(kFile, name, std::strlen(name)) != 0) return nullptr;
    auto* s = new (std::nothrow) qn_step_screen{};
    if (!s) return nullptr;
    s->activity = a;
    if (sys_data_layout_path(s->layout_path, kFile) <= 0) {
        delete s;
        return nullptr;
    }
    qn_layout_add_file(a->layout, s->layout_path, nullptr);
    // The result of loading the file is not looked at; a missing root is what reveals a failed
    // load.
    qn_view* root = qn_layout_find_view(a->layout, QN_STEP_ROOT, QN_LAYOUT_KIND_VIEWGROUP);
    s->view = root ? qn_activity_create_view(a, destroy_live, s) : nullptr;
    if (!s->view) {
        // The layout group is already in the activity here, so it has to be taken out again. No
        // timer runs yet.
        if (root) qn_layout_remove_viewgroup(a->layout, QN_STEP_ROOT);
        delete s;
        return nullptr;
    }
    update_view(a);
    // From here on screen_of can find the record.
    root->user_data = s;
    qn_activity_attach_view(a, s->view);
    qn_canvas_create(&a->canvases, s->view, 0, nullptr);
    bind(a);
    s->topbar = qn_topbar_attach(a, "topbar", s->view);
    redraw(s);
    // The record's address is the timer's id: pointer-sized, never cut to 32 bits.
    qn_timer_set(reinterpret_cast<intptr_t>(s), QN_STEP_TICK_MS, on_tick, s);
    return s;
}

int32_t qn_step_destroy(qn_step_screen* s) {
    if (!s) return -1;
    // Goes first: a later tick would be handed a freed record.
    qn_timer_kill(reinterpret_cast<intptr_t>(s));
    if (s->topbar) qn_topbar_detach_if_live(s->activity, s->topbar);
    char name[QN_VIEW_NAME_SIZE] = "";
    // The name is copied out, so the take-down does not work from a string belonging to the view
    // it removes.
    if (s->view && s->view->name) std::snprintf(name, sizeof name, "%s", s->view->name);
    qn_activity_take_down_layer(s->activity, name);
    delete s;
    return 0;
}

// ---- Reset dialog ---------------------------------------------------------------------------

namespace {

void confirm_reset(qn_touch_dialog* d) {
    system_if_reset_steps();
    qn_step_dialog_close(d);
    // Ticks at once, so the new count appears without waiting up to QN_STEP_TICK_MS.
    if (qn_step_screen* s = screen_of(d->activity)) qn_step_tick(s);
}

void on_reset_create(qn_touch_dialog* d, void*) {
    qn_step_bind_button(d, "step_reset_tv_yes", confirm_reset);
    // "No" closes the dialog directly and leaves the count alone.
    qn_step_bind_button(d, "step_reset_tv_no", qn_step_dialog_close);
}

}  // namespace

void qn_step_reset_dialog_open(void*, qn_activity* a) {
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = on_reset_create;
    qn_touch_dialog_show("step_reset", a, 0, &callbacks);
}
