/*
 * Feeds one input to the readers of three result files. The first call builds the data tree, which
 * later calls reuse; each call that gets its list overwrites the files and reads them between
 * smb_list_init and smb_list_done. One list serves the server rows and then the share rows.
 */
#include "tests/fuzz/smb_files_fuzz_entry.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/smb/smb.h"
#include "quarn/system/list.h"
#include "tests/fuzz/private_tree.h"

namespace {

// One data tree for the whole run, made on the first input.
const std::filesystem::path& tree() {
    static const qn_fuzz::private_tree made("qn_smb_fuzz");
    static const std::filesystem::path root = [] {
        std::filesystem::create_directories(std::filesystem::path(made.root) / "result");
        return std::filesystem::path(made.root);
    }();
    return root;
}

void put(const char* name, const uint8_t* data, size_t size) {
    // Output mode without append truncates, so nothing of a longer earlier input remains.
    std::ofstream(tree() / "result" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

int qn_smb_files_fuzz_one(const uint8_t* data, size_t size) {
    for (const char* name : {"samba_list.txt", "samba_shares_10.0.0.1.txt", "samba_password"})
        put(name, data, size);
    // Created before smb_list_init, so the early return skips no smb_list_done.
    qn_list* rows = qn_list_create(16, sizeof(smb_login), 64);
    if (!rows) return 0;
    smb_list_init();
    smb_server_rows_load(rows);
    qn_list_clear(rows);
    smb_share_rows_load(rows, "10.0.0.1");
    smb_list_replay_logins();
    smb_list_done();
    qn_list_destroy(rows);
    return 0;
}
