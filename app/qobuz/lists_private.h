// Internals of the streaming lists shared by both services' loaders and item lists (the Tidal
// half lives in app/tidal_search) and reached by their tests.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/qobuz/qobuz.h"

struct obj_list;
struct qn_list;

enum list_row_kind : int32_t { ROWS_NONE, ROWS_TRACKS, ROWS_ALBUMS, ROWS_ARTISTS, ROWS_PLAYLISTS };

// The kind of rows a list name stores (first match wins).
list_row_kind streaming_row_kind(const char16_t* name, bool qobuz);
int32_t streaming_backslashes(std::u16string_view name);
// The number formed by the first (at most eight) decimal digits of a text; 0 without digits.
int32_t streaming_uuid_number(const char* uuid);

// The items of a fetched paged list and the service they come from.
struct streaming_answer {
    obj_list* items;
    bool qobuz;
};
// One model object as a row: false when it is of another class (logged) or not streamable.
bool streaming_row_of(bool qobuz, list_row_kind kind, const void* item, int32_t position,
                      qn_media_record* row);
// Builds and stores the rows of an answer into the key's list table: for tracks the table's
// row count afterwards, else the rows built; -2 when no row list could be made.
int32_t streaming_store_rows(const streaming_answer& answer, list_row_kind kind,
                             const char16_t* key);
int32_t streaming_item_list_load(qn_list_thread* thread, const streaming_answer& answer,
                                 qn_listblock_req* request, const char16_t* name);

// The rows of one store, flushed into the key's list table (registered on creation) in
// batches: 257 rows first, 256 afterwards.
class row_batch {
public:
    row_batch(const char16_t* key, bool retry_last);
    ~row_batch();
    row_batch(const row_batch&) = delete;
    row_batch& operator=(const row_batch&) = delete;
    bool ready() const { return rows_ != nullptr && table_ >= 0; }
    void add(const qn_media_record& row);
    void finish();  // stores what is left (a playlist store tries once more)
    int32_t built() const { return built_; }
    // Records the row count of every insert into `sizes` (tests).
    void observe(std::vector<int32_t>* sizes) { sizes_ = sizes; }

private:
    int32_t flush();
    qn_list* rows_ = nullptr;
    int32_t table_ = -1;
    int32_t built_ = 0;
    int32_t since_flush_ = 0;
    bool retry_last_;
    std::vector<int32_t>* sizes_ = nullptr;
};
