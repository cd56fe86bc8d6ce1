// The firmware update as the user sees it: the choice between a package on the memory card and
// the update service, the local confirmation, the dialog that waits for the update check, the
// three pages that offer a new version, the download dialog and the confirmations that end in a
// reboot into the device's updater, and the licence bar over the licence text. The check and the
// download run on the online request thread; the dialogs poll its status words every 200 ms.
// Nothing here unpacks or runs a package: the reboot is the device service's.
#pragma once

#include <cstdint>

struct qn_activity;
struct qn_list;
struct qn_touch_dialog;

// Each answers the dialog (the open one of that name), or null when it cannot be opened. The
// caller view is never used.
qn_touch_dialog* qn_settings_upgrade_type_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_upgrade_dialog_show(void* view, qn_activity* activity);
// Starts a check (mode 1 with the licence test, else without) and opens "check_upgrade". A
// mode-1 call that follows a licence list which could not be shown is a retry; the second such
// retry in a row ends the flow with "unknow_fail" instead of checking again.
void* qn_check_upgrade_dialog_show(void* view, qn_activity* activity, int32_t mode);
qn_touch_dialog* qn_downloading_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_download_fm_success_dialog_show(void* view, qn_activity* activity);
qn_touch_dialog* qn_firmware_existed_dialog_show(void* view, qn_activity* activity);

// The offer pages ("orlo_upgrade_info", "orlo_upgrade_op", "orlo_upgrade_title"; the name is
// matched as a prefix of the page's layout file): the page's record, or null.
void* qn_upgrade_info_create(qn_activity* activity, const char* name);
void* qn_upgrade_op_create(qn_activity* activity, const char* name);
void* qn_upgrade_title_create(qn_activity* activity, const char* name);
// Closes the three pages (info, op, title).
void qn_upgrade_pages_close(qn_activity* activity);

// The licence bar over "vg_listview_eula" ("orlo_eula_op"): its record, or null.
void* qn_eula_op_create(qn_activity* activity, const char* name);

// "0.0MB" for a value within a millionth of 0, "%3.1fMB" for a larger one; a negative value
// leaves `out` as it is. At most 32 characters.
void qn_upgrade_size_text(double megabytes, char16_t* out);
// The battery holds at least 30 % or a charger is connected.
bool qn_upgrade_battery_ok(void);

// The check dialog's reading of a status of the check (3) or download (4) request.
enum qn_upgrade_step : int32_t {
    QN_UPGRADE_WAIT = 0,      // keep animating
    QN_UPGRADE_OFFER,         // the offer pages (or the licence screen on its way)
    QN_UPGRADE_EXISTED,       // "firmware_existed"
    QN_UPGRADE_DOWNLOADED,    // "download_fm_success"
    QN_UPGRADE_NOTICE,        // a notice of 1000 ms, then the end
};
struct qn_upgrade_reading {
    qn_upgrade_step step;
    const char* notice;  // for QN_UPGRADE_NOTICE
};
qn_upgrade_reading qn_upgrade_read_status(int32_t request, int32_t status);

// What the flow asks of the request thread and the device. Null restores the real ones; an
// absent entry of a given table keeps the real one.
struct qn_update_services {
    int32_t (*post)(int32_t code, int32_t value);
    const char* (*version)(void);
    qn_list* (*description)(void);  // UTF-16 lines of 520 units
    int32_t (*eula_flag)(void);
    double (*download_done)(void);
    double (*download_total)(void);
    void (*abort_transfer)(void);
    int32_t (*wifi_connected)(void);
};
void qn_update_set_services(const qn_update_services* services);

// The description as the info page draws it: every line of `lines` in order, broken to fit
// `width` pixels as `measure` reports them, one drawn line every 30 pixels from y 20, stopping
// after the line whose next one would pass `content_h`. Answers the end mark (the last y + 30).
using qn_upgrade_measure_fn = int32_t (*)(void* user, const char16_t* text, int32_t count);
using qn_upgrade_draw_fn = void (*)(void* user, const char16_t* text, int32_t count, int32_t y);
int32_t qn_upgrade_layout_description(const char16_t* const* lines, int32_t line_count,
                                      int32_t width, int32_t content_h,
                                      qn_upgrade_measure_fn measure, qn_upgrade_draw_fn draw,
                                      void* user);

// Registers "settings_upgrade_type" with the settings screens (the system list's row).
void qn_update_install(void);
