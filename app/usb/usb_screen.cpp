// The USB storage screen: while a computer uses the card the player stops playing and shows
// only this page with a back icon. Back reports the cable as removed, whose message closes the
// page; closing it by any way gives the pull menus and the power saving back and tells the
// device the storage is detached.
#include <new>

#include "app/usb/usb_private.h"
#include "quarn/guiservices/gui_msg.h"
#include "lists/listview/gestures.h"
#include "lists/listview/registry.h"
#include "quarn/sysdata/system_lister.h"

using namespace qn_usb_impl;

namespace {

constexpr const char* kFile = "orlo_usb.view";
constexpr const char* kRoot = "vg_usb_orlo";

int32_t on_back(qn_view*, wmt_view*, wmt_event*) {
    qn_gui_usb_message(1);
    return 1;
}

constexpr qn_mode_click kClicks[] = {{"usb_iv_back", on_back}};

void destroy_live(void* instance) { qn_usb_destroy(static_cast<qn_usb_screen*>(instance)); }

}  // namespace

void* qn_usb_create(qn_activity* a, const char* name) {
    if (!a) return nullptr;
    auto* s = new (std::nothrow) qn_usb_screen{};
    if (!s) return nullptr;
    s->activity = a;
    if (services().player_stop_and_clear) services().player_stop_and_clear();
    if (!qn_mode_layer_open(a, name, kFile, kRoot, true, s, destroy_live, kClicks,
                            std::size(kClicks), &s->layer)) {
        delete s;
        return nullptr;
    }
    a->pull.enabled = 0;
    system_lister_set(SYSTEM_LISTER_BLOCKING, 1);
    return s;
}

int32_t qn_usb_destroy(qn_usb_screen* s) {
    if (!s) return -1;
    qn_activity* a = s->activity;
    system_lister_set(SYSTEM_LISTER_BLOCKING, 0);
    a->pull.enabled = 1;
    if (services().usb_set_detached) services().usb_set_detached();
    // Closed while the cable is still in (by name, by another mode screen): the cable counts
    // as gone, so the storage goes back to the player.
    if (qn_gui_usb_state() == 0) qn_gui_usb_message(1);
    qn_mode_layer_close(a, &s->layer);
    delete s;
    // The card may have changed under the lists: the top one reloads soon.
    qn_listview* top = nullptr;
    if (qn_activity_current_listview(a, &top) == 0 && top)
        qn_listview_start_timer(top, QN_USB_LIST_TIMER_MS);
    return 0;
}
