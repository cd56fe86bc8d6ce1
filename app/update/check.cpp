// The dialogs that wait for the request thread: "check_upgrade" for the update check (request
// 3) and "downloading" for the package download (request 4). Each polls its status word with a
// 200 ms software timer whose id is the dialog itself, so the timer lives exactly as long as
// its dialog, and acts once on a final status.
//
// Licence retries: when the licence text cannot be shown, the licence message asks for one
// more check in mode 1; were it to fail the same way each time, the flow would check and post
// for ever. The second retry in a row ends the flow with "unknow_fail".
#include <atomic>

#include "app/update/update_private.h"
#include "online/msg/msg.h"
#include "quarn/layout/layout.h"
#include "quarn/system/timer.h"
#include "quarn/widgets/textview.h"

namespace {

using namespace qn_update;

struct status_row {
    int32_t request;
    int32_t status;
    qn_upgrade_reading reading;
};

constexpr status_row kStatuses[] = {
    {QN_HTTP_MSG_OTA_CHECK, 0, {QN_UPGRADE_OFFER, nullptr}},
    {QN_HTTP_MSG_OTA_CHECK, 2, {QN_UPGRADE_EXISTED, nullptr}},
    {QN_HTTP_MSG_OTA_CHECK, 3, {QN_UPGRADE_NOTICE, "newest_version"}},
    {QN_HTTP_MSG_OTA_CHECK, 4, {QN_UPGRADE_NOTICE, "get_fm_fail"}},
    {QN_HTTP_MSG_OTA_CHECK, 5, {QN_UPGRADE_NOTICE, "download_fail"}},
    {QN_HTTP_MSG_OTA_CHECK, 6, {QN_UPGRADE_NOTICE, "unknow_fail"}},
    {QN_HTTP_MSG_OTA_CHECK, 7, {QN_UPGRADE_NOTICE, "storage_not_enough"}},
    {QN_HTTP_MSG_OTA_DOWNLOAD, 0, {QN_UPGRADE_DOWNLOADED, nullptr}},
    {QN_HTTP_MSG_OTA_DOWNLOAD, 2, {QN_UPGRADE_NOTICE, "download_fail"}},
    {QN_HTTP_MSG_OTA_DOWNLOAD, 3, {QN_UPGRADE_NOTICE, "checksum_fail"}},
};

// One frame index per animated dialog, reset whenever it opens.
int32_t g_check_frame = 0;
int32_t g_download_frame = 0;
// Mode-1 checks asked for by the licence message since the last fresh check or licence screen.
std::atomic<int32_t> g_licence_retries{0};

intptr_t id_of(qn_touch_dialog* d) { return reinterpret_cast<intptr_t>(d); }

int32_t mode_of(qn_touch_dialog* d) { return d->create_data ? 1 : 0; }

void open_pages(qn_activity* a) {
    qn_upgrade_info_create(a, "orlo_upgrade_info");
    qn_upgrade_op_create(a, "orlo_upgrade_op");
    qn_upgrade_title_create(a, "orlo_upgrade_title");
}

// Ends a waiting dialog at once: its timer goes now, so no later tick acts twice.
void finish(qn_touch_dialog* d) {
    qn_timer_kill(id_of(d));
    close(d);
}

void check_tick(intptr_t, void* data) {
    auto* d = static_cast<qn_touch_dialog*>(data);
    const qn_upgrade_reading r =
        qn_upgrade_read_status(QN_HTTP_MSG_OTA_CHECK, qn_http_msg_get_status(QN_HTTP_MSG_OTA_CHECK));
    qn_activity* a = d->activity;
    switch (r.step) {
    case QN_UPGRADE_OFFER:
        finish(d);
        // In mode 1 without an accepted licence the licence screen is on its way.
        if (mode_of(d) == 1 && services().eula_flag() != 1) return;
        open_pages(a);
        return;
    case QN_UPGRADE_EXISTED:
        finish(d);
        qn_firmware_existed_dialog_show(nullptr, a);
        return;
    case QN_UPGRADE_NOTICE:
        finish(d);
        notice(a, r.notice, kShortNoticeMs);
        return;
    default:
        animate(d, "iv_check_upgrade", &g_check_frame);
        return;
    }
}

void check_created(qn_touch_dialog* d, void*) { qn_timer_set(id_of(d), kTickMs, check_tick, d); }

void waiting_closed(qn_touch_dialog* d, void*) {
    pull_menus(d->activity, 1);
    qn_timer_kill(id_of(d));
}

void download_tick(intptr_t, void* data) {
    auto* d = static_cast<qn_touch_dialog*>(data);
    const qn_upgrade_reading r = qn_upgrade_read_status(
        QN_HTTP_MSG_OTA_DOWNLOAD, qn_http_msg_get_status(QN_HTTP_MSG_OTA_DOWNLOAD));
    qn_activity* a = d->activity;
    if (r.step == QN_UPGRADE_DOWNLOADED) {
        finish(d);
        qn_download_fm_success_dialog_show(nullptr, a);
        return;
    }
    if (r.step == QN_UPGRADE_NOTICE) {
        finish(d);
        notice(a, r.notice, kShortNoticeMs);
        return;
    }
    animate(d, "iv_downloading", &g_download_frame);
    char16_t done[40] = u"", total[40] = u"", text[84] = u"";
    qn_upgrade_size_text(services().download_done(), done);
    qn_upgrade_size_text(services().download_total(), total);
    int32_t n = 0;
    for (const char16_t* part : {static_cast<const char16_t*>(done), u"/",
                                 static_cast<const char16_t*>(total)})
        for (const char16_t* c = part; *c && n < 80; ++c) text[n++] = *c;
    text[n] = 0;
    if (auto* tv = reinterpret_cast<qn_textview*>(
            find(d, "tv_downloading_progress", QN_LAYOUT_KIND_TEXTVIEW))) {
        tv->set_text(tv, text);
        if (d->scene_view) qn_view_invalidate(d->scene_view, &tv->base);
    }
}

int32_t on_cancel(wmt_view* layer, qn_view* view, wmt_event* event) {
    auto* d = static_cast<qn_touch_dialog*>(view ? view->user_data : nullptr);
    if (qn_touch_dialog_row_press(layer, view, event) == 1 && d) {
        services().abort_transfer();
        close(d);
    }
    return 1;
}

void download_created(qn_touch_dialog* d, void*) {
    if (qn_view* cancel = find(d, "tv_downloading_cancel", QN_LAYOUT_KIND_TEXTVIEW)) {
        qn_view_set_user_data(cancel, d);
        qn_view_set_on_touch(cancel, on_cancel);
    }
    qn_timer_set(id_of(d), kTickMs, download_tick, d);
}

// However the download dialog ends, a transfer still running is aborted.
void download_closed(qn_touch_dialog* d, void* data) {
    waiting_closed(d, data);
    if (qn_http_msg_get_status(QN_HTTP_MSG_OTA_DOWNLOAD) == 1) services().abort_transfer();
}

}  // namespace

