// The search history files: a little-endian count, then that many 520-byte UTF-16 texts, newest
// first, no text twice, at most 16. A rewrite starts from what the file holds (never from a list
// on screen, which may not be open), and the new file is written beside the old one and renamed
// over it, so a failed write leaves the earlier history in place.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/tidal_search/search_private.h"
#include "quarn/fs/fs.h"
#include "quarn/host/host.h"
#include "quarn/system/list.h"

static_assert(std::endian::native == std::endian::little, "the count is written as it lies");

namespace {

using qn_search::kRootText;
using entry = std::array<char16_t, QN_SEARCH_TEXT_UNITS>;

struct file_closer {
    void operator()(qf_file* f) const { qfclose(f); }
};
using file_ptr = std::unique_ptr<qf_file, file_closer>;

struct list_deleter {
    void operator()(qn_list* l) const { qn_list_destroy(l); }
};

bool same(const char16_t* a, const char16_t* b) {
    return std::u16string_view(a) == std::u16string_view(b);
}

entry make_entry(const char16_t* text) {
    entry e{};
    const size_t n = std::min(std::char_traits<char16_t>::length(text), e.size() - 1);
    std::copy_n(text, n, e.begin());
    return e;
}

// The new history: `added` (may be null) first, then the file's entries in order without
// `dropped`, `added` and "root_text", at most 16 in all.
int32_t rewrite(const char16_t* key, const char16_t* added, const char16_t* dropped) {
    std::unique_ptr<qn_list, list_deleter> earlier(
        qn_list_create(QN_SEARCH_HISTORY_MAX, QN_SEARCH_TEXT_UNITS * 2, 64));
    if (!earlier) return -1;
    qn_tidal_record_read(earlier.get(), key);
    std::vector<entry> kept;
    if (added) kept.push_back(make_entry(added));
    for (int32_t i = 0; i < qn_list_get_count(earlier.get()); ++i) {
        const auto* text = static_cast<const char16_t*>(qn_list_get(earlier.get(), i));
        if (same(text, kRootText) || (dropped && same(text, dropped)) || (added && same(text, added)))
            continue;
        kept.push_back(make_entry(text));
    }
    if (kept.size() > size_t(QN_SEARCH_HISTORY_MAX)) kept.resize(QN_SEARCH_HISTORY_MAX);

    const char16_t* path = qn_search::history_file(key);
    const std::u16string part = std::u16string(path) + u".part";
    qf_temp_noteW(part.c_str());
    file_ptr f(qfopenW(part.c_str(), "wb"));
    if (!f) return -1;
    const int32_t count = int32_t(kept.size());
    bool written = qfwrite(&count, sizeof count, 1, f.get()) == 1;
    for (const entry& e : kept) written = written && qfwrite(e.data(), sizeof e, 1, f.get()) == 1;
    const bool closed = qfclose(f.release()) == 0;
    if (!written || !closed || qfrename(part.c_str(), path) != 0) {
        qfremove(part.c_str());
        qn_log_error("tidal_search", "search history not written\n");
        return -1;
    }
    return 0;
}

}  // namespace

const char16_t* qn_search::history_file(const char16_t* key) {
    return key && same(key, u"qobuz_record") ? u"z:\\qobuz_search_record" : u"z:\\tidal_search_record";
}

int32_t qn_tidal_record_add(qn_activity*, const char16_t* key, const char16_t* text) {
    if (!text || !text[0]) return -1;
    return rewrite(key, text, nullptr);
}

int32_t qn_tidal_record_remove_text(qn_activity*, const char16_t* key, const char16_t* text) {
    if (!text) return -1;
    return rewrite(key, nullptr, text);
}
