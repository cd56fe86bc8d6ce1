/*
 * Splits the input at newlines and runs each piece as a DLNA command against a stub player with
 * fixed answers. The first call makes the data tree, turns the setting on and installs the stub;
 * later calls reuse all this, so state left by one input can carry over to the next.
 */
#include "tests/fuzz/dlna_command_fuzz_entry.h"

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/dlna/dlna.h"
#include "quarn/guiservices/sys_data.h"

namespace {

std::string g_root;

void remove_root() {
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
}

// A player that is playing the DLNA list and does whatever it is asked.
const qn_dlna_services kPlayer = {
    .list_key = [](char16_t* out, size_t units) {
        const char16_t key[] = u"dlna";
        for (size_t i = 0; i < units; ++i) {
            // Cuts the key to fit and terminates it: 3 units give "dl" and a zero, and 0 units
            // write nothing.
            out[i] = i + 1 < units && i < 4 ? key[i] : 0;
            if (!out[i]) break;
        }
    },
    .post = [](int32_t, intptr_t) { return int32_t(0); },
    .is_open = [] { return int32_t(1); },
    .close = [] {},
    .set_index = [](int32_t) {},
    .set_list_key = [](const char16_t*) {},
    .open = [](int32_t, const qn_media_record*, int32_t) {},
    .position_ms = [] { return int32_t(61500); },
    .begin_ms = [] { return int32_t(1200); },
    .reload_cover = [] { return true; },
};

// The settings live in a throw-away data tree made once per process.
void setup_once() {
    if (!g_root.empty()) return;
    char pattern[] = "/tmp/qn_dlna_fuzz_XXXXXX";
    const char* made = mkdtemp(pattern);
    g_root = made ? made : "/tmp";
    std::filesystem::create_directories(g_root + "/res/MIREL");
    // Must be set before sys_data_init, so that the settings come from the private tree.
    setenv("QN_DATA_ROOT", g_root.c_str(), 1);
    atexit(remove_root);
    sys_data_init();
    if (sys_data* record = sys_data_record())
        qn_sys_data::store_word(record, sys_data_item_desc(SYS_DATA_DLNA)->word, 1);
    qn_dlna_set_services(&kPlayer);
}

}  // namespace

int qn_dlna_command_fuzz_one(const uint8_t* data, size_t size) {
    setup_once();
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    // With `<=`, empty input still runs one empty command, and "a\n" runs "a" and then an empty
    // one.
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        const std::string line = input.substr(start, end - start);
        qn_dlna_run_command(-1, line.data(), int32_t(line.size()));
        start = end + 1;
    }
    // Starts whatever track the commands left, as the GUI thread would.
    deal_dlna_play();
    if (const qn_dlna_track* track = qn_dlna_get_track(0)) (void)track->title[0];
    return 0;
}
