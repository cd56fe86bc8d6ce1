// Drives the three radio list importers over one untrusted file: the station list comes from the
// network, the own-station file from the user.
#include "tests/fuzz/radio_fuzz_entry.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/radio/radio.h"
#include "musicdb/media_record.h"
#include "quarn/system/list.h"
#include "tests/fuzz/private_tree.h"

namespace {

// A data tree of the fuzz run's own and one in-memory catalogue, made once.
sqlite3* set_up_once() {
    // The tree has to come first: its constructor makes the root folder and sets QN_DATA_ROOT, and
    // the catalogue's set-up creates res/MIREL below that root.
    static const qn_fuzz::private_tree tree("qn_radio_fuzz");
    static sqlite3* db = [] {
        std::filesystem::create_directories(tree.root + "/res/MIREL");
        sqlite3* made = nullptr;
        if (sqlite3_open(":memory:", &made) != SQLITE_OK) abort();
        qn_radio_tables(made, "create");
        return made;
    }();
    return db;
}

void write(const char* relative, const uint8_t* data, size_t size) {
    // The temporary stream truncates the last input's file and closes at the end of this
    // statement, so the importers find the new bytes complete on disk.
    std::ofstream(std::filesystem::path(getenv("QN_DATA_ROOT")) / relative, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// No stored text outgrows a field of the lists.
void check_bounds(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    for (const radio_province_code& row : qn_radio_province_codes) {
        // The byte count leaves out the terminator, so 259 is the longest text that fits a
        // 260-byte field with its NUL.
        const std::string sql = std::string("select name, url_1 from \"") + row.tb_name + "\"";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) abort();
        while (sqlite3_step(st) == SQLITE_ROW)
            if (sqlite3_column_bytes(st, 0) > 259 || sqlite3_column_bytes(st, 1) > 259) abort();
        sqlite3_finalize(st);
    }
    if (sqlite3_prepare_v2(db, "select name, tb_name from province", -1, &st, nullptr) != 0)
        abort();
    while (sqlite3_step(st) == SQLITE_ROW)
        if (sqlite3_column_bytes(st, 0) > 259 || sqlite3_column_bytes(st, 1) > 1023) abort();
    sqlite3_finalize(st);
}

}  // namespace

int qn_radio_fuzz_one(const uint8_t* data, size_t size) {
    sqlite3* db = set_up_once();
    // An input of 262144 bytes still runs; one byte more returns before a file or table is
    // touched.
    if (size > 256 * 1024) return 0;
    write("res/MIREL/province.txt", data, size);
    write("res/MIREL/radio.txt", data, size);
    write("sys/radio.txt", data, size);
    // The catalogue lives on from input to input, so the delete step goes before the imports that
    // fill it.
    qn_radio_tables(db, "delete");
    qn_radio_import_provinces(db, "z:\\province.txt");
    qn_radio_import_stations(db, "z:\\radio.txt");
    check_bounds(db);
    qn_list* list = qn_list_create_default(16, sizeof(qn_media_record));
    qn_radio_read_user_list("a:\\radio.txt", list);
    // The loop ends at the first null item. A zero at index 259 proves that each text ends within
    // 259 units, and a record with an empty path aborts.
    for (int32_t i = 0; auto* r = static_cast<qn_media_record*>(qn_list_get(list, i)); ++i)
        if (r->name[259] != 0 || r->path[259] != 0 || r->path[0] == 0) abort();
    qn_list_destroy(list);
    // The count is dropped; the call is here to run the counting pass over the same file.
    qn_radio_count_user_list("a:\\radio.txt");
    return 0;
}
