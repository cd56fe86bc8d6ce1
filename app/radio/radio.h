// Radio: the internet radio station catalogue (one SQLite file built from the station and
// province lists of drive Z:, plus the user's favourites and own-station file), and the FM radio
// and step screens opened over the current screen.
#pragma once

#include <cstddef>
#include <cstdint>

struct qn_activity;
struct qn_list;
struct sqlite3;

// The FM radio screen (app/radio/fm) and the step counter, opened over the current screen.
void* qn_fm_radio_create(qn_activity* activity, const char* name);
// ---------------------------------------------------------------------------------------------
// The station-list update. Each Wi-Fi connection asks the update service (its address is the
// online settings' update_base) for the digest and address of the current station list; a list
// whose digest differs from that of "z:\radio.txt" is downloaded over it by a one-shot download
// manager, verified against that digest, and the catalogue is rebuilt from it.

// Posts the request and acts on the reply; answers 0. Blocks the caller for at most the
// request's time-out.
int32_t qn_radio_update_request(void);
// One POST of `form` to `url`, the reply gathered and acted on: -1 for a missing argument, else 0
// whatever happened.
int32_t qn_radio_http_post(const char* url, const char* form);
// libcurl's write function of the request: gathers the reply (a std::string) up to its bound;
// answers size * count.
size_t qn_radio_update_reply(char* data, size_t size, size_t count, void* user);
// Finds the "r_md5" and "url" values of a reply: 1 with the digest in `md5` (128 bytes) and the
// address in `url` (512 bytes, empty when absent), or 0 without a digest. A value too long for
// its buffer counts as absent.
int32_t qn_radio_update_scan(const char* reply, size_t length, char* md5, char* url);
// 1 when the local list's digest equals `server_md5`, else 0.
int32_t qn_radio_md5_matches(const char* server_md5);
// The download manager's event callback: a finished list rebuilds the catalogue. Answers
// `event`.
int32_t qn_radio_update_done(int32_t event, intptr_t value, void* user);

// ---------------------------------------------------------------------------------------------
// Records (little-endian, packed; texts UTF-8, terminated, cut at a whole character).

#pragma pack(push, 1)
struct radio_station {
    int32_t id;
    int32_t province_id;
    char name[128];
    char url_1[384];
    char url_2[384];
};
struct radio_province {
    int32_t id;
    char name[64];
    char tb_name[32];
};
#pragma pack(pop)
static_assert(sizeof(radio_station) == 904);
static_assert(sizeof(radio_province) == 100);

struct radio_province_code {
    char code[16];
    char tb_name[32];
};
// The 34 region codes and their tables; row 0 is the favourites table "collect".
inline constexpr int32_t QN_RADIO_REGIONS = 34;
extern const radio_province_code qn_radio_province_codes[QN_RADIO_REGIONS];

// Sets a station's name from 16-bit text, cut at a whole character.
void qn_radio_station_set_name(radio_station* station, const char16_t* name);

// 1 when `table` is one of the region tables (or "collect"): the only names that reach SQL.
int32_t qn_radio_known_table(const char* table);

// ---------------------------------------------------------------------------------------------
// The catalogue. "path" is the database path ("..\..\data\res\radio.db", mapped into the data
// tree); files are drive paths. Every call answers -1 for a missing pointer argument.

// Transactions use the database layer's begin_transaction and commit_transaction.
// Builds the database when the file does not exist: -1 when it exists, 0 when built, or the
// result of a failed open or PRAGMA.
int32_t qn_radio_create_table(const char* path);
// "create" creates every table, "delete" empties all but "collect"; answers -1.
int32_t qn_radio_tables(sqlite3* db, const char* mode);
int32_t qn_radio_import_provinces(sqlite3* db, const char* file);
int32_t qn_radio_import_stations(sqlite3* db, const char* file);
// Table name of a region code (into a 64-byte buffer) and its province id, or -1.
int32_t qn_radio_province_id(sqlite3* db, const char* code, char* table);
// Empties and refills the catalogue in one transaction, keeping the favourites. Both source
// files are checked first: when one cannot be read nothing changes and the answer is -1.
int32_t qn_radio_rebuild(const char* path, const char* station_file);

// Appends every row of a table: mode 0 `radio_station` items, mode 1 `radio_province` items
// (without "d_center"). The extra clause must be empty. 0, or -1 for an unknown table.
int32_t qn_radio_select(const char* path, const char* table, int32_t mode, qn_list* list,
                        const char* extra);
int32_t qn_radio_count_table(const char* path, const char* table);
// Favourites on the caller's connection: a station matches by its province id and its name,
// compared without regard to ASCII case; "%" and "_" in a name are plain characters.
int32_t qn_radio_insert_station(sqlite3* db, const char* table, const radio_station* station);
int32_t qn_radio_count_stations(sqlite3* db, const char* table, const radio_station* station);
int32_t qn_radio_delete_station(sqlite3* db, const char* table, const radio_station* station);
// Station `station_id` of a province (answers 0), and the row at `offset` of a table (answers
// 1); the output's texts stay empty when there is no such station.
int32_t qn_radio_get_station(const char* path, int32_t station_id, int32_t province_id,
                             radio_station* out);
int32_t qn_radio_get_station_at(const char* path, const char* table, int32_t offset,
                                radio_station* out);

// The own-station file ("name,url" lines): appended as `qn_media_record` items (0, or -1), and
// the number of them whose URL begins with 'h'.
int32_t qn_radio_read_user_list(const char* file, qn_list* list);
int32_t qn_radio_count_user_list(const char* file);

// A connection for the favourite calls: the path mapped into the data tree, a short busy
// time-out so that a reader waits for a rebuild. Null when it does not open.
sqlite3* qn_radio_db_open(const char* path);
void qn_radio_db_close(sqlite3* db);
