// The removal journal's bytes. Each entry is framed and checked, so a read takes every whole
// note and passes over what is not one:
//
//   entry:  "QNRJ" | body bytes (u32) | CRC-32 of the body | body
//   body:   kind 1 (u32) | number (i64) | cue id | id | has_child_file (i32)
//           | path units | key units (u16) | path | key (UTF-16)
//
// in this machine's byte order (the file never leaves it). Journals written before the framing
// hold fixed records of 1064 bytes behind "QNRM" and are still read. A crash in the middle of
// an append leaves a torn entry at the end: the open cuts it off before anything is appended
// behind it. An append that fails is cut off at once; should junk still come between two
// entries, the read finds the next whole entry behind it by its frame and check.
//
// A note damaged after it was written (a flipped byte fails its check) is no note either, but
// unlike those it may name a deletion that went ahead: the read reports its bytes. They are
// told from what a crash or a failed append leaves by where they lie and what they hold.
#include "musicdb/removal_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "musicdb/db_private.h"

namespace qn_musicdb::journal {
namespace {

constexpr uint32_t kMagic = 0x4A52'4E51;     // "QNRJ"
constexpr uint32_t kOldMagic = 0x4D52'4E51;  // "QNRM"
constexpr uint32_t kKindNote = 1;
constexpr size_t kHeadBytes = 12;
constexpr size_t kFixedBody = 28;
constexpr size_t kUnits = 260;  // a path's room with its terminator
constexpr size_t kMaxBody = kFixedBody + 2 * 2 * kUnits;
constexpr size_t kSmallest = kHeadBytes + kFixedBody + 2;  // a path of one unit, no key

// The record of the journals written before the framing.
constexpr size_t kOldBytes = 1064;
constexpr size_t kOldPath = 24;
constexpr size_t kOldKey = kOldPath + 2 * kUnits;

std::atomic<int64_t> g_syncs{0};
std::atomic<int64_t> g_syncs_locked{0};
std::atomic<int64_t> g_syncs_folders{0};

template <typename T>
T load(const std::string& bytes, size_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

template <typename T>
void store(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

uint32_t check_of(const char* body, size_t size) {
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body), uInt(size)));
}

std::u16string units_at(const std::string& bytes, size_t at, size_t units) {
    std::u16string text(units, u'\0');
    std::memcpy(text.data(), bytes.data() + at, units * 2);
    return text;
}

// The framed entry at `at`: its length, or 0 when none is whole there.
size_t framed_entry(const std::string& bytes, size_t at, note* out) {
    if (bytes.size() - at < kHeadBytes || load<uint32_t>(bytes, at) != kMagic) return 0;
    const uint32_t body = load<uint32_t>(bytes, at + 4);
    if (body < kFixedBody || body > kMaxBody || bytes.size() - at - kHeadBytes < body) return 0;
    const size_t b = at + kHeadBytes;
    if (load<uint32_t>(bytes, at + 8) != check_of(bytes.data() + b, body)) return 0;
    if (load<uint32_t>(bytes, b) != kKindNote) return 0;
    const size_t path_units = load<uint16_t>(bytes, b + 24);
    const size_t key_units = load<uint16_t>(bytes, b + 26);
    if (kFixedBody + 2 * (path_units + key_units) != body || path_units == 0) return 0;
    out->number = load<int64_t>(bytes, b + 4);
    out->cue_id = load<int32_t>(bytes, b + 12);
    out->id = load<int32_t>(bytes, b + 16);
    out->has_child_file = load<int32_t>(bytes, b + 20);
    out->path = units_at(bytes, b + kFixedBody, path_units);
    out->key = units_at(bytes, b + kFixedBody + 2 * path_units, key_units);
    return kHeadBytes + body;
}

// A terminated text in a fixed field of the old record.
bool old_text(const std::string& bytes, size_t at, std::u16string* out) {
    const std::u16string field = units_at(bytes, at, kUnits);
    const size_t end = field.find(u'\0');
    if (end == field.npos) return false;
    *out = field.substr(0, end);
    return true;
}

bool old_magic_fits(const std::string& bytes, size_t at) {
    return bytes.size() - at >= kOldBytes && load<uint32_t>(bytes, at) == kOldMagic;
}

// The old record at `at` (an even offset, as every old record began): its length, or 0. One cut
// short by a crash had the next record written behind its torn bytes; that whole record begins
// inside this one's span, and this one is no record.
size_t old_entry(const std::string& bytes, size_t at, note* out) {
    if (!old_magic_fits(bytes, at)) return 0;
    for (size_t inner = at + 2; inner < at + kOldBytes; inner += 2)
        if (old_magic_fits(bytes, inner)) return 0;
    note n;
    if (!old_text(bytes, at + kOldPath, &n.path) || n.path.empty()) return 0;
    if (!old_text(bytes, at + kOldKey, &n.key)) return 0;
    n.cue_id = load<int32_t>(bytes, at + 4);
    n.number = load<int64_t>(bytes, at + 8);
    n.id = load<int32_t>(bytes, at + 16);
    n.has_child_file = load<int32_t>(bytes, at + 20);
    *out = std::move(n);
    return kOldBytes;
}

// Whether the bytes between two whole entries (or before the first) once held a note. Not so:
// fewer bytes than any note (what a failed append wrote, should its cut have failed too), or an
// earlier version's record torn by a crash, the next written behind it as those versions did.
bool held_a_note(const std::string& bytes, size_t from, size_t to) {
    if (to - from < kSmallest) return false;
    const bool torn_old = from % 2 == 0 && to - from < kOldBytes &&
                          load<uint32_t>(bytes, from) == kOldMagic;
    return !torn_old;
}

// Whether the bytes behind the last whole entry are one framed entry, whole by its length, that
// fails its check. A crash mid-append leaves an entry cut short instead (but for a file system
// whose size can reach the disk before the bytes do).
bool damaged_last(const std::string& bytes, size_t at) {
    if (bytes.size() - at < kHeadBytes || load<uint32_t>(bytes, at) != kMagic) return false;
    const uint32_t body = load<uint32_t>(bytes, at + 4);
    return body >= kFixedBody && body <= kMaxBody && bytes.size() - at - kHeadBytes == body;
}

// The whole file; `error` the errno of a failed open or read, 0 for an absent file.
std::string read_all(const std::string& path, int* error) {
    *error = 0;
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) *error = errno;
        return bytes;
    }
    char block[4096];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) *error = errno;
        if (n <= 0) break;
        bytes.append(block, size_t(n));
    }
    ::close(fd);
    return bytes;
}

