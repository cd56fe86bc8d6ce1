// The roads into the updater: the choice between the memory card and the update service, the
// local confirmation, and the two confirmations after a download or with a stored package.
// Every road leaves the settings on the built-in theme 1 with no theme package before the
// reboot, and the battery must hold out (30 % or a charger).
//
//   settings_upgrade_type --local--> battery? --yes--> upgrade --yes--> package? --> reboot
//                         --net----> network? --yes--> check (mode 1)
//   download_fm_success / firmware_existed --yes--> battery? --> theme 1, reboot
#include <string>

#include "app/settings/settings.h"
#include "app/update/update_private.h"
#include "quarn/device/device.h"
#include "quarn/fs/fs.h"
#include "quarn/layout/layout.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/sysdata/sysdata.h"

namespace {

using namespace qn_update;

constexpr const char16_t* kPackages[] = {u"a:\\update.upt", u"a:\\mirel.upt"};

qn_touch_dialog* dialog_of(qn_view* view) {
    return view ? static_cast<qn_touch_dialog*>(view->user_data) : nullptr;
}

bool clicked(wmt_view* layer, qn_view* view, wmt_event* event) {
    return qn_touch_dialog_row_press(layer, view, event) == 1 && dialog_of(view);
}

void reboot_or_warn(qn_activity* a, void (*leave_theme)()) {
    if (!qn_upgrade_battery_ok()) {
        notice(a, "upgrade_warning", kLongNoticeMs);
        return;
    }
    leave_theme();
    system_if_update_reboot();
}

// ---- The choice --------------------------------------------------------------------------------

int32_t on_local(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (!clicked(layer, view, event)) return 1;
    qn_touch_dialog* d = dialog_of(view);
    close(d);
    if (qn_upgrade_battery_ok())
        qn_upgrade_dialog_show(nullptr, d->activity);
    else
        notice(d->activity, "upgrade_warning", kLongNoticeMs);
    return 1;
}

int32_t on_net(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (!clicked(layer, view, event)) return 1;
    qn_touch_dialog* d = dialog_of(view);
    close(d);
    if (services().wifi_connected && services().wifi_connected() != 0)
        start_check(d->activity, 1);
    else
        notice(d->activity, "check_net_status", kShortNoticeMs);
    return 1;
}

int32_t on_close_click(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (clicked(layer, view, event)) close(dialog_of(view));
    return 1;
}

// ---- The local confirmation ----------------------------------------------------------------------

bool package_present() {
    for (const char16_t* path : kPackages)
        if (qfaccessW(path, 0) == 0) return true;
    return false;
}

int32_t on_local_yes(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (!clicked(layer, view, event)) return 1;
    qn_touch_dialog* d = dialog_of(view);
    if (!package_present()) {
        close(d);
        notice(d->activity, "no_upgrade_file", kLongNoticeMs);
        return 1;
    }
    // The dialog stays: the device restarts.
    sys_data_set_theme(1);
    system_if_update_reboot();
    return 1;
}

// ---- The reboot confirmations ------------------------------------------------------------------

void theme_by_settings() {
    sys_data_set(SYS_DATA_EXTERN_THEME_PATH, reinterpret_cast<intptr_t>(u""));
    sys_data_set(SYS_DATA_THEME, 1);
}

void theme_by_switch() { sys_data_set_theme(1); }

int32_t on_downloaded_yes(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (!clicked(layer, view, event)) return 1;
    qn_touch_dialog* d = dialog_of(view);
    close(d);
    reboot_or_warn(d->activity, theme_by_settings);
    return 1;
}

int32_t on_existed_yes(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (!clicked(layer, view, event)) return 1;
    qn_touch_dialog* d = dialog_of(view);
    close(d);
    reboot_or_warn(d->activity, theme_by_switch);
    return 1;
}

// The holding questions: "<name>_tv_yes" acts, "<name>_tv_no" closes.
qn_touch_dialog* yes_no(qn_activity* activity, const char* name, qn_view_touch_fn on_yes) {
    const std::string base = name;
    const std::string yes = base + "_tv_yes", no = base + "_tv_no";
    const button buttons[] = {{yes.c_str(), on_yes}, {no.c_str(), on_close_click}};
    return open_dialog(name, activity, true, buttons, 2);
}

int32_t open_choice(qn_activity* a, const char*) {
    return qn_settings_upgrade_type_dialog_show(nullptr, a) ? 1 : 0;
}

}  // namespace

qn_touch_dialog* qn_settings_upgrade_type_dialog_show(void*, qn_activity* activity) {
    static constexpr button kButtons[] = {{"settings_upgrade_type_vg_local", on_local},
                                          {"settings_upgrade_type_vg_net", on_net},
                                          {"settings_upgrade_type_vg_back", on_close_click}};
    return open_dialog("settings_upgrade_type", activity, false, kButtons, 3);
}

qn_touch_dialog* qn_upgrade_dialog_show(void*, qn_activity* activity) {
    return yes_no(activity, "upgrade", on_local_yes);
}

qn_touch_dialog* qn_download_fm_success_dialog_show(void*, qn_activity* activity) {
    return yes_no(activity, "download_fm_success", on_downloaded_yes);
}

qn_touch_dialog* qn_firmware_existed_dialog_show(void*, qn_activity* activity) {
    return yes_no(activity, "firmware_existed", on_existed_yes);
}

void qn_update_install(void) { qn_settings_register_screen("settings_upgrade_type", open_choice); }
