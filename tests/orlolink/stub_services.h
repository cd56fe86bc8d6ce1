// Callback records that answer fixed, known values and write down every call with its
// arguments, for the link's service tests and its request fuzz target.
#pragma once

#include <mutex>
#include <string>

#include "quarn/orlolink/orlolink.h"

namespace stub_services {

// Canned callback tables that stand in for a device, so a test can check both what the link asked
// for and what it did with the answer. The list, control, scan and config callbacks mostly pass
// their arguments through note() into calls, which a test collects with taken(); the plain getters
// for device and media info leave no record. Answers live in the static objects below, and
// release() merely counts and remembers what it is handed. install() registers the six tables and
// uninstall() withdraws them, while reset() clears the records and leaves the tables in place.
inline std::mutex mutex;
inline std::string calls;  // "name arg arg;" per call
inline int releases = 0;   // calls of the release function
inline const void* released = nullptr;
inline int32_t remove_answer = 2;  // removeFromPlaylist's and deleteFromPlaylist's result

// Appends under the mutex, so entries from different threads never interleave within one call. A
// volume of 30 is recorded as "volume 30;".
inline void note(const std::string& text) {
    std::lock_guard<std::mutex> g(mutex);
    calls += text + ";";
}
// A null pointer becomes visible text, because building a std::string from null is undefined. An
// empty string stays empty, so the two cases differ in the record.
inline std::string str(const char* t) { return t ? t : "(null)"; }
// With count 0 the list is not touched and the result is "[]", so a null list is fine then. Two
// entries "a" and null give "[a,(null)]".
inline std::string texts(const char* const* list, uint32_t count) {
    std::string out = "[";
    for (uint32_t i = 0; i < count; ++i) out += (i ? "," : "") + str(list[i]);
    return out + "]";
}
// Frees nothing, since the values handed out have static storage. Only the latest pointer is kept;
// a test can compare it with the address of track, cover or another answer.
inline void release(void* value) {
    std::lock_guard<std::mutex> g(mutex);
    ++releases;
    released = value;
}
// Also puts remove_answer back to 2, so a value set by one test does not leak into the next.
inline void reset() {
    std::lock_guard<std::mutex> g(mutex);
    calls.clear();
    releases = 0;
    released = nullptr;
    remove_answer = 2;
}
// Swapping empties the log in the same locked step as reading it, so no call is lost or seen twice
// and the next check starts from an empty string.
inline std::string taken() {
    std::lock_guard<std::mutex> g(mutex);
    std::string out;
    out.swap(calls);
    return out;
}

// Known results.
inline uint8_t cover[3] = {0xC0, 0x0F, 0xEE};
// These texts are arrays rather than literals, so each has one address of its own that can be
// compared with released.
inline char scan_text[] = "scanning";
inline char playlist_name[] = "Evening";
inline char play_index[] = "4/9";
// Filled by position: the order of the values must follow the order of the record's fields.
inline orlolink_track_record track = {
    {"Title", "Artist", "Album", "Genre", "\\a\\music\\t.flac", "id-1", "FLAC"},
    {1, 2, 44100, 240000},
    16,
    {7, 8, 9}};

// A list of two playlist items, one playlist and no track-information rows.
inline orlolink_list_node items_head;
// The links start out empty; chain() sets them each time a callback hands the list out.
inline orlolink_playlist_item items[2] = {
    {{}, "Song A", "Band", "<path>a:\\a.mp3", 0, 44100, 1, 16},
    {{}, "Song B", "", "<path>a:\\b.mp3", 1, 96000, 2, 24}};
inline orlolink_list_node lists_head;
inline orlolink_playlist_entry lists[1] = {{{}, "Mix", "2#0@[06]", 5, 12}};
inline orlolink_list_node rows_head;

// Builds a circular, doubly linked list in which head carries no item. The head is reset first, so
// repeated calls rebuild the list instead of growing it. For two nodes the order is head, A, B,
// head. With count 0 the head points at itself and nodes is never read, so it may be null.
inline orlolink_list_node* chain(orlolink_list_node* head, orlolink_list_node* const* nodes,
                                 int count) {
    head->next = head->prev = head;
    for (int i = 0; i < count; ++i) {
        // The old tail must be read from head->prev before the last step overwrites it. For the
        // first node that tail is the head itself, so head->next gets set too.
        nodes[i]->prev = head->prev;
        nodes[i]->next = head;
        head->prev->next = nodes[i];
        head->prev = nodes[i];
    }
    return head;
}

// Explicit return types are needed where the body alone would deduce int or nullptr_t, as such a
// lambda does not convert to the field's function pointer type. getSystemId covers the case of a
// text that is absent.
inline const ol_device_info device_info = {
    .getManufacturerName = [] { return "Maker"; },
    .getModelNumber = [] { return "M1"; },
    .getSerialNumber = [] { return "SN9"; },
    .getFirmwareRevision = [] { return "1.2"; },
    .getHardwareRevision = [] { return "B"; },
    .getSoftwareRevision = [] { return "3.4"; },
    .getSystemId = []() -> const char* { return nullptr; },
    .getMaxVolume = []() -> uint8_t { return 100; },
};
inline const ol_media_list media_list = {
    .getPlaylistSize =
        [](const char* k) {
            note("size " + str(k));
            return int32_t(42);
        },
    .getPlaylistItems =
        [](const char* k, uint32_t f, uint32_t l, int32_t* total) {
            // The requested range is recorded but does not affect the answer, which is the same
            // two items for any range.
            note("items " + str(k) + " " + std::to_string(f) + " " + std::to_string(l));
            *total = 2;
            orlolink_list_node* nodes[] = {&items[0].links, &items[1].links};
            return chain(&items_head, nodes, 2);
        },
    .getPlaylistLists =
        [](const char* k, uint32_t f, uint32_t l, int32_t* total) {
            // The total of 30 deliberately differs from the one node returned, so a total and a
            // count of the chained nodes cannot be confused.
            note("lists " + str(k) + " " + std::to_string(f) + " " + std::to_string(l));
            *total = 30;
            orlolink_list_node* nodes[] = {&lists[0].links};
            return chain(&lists_head, nodes, 1);
        },
    .getMetaInfo =
        [](const char* k, const char* id, orlolink_release_fn* r) {
            note("meta " + str(k) + " " + str(id));
            *r = release;
            return &track;
        },
    .getTrackInfo =
        [](const char* k, const char* id, int32_t* count) {
            note("rows " + str(k) + " " + str(id));
            *count = 0;
            // An empty list is a valid head linked to itself, not a null pointer.
            return chain(&rows_head, nullptr, 0);
        },
};
// The numeric answers 3, 2, 12345, 30 and -5 all differ, so a value taken from the wrong callback
// shows up. The pointer getters hand back release together with the value.
inline const ol_media_info media_info = {
    .getPlayState = []() -> uint8_t { return 3; },
    .getPlayMode = []() -> uint8_t { return 2; },
    .getProgress = [] { return int32_t(12345); },
    .getCover =
        [](orlolink_slot* results, orlolink_release_fn* r) {
            results[0].p = cover;
            *r = release;
            // The result is the byte length of the cover, 3; the bytes themselves go out through
            // results[0].
            return int32_t(sizeof cover);
        },
    .getVolume = []() -> uint8_t { return 30; },
    .getPlaylistName = [](orlolink_release_fn* r) -> const char* {
        *r = release;
        return playlist_name;
    },
    .getPlayIndex = [](orlolink_release_fn* r) -> const char* {
        *r = release;
        return play_index;
    },
    .getMetaInfo =
        [](orlolink_release_fn* r) {
            *r = release;
            return &track;
        },
    .getErrorCode = [] { return int32_t(-5); },
};
// Most entries answer 0. setVolume answers 1, playNext -3 and addToPlaylist its count, which shows
// whether a result is passed on unchanged, negative ones included.
inline const ol_media_ctrl media_ctrl = {
    .setPlayState =
        [](uint8_t v) {
            note("state " + std::to_string(v));
            return int32_t(0);
        },
    .setPlayMode =
        [](uint8_t v) {
            note("mode " + std::to_string(v));
            return int32_t(0);
        },
    .setVolume =
        [](uint8_t v) {
            note("volume " + std::to_string(v));
            return int32_t(1);
        },
    .playUuid =
        [](const char* a, const char* b) {
            note("play " + str(a) + " " + str(b));
            return int32_t(0);
        },
    .playPrevious =
        [] {
            note("previous");
            return int32_t(0);
        },
    .playNext =
        [] {
            note("next");
            return int32_t(-3);
        },
    .setProgress =
        [](uint32_t v) {
            note("progress " + std::to_string(v));
            return int32_t(0);
        },
    .setFileInit =
        [](const char* p, uint32_t n) {
            note("file " + str(p) + " " + std::to_string(n));
            return int32_t(0);
        },
    .setFileData =
        [](const uint8_t* d, uint32_t n) {
            // Records only the size and the last byte, enough to notice a cut or shifted block:
            // bytes 1, 2, 9 give "data 3 9;". The test on n keeps an empty block from reading
            // before its start and gives "data 0 0;".
            note("data " + std::to_string(n) + " " + std::to_string(n ? d[n - 1] : 0));
            return int32_t(0);
        },
    .playTrackUuid =
        [](const char* a, const char* b, const char* c) {
            note("track " + str(a) + " " + str(b) + " " + str(c));
            return int32_t(0);
        },
    .addToPlaylist =
        [](const char* a, const char* b, const char* const* t, uint32_t n) {
            note("add " + str(a) + " " + str(b) + " " + texts(t, n));
            return int32_t(int32_t(n));
        },
    .removeFromPlaylist =
        [](const char* k, const char** t, uint32_t n) {
            note("remove " + str(k) + " " + texts(t, n));
            // Read at the time of the call, so a test can choose the result without swapping the
            // table.
            return remove_answer;
        },
    .deleteFromPlaylist =
        [](const char* k, const char** t, uint32_t n) {
            note("delete " + str(k) + " " + texts(t, n));
            return remove_answer;
        },
    .createPlaylist =
        [](const char* n) {
            note("create " + str(n));
            return int32_t(0);
        },
    .deletePlaylist =
        [](const char* const* t, uint32_t n) {
            // The word differs from "delete" above, so dropping playlists and deleting tracks from
            // one stay distinct in the log.
            note("drop " + texts(t, n));
            return int32_t(0);
        },
    .renamePlaylist =
        [](const char* a, const char* b) {
            note("rename " + str(a) + " " + str(b));
            return int32_t(0);
        },
    .setCoverSize =
        [](uint16_t w, uint16_t h) {
            note("cover " + std::to_string(w) + "x" + std::to_string(h));
            return int32_t(0);
        },
};
inline const ol_scan_ctrl scan_ctrl = {
    .setScanMusic =
        [](uint8_t v, orlolink_slot* results) {
            note("scan " + std::to_string(v));
            // A literal suffices here: it has static storage, and this callback has no release
            // function to fill in.
            results[0].s = "scan set";
            return int32_t(1);
        },
    .startScanMusic = [](const char* t) -> uint8_t {
        note("start " + str(t));
        return 4;
    },
    .stopScanMusic = [](const char* t) -> uint8_t {
        note("stop " + str(t));
        return 5;
    },
    .getScanState = [](orlolink_slot* value, orlolink_slot* text,
                       orlolink_release_fn* r) -> uint8_t {
        // Answers in three places at once: a number, a text with its release function, and the
        // state 2 as the return value.
        value->u = 77;
        text->s = scan_text;
        *r = release;
        return 2;
    },
};
inline const ol_device_config device_config = {
    .getDeviceConfig = [](const char* n) -> const char* {
        note("config " + str(n));
        return "on";
    },
    .setDeviceConfig =
        [](const char* n, const char* v) {
            note("configure " + str(n) + " " + str(v));
            return int32_t(0);
        },
};

// The tables have static storage, so their addresses stay valid for the whole run. A table added
// here needs its null counterpart in uninstall().
inline void install() {
    orlolink_set_device_info_ops(&device_info);
    orlolink_set_media_list_ops(&media_list);
    orlolink_set_media_info_ops(&media_info);
    orlolink_set_media_ctrl_ops(&media_ctrl);
    orlolink_set_scan_ctrl_ops(&scan_ctrl);
    orlolink_set_device_config_ops(&device_config);
}
inline void uninstall() {
    orlolink_set_device_info_ops(nullptr);
    orlolink_set_media_list_ops(nullptr);
    orlolink_set_media_info_ops(nullptr);
    orlolink_set_media_ctrl_ops(nullptr);
    orlolink_set_scan_ctrl_ops(nullptr);
    orlolink_set_device_config_ops(nullptr);
}

}  // namespace stub_services
