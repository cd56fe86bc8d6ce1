// The track ids that a playlist addition sends: every track of an album, an artist's top tracks
// or another playlist, gathered from the service's paged replies. A reply's total only ever
// sizes a request up to QN_ONLINE_MAX_ITEMS.
#include <algorithm>
#include <memory>

#include "online/model/model.h"
#include "online/value/value.h"
#include "quarn/host/host.h"
#include "lists/listview/online_edits_private.h"

namespace {

// Builds one comma-separated string of ids without knowing which service answered. A page kind
// supplies the accessors and the track class, a fetch callback supplies pages by count and offset,
// and the gatherer hands the items of the pages it keeps to the appender. Each page is owned here
// and deleted when the next replaces it or the function ends. The string is added to, not cleared.
constexpr const char* kTag = "qn_listview_menu";

struct obj_deleter {
    void operator()(void* object) const { obj_delete(object); }
};
using owned = std::unique_ptr<void, obj_deleter>;

int32_t count_of(obj_list* items) { return items ? int32_t(items->count) : 0; }

}  // namespace

const qn_online_page_kind qn_online_tidal_pages = {
    .track_class = &tidal_track_class,
    .total = [](const void* p) { return static_cast<const tidal_paged_list*>(p)->totalNumberOfItems; },
    .items = [](const void* p) { return static_cast<const tidal_paged_list*>(p)->items; },
    .track_id = [](const void* t) { return static_cast<const tidal_track*>(t)->id; },
};

const qn_online_page_kind qn_online_qobuz_pages = {
    .track_class = &qobuz_track_class,
    .total = [](const void* p) { return static_cast<const qobuz_paged_list*>(p)->total; },
    .items = [](const void* p) { return static_cast<const qobuz_paged_list*>(p)->items; },
    .track_id = [](const void* t) { return static_cast<const qobuz_track*>(t)->id; },
};

int32_t qn_online_append_track_ids(const qn_online_page_kind& kind, obj_list* items,
                                   int32_t room, std::string* ids) {
    if (!items || !ids || room <= 0) return 0;
    owned iterator(obj_new(&obj_iterator_class, items->head));
    auto* it = static_cast<obj_iterator*>(iterator.get());
    if (!it) return 0;
    int32_t taken = 0;
    for (void* item = it->next(it); item && taken < room; item = it->next(it)) {
        // A skipped item takes up no room, and the cast inside track_id relies on this check.
        if (!obj_is_a(item, kind.track_class)) {
            qn_log_error(kTag, "Wrong track!\n");
            continue;
        }
        // Testing the whole string rather than taken puts the comma between pages too: "11,12"
        // followed by 13 gives "11,12,13".
        if (!ids->empty()) ids->push_back(',');
        *ids += std::to_string(kind.track_id(item));
        ++taken;
    }
    return taken;
}

int32_t qn_online_gather_track_ids(const qn_online_page_kind& kind,
                                   const qn_online_page_fetch& fetch, bool playlist,
                                   std::string* ids) {
    if (!ids) return -1;
    owned page(fetch(QN_ONLINE_FIRST_PAGE, 0));
    if (!page) return -1;
    const int32_t total = kind.total(page.get());
    // An empty playlist counts as a failure, while other sources with a total of 0 carry on.
    if (playlist && total == 0) return -1;
    const int32_t wanted = std::clamp(total, 0, int32_t(QN_ONLINE_MAX_ITEMS));
    if (total > QN_ONLINE_FIRST_PAGE) {
        // Asks again from offset 0, so the first page is dropped before its ids are taken and none
        // is added twice.
        page.reset(fetch(wanted, 0));
        if (!page) return -1;
    }
    ids->reserve(size_t(std::max(wanted, count_of(kind.items(page.get())))) * 16);
    int32_t gathered = 0, walked = count_of(kind.items(page.get()));
    gathered += qn_online_append_track_ids(kind, kind.items(page.get()), QN_ONLINE_MAX_ITEMS, ids);
    // A service that pages by less than asked: the rest comes from where its reply stopped.
    while (walked > 0 && walked < wanted && gathered < QN_ONLINE_MAX_ITEMS) {
        // The offset counts items walked, wrong-class ones included: with 500 wanted and 100
        // walked, this asks for 400 from 100.
        page.reset(fetch(wanted - walked, walked));
        const int32_t n = page ? count_of(kind.items(page.get())) : 0;
        // A failed or empty page ends the walk and keeps the ids so far; without this the same
        // request would repeat.
        if (n == 0) break;
        gathered += qn_online_append_track_ids(kind, kind.items(page.get()),
                                               QN_ONLINE_MAX_ITEMS - gathered, ids);
        walked += n;
    }
    if (playlist) qn_log_debug(kTag, "len =%d\n", int32_t(ids->size()));
    return gathered;
}
