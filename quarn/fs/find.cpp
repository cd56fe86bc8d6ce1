// Directory listings. The device's host lists a folder in name order, "." and ".." first, with
// wildcard patterns that ignore case; this host's readdir does neither, so a listing reads the
// whole folder at its start, keeps the matching names sorted and hands them out one by one.
// The record's 32-bit handle is an index into a process-wide table of listings in progress.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "quarn/fs/fs_private.h"
#include "quarn/host/host.h"

using namespace qf_internal;

namespace {

struct listing {
    std::string folder;  // with a trailing '/'
    std::vector<std::string> names;
    size_t next = 0;
};

std::mutex g_listings_mutex;  // guards g_listings (listings run on several threads)
std::vector<std::unique_ptr<listing>> g_listings;

// Whether a host name is well-formed UTF-8 (the form every path of the system takes).
bool valid_utf8(const std::string& name) {
    for (size_t i = 0; i < name.size();) {
        const auto c = uint8_t(name[i]);
        const size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2
                                           : (c & 0xF8) == 0xF0 ? 3 : 4;
        if (extra > 3 || (extra == 1 && c < 0xC2) || i + extra >= name.size() + (extra == 0))
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((uint8_t(name[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// A name that is not UTF-8 cannot be named back through any path of the system: it is left out
// of the listing, with a log line that shows its bytes.
void log_left_out(const std::string& folder, const std::string& name) {
    std::string shown;
    for (char c : name) {
        if (uint8_t(c) >= 0x20 && uint8_t(c) < 0x7F) {
            shown += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", uint8_t(c));
            shown += hex;
        }
    }
    qn_log_warn("qf_find", "name not UTF-8, left out: %s%s\n", folder.c_str(), shown.c_str());
}

char fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

int dot_rank(const std::string& name) { return name == "." ? 0 : name == ".." ? 1 : 2; }

bool listing_order(const std::string& a, const std::string& b) {
    if (dot_rank(a) != dot_rank(b)) return dot_rank(a) < dot_rank(b);
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]);
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

DIR* open_folder(const host_path& folder, std::string* opened) {
    *opened = folder.full();
    DIR* dir = opendir(opened->empty() ? "." : opened->c_str());
    if (dir) return dir;
    *opened = resolve_case(folder);
    if (opened->empty()) return nullptr;
    return opendir(opened->c_str());
}

std::unique_ptr<listing> start_listing(const host_path& pattern) {
    const size_t slash = pattern.rest.rfind('/');
    const std::string name_pattern =
        slash == std::string::npos ? pattern.rest : pattern.rest.substr(slash + 1);
    if (name_pattern.empty()) return nullptr;
    host_path folder{pattern.base, slash == std::string::npos ? "" : pattern.rest.substr(0, slash)};
    auto l = std::make_unique<listing>();
    DIR* dir = open_folder(folder, &l->folder);
    if (!dir) return nullptr;
    while (dirent* e = readdir(dir)) {
        if (!wildcard_match(name_pattern, e->d_name)) continue;
        if (valid_utf8(e->d_name)) l->names.emplace_back(e->d_name);
        else log_left_out(l->folder, e->d_name);
    }
    closedir(dir);
    if (l->names.empty()) return nullptr;
    std::sort(l->names.begin(), l->names.end(), listing_order);
    if (!l->folder.empty() && l->folder.back() != '/') l->folder += '/';
    return l;
}

listing* find_listing(int32_t handle) {
    if (handle < 0 || size_t(handle) >= g_listings.size()) return nullptr;
    return g_listings[size_t(handle)].get();
}

void fill(qf_find* find, const listing& l, const std::string& name, bool with_times) {
    to_utf16(name.c_str(), find->name, 260);
    find->attrib = name[0] == '.' ? uint32_t(QF_ATTR_HIDDEN) : 0u;
    find->size = 0;
    qf_stat st;
    if (!stat_host(l.folder + name, false, &st)) return;
    if (st.is_directory) find->attrib |= QF_ATTR_DIRECTORY;
    find->size = st.size;
    if (with_times) {
        find->time_create = st.time_create;
        find->time_write = st.time_write;
    }
}

}  // namespace

int32_t qffindfirst(const char16_t* pattern, qf_find* find, uint32_t options) {
    if (!find) return -1;
    find->handle = -1;
    find->want_times = (options & QF_FIND_TIMES) ? 1 : 0;
    host_path mapped;
    if (!map_wide(pattern, &mapped)) return -1;
    std::unique_ptr<listing> l = start_listing(mapped);
    if (!l) return -1;
    listing* raw = l.get();
    {
        std::lock_guard<std::mutex> lock(g_listings_mutex);
        auto free_slot = std::find(g_listings.begin(), g_listings.end(), nullptr);
        if (free_slot == g_listings.end()) free_slot = g_listings.insert(free_slot, nullptr);
        *free_slot = std::move(l);
        find->handle = int32_t(free_slot - g_listings.begin());
    }
    fill(find, *raw, raw->names[raw->next++], true);
    return 0;
}

int32_t qffindnext(qf_find* find) {
    if (!find) return -1;
    listing* l = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_listings_mutex);
        l = find_listing(find->handle);
    }
    if (!l || l->next >= l->names.size()) return -1;
    fill(find, *l, l->names[l->next++], find->want_times != 0);
    return 0;
}

int32_t qffindclose(qf_find* find) {
    if (!find) return -1;
    std::lock_guard<std::mutex> lock(g_listings_mutex);
    if (!find_listing(find->handle)) return -1;
    g_listings[size_t(find->handle)].reset();
    find->handle = -1;
    return 0;
}
