// Internals of the file layer shared by its files: device-path mapping onto the host data tree,
// the case-insensitive retry, and the text the failed open prints.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "quarn/fs/fs.h"

namespace qf_internal {

// A host path split where the drive's folder ends: `base` is the fixed folder (not subject to
// the case-insensitive retry), `rest` the part below it with '/' separators.
struct host_path {
    std::string base;
    std::string rest;
    std::string full() const { return base + rest; }
};

enum class target_kind { invalid, host, package };

// What a narrow device path names.
struct narrow_target {
    target_kind kind = target_kind::invalid;
    bool drive = false;  // kind host: named by a drive letter (not a raw host path)
    host_path host;      // kind host
    char mount_name[3] = {};  // kind package: the path's first two characters
    std::string entry;   // kind package: the entry name, '/' separators
};

// The data tree's root folder with a trailing '/': QN_DATA_ROOT when set, else "../../data/".
std::string data_root();

// Maps a narrow device path. Refused (kind invalid): a drive path leaving its drive, a host
// path that is absolute or climbs anywhere but into the data tree, a host path over 259 bytes.
narrow_target map_narrow(const char* path);

// Maps a 16-bit device path to a UTF-8 host path; false when the drive is unknown, the path
// leaves its drive, or the mapped path would not fit in 260 units.
bool map_wide(const char16_t* path, host_path* out);

// True when one '/'-separated component of `rest` is "..".
bool climbs_out(std::string_view rest);

// Case-insensitive resolution of `path.rest` below `path.base`, one component at a time; the
// resolved full path, or an empty string when some component has no match.
std::string resolve_case(const host_path& path);

// fopen with the case-insensitive retry for read-only modes; directories do not open.
FILE* open_host(const host_path& path, const char* mode);

// The host access test with the case-insensitive retry. 0 or -1.
int32_t access_host(const host_path& path, int32_t mode);

// The status of a host path; `follow` false reports a symbolic link itself (never a directory).
bool stat_host(const std::string& path, bool follow, qf_stat* out);

// UTF-16 to UTF-8 of a whole text; false when it cannot be converted.
bool to_utf8(const char16_t* text, std::string* out);

// UTF-8 to UTF-16 into `out` (capacity units, always terminated); a byte that starts no valid
// sequence becomes 0x7F.
void to_utf16(const char* text, char16_t* out, int32_t capacity);

// Whether a mode opens only for reading ("r", "rb", "rt" ...: no '+', 'w' or 'a').
bool read_only_mode(const char* mode);

// Prints the failed-open message on standard output.
void print_open_failure();

// ASCII case-insensitive equality and '*'/'?' wildcard matching as the desktop host lists.
bool equal_ignore_case(std::string_view a, std::string_view b);
bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace qf_internal
