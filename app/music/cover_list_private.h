// The list cover loader's record, shared by its thread (cover_list.cpp) and its lookup of one
// row (cover_list_lookup.cpp).
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "app/music/cover_private.h"

struct qn_cover_cache_entry {
    std::unique_ptr<uint8_t[]> pixels;
    int32_t size = 0, width = 0, height = 0;
    uint32_t format = 0;
    char16_t path[QN_COVER_PATH_UNITS] = {};
    char16_t album[QN_COVER_PATH_UNITS] = {};
    char picture_text[260] = {};
};

// The lock guards the request rows, the flags the requests write, the drop path, and each hand-
// back with its done callback. The row targets, work, finished rows and cache are the thread's.
struct qn_cover_parser {
    std::thread thread;
    qn_mutex lock = nullptr;
    qn_mutex wake = nullptr;
    std::atomic<int32_t> quit{0};
    std::atomic<int32_t> running{0};
    std::atomic<int32_t> embedded{1};
    std::atomic<int32_t> folder{1};
    std::atomic<int32_t> online{0};
    std::atomic<int32_t> row_index{0};
    std::atomic<int32_t> row_count{0};
    std::atomic<int32_t> wakes{0};  // posted and not yet served: screen work under way
    int32_t cover_switch = 0;
    qn_cover_parser_done_fn done = nullptr;
    char list_name[260] = {};
    std::vector<qn_bitmap*> targets;
    std::vector<qn_cover_item> requests, work, finished;
    std::deque<qn_cover_cache_entry> cache;
    char16_t no_album[QN_COVER_PATH_UNITS] = {};
    char16_t drop_path[QN_COVER_PATH_UNITS] = {};
};

// Looks one row up into its target; true when a cover was put there.
bool cover_list_lookup(qn_cover_parser* p, qn_cover_item& row);
void cover_list_log_exit(int32_t line);
int32_t cover_list_cancel_test(void* parser, int32_t row, int32_t rows);
