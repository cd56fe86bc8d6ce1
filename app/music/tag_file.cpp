// Tag files: UTF-16 text in which each value stands between "<key>" and "</key>", the format of
// the localised text files. One file is loaded at a time, module-wide, behind a lock.
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "app/music/music.h"
#include "quarn/fs/fs.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/system/utf.h"

namespace {

std::mutex g_tag_lock;  // guards the two fields below
qf_file* g_file = nullptr;
char16_t* g_text = nullptr;

void close_locked() {
    qn_text_file_release(g_file, g_text);
    g_file = nullptr;
    g_text = nullptr;
}

void* open_locked(const char* path) {
    close_locked();
    if (!path) return nullptr;
    g_file = qn_text_file_load(path, &g_text);
    if (!g_file) {
        std::printf("<%s E> --> %s\n", "ini_parse", "qfopen");
        std::fflush(stdout);
    }
    return g_file;
}

int32_t get_text_locked(const char* key, char16_t* out, int32_t capacity) {
    if (!g_text || !key || !out || capacity <= 0) return -1;
    // The extraction writes only when both tags are found in order.
    return qn_text_extract(g_text, key, out, capacity);
}

int32_t get_int_locked(const char* key, int32_t base) {
    char16_t value[16] = {};
    if (get_text_locked(key, value, 16) != 0) return 0;
    char narrow[64];
    qn_utf16_to_utf8(value, narrow, sizeof narrow);
    return int32_t(std::strtol(narrow, nullptr, base));
}

}  // namespace

void* qn_tag_file_open(const char* path) {
    std::lock_guard<std::mutex> hold(g_tag_lock);
    return open_locked(path);
}

void qn_tag_file_close(void*) {
    std::lock_guard<std::mutex> hold(g_tag_lock);
    close_locked();
}

int32_t qn_tag_file_get_text(const char* key, char16_t* out, int32_t capacity) {
    std::lock_guard<std::mutex> hold(g_tag_lock);
    return get_text_locked(key, out, capacity);
}

int32_t qn_tag_file_get_int(const char* key, int32_t base) {
    std::lock_guard<std::mutex> hold(g_tag_lock);
    return get_int_locked(key, base);
}

int32_t qn_tag_file_read_int(const char* path, const char* key, int32_t base) {
    std::lock_guard<std::mutex> hold(g_tag_lock);
    const int32_t value = open_locked(path) ? get_int_locked(key, base) : 0;
    close_locked();
    return value;
}

int32_t qn_tag_file_read_text(const char* path, const char* key, char16_t* out, int32_t capacity) {
    std::lock_guard<std::mutex> hold(g_tag_lock);
    if (open_locked(path)) get_text_locked(key, out, capacity);
    close_locked();
    return 0;
}
