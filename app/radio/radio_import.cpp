// The three text lists: provinces and stations into the catalogue, and the user's own stations
// into a list of records. Lines longer than the buffer are read in pieces, each taken as a line.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/radio/radio_private.h"
#include "musicdb/media_record.h"
#include "quarn/host/host.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"

namespace qn_radio {

namespace {

void bind_text(sqlite3_stmt* st, int index, const char* text) {
    sqlite3_bind_text(st, index, text, int(std::strlen(text)), SQLITE_STATIC);
}

}  // namespace

namespace {

// The insert statement of a region table (or "collect"), prepared; null for any other name.
stmt_ptr prepare_insert(sqlite3* db, const char* table) {
    const char* quoted = quoted_table(table);
    if (!quoted) return nullptr;
    char sql[160];
    std::snprintf(sql, sizeof sql,
                  "INSERT INTO \"%s\" (id, province_id, name, url_1, url_2,url_3) VALUES "
                  "(?,?,?,?,?,?)",
                  quoted);
    return prepare(db, sql);
}

int32_t step_insert(sqlite3_stmt* st, int32_t id, int32_t province, const char* name,
                    const char* url_1, const char* url_2) {
    sqlite3_bind_int(st, 1, id);
    sqlite3_bind_int(st, 2, province);
    bind_text(st, 3, name);
    bind_text(st, 4, url_1);
    bind_text(st, 5, url_2);
    bind_text(st, 6, "");
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? 0 : -1;
}

}  // namespace

int32_t insert_row(sqlite3* db, const char* table, int32_t id, int32_t province,
                   const char* name, const char* url_1, const char* url_2) {
    stmt_ptr st = prepare_insert(db, table);
    return st ? step_insert(st.get(), id, province, name, url_1, url_2) : -1;
}

void import_provinces(sqlite3* db, qf_file* file) {
    std::vector<char> line(kLineBytes);
    sqlite3_exec(db, "delete from province", nullptr, nullptr, nullptr);
    stmt_ptr st = prepare(db, "INSERT INTO province (id, name, tb_name) VALUES (?,?,?)");
    if (!st) return;
    int32_t id = 0;
    province_tokens tokens;
    while (qfgets(line.data(), kLineBytes, file)) {
        if (!split_province(line.data(), &tokens)) continue;
        sqlite3_bind_int(st.get(), 1, id++);
        bind_text(st.get(), 2, tokens.name);
        bind_text(st.get(), 3, tokens.table);
        sqlite3_step(st.get());
        sqlite3_reset(st.get());
    }
}

void import_stations(sqlite3* db, qf_file* file) {
    std::vector<char> line(kLineBytes);
    int32_t counter = 0;
    int32_t previous = -1;
    fields f;
    // The province table does not change during the import: a code's province and a table's
    // insert statement are looked up once.
    struct region {
        int32_t province;
        char table[64];
    };
    std::map<std::string, region> regions;
    std::map<std::string, stmt_ptr> inserts;
    while (qfgets(line.data(), kLineBytes, file)) {
        split_fields(line.data(), &f);
        if (f.text[0][0] == 0 || f.text[1][0] == 0) continue;
        auto known = regions.find(f.text[0]);
        if (known == regions.end()) {
            region r{};
            r.province = qn_radio_province_id(db, f.text[0], r.table);
            known = regions.emplace(f.text[0], r).first;
        }
        const region& r = known->second;
        if (r.province != previous) counter = 0;
        previous = r.province;
        if (r.province == -1 || f.text[2][0] == 0) continue;
        stmt_ptr& insert = inserts[r.table];
        if (!insert) insert = prepare_insert(db, r.table);
        if (insert) step_insert(insert.get(), counter, r.province, f.text[1], f.text[2], "");
        ++counter;
    }
}

}  // namespace qn_radio

using namespace qn_radio;

int32_t qn_radio_province_id(sqlite3* db, const char* code, char* table) {
    if (!db || !code || !table) return -1;
    for (int32_t row = 1; row < QN_RADIO_REGIONS; ++row) {
        if (std::strcmp(qn_radio_province_codes[row].code, code) != 0) continue;
        copy_cut(table, 64, qn_radio_province_codes[row].tb_name);
        stmt_ptr st = prepare(db, "select id from province where tb_name = ?");
        if (!st) return -1;
        sqlite3_bind_text(st.get(), 1, table, -1, SQLITE_STATIC);
        // A region missing from the province list gets -1, so its stations are not imported
        // under a made-up province.
        return sqlite3_step(st.get()) == SQLITE_ROW ? sqlite3_column_int(st.get(), 0) : -1;
    }
    return -1;
}

namespace {

int32_t import_file(sqlite3* db, const char* file, void (*import)(sqlite3*, qf_file*)) {
    if (!db || !file) return -1;
    file_ptr f(qfopen(file, "rb"));
    if (!f) return -1;
    import(db, f.get());
    return 0;
}

}  // namespace

int32_t qn_radio_import_provinces(sqlite3* db, const char* file) {
    return import_file(db, file, import_provinces);
}

int32_t qn_radio_import_stations(sqlite3* db, const char* file) {
    return import_file(db, file, import_stations);
}

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

// Calls `take` with (name, url) for every own-station line with a name; -1 when the file does
// not open.
template <typename Take>
int32_t each_user_station(const char* file, Take take) {
    file_ptr f(qfopen(file, "rb"));
    if (!f) {
        qn_log_error(kTag, "open %s file fail\n", file);
        return -1;
    }
    std::vector<char> line(kUserLineBytes);
    fields fs;
    while (qfgets(line.data(), kUserLineBytes, f.get())) {
        split_fields(line.data(), &fs);
        if (fs.text[0][0] == 0) continue;
        const char* name = fs.text[0];
        if (std::strncmp(name, kBom, 3) == 0) name += 3;
        take(name, fs.text[1]);
    }
    return 0;
}

}  // namespace

int32_t qn_radio_read_user_list(const char* file, qn_list* list) {
    if (!file || !list) return -1;
    int32_t next = 0;
    return each_user_station(file, [&](const char* name, const char* url) {
        if (url[0] == 0) return;
        qn_media_record r{};
        // An address that is not UTF-8 has nothing to play: the line adds no station.
        if (qn_utf8_to_utf16(url, r.path, 259) < 0 || r.path[0] == 0) return;
        r.id = r.ck_id = next++;
        qn_utf8_to_utf16(name, r.name, 259);
        r.end_time = r.cue_id = -1;
        r.list_id = 3;
        r.dis_id = 62;
        qn_list_append(list, &r);
    });
}

int32_t qn_radio_count_user_list(const char* file) {
    if (!file) return -1;
    int32_t count = 0;
    const int32_t rc = each_user_station(file, [&](const char*, const char* url) {
        if (url[0] == 'h') ++count;
    });
    return rc < 0 ? 0 : count;
}
