// The bookmark store: a file of 256-byte records read and written through the virtual files,
// one shared instance counted by its opens. A record starts with a 40-byte head (id, a word the
// store does not read, a 32-byte name); an id of -1 marks a deleted record.
#include <algorithm>
#include <cstring>

#include "ebook/ebook.h"

namespace {

constexpr int32_t kDefaultMax = 128;

bmk_store g_store;

void position_at(bmk_store* s, int32_t record) { vfile_seek(s->file, record * BMK_RECORD, 0); }

// Whether a head matches a find: by id range when high is 0 or more (a negative key matches
// every record), else by exact name.
bool head_matches(const bmk_head& head, intptr_t key, int32_t high) {
    if (high >= 0) return key < 0 || (head.id >= key && head.id <= high);
    const char* name = reinterpret_cast<const char*>(key);
    return name && std::strncmp(head.name, name, sizeof head.name) == 0 &&
           std::strlen(name) < sizeof head.name;
}

// Reads the heads from the first record on, calling `visit` for each until it answers false.
template <class Visit>
void walk_heads(bmk_store* s, Visit visit) {
    position_at(s, 0);
    uint8_t record[BMK_RECORD];
    for (int32_t i = 0;; ++i) {
        if (vfile_read(s->file, record, BMK_RECORD) != BMK_RECORD) return;
        bmk_head head;
        std::memcpy(&head, record, sizeof head);
        head.name[sizeof head.name - 1] = 0;
        if (!visit(i, head)) return;
    }
}

}  // namespace

void bmk_init(void) { g_store = bmk_store{}; }

bmk_store* bmk_open(const char* path) {
    if (g_store.refs++ != 0) return &g_store;
    vfile* file = vfile_open(path, "r+b");
    if (!file) file = vfile_open(path, "w+b");
    if (!file) {
        --g_store.refs;
        return nullptr;
    }
    g_store.file = file;
    vfile_seek(file, 0, 2);
    g_store.count = vfile_tell(file) / BMK_RECORD;
    vfile_seek(file, 0, 0);
    g_store.current = 0;
    g_store.max = kDefaultMax;
    return &g_store;
}

int32_t bmk_close(bmk_store* s) {
    if (!s) return -1;
    if (s->refs == 0) return 0;
    if (--s->refs == 0) {
        vfile_close(s->file);
        s->file = nullptr;
        s->current = 0;
        s->max = 0;
    }
    return 0;
}

int32_t bmk_read(bmk_store* s, void* buffer, int32_t n) {
    if (!s || !buffer || !s->file) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < n && s->current < s->count) {
        if (vfile_read(s->file, out + done * BMK_RECORD, BMK_RECORD) != BMK_RECORD) break;
        ++done;
        ++s->current;
    }
    return done;
}

int32_t bmk_write(bmk_store* s, const void* buffer, int32_t n) {
    if (!s || !buffer || !s->file) return 0;
    const auto* in = static_cast<const uint8_t*>(buffer);
    int32_t done = 0;
    while (done < n && s->current < s->max) {
        if (vfile_write(s->file, in + done * BMK_RECORD, BMK_RECORD) != BMK_RECORD) break;
        ++done;
        ++s->current;
    }
    if (s->current > s->count) s->count = s->current;
    return done;
}

int32_t bmk_seek(bmk_store* s, intptr_t n, int32_t whence) {
    if (!s || !s->file) return -1;
    if (whence == 0 || whence == 1 || whence == 2) {
        const int64_t base = whence == 0 ? 0 : whence == 1 ? s->current : s->count;
        const int64_t target = base + n;
        int32_t result = 0;
        if (target < 0 || target > s->count) result = -1;
        s->current = int32_t(target < 0 ? 0 : target > s->count ? s->count : target);
        position_at(s, s->current);
        return result;
    }
    if (whence != 10 && whence != 11) return -1;
    int32_t found = -1;
    walk_heads(s, [&](int32_t i, const bmk_head& head) {
        if (whence == 10 ? head.id == n : head_matches(head, n, -1)) {
            found = i;
            return false;
        }
        return true;
    });
    // The file follows the current record, so that the next read gives the record found (or,
    // when none matched, the record that was current).
    if (found >= 0) s->current = found;
    position_at(s, s->current);
    return found >= 0 ? 0 : -1;
}

int32_t bmk_tell(bmk_store* s) { return s ? s->current : -1; }

int32_t bmk_find(bmk_store* s, intptr_t key, int32_t high, bmk_head* heads, int32_t) {
    if (!s || !heads || !s->file) return 0;
    int32_t copied = 0;
    walk_heads(s, [&](int32_t, const bmk_head& head) {
        if (head_matches(head, key, high)) heads[copied++] = head;
        return true;
    });
    position_at(s, s->current);
    return copied;
}

int32_t bmk_set_max(bmk_store* s, int32_t value) {
    if (!s) return -1;
    const int32_t old = s->max;
    s->max = value;
    return old;
}

int32_t bmk_get_max(bmk_store* s) { return s ? s->max : -1; }

// Removes n records from the current one on: the records behind them move up and the freed
// places at the end get the id -1. The record count stays; the file is left at the current
// record.
int32_t bmk_delete(bmk_store* s, int32_t n) {
    if (!s || !s->file || n <= 0) return 0;
    n = std::min(n, s->count - s->current);
    if (n <= 0) return 0;
    uint8_t record[BMK_RECORD];
    for (int32_t to = s->current; to + n < s->count; ++to) {
        position_at(s, to + n);
        if (vfile_read(s->file, record, BMK_RECORD) != BMK_RECORD) break;
        position_at(s, to);
        vfile_write(s->file, record, BMK_RECORD);
    }
    for (int32_t i = s->count - n; i < s->count; ++i) {
        position_at(s, i);
        if (vfile_read(s->file, record, BMK_RECORD) != BMK_RECORD) break;
        const int32_t gone = -1;
        std::memcpy(record, &gone, sizeof gone);
        position_at(s, i);
        vfile_write(s->file, record, BMK_RECORD);
    }
    position_at(s, s->current);
    return n;
}
