// Inside the streaming edits: gathering the track ids of an album, an artist's top tracks or a
// playlist into the comma-joined text the playlist additions send.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct obj_class;
struct obj_list;

enum : int32_t {
    QN_ONLINE_FIRST_PAGE = 100,
    QN_ONLINE_MAX_ITEMS = 10000,  // no reply's total sizes a request or the id text beyond this
};

// One service's paged lists: the track class, the reply's total and items, a track's id.
struct qn_online_page_kind {
    const obj_class* track_class;
    int32_t (*total)(const void* page);
    obj_list* (*items)(const void* page);
    int32_t (*track_id)(const void* track);
};
extern const qn_online_page_kind qn_online_tidal_pages;
extern const qn_online_page_kind qn_online_qobuz_pages;

// Asks for one page: the reply (deleted by the caller with obj_delete), or null.
using qn_online_page_fetch = std::function<void*(int32_t limit, int32_t offset)>;

// Appends the track ids of the items to `ids`, joined by ","; an item that is not a track logs
// "Wrong track!" and is skipped. At most `room` ids are taken. The count appended.
int32_t qn_online_append_track_ids(const qn_online_page_kind& kind, obj_list* items,
                                   int32_t room, std::string* ids);
// The first 100 items, then, when the total is larger, the list again with the total as limit
// (at most QN_ONLINE_MAX_ITEMS), and further pages from where a reply cut short stopped. -1 when
// the first or the second request has no answer, or a playlist's total is 0; else the number of
// ids in `ids`.
int32_t qn_online_gather_track_ids(const qn_online_page_kind& kind,
                                   const qn_online_page_fetch& fetch, bool playlist,
                                   std::string* ids);
