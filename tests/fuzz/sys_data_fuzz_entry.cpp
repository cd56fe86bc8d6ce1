// Drives the settings store over one "z:\user.ini": load (with its checks and the upgrade of
// shorter files), the timer hand-over, every item read and the save at exit.
#include "tests/fuzz/sys_data_fuzz_entry.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "quarn/fs/fs.h"
#include "quarn/sysdata/sysdata.h"
#include "tests/fuzz/private_tree.h"

namespace {

// One data tree and one state-thread parameter table for the whole run.
const std::string& settings_file() {
    static const qn_fuzz::private_tree made("qn_sys_data_fuzz");
    static const std::string file = [] {
        std::filesystem::create_directories(made.root + "/res/MIREL");
        qfmount_table_create();
        system_lister_state_create();
        return made.root + "/res/MIREL/user.ini";
    }();
    return file;
}

}  // namespace

int qn_sys_data_fuzz_one(const uint8_t* data, size_t size) {
    std::ofstream(settings_file(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    sys_data_init();
    sys_data_apply_timers();
    volatile size_t sink = 0;
    for (uint32_t item = 0; item < SYS_DATA_ITEM_COUNT; ++item) {
        const qn_sys_data::item_desc* d = sys_data_item_desc(item);
        if (!d || d->kind == qn_sys_data::item_kind::none) continue;
        const intptr_t v = sys_data_get(item);
        if (d->kind == qn_sys_data::item_kind::text)
            sink = sink + std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(v));
        else
            sink = sink + size_t(v);
    }
    sys_data_deinit();
    return 0;
}
