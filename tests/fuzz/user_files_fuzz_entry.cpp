// Drives the readers of the small binary and text files the player keeps for the user: the
// equalizer table, the FM station list, the recorder's settings line and the stored logins.
#include "tests/fuzz/user_files_fuzz_entry.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/equalizer/equalizer.h"
#include "app/qobuz/accounts.h"
#include "app/radio/fm/fm_radio.h"
#include "app/recorder/recorder.h"
#include "quarn/fs/fs.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/list.h"
#include "tests/fuzz/private_tree.h"

namespace {

// One data tree and one settings record for the whole run; answers drive Z's host folder.
const std::string& drive_z() {
    static const qn_fuzz::private_tree made("qn_user_files_fuzz");
    static const std::string root = [] {
        const std::string z = made.root + "/res/MIREL/";
        std::filesystem::create_directories(z);
        std::filesystem::create_directories(made.root + "/sys/record_operation");
        qfmount_table_create();
        sys_data_init();
        return z;
    }();
    return root;
}

void put(const char* name, const uint8_t* data, size_t size) {
    std::ofstream(drive_z() + name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

bool terminated(const char* text, size_t room) { return std::memchr(text, 0, room) != nullptr; }

}  // namespace

int qn_user_files_fuzz_one(const uint8_t* data, size_t size) {
    for (const char* name : {"eq.ini", "fm_record", "record_sys.txt", "tidal_info", "qobuz_info"})
        put(name, data, size);

    // Whatever the file held, the table only holds gains the band screen can show.
    qn_equalizer_read_file();
    for (int32_t type = 0; type < QN_EQ_PRESETS; ++type)
        for (int32_t band = 0; band < QN_EQ_BANDS; ++band) {
            const float db = qn_get_equalizer_db(type, band);
            if (!std::isfinite(db) || std::fabs(db) > 12.0f) std::abort();
        }

    if (qn_list* stations = qn_list_create(16, sizeof(fm_station), 16)) {
        qn_fm_record_read(stations);
        for (int32_t i = 0; auto* s = static_cast<const fm_station*>(qn_list_get(stations, i)); ++i) {
            if (s->text[QN_FM_STATION_UNITS - 1] != 0) std::abort();
            qn_fm_station_khz(s->text);
        }
        qn_list_destroy(stations);
    }

    qn_record_instance record{};
    init_record_config(&record, u"a:\\record_operation\\*");
    if (!terminated(record.name, sizeof record.name)) std::abort();
    char path[QN_RECORD_PATH_BYTES];
    record_name2_path_by_protocol(&record, record.name, path, u"a:\\record_operation\\*");
    // Recovery may have committed a leftover recording; the next input starts from an empty folder.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(
             std::filesystem::path(drive_z()) / "../../sys/record_operation", ec))
        std::filesystem::remove_all(e.path(), ec);

    for (account_service service : {ACCOUNT_TIDAL, ACCOUNT_QOBUZ}) {
        char user[264], password[264];
        std::memset(user, 'x', sizeof user);
        std::memset(password, 'x', sizeof password);
        account_read_login_file(service, user, password);
        if (!terminated(user, 260) || !terminated(password, 260)) std::abort();
    }
    return 0;
}
