// The test mode behind ten taps on the about page's title: it shows which way the debug bridge
// is being switched and switches it. Switching it on first copies the music database onto the
// card, in process with SQLite's online backup, so the copy is consistent even while the
// library is being written.
#include <sqlite3.h>

#include "app/about/about.h"
#include "musicdb/music_db.h"
#include "quarn/device/device.h"
#include "quarn/fs/fs.h"
#include "quarn/layout/layout.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"

namespace {

constexpr const char* kTag = "qn_about_dev";
constexpr int32_t kShowMs = 1000;
constexpr const char16_t* kCopy = u"a:\\usrlocal_media.db";

void adb_created(qn_touch_dialog* dialog, void* data) {
    if (!dialog || !dialog->activity) return;
    auto* tv = reinterpret_cast<qn_textview*>(
        qn_layout_find_view(dialog->activity->layout, "tv_adb", QN_LAYOUT_KIND_TEXTVIEW));
    if (tv) tv->set_text(tv, data ? u"Test mode turn off" : u"Test mode turn on");
}

}  // namespace

int32_t qn_about_copy_music_db(const char16_t* device_path) {
    char narrow[1040] = "", host[1040] = "";
    if (!device_path || qn_utf16_to_utf8(device_path, narrow, sizeof narrow) <= 0 ||
        qf_map_host_path(host, narrow, sizeof host) != 0)
        return -1;
    qn_music_db_lock();
    sqlite3* source = qn_get_music_db_connection();
    int32_t result = -1;
    sqlite3* target = nullptr;
    if (source && sqlite3_open(host, &target) == SQLITE_OK) {
        if (sqlite3_backup* b = sqlite3_backup_init(target, "main", source, "main")) {
            sqlite3_backup_step(b, -1);
            result = sqlite3_backup_finish(b) == SQLITE_OK ? 0 : -1;
        }
    }
    if (target) sqlite3_close(target);
    qn_music_db_unlock();
    if (result != 0) qn_log_error(kTag, "copy of the music database failed\n");
    return result;
}

void qn_about_test_mode_switch(qn_activity* activity) {
    const int32_t on = system_if_get_adb();
    qn_touch_dialog_callbacks cb{};
    cb.on_create = adb_created;
    cb.create_data = reinterpret_cast<void*>(intptr_t(on));
    if (qn_touch_dialog* d = qn_touch_dialog_show_ex("adb", 0, activity, kShowMs, &cb))
        qn_touch_dialog_control(d, QN_DIALOG_CTRL_KEEP_OPEN);
    if (!on && qfaccessW(u"a:\\", 0) == 0) qn_about_copy_music_db(kCopy);
    system_if_set_adb(on ? 0 : 1);
}
