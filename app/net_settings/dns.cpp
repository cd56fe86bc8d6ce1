// The DNS entry screen "vg_dns_set_orlo": the current address in one field with the digit page
// of the on-screen keyboard below it. Confirming asks the device whether the address will do:
// an accepted one is handed over ("set_ok") and the screen closes; a refused one shows
// "addr_fail" and keeps the screen and the keyboard with the text as typed.
#include <cstdio>
#include <cstring>

#include "app/net_settings/dns_keyboard.h"
#include "app/net_settings/net_settings.h"
#include "app/net_settings/net_settings_private.h"
#include "app/settings/settings_private.h"
#include "quarn/activity/activity.h"
#include "quarn/dialog/dialog.h"
#include "quarn/graphics/graphics.h"
#include "quarn/layout/layout.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"

namespace {

// Runs the DNS entry screen from opening to teardown around one heap record. Creation fills the
// record's UTF-16 address from the device layer and hangs the record on the views as user data,
// and the keyboard then edits that same buffer in place. The yes button and the keyboard's done
// key both end in qn_dns_set_confirm, which works on a UTF-8 copy. Closing is scheduled by group
// name, and qn_dns_set_destroy, registered when the page opens, releases the record.
constexpr const char* kGroup = "vg_dns_set_orlo";
constexpr const char* kValue = "dns_set_tv_val";
constexpr const char* kLayouts[] = {"orlo_dns_set.view"};
constexpr int32_t kNoticeMs = 2000;

qn_dns_set* record_of(qn_view* view) {
    return view ? static_cast<qn_dns_set*>(view->user_data) : nullptr;
}

int32_t on_yes(qn_view* view, wmt_view*, wmt_event*) {
    qn_dns_set_confirm(record_of(view));
    return 1;
}

int32_t on_no(qn_view* view, wmt_view*, wmt_event*) {
    if (qn_dns_set* s = record_of(view)) qn_activity_schedule_close(s->activity, kGroup);
    return 1;
}

}  // namespace

qn_dns_set* qn_dns_set_create(qn_activity* a, const char* name) {
    if (!a || !a->layout || !name) return nullptr;
    auto* s = static_cast<qn_dns_set*>(qn_malloc(sizeof(qn_dns_set)));
    if (!s) return nullptr;
    std::memset(s, 0, sizeof *s);
    s->activity = a;
    qn_net_settings_svc().get_dns(s->address);
    // Forces a terminator into the last element, so reading the text stops inside the array
    // whatever get_dns left there.
    s->address[QN_DNS_CHARS - 1] = 0;
    qn_view* root = qn_settings_open_page(a, kLayouts, 1, name, kGroup, qn_dns_set_destroy, s,
                                          false, &s->layout, &s->view);
    if (!root) {
        qn_free(s);
        return nullptr;
    }
    qn_view_set_user_data(root, s);
    // The button handlers receive just the touched view, so each button has to carry the record
    // itself; without it record_of gives null and a tap does nothing.
    for (const char* child : {kValue, "dns_set_tv_yes", "dns_set_tv_no"})
        if (qn_view* v = qn_layout_find_view(a->layout, child, QN_LAYOUT_KIND_TEXTVIEW))
            qn_view_set_user_data(v, s);
    if (auto* tv = reinterpret_cast<qn_textview*>(
            qn_layout_find_view(a->layout, kValue, QN_LAYOUT_KIND_TEXTVIEW)))
        tv->set_text(tv, s->address);
    qn_activity_bind_handlers(a, &s->layout.handler, 1);
    qn_view_handler buttons[2] = {};
    std::snprintf(buttons[0].name, sizeof buttons[0].name, "%s", "dns_set_tv_yes");
    buttons[0].handlers = qn_settings_button(on_yes);
    std::snprintf(buttons[1].name, sizeof buttons[1].name, "%s", "dns_set_tv_no");
    buttons[1].handlers = qn_settings_button(on_no);
    qn_activity_bind_handlers(a, buttons, 2);
    qn_dns_keyboard_open(s);
    return s;
}

void qn_dns_set_confirm(qn_dns_set* s) {
    if (!s) return;
    char address[QN_DNS_CHARS] = "";
    qn_utf16_to_utf8(s->address, address, sizeof address);
    if (qn_net_settings_svc().check_dns(address) != 0) {
        qn_net_settings_svc().set_dns(address);
        qn_touch_dialog_show("set_ok", s->activity, kNoticeMs, nullptr);
        qn_activity_schedule_close(s->activity, kGroup);
        return;
    }
    qn_touch_dialog_show("addr_fail", s->activity, kNoticeMs, nullptr);
}

// The keyboard goes first because its descriptor points into s->address, which is freed below. The
// layer's name is copied out beforehand, so the take-down does not depend on a string held by the
// view it removes.
void qn_dns_set_destroy(void* instance) {
    auto* s = static_cast<qn_dns_set*>(instance);
    if (!s) return;
    qn_dns_keyboard_close(s);
    char name[QN_SETTINGS_NAME_BYTES] = "";
    if (s->view && s->view->name) std::snprintf(name, sizeof name, "%s", s->view->name);
    qn_activity_take_down_layer(s->activity, name);
    qn_free(s);
}