int sync_fd(int fd, bool data_only) {
    ++g_syncs;
    if (db_lock_held()) ++g_syncs_locked;
    return (data_only ? ::fdatasync(fd) : ::fsync(fd)) == 0 ? 0 : errno;
}

// The folder's entry for the file (made, renamed or removed) reaches the disk.
int sync_folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == path.npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    ++g_syncs_folders;
    const int result = sync_fd(fd, false);
    ::close(fd);
    return result;
}

int write_all(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        p += n;
        left -= size_t(n);
    }
    return 0;
}

}  // namespace

std::string encode(const note& n) {
    const size_t path_units = std::min(n.path.size(), kUnits - 1);
    const size_t key_units = std::min(n.key.size(), kUnits - 1);
    std::string body;
    store<uint32_t>(body, kKindNote);
    store<int64_t>(body, n.number);
    store<int32_t>(body, n.cue_id);
    store<int32_t>(body, n.id);
    store<int32_t>(body, n.has_child_file);
    store<uint16_t>(body, uint16_t(path_units));
    store<uint16_t>(body, uint16_t(key_units));
    body.append(reinterpret_cast<const char*>(n.path.data()), path_units * 2);
    body.append(reinterpret_cast<const char*>(n.key.data()), key_units * 2);
    std::string entry;
    store<uint32_t>(entry, kMagic);
    store<uint32_t>(entry, uint32_t(body.size()));
    store<uint32_t>(entry, check_of(body.data(), body.size()));
    return entry + body;
}

contents parse(const std::string& bytes) {
    contents c;
    c.bytes = bytes.size();
    size_t at = 0, gap = 0;  // the gap: from where no entry was found
    while (at < bytes.size()) {
        note n;
        size_t used = framed_entry(bytes, at, &n);
        if (used == 0 && at % 2 == 0) used = old_entry(bytes, at, &n);
        if (used == 0) {
            ++at;
            continue;
        }
        if (at > gap && held_a_note(bytes, gap, at)) c.damaged.push_back({gap, at - gap});
        c.notes.push_back(std::move(n));
        at += used;
        gap = c.whole_end = at;
    }
    if (c.whole_end < c.bytes && damaged_last(bytes, c.whole_end))
        c.damaged.push_back({c.whole_end, c.bytes - c.whole_end});
    return c;
}

contents read(const std::string& path) {
    int error = 0;
    const std::string bytes = read_all(path, &error);
    contents c = parse(bytes);
    c.error = error;
    return c;
}

namespace {

// Appends `bytes` and syncs them; the folder too when the append made the file. A failed append
// is cut off again. 0 or errno.
int append_synced(const std::string& path, const std::string& bytes) {
    bool made = false;
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        made = fd >= 0;
    }
    if (fd < 0) return errno;
    struct stat st;
    int result = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (result == 0) result = write_all(fd, bytes);
    if (result == 0) result = sync_fd(fd, true);
    // Nothing may lie behind a note but whole notes: what a failure wrote goes again.
    if (result != 0 && ::ftruncate(fd, st.st_size) == 0) sync_fd(fd, true);
    ::close(fd);
    if (result == 0 && made) result = sync_folder(path);
    return result;
}

}  // namespace

int append(const std::string& path, const note& n) { return append_synced(path, encode(n)); }

int keep_copy(const std::string& path, const std::string& copy) {
    int error = 0;
    const std::string bytes = read_all(path, &error);
    return error != 0 ? error : append_synced(copy, bytes);
}

int cut(const std::string& path, uint64_t bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int result = ::ftruncate(fd, off_t(bytes)) == 0 ? 0 : errno;
    if (result == 0) result = sync_fd(fd, true);
    ::close(fd);
    return result;
}

int replace(const std::string& path, const std::vector<note>& notes) {
    if (notes.empty()) {
        if (::unlink(path.c_str()) != 0) return errno == ENOENT ? 0 : errno;
        return sync_folder(path);
    }
    const std::string aside = path + ".new";
    const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    std::string bytes;
    for (const note& n : notes) bytes += encode(n);
    int result = write_all(fd, bytes);
    if (result == 0) result = sync_fd(fd, true);
    ::close(fd);
    if (result == 0 && ::rename(aside.c_str(), path.c_str()) != 0) result = errno;
    if (result != 0) {
        ::unlink(aside.c_str());
        return result;
    }
    return sync_folder(path);
}

int sync_other(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? 0 : errno;
    const int result = sync_fd(fd, true);
    ::close(fd);
    return result;
}

sync_counts syncs(void) { return {g_syncs.load(), g_syncs_locked.load(), g_syncs_folders.load()}; }

}  // namespace qn_musicdb::journal
