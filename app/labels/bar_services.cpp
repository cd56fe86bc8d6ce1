// The table through which the label and module bars reach screens built elsewhere, and the
// small steps both bars take through it.
#include <cstdio>
#include <cstring>

#include "app/labels/labels.h"
#include "quarn/activity/activity.h"
#include "quarn/device/device.h"
#include "quarn/graphics/graphics.h"
#include "quarn/layout/layout.h"

namespace {

// Handed out while no table is set, so callers get a reference in every case and test only the
// hook they are about to call, not the table.
const qn_bar_services kNone{};
// Borrowed, not copied: the table passed in must stay alive for as long as it is set. Setting null
// brings back kNone.
const qn_bar_services* g_services = nullptr;

}  // namespace

void qn_bar_set_services(const qn_bar_services* services) { g_services = services; }

const qn_bar_services& qn_bar_services_get(void) { return g_services ? *g_services : kNone; }

int32_t qn_bar_network_connected(void) {
    const qn_bar_services& s = qn_bar_services_get();
    return s.network_connected ? s.network_connected() : system_if_wifi_connect_status();
}

void qn_bar_show_dialog(qn_activity* a, const char* name, int32_t ms) {
    const qn_bar_services& s = qn_bar_services_get();
    if (s.show_dialog)
        s.show_dialog(a, name, ms);
    else
        qn_touch_dialog_show(name, a, ms, nullptr);
}

// The two hooks are tested separately, so either may be missing; the search screen is created
// before its record page opens on it.
void qn_bar_open_search(qn_activity* a, const char* service_key) {
    const qn_bar_services& s = qn_bar_services_get();
    if (s.tidal_search_create) s.tidal_search_create(a, "orlo_tidal_search", 0, service_key);
    if (s.tidal_record_open) s.tidal_record_open(a, service_key);
}

// The search screen is reached through the user_data of its view group. Without that group or its
// user_data there is nothing to close, so callers may call this without checking first.
void qn_bar_close_search(qn_activity* a) {
    if (!a || !a->layout) return;
    qn_view* group = qn_layout_find_view(a->layout, "vg_tidal_search_orlo", QN_LAYOUT_KIND_VIEWGROUP);
    void* screen = group ? group->user_data : nullptr;
    const qn_bar_services& s = qn_bar_services_get();
    if (screen && s.tidal_search_destroy) s.tidal_search_destroy(screen);
}

// The name is copied so that the take-down does not read it out of the view it is removing. The
// background goes last, once the layer that draws it is down.
void qn_bar_take_down(wmt_view* view, qn_bitmap* background) {
    if (view) {
        char name[QN_VIEW_NAME_SIZE];
        std::snprintf(name, sizeof name, "%s", view->name);
        qn_activity_take_down_layer(qn_activity_of(view), name);
    }
    if (background) qn_bitmap_release(background);
}
