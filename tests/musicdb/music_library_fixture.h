// A library of N songs written with the record writers in one transaction, for the read tests
// and benchmarks: Latin, CJK, full-width, star and digit names, CUE and ISO rows, spread times,
// the ordered id tables, the song count and a few category rows.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quarn/system/utf.h"
#include "musicdb/music_db.h"
#include "musicdb/musicdb.h"

namespace musicdb_test {

struct library_song {
    int32_t id;
    int64_t ctime;
    int64_t mtime;
};

// Distinct times in a scattered order: multiplying by a prime modulo n is a permutation.
inline int64_t spread(int32_t i, int32_t n, int64_t prime) { return 100000 + (i * prime) % n; }

inline std::u16string library_name(int32_t i) {
    const std::u16string digits = [&] {
        std::string s = std::to_string(100000 + i).substr(1);
        return std::u16string(s.begin(), s.end());
    }();
    switch (i % 5) {
        case 0: return u"Song " + digits;
        case 1: return u"\u6d41\u884c " + digits;  // CJK
        case 2: return u"\uff26\uff55\uff4c\uff4c " + digits;  // full-width
        case 3: return u"\u2605Star " + digits;
        default: return digits + u" Numbers";
    }
}

// Binds a UTF-16 text with its terminator, the form the writers store.
inline void bind16(sqlite3_stmt* s, int32_t index, const std::u16string& text) {
    sqlite3_bind_text16(s, index, text.c_str(), int(text.size() + 1) * 2, SQLITE_TRANSIENT);
}

// The insert text of a media-shaped table (the favourites' insert with its table replaced).
inline std::string media_insert(const std::string& table) {
    std::string sql;
    for (int32_t n = 0; n < QN_MUSIC_DB_STATEMENTS && sql.empty(); ++n)
        if (std::string(qn_music_db_sql(n)).starts_with("INSERT INTO COLLECT_TABLE(")) sql = qn_music_db_sql(n);
    sql.replace(sql.find("COLLECT_TABLE"), 13, table);
    return sql;
}

// Writes one song row into a media-shaped table.
inline void write_song(sqlite3* db, const std::string& table, const qn_media_record& r,
                       int64_t ctime, int64_t mtime) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, media_insert(table).c_str(), -1, &s, nullptr);
    insert_into_full_data_table(s, &r, ctime, mtime);
    sqlite3_finalize(s);
}

// Everything a list shows of a song, as one line: every field of its record but its place in a
// table (id, list_id) and the file times, which the copies of a song do not share.
inline std::string song_facts(const qn_media_record& r) {
    std::string out;
    auto text = [&out](const char16_t* t) {
        for (; *t; ++t) {
            char code[8];
            if (*t < 0x80) {
                out += char(*t);
            } else {
                std::snprintf(code, sizeof code, "\\u%04x", unsigned(*t));
                out += code;
            }
        }
        out += '|';
    };
    text(r.path), text(r.name), text(r.album), text(r.artist), text(r.genre);
    out += std::string(r.album_pic_path) + "|" + r.lrc_path + "|";
    for (int64_t v :
         {int64_t(r.ck_id), int64_t(r.has_child_file), int64_t(r.begin_time), int64_t(r.end_time),
          int64_t(r.cue_id), int64_t(r.year), int64_t(r.size), int64_t(r.dis_id)})
        out += std::to_string(v) + "|";
    char format[160];
    std::snprintf(format, sizeof format,
                  "rate %d, bit rate %d, bits %d, channels %d, format 0x%x, quality %d, mqa %d, "
                  "gain %g, peak %g",
                  r.sample_rate, r.bit_rate, r.bit, r.channel, unsigned(r.format), r.quality, r.mqa,
                  r.track_gain, r.track_peak);
    return out + format;
}

// Writes N songs into MEDIA_TABLE (ids 1..N in row order) and answers them.
inline std::vector<library_song> build_library(sqlite3* db, int32_t n) {
    std::vector<library_song> songs;
    begin_transaction(db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, media_insert("MEDIA_TABLE").c_str(), -1, &s, nullptr);
    qn_media_record* r = new qn_media_record;
    for (int32_t i = 0; i < n; ++i) {
        std::memset(r, 0, sizeof *r);
        r->id = i + 1;
        const std::u16string name = library_name(i);
        const std::u16string path = u"a:\\music\\" + name + u".flac";
        std::copy(name.begin(), name.end(), r->name);
        std::copy(path.begin(), path.end(), r->path);
        std::copy_n(u"Album", 5, r->album);
        std::copy_n(u"Artist", 6, r->artist);
        r->has_child_file = i % 50 == 1 ? 1 : i % 50 == 2 ? 2 : 0;
        r->cue_id = r->has_child_file == 1 ? 1 : -1;
        r->end_time = -1;
        r->quality = i % 4;
        r->sample_rate = 44100;
        const library_song song{i + 1, spread(i, n, 7919), spread(i, n, 104729)};
        insert_into_full_data_table(s, r, song.ctime, song.mtime);
        songs.push_back(song);
    }
    delete r;
    sqlite3_finalize(s);
    sqlite3_exec(db, "INSERT INTO CTIME_TABLE SELECT id FROM MEDIA_TABLE ORDER BY ctime asc",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "INSERT INTO MTIME_TABLE SELECT id FROM MEDIA_TABLE ORDER BY mtime asc",
                 nullptr, nullptr, nullptr);
    insert_count_into_count_table(n);
    commit_transaction(db);
    return songs;
}

// Writes a category row (ALBUM_TABLE, ARTIST_TABLE, GENRE_TABLE) with its letter and times.
inline void write_category(sqlite3* db, const std::string& table, int32_t id,
                           const std::u16string& text, char16_t letter, int32_t cn,
                           int64_t ctime = 0, int64_t mtime = 0) {
    sqlite3_stmt* s = nullptr;
    const std::string sql =
        "INSERT INTO " + table + " (id," +
        (table == "ALBUM_TABLE" ? "album" : table == "ARTIST_TABLE" ? "artist" : "genre") +
        ",character,cn,ctime,mtime) VALUES (?,?,?,?,?,?)";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    sqlite3_bind_int(s, 1, id);
    bind16(s, 2, text);
    sqlite3_bind_text16(s, 3, &letter, 2, SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 4, cn);
    sqlite3_bind_int64(s, 5, ctime);
    sqlite3_bind_int64(s, 6, mtime);
    sqlite3_step(s);
    sqlite3_finalize(s);
}

// A file (an empty one) on drive a: for each of the first `n` songs build_library writes, as a
// card holds them, in the data root in force (QN_DATA_ROOT).
inline void write_song_files(int32_t n) {
    const std::filesystem::path folder =
        std::filesystem::path(std::getenv("QN_DATA_ROOT")) / "sys" / "music";
    std::filesystem::create_directories(folder);
    for (int32_t i = 0; i < n; ++i) {
        char name[256] = "";
        qn_utf16_to_utf8(library_name(i).c_str(), name, sizeof name);
        std::ofstream(folder / (std::string(name) + ".flac"));
    }
}

}  // namespace musicdb_test