qn_upgrade_reading qn_upgrade_read_status(int32_t request, int32_t status) {
    for (const status_row& row : kStatuses)
        if (row.request == request && row.status == status) return row.reading;
    return {QN_UPGRADE_WAIT, nullptr};
}

namespace qn_update {

void* start_check(qn_activity* activity, int32_t mode) {
    g_licence_retries = 0;
    qn_http_msg_set_status(QN_HTTP_MSG_OTA_CHECK, 1);
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = check_created;
    callbacks.on_close = waiting_closed;
    qn_touch_dialog* d = qn_touch_dialog_show_ex("check_upgrade", 0, activity, 0, &callbacks);
    if (!d) return nullptr;
    g_check_frame = 0;
    d->create_data = reinterpret_cast<void*>(intptr_t(mode == 1 ? 1 : 0));
    services().post(QN_HTTP_MSG_OTA_CHECK, mode == 1 ? 1 : 0);
    pull_menus(activity, 0);
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_KEEP_OPEN, 1);
    return d;
}

void licence_shown(void) { g_licence_retries = 0; }

}  // namespace qn_update

void* qn_check_upgrade_dialog_show(void*, qn_activity* activity, int32_t mode) {
    if (mode != 1) return start_check(activity, mode);
    // A mode-1 check from outside the flow's own screens is the licence message's retry.
    if (g_licence_retries.fetch_add(1) >= 1) {
        g_licence_retries = 0;
        notice(activity, "unknow_fail", kShortNoticeMs);
        return nullptr;
    }
    const int32_t retries = g_licence_retries.load();
    void* d = start_check(activity, 1);
    g_licence_retries = retries;
    return d;
}

qn_touch_dialog* qn_downloading_dialog_show(void*, qn_activity* activity) {
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = download_created;
    callbacks.on_close = download_closed;
    qn_touch_dialog* d = qn_touch_dialog_show_ex("downloading", 0, activity, 0, &callbacks);
    if (!d) return nullptr;
    g_download_frame = 0;
    qn_http_msg_set_status(QN_HTTP_MSG_OTA_DOWNLOAD, 1);
    services().post(QN_HTTP_MSG_OTA_DOWNLOAD, 0);
    pull_menus(activity, 0);
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_KEEP_OPEN, 1);
    return d;
}
