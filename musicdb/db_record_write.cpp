// Writing and reading media rows. Texts are bound with their terminator (UTF-16 texts as
// characters + 1 units, UTF-8 paths as bytes + 1), so a stored text compares equal only with a
// parameter bound the same way; the index letter goes in as one character without one.
#include <cstring>

#include "musicdb/db_private.h"

using namespace qn_musicdb;

namespace {

// The plain integer columns of the media shape and the fields they hold; statement parameter n
// binds column n - 1.
struct int_column {
    int32_t column;
    int32_t qn_media_record::*field;
    const char* name;
};
constexpr int_column kIntColumns[] = {
    {6, &qn_media_record::year, "year"},
    {7, &qn_media_record::dis_id, "dis_id"},
    {8, &qn_media_record::ck_id, "ck_id"},
    {9, &qn_media_record::has_child_file, "has_child_file"},
    {10, &qn_media_record::begin_time, "begin_time"},
    {11, &qn_media_record::end_time, "end_time"},
    {12, &qn_media_record::cue_id, "cue_id"},
    {14, &qn_media_record::size, "size"},
    {15, &qn_media_record::sample_rate, "sample_rate"},
    {16, &qn_media_record::bit_rate, "bit_rate"},
    {17, &qn_media_record::bit, "bit"},
    {18, &qn_media_record::channel, "channel"},
};

// Parameters 1..25 from the record (ctime and mtime are the caller's).
void bind_media_columns(sqlite3_stmt* stmt, const qn_media_record* r, const char* tag) {
    check_bind(sqlite3_bind_int(stmt, 1, r->id), tag, "id");
    bind_text16(stmt, 2, r->path, 260, tag, "path");
    bind_text16(stmt, 3, r->name, 260, tag, "name");
    bind_text16(stmt, 4, r->album, 128, tag, "album");
    bind_text16(stmt, 5, r->artist, 128, tag, "artist");
    bind_text16(stmt, 6, r->genre, 128, tag, "genre");
    for (const int_column& c : kIntColumns)
        check_bind(sqlite3_bind_int(stmt, c.column + 1, r->*c.field), tag, c.name);
    bind_letter(stmt, 14, r->name, tag);
    check_bind(sqlite3_bind_int(stmt, 20, int32_t(r->format)), tag, "format");
    // The column keeps the class in bits 0..3 and the MQA flag in bit 4, the form the scan
    // stores; writing the class alone would lose the flag of every row copied.
    check_bind(sqlite3_bind_int(stmt, 21, (r->quality & 0x0F) | (r->mqa ? 0x10 : 0)), tag,
               "quality");
    bind_text8(stmt, 22, r->album_pic_path, 260, tag, "album_pic_path");
    bind_text8(stmt, 23, r->lrc_path, 260, tag, "lrc_path");
    check_bind(sqlite3_bind_double(stmt, 24, r->track_gain), tag, "track gain");
    check_bind(sqlite3_bind_double(stmt, 25, r->track_peak), tag, "track peak");
}

// Steps once and resets: 0 written, -1 a row with the key exists or the step failed.
int32_t step_media_row(sqlite3_stmt* stmt, const char* tag) {
    const int32_t step = sqlite3_step(stmt);
    if (step != SQLITE_DONE && step != SQLITE_CONSTRAINT) {
        qn_log_error(tag, "err!!! sqlite3_step stmt fail errcode:%d\n", step);
        mark_if_corrupt(step);
    }
    sqlite3_reset(stmt);
    return step == SQLITE_DONE ? 0 : -1;
}

}  // namespace

int32_t insert_into_all_data_table(sqlite3_stmt* stmt, const qn_media_record* r) {
    if (!stmt || !r) return 1;
    constexpr const char* kTag = "insert_into_all_data_table";
    db_guard guard;
    bind_media_columns(stmt, r, kTag);
    return step_media_row(stmt, kTag);
}

int32_t insert_into_full_data_table(sqlite3_stmt* stmt, const qn_media_record* r, int64_t ctime,
                                    int64_t mtime) {
    if (!stmt || !r) return 1;
    constexpr const char* kTag = "insert_into_full_data_table";
    db_guard guard;
    bind_media_columns(stmt, r, kTag);
    check_bind(sqlite3_bind_int(stmt, 26, int32_t(ctime)), kTag, "CTIME");
    check_bind(sqlite3_bind_int(stmt, 27, int32_t(mtime)), kTag, "MTIME");
    return step_media_row(stmt, kTag);
}

void read_media_record(sqlite3_stmt* stmt, qn_media_record* r) {
    if (!stmt || !r) return;
    std::memset(r, 0, sizeof *r);
    // A table of an older shape may lack the later columns: those stay 0.
    const int32_t columns = sqlite3_column_count(stmt);
    auto has = [columns](int32_t c) { return c < columns; };
    auto integer = [&](int32_t c) { return has(c) ? sqlite3_column_int(stmt, c) : 0; };
    r->id = integer(0);
    if (has(1)) column_text(stmt, 1, r->path);
    if (has(2)) column_text(stmt, 2, r->name);
    if (has(3)) column_text(stmt, 3, r->album);
    if (has(4)) column_text(stmt, 4, r->artist);
    if (has(5)) column_text(stmt, 5, r->genre);
    for (const int_column& c : kIntColumns) r->*c.field = integer(c.column);
    r->format = uint16_t(integer(19));
    const int32_t quality = integer(20);
    r->quality = quality & 0x0F;
    r->mqa = (quality & 0xF0) != 0 ? 1 : 0;
    if (has(21)) column_text(stmt, 21, r->album_pic_path);
    if (has(22)) column_text(stmt, 22, r->lrc_path);
    r->track_gain = has(23) ? sqlite3_column_double(stmt, 23) : 0.0;
    r->track_peak = has(24) ? sqlite3_column_double(stmt, 24) : 0.0;
}
