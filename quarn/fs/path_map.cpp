// Device paths to host paths. Each drive letter is a folder of the data tree; the tree's root is
// "../../data/" relative to the working directory unless QN_DATA_ROOT names another. Every '\'
// becomes '/', and no mapped path may climb out of its drive's folder: names in playlists,
// packages and link requests are outside input and must not reach the rest of the host.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "quarn/fs/fs_private.h"

namespace qf_internal {
namespace {

struct drive {
    char letter;
    const char* folder;  // below the data root
};

// Drive V is not here: it names mounted packages, not a folder.
constexpr drive kDrives[] = {
    {.letter = 'A', .folder = "sys/"},       {.letter = 'B', .folder = "usr/"},
    {.letter = 'C', .folder = "otg/"},       {.letter = 'D', .folder = "smb/"},
    {.letter = 'Z', .folder = "res/MIREL/"},
};

// The program's own host paths into the data tree begin with this; it follows the data root.
constexpr std::string_view kDataPrefix = "../../data/";
constexpr size_t kMaxNarrowHostPath = 259;
constexpr size_t kMaxWidePath = 259;  // units, before the terminator of a 260-unit buffer

const drive* find_drive(char32_t letter) {
    if (letter >= 'a' && letter <= 'z') letter -= 'a' - 'A';
    for (const drive& d : kDrives)
        if (char32_t(d.letter) == letter) return &d;
    return nullptr;
}

void to_slashes(std::string* text) {
    for (char& c : *text)
        if (c == '\\') c = '/';
}

template <typename Char>
const Char* skip_separators(const Char* p) {
    while (*p == Char('\\') || *p == Char('/')) ++p;
    return p;
}

size_t utf16_units(const std::string& utf8) {
    int32_t n = qn_utf8_to_utf16(utf8.c_str(), nullptr, 0);
    return n > 0 ? size_t(n - 1) : utf8.size();
}

narrow_target map_host_narrow(const char* path) {
    narrow_target t;
    std::string p = path;
    to_slashes(&p);
    if (p.empty() || p[0] == '/') return t;
    if (p.compare(0, kDataPrefix.size(), kDataPrefix) == 0) {
        t.host.base = data_root();
        t.host.rest = p.substr(kDataPrefix.size());
    } else {
        t.host.rest = p;
    }
    if (climbs_out(t.host.rest) || t.host.full().size() > kMaxNarrowHostPath) return t;
    t.kind = target_kind::host;
    return t;
}

// The drive and the rest of a 16-bit device path (no drive means A); false for an unknown
// drive or a rest that climbs out of it.
bool split_wide(const char16_t* path, const drive** d, const char16_t** rest, std::string* rest8) {
    if (!path) return false;
    char32_t letter = 'A';
    *rest = path;
    if (path[0] != 0 && path[1] == u':') {
        letter = char32_t(path[0] & ~0x20);
        *rest = path + 2;
    }
    *d = find_drive(letter);
    if (!*d) return false;
    *rest = skip_separators(*rest);
    if (!to_utf8(*rest, rest8)) return false;
    to_slashes(rest8);
    return !climbs_out(*rest8);
}

}  // namespace

std::string data_root() {
    const char* env = std::getenv("QN_DATA_ROOT");
    if (!env || !*env) return std::string(kDataPrefix);
    std::string root = env;
    to_slashes(&root);
    if (root.back() != '/') root += '/';
    return root;
}

bool climbs_out(std::string_view rest) {
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string_view::npos) end = rest.size();
        if (rest.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

narrow_target map_narrow(const char* path) {
    narrow_target t;
    if (!path || !*path) return t;
    const char* colon = std::strchr(path, ':');
    const bool package = (path[0] == 'v' || path[0] == 'V');
    const drive* d = find_drive(char32_t(path[0]));
    if (!colon || (!package && !d)) return map_host_narrow(path);

    std::string rest = skip_separators(colon + 1);
    to_slashes(&rest);
    if (package) {
        t.kind = target_kind::package;
        t.mount_name[0] = path[0];
        t.mount_name[1] = path[1];
        t.mount_name[2] = '\0';
        t.entry = rest;
        return t;
    }
    t.host.base = data_root() + d->folder;
    t.host.rest = rest;
    if (climbs_out(rest) || t.host.full().size() > kMaxNarrowHostPath) return t;
    t.kind = target_kind::host;
    t.drive = true;
    return t;
}

bool map_wide(const char16_t* path, host_path* out) {
    if (!out) return false;
    const drive* d = nullptr;
    const char16_t* rest = nullptr;
    std::string rest8;
    if (!split_wide(path, &d, &rest, &rest8)) return false;
    out->base = data_root() + d->folder;
    out->rest = rest8;
    return utf16_units(out->base) + utf16_units(out->rest) <= kMaxWidePath;
}

bool to_utf8(const char16_t* text, std::string* out) {
    if (!text) return false;
    int32_t need = qn_utf16_to_utf8(text, nullptr, 0);
    if (need <= 0) return false;
    std::string s(size_t(need), '\0');
    int32_t written = qn_utf16_to_utf8(text, s.data(), need);
    if (written <= 0) return false;
    s.resize(std::strlen(s.c_str()));
    *out = std::move(s);
    return true;
}

void to_utf16(const char* text, char16_t* out, int32_t capacity) {
    if (!out || capacity <= 0) return;
    int32_t n = 0;
    const char* p = text ? text : "";
    while (*p && n < capacity - 1) {
        uint32_t cp = 0;
        int32_t len = qn_utf8_decode_char(p, &cp);
        if (len <= 0) {
            out[n++] = 0x7F;
            ++p;
            continue;
        }
        p += len;
        if (cp < 0x10000) {
            out[n++] = char16_t(cp);
        } else {
            if (n + 2 > capacity - 1) break;
            out[n++] = char16_t(0xD800 | ((cp - 0x10000) >> 10));
            out[n++] = char16_t(0xDC00 | ((cp - 0x10000) & 0x3FF));
        }
    }
    out[n] = 0;
}

}  // namespace qf_internal

int32_t qf_map_path(char16_t* destination, const char16_t* path, int32_t length) {
    using namespace qf_internal;
    if (!destination || length <= 0) return -1;
    destination[0] = 0;
    const drive* d = nullptr;
    const char16_t* rest = nullptr;
    std::string rest8;
    if (!split_wide(path, &d, &rest, &rest8)) return -1;
    // Cut to the caller's buffer rather than refused: the buffer length is the caller's choice.
    std::string folder = data_root() + d->folder;
    std::u16string out(folder.size() + 1, u'\0');
    to_utf16(folder.c_str(), out.data(), int32_t(out.size()));
    out.resize(std::char_traits<char16_t>::length(out.c_str()));
    for (const char16_t* p = rest; *p; ++p) out.push_back(*p == u'\\' ? u'/' : *p);
    size_t n = std::min(out.size(), size_t(length - 1));
    std::memcpy(destination, out.data(), n * sizeof(char16_t));
    destination[n] = 0;
    return 0;
}

int32_t qf_map_host_path(char* destination, const char* path, int32_t size) {
    using namespace qf_internal;
    if (!destination || size <= 0) return -1;
    destination[0] = '\0';
    if (!path) return -1;
    const narrow_target t = map_narrow(path);
    if (t.kind != target_kind::host) return -1;
    const std::string full = t.host.full();
    // A cut path would name another file: refuse instead.
    if (full.size() + 1 > size_t(size)) return -1;
    std::memcpy(destination, full.c_str(), full.size() + 1);
    return 0;
}
