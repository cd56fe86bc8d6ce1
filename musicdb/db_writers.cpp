// The record writers and the internal insert that picks one by kind. Each writer binds one
// record to a prepared statement, steps it once and resets it; the answers differ by writer
// (kept as callers rely on them): 1 a missing statement or record, 0 written, 10 the song
// limit reached, otherwise the codes listed with each writer.
#include <cstdio>

#include "musicdb/db_private.h"

using namespace qn_musicdb;

namespace {

// The category insert and the count raise both pass this limit, so one name is bound as the same
// key in the two statements.
constexpr int32_t kNameChars = 260;

// The code goes to mark_if_corrupt as well as to the log, so a writer that reports a failure
// through here needs no separate call.
void log_step(const char* tag, int32_t step) {
    qn_log_error(tag, "err!!! sqlite3_step stmt fail errcode:%d\n", step);
    mark_if_corrupt(step);
}

// The usual handling: a failed step is logged; the reset repeats it, giving 4.
int32_t step_usual(sqlite3_stmt* s, const char* tag) {
    const int32_t step = sqlite3_step(s);
    if (step != SQLITE_DONE && step != SQLITE_CONSTRAINT) log_step(tag, step);
    const int32_t reset = sqlite3_reset(s);
    // sqlite3_reset hands back the error of the step before it, so a duplicate arrives here as 19
    // and answers 0, just like a written row. A step that yields a row (100) is logged above but
    // also answers 0, because its reset succeeds.
    if (reset == SQLITE_OK || reset == SQLITE_CONSTRAINT) return 0;
    qn_log_error(tag, "err!!! sqlite3_reset stmt fail errcode:%d\n", reset);
    return 4;
}

// Steps and resets: 101 and 19 come back as they are, anything else (logged) as 3.
int32_t step_done_or_dup(sqlite3_stmt* s, const char* tag) {
    const int32_t step = sqlite3_step(s);
    // The reset comes before the outcome is judged, so both return paths leave the statement ready
    // for new bindings. Its own code would only repeat a failed step's, which is already held in
    // step.
    sqlite3_reset(s);
    if (step == SQLITE_DONE || step == SQLITE_CONSTRAINT) return step;
    log_step(tag, step);
    return 3;
}

const char16_t* or_empty(const char16_t* text) { return text ? text : u""; }

// Reads the first character, so text must not be null; an empty text is what gets replaced.
const char16_t* or_unknown(const char16_t* text, const char16_t* unknown) {
    return text[0] ? text : unknown;
}

// The statements of one category: the row insert and the count raise.
struct name_kind {
    int32_t kind;
    // Both are entry numbers for stmt(), not statements, so the table can be constant while the
    // statements are looked up at each use.
    int32_t insert, raise;
    // A pointer to member, because the texts themselves are fetched at run time from
    // qn_music_db_unknown_texts().
    char16_t (qn_unknown_texts::*unknown)[QN_MUSIC_DB_TEXT_CHARS];
};
// The three raise entries are counted up from QN_SQL_RAISE_ALBUM2_COUNT, so the statement list
// must keep them adjacent and in the order album, artist, genre. Kind 10, for example, inserts
// with 84 and raises with the constant plus 1.
constexpr name_kind kNameKinds[] = {
    {.kind = 9, .insert = 83, .raise = QN_SQL_RAISE_ALBUM2_COUNT,
     .unknown = &qn_unknown_texts::album},
    {.kind = 10, .insert = 84, .raise = QN_SQL_RAISE_ALBUM2_COUNT + 1,
     .unknown = &qn_unknown_texts::artist},
    {.kind = 11, .insert = 85, .raise = QN_SQL_RAISE_ALBUM2_COUNT + 2,
     .unknown = &qn_unknown_texts::genre},
};

const name_kind* find_name_kind(int32_t kind) {
    for (const name_kind& k : kNameKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

// Raises the cn of an existing category row by one. The key compares as the insert's primary
// key did (NOCASE), so the row the insert met is the one raised.
void raise_count(const name_kind& k, const char16_t* text) {
    constexpr const char* kTag = "insert_into_ab_at_gn_table";
    sqlite3_stmt* update = stmt(k.raise);
    if (!update) return;
    bind_text16(update, 1, text, kNameChars, kTag, "name");
    const int32_t step = sqlite3_step(update);
    // An UPDATE that matches no row still ends with SQLITE_DONE, so this catches real failures and
    // not a missing category.
    if (step != SQLITE_DONE) log_step(kTag, step);
    sqlite3_reset(update);
}

// Runs statements that take no bound values, in a sequence chosen by *order: 1 gives 92, 93, 94; 2
// gives 92, 94, 93; any other value gives 95 alone. A failure does not stop the sequence, and the
// answer is that of the last statement. A null order runs nothing and gives 0.
int32_t run_media_order(const int32_t* order) {
    if (!order) return 0;
    static constexpr int32_t kByKind[] = {92, 93, 94};
    static constexpr int32_t kByKindIso[] = {92, 94, 93};
    static constexpr int32_t kByName[] = {95};
    int32_t result = 0;
    // Generic because the lists differ in length and so in array type.
    auto run = [&](const auto& entries) {
        for (int32_t entry : entries) result = insert_into_media_table(stmt(entry), nullptr);
    };
    if (*order == 1)
        run(kByKind);
    else if (*order == 2)
        run(kByKindIso);
    else
        run(kByName);
    return result;
}

}  // namespace

int32_t insert_into_media_table(sqlite3_stmt* s, const void*) {
    if (!s) return 1;
    // insert_into_music_db_by_kind already holds a db_guard when it calls this, so the guard has
    // to allow nesting on one thread. The same goes for the other writers it calls.
    db_guard guard;
    return step_usual(s, "insert_into_media_table");
}

int32_t insert_into_version_table(sqlite3_stmt* s, const int32_t* version) {
    if (!s || !version) return 1;
    db_guard guard;
    check_bind(sqlite3_bind_int(s, 1, *version), "insert_into_version_table", "version");
    return step_usual(s, "insert_into_version_table");
}

int32_t insert_count_into_count_table(int32_t value) {
    // Taken before the lookup, so that finding the statement, binding it and stepping it happen
    // under one hold.
    db_guard guard;
    sqlite3_stmt* s = stmt(96);
    if (!s) return 1;
    check_bind(sqlite3_bind_int(s, 1, value), "insert_count_into_count_table", "cn");
    return step_usual(s, "insert_count_into_count_table");
}

// Success is 101 here and a duplicate 19, so a caller must not test for 0 as it would after
// step_usual.
int32_t insert_into_at_ab_gn_table_by_sort(sqlite3_stmt* s) {
    if (!s) return 1;
    db_guard guard;
    return step_done_or_dup(s, "insert_into_at_ab_gn_table_by_sort");
}

// Writes one scanned song and returns the raw step code, 101 for a new row and 19 for a duplicate.
// The song limit applies only when both inserted and limit are given.
int32_t insert_into_media2_table(sqlite3_stmt* s, const qn_scan_track* t, int32_t* inserted,
                                 int32_t* limit, int32_t* limit_extra) {
    if (!s || !t) return 1;
    constexpr const char* kTag = "insert_into_media2_table";
    db_guard guard;
    if (inserted && limit && *inserted >= *limit) {
        // The extra allowance is spent once. With 500 inserted, a limit of 500 and an extra of
        // 100, the limit becomes 600 and this song goes in; at 600 the extra is 0, the limit stays
        // and the answer is 10.
        if (limit_extra) {
            *limit += *limit_extra;
            *limit_extra = 0;
        }
        if (*inserted >= *limit) return 10;
    }
    const qn_unknown_texts* unknown = qn_music_db_unknown_texts();
    check_bind(sqlite3_bind_int(s, 1, t->id), kTag, "id");
    bind_text16(s, 2, or_empty(t->path), 0x7FFFFFFF, kTag, "path");
    bind_text16(s, 3, or_empty(t->name), 0x7FFFFFFF, kTag, "name");
    bind_text16(s, 4, or_unknown(t->album, unknown->album), 128, kTag, "album");
    bind_text16(s, 5, or_unknown(t->artist, unknown->artist), 128, kTag, "artist");
    bind_text16(s, 6, or_unknown(t->genre, unknown->genre), 128, kTag, "genre");
    // The order is the parameter order: year goes to 7 and cue_id to 13. Moving an element shifts
    // values into other columns without any error.
    const int32_t ints[] = {t->year,       t->dis_id,   t->ck_id, t->has_child_file,
                            t->begin_time, t->end_time, t->cue_id};
    for (int32_t i = 0; i < 7; ++i) check_bind(sqlite3_bind_int(s, 7 + i, ints[i]), kTag, "int");
    bind_letter(s, 14, or_empty(t->name), kTag);
    // Continues after the letter at 14, with size at 15 and quality at 21.
    const int32_t more[] = {t->size,    t->sample_rate,     t->bit_rate, t->bit,
                            t->channel, int32_t(t->format), t->quality};
    for (int32_t i = 0; i < 7; ++i) check_bind(sqlite3_bind_int(s, 15 + i, more[i]), kTag, "int");
    bind_text8(s, 22, t->album_pic_path, 260, kTag, "album_pic_path");
    bind_text8(s, 23, t->lrc_path, 260, kTag, "lrc_path");
    check_bind(sqlite3_bind_int(s, 26, int32_t(t->ctime)), kTag, "CTIME");
    check_bind(sqlite3_bind_int(s, 27, int32_t(t->mtime)), kTag, "MTIME");
    const int32_t step = sqlite3_step(s);
    mark_if_corrupt(step);
    // Only a new row counts, so duplicates do not use up the song limit.
    if (step == SQLITE_DONE && inserted) ++*inserted;
    if (step == SQLITE_CONSTRAINT) std::printf("insert_count = %d\n", inserted ? *inserted : 0);
    sqlite3_reset(s);
    return step;
}

// Adds a category row, or raises the count of the one already there. With a counter, three songs
// of one new album insert once, adding 1 to the counter, then meet the constraint twice and raise
// cn twice. Without a counter neither the tally nor cn is touched. A duplicate still answers 0; a
// failed step answers 3.
int32_t insert_into_ab_at_gn_table(sqlite3_stmt* s, const qn_scan_name_row* row, int32_t* counter,
                                   int32_t kind) {
    if (!s || !row) return 1;
    constexpr const char* kTag = "insert_into_ab_at_gn_table";
    const name_kind* k = find_name_kind(kind);
    if (!k) return 0;
    db_guard guard;
    check_bind(sqlite3_bind_int(s, 2, row->id), kTag, "id");
    check_bind(sqlite3_bind_int(s, 4, int32_t(row->ctime)), kTag, "CTIME");
    check_bind(sqlite3_bind_int(s, 5, int32_t(row->mtime)), kTag, "MTIME");
    if (kind == 9) check_bind(sqlite3_bind_int(s, 6, 0), kTag, "mqa");
    // Resolved once and used for the insert, the letter and the raise, so songs with an empty name
    // all gather in the row of the unknown text.
    const char16_t* text = row->name[0] ? row->name : qn_music_db_unknown_texts()->*k->unknown;
    bind_text16(s, 1, text, kNameChars, kTag, "name");
    bind_letter(s, 3, text, kTag);
    const int32_t step = sqlite3_step(s);
    if (step != SQLITE_DONE && step != SQLITE_CONSTRAINT) {
        log_step(kTag, step);
        sqlite3_reset(s);
        return 3;
    }
    // The insert is reset first: the count update must not run beside a pending statement.
    sqlite3_reset(s);
    if (counter && step == SQLITE_DONE) ++*counter;
    if (counter && step == SQLITE_CONSTRAINT) raise_count(*k, text);
    return 0;
}

// Records the upper-case extension of a track's path, taken after the last dot and cut at 7
// characters: "song.flac" gives "FLAC". A path without a dot, or a non-zero walk mode, writes
// nothing and gives 0.
int32_t insert_into_format_table(const qn_scan_track* t) {
    if (!t || !t->path) return 1;
    db_guard guard;
    if (qn_music_db_scan_walk_mode() != 0) return 0;
    int32_t dot = -1;
    for (int32_t i = 0; t->path[i]; ++i)
        if (t->path[i] == u'.') dot = i;
    if (dot < 0) return 0;
    // Zero-filled with one slot more than the loop can use, so the text stays terminated for
    // bind_letter, which is given no length.
    char16_t ext[8] = {};
    int32_t n = 0;
    for (; n < 7 && t->path[dot + 1 + n]; ++n) {
        const char16_t c = t->path[dot + 1 + n];
        // Only ASCII a to z is changed, by the fixed distance of 32: 'f' is 102 and becomes 70,
        // 'F'. Digits and other characters pass through.
        ext[n] = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    }
    constexpr const char* kTag = "insert_into_format_table";
    sqlite3_stmt* s = stmt(243);
    check_bind(sqlite3_bind_int(s, 1, t->id), kTag, "id");
    // The length is in bytes, two per character, so "FLAC" passes 8. SQLITE_TRANSIENT makes SQLite
    // take its own copy of the local buffer.
    check_bind(sqlite3_bind_text16(s, 2, ext, n * 2, SQLITE_TRANSIENT), kTag, "format");
    bind_letter(s, 3, ext, kTag);
    const int32_t step = sqlite3_step(s);
    if (step != SQLITE_DONE && step != SQLITE_CONSTRAINT) log_step(kTag, step);
    sqlite3_reset(s);
    return 0;
}

int32_t insert_into_m3u_table(sqlite3_stmt* s, const qn_scan_track* t) {
    if (!s || !t) return 1;
    constexpr const char* kTag = "insert_into_m3u_table";
    db_guard guard;
    check_bind(sqlite3_bind_int(s, 1, t->id), kTag, "id");
    bind_text16(s, 2, or_empty(t->path), 0x7FFFFFFF, kTag, "path");
    bind_text16(s, 3, or_empty(t->name), 0x7FFFFFFF, kTag, "name");
    bind_letter(s, 4, or_empty(t->name), kTag);
    return step_done_or_dup(s, kTag);
}

int32_t insert_into_playlist_table(sqlite3_stmt* s, const qn_media_record* r) {
    if (!s || !r) return 1;
    constexpr const char* kTag = "insert_into_playlist_table";
    db_guard guard;
    check_bind(sqlite3_bind_int(s, 1, r->id), kTag, "id");
    bind_text16(s, 2, r->path, 260, kTag, "path");
    bind_text16(s, 3, r->name, 260, kTag, "name");
    bind_letter(s, 4, r->name, kTag);
    const int32_t step = sqlite3_step(s);
    sqlite3_reset(s);
    // This writer has its own answers: 101 becomes 0, 19 becomes 2 and any other code -1.
    return step == SQLITE_DONE ? 0 : step == SQLITE_CONSTRAINT ? 2 : -1;
}

int32_t insert_into_music_db(int32_t entry, int32_t, const qn_media_record* r) {
    if (!r) return 1;
    constexpr const char* kTag = "insert_into_music_db";
    db_guard guard;
    sqlite3_stmt* s = stmt(entry);
    // The search pattern is the caller's: it escapes its literal part itself.
    if (entry >= 162 && entry <= 168) bind_text16(s, 1, r->path, 260, kTag, "path");
    // Entries 218 to 221 run delete_table(15) on each call before their statement, and bind the
    // record's name where 162 to 168 bind its path. Entries outside both ranges are stepped with
    // nothing bound here.
    if (entry >= 218 && entry <= 221) {
        delete_table(15);
        bind_text16(s, 1, r->name, 260, kTag, "name");
    }
    return step_logged(s, kTag);
}

// The kind decides what record points to: a qn_scan_track for 1, 2 and 13, a qn_scan_name_row for
// 9 to 11, an int32_t for 8, a qn_media_record for 6, 7, 12, 14 and 22. Kinds that never read it
// still need it non-null, or the answer is 1. The meaning of a3 to a5 changes with the kind too,
// and so do the result codes, which mostly pass through from the writer.
int32_t insert_into_music_db_by_kind(const void* record, int32_t kind, int32_t* a3, int32_t* a4,
                                     int32_t* a5) {
    if (!record) return 1;
    if (kind < 0 || kind > 22) return 0;
    db_guard guard;
    // Both casts only relabel the pointer; just the one that fits the kind may be read through.
    const auto* media = static_cast<const qn_media_record*>(record);
    const auto* track = static_cast<const qn_scan_track*>(record);
    switch (kind) {
    case 0:
        return run_media_order(a4);
    case 1:
        if (!a5) return 0;
        // Runs ahead of the song insert and its limit check, so the format row is attempted even
        // when the song is then refused with 10.
        insert_into_format_table(track);
        return insert_into_media2_table(stmt(81), track, a3, a4, a5);
    case 2:
        return a5 ? insert_into_media2_table(stmt(82), track, a3, a4, a5) : 0;
    case 3:
        return insert_into_at_ab_gn_table_by_sort(stmt(97));
    case 4:
        return insert_into_at_ab_gn_table_by_sort(stmt(98));
    case 5:
        return insert_into_at_ab_gn_table_by_sort(stmt(99));
    case 6:
        return insert_into_all_data_table(stmt(86), media);
    case 7:
        return insert_into_all_data_table(stmt(87), media);
    case 8:
        return insert_into_version_table(stmt(91), static_cast<const int32_t*>(record));
    case 9:
    case 10:
    case 11:
        // The lookup is dereferenced without a test, which holds because these three labels are
        // exactly the kinds in kNameKinds; a new label needs a row there. The writer's result is
        // dropped, so the answer is 0 even after a failed step.
        insert_into_ab_at_gn_table(stmt(find_name_kind(kind)->insert),
                                   static_cast<const qn_scan_name_row*>(record), a3, kind);
        return 0;
    case 12:
        return insert_into_all_data_table(stmt(100), media);
    case 13:
        return insert_into_m3u_table(stmt(89), track);
    case 14:
        return insert_into_playlist_table(stmt(90), media);
    case 16:
        return insert_into_media_table(stmt(101), nullptr);
    case 17:
        return insert_into_media_table(stmt(102), nullptr);
    case 20:
        qn_book_op("book_insert", const_cast<void*>(record));
        return 0;
    case 21: {
        qn_music_db_handle* h = current_handle();
        if (!h || !h->connection) return SQLITE_MISUSE;
        // Copies in one statement on the connection itself, reading the rows sorted by format, and
        // returns SQLite's own code, 0 for success.
        return sqlite3_exec(h->connection,
                            "INSERT INTO FORMAT_TABLE SELECT * FROM FORMAT2_TABLE ORDER BY format",
                            nullptr, nullptr, nullptr);
    }
    case 22:
        // Here a3 and a4 are plain input values, with null read as 0, not counters to be updated.
        return insert_into_full_data_table(stmt(103), media, a3 ? *a3 : 0, a4 ? *a4 : 0);
    default:
        return 0;  // 15, 18, 19
    }
}
