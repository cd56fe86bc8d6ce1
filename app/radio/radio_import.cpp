// The three text lists: provinces and stations into the catalogue, and the user's own stations
// into a list of records. Lines longer than the buffer are read in pieces, each taken as a line.
#include <cstdio>
#include <cstring>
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

int32_t insert_row(sqlite3* db, const char* table, int32_t id, int32_t province,
                   const char* name, const char* url_1, const char* url_2) {
    const char* quoted = quoted_table(table);
    if (!quoted) return -1;
    char sql[160];
    std::snprintf(sql, sizeof sql,
                  "INSERT INTO \"%s\" (id, province_id, name, url_1, url_2,url_3) VALUES "
                  "(?,?,?,?,?,?)",
                  quoted);
    stmt_ptr st = prepare(db, sql);
    if (!st) return -1;
    sqlite3_bind_int(st.get(), 1, id);
    sqlite3_bind_int(st.get(), 2, province);
    bind_text(st.get(), 3, name);
    bind_text(st.get(), 4, url_1);
    bind_text(st.get(), 5, url_2);
    bind_text(st.get(), 6, "");
    return sqlite3_step(st.get()) == SQLITE_DONE ? 0 : -1;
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
    while (qfgets(line.data(), kLineBytes, file)) {
        split_fields(line.data(), &f);
        if (f.text[0][0] == 0 || f.text[1][0] == 0) continue;
        char table[64];
        const int32_t province = qn_radio_province_id(db, f.text[0], table);
        if (province != previous) counter = 0;
        previous = province;
        if (province == -1 || f.text[2][0] == 0) continue;
        insert_row(db, table, counter, province, f.text[1], f.text[2], "");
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
