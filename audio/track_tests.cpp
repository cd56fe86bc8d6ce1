// Track tests: whether a track is an MQA recording (from its name, else from the engine's
// metadata) and whether a list view group shows songs; and the meta open they share.
#include <cstring>
#include <string>

#include "audio/audio.h"

namespace {

// The MQA test tries the path and name first, and only when neither tells does it open the
// metadata, query it and close the handle again. Its answers are 0 for yes and -1 for no, while
// the list view test answers 1 and 0.
constexpr uint32_t kMqaTestFlags = 0x40000000u;
constexpr char16_t kMqaEncoder[] = u"MQAEncode";

bool contains(const char16_t* text, const char16_t* part) {
    if (!text) return false;
    size_t n = std::char_traits<char16_t>::length(part);
    for (; *text; ++text) {
        if (std::char_traits<char16_t>::compare(text, part, n) == 0) return true;
    }
    return false;
}

// The dots on both sides count: "a.mqa.flac" matches, but "a.mqa" and "a.Mqa.flac" do not.
bool named_mqa(const char16_t* text) {
    return contains(text, u".mqa.") || contains(text, u".MQA.");
}

bool meta_says_mqa(intptr_t meta) {
    const sa_meta_item* marker = sa_meta_get(meta, SA_IMETA_MQA_MARKER, 0);
    if (marker && marker->value != 0) return true;
    // Without a nonzero marker the encoder text decides. Its type is checked first because value
    // is then read as a pointer.
    const sa_meta_item* encoder = sa_meta_get(meta, SA_IMETA_ENCODER, 0);
    if (!encoder || encoder->type != SA_ITEM_TEXT || !encoder->value) return false;
    const auto* text = reinterpret_cast<const char16_t*>(encoder->value);
    // A prefix test over the 9 units of kMqaEncoder: "MQAEncoder" passes, "MQA" fails on length.
    return std::char_traits<char16_t>::length(text) >= 9 &&
           std::char_traits<char16_t>::compare(text, kMqaEncoder, 9) == 0;
}

}  // namespace

// Answers 0 for a null path; a nonzero handle is the caller's to end with sa_meta_end. The "http"
// prefix also covers "https".
intptr_t qn_meta_open(const char16_t* path, uint32_t flags) {
    if (!path) return 0;
    bool http = std::char_traits<char16_t>::length(path) >= 4 &&
                std::char_traits<char16_t>::compare(path, u"http", 4) == 0;
    return sa_meta_start(http ? "http" : "file", path, flags);
}

int32_t qn_is_mqa_file(const char16_t* path, const char16_t* name) {
    if (named_mqa(path) || named_mqa(name)) return 0;
    intptr_t meta = qn_meta_open(path, kMqaTestFlags);
    if (!meta) return -1;
    bool mqa = meta_says_mqa(meta);
    sa_meta_end(meta);
    return mqa ? 0 : -1;
}

int32_t qn_is_song_listview(const char* name) {
    static const char* const kSongLists[] = {
        "vg_listview_collect", "vg_listview_explorer",   "vg_listview_history",
        "vg_listview_m3ulist", "vg_listview_tidal_item", "vg_listview_cur_songlist",
    };
    if (!name) return 0;
    for (const char* list : kSongLists) {
        // A match anywhere in the name counts, so "vg_listview_history_2" is a song list too.
        if (std::strstr(name, list)) return 1;
    }
    return 0;
}
