// The licence bar over the licence text "vg_listview_eula": yes records the acceptance for the
// device language and checks again without the licence test; no ends the update. The bar and
// the list close together.
#include <cstdio>
#include <cstring>

#include "app/update/update_private.h"
#include "online/msg/msg.h"

namespace {

using namespace qn_update;

constexpr const char* kFile = "orlo_eula_op.view";
constexpr const char* kRoot = "vg_eula_op_orlo";
constexpr const char* kList = "vg_listview_eula";
constexpr const char* kStatusFile = "z:\\eula\\status";

void close_screen(qn_activity* a) {
    qn_activity_schedule_close(a, kList);
    qn_activity_schedule_close(a, kRoot);
}

int32_t on_yes(qn_view*, wmt_view* layer, wmt_event*) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!a) return 1;
    accept_licence();
    close_screen(a);
    qn_check_upgrade_dialog_show(nullptr, a, 0);
    return 1;
}

int32_t on_no(qn_view*, wmt_view* layer, wmt_event*) {
    if (qn_activity* a = layer ? qn_activity_of(layer) : nullptr) close_screen(a);
    return 1;
}

}  // namespace

namespace qn_update {

void accept_licence(void) {
    char code[8] = "";
    qn_eula_language_code(code);
    qn_eula_write_status(kStatusFile, code, '0');
}

}  // namespace qn_update

void* qn_eula_op_create(qn_activity* a, const char* name) {
    const char* buttons[] = {"eula_op_tv_yes", "eula_op_tv_no"};
    const qn_view_gesture_fn clicks[] = {on_yes, on_no};
    qn_view_handler handlers[2] = {};
    press_buttons(handlers, buttons, clicks, 2);
    page* p = open_page(a, name, {kFile, kRoot, true}, {}, handlers, 2);
    if (p) licence_shown();
    return p;
}
