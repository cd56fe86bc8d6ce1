// One list row's cover: the drop request, the 32-entry first-in first-out cache (shared by the
// songs of one album only in that album's song list), the streaming service's image, the
// row's own picture file, the folder picture, the picture embedded in the song.
#include <cstring>
#include <string>
#include <string_view>

#include "app/music/cover_list_private.h"
#include "app/music/music.h"
#include "quarn/fs/fs.h"
#include "quarn/graphics/bitmap.h"

namespace {

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool contains(const char16_t* text, const char16_t* part) {
    const std::u16string_view t(text), p(part);
    return t.find(p) != std::u16string_view::npos;
}

// A row whose own path is a picture file shows that picture.
bool is_own_picture(const char16_t* path) {
    const char16_t* dot = nullptr;
    for (const char16_t* c = path; *c; ++c)
        if (*c == u'.') dot = c;
    if (dot == nullptr) return false;
    char16_t ext[5] = {};
    for (int32_t i = 0; i < 4 && dot[1 + i]; ++i) ext[i] = lower(dot[1 + i]);
    if (dot[1] && std::char_traits<char16_t>::length(dot + 1) > 3) return false;
    return cover_same_path(ext, u"jpg") || cover_same_path(ext, u"png") ||
           cover_same_path(ext, u"bmp");
}

void put_into(qn_bitmap* target, const void* pixels, int32_t size, uint32_t format) {
    if (target->size < size) size = target->size;  // the target's storage is its own bound
    memcpy(target->pixels, pixels, static_cast<size_t>(size));
    target->size = size;
    target->format = format;
}

void drop_cached(qn_cover_parser* p, const char16_t* path) {
    for (auto it = p->cache.begin(); it != p->cache.end(); ++it) {
        if (cover_same_path(it->path, path)) {
            p->cache.erase(it);
            return;
        }
    }
}

const qn_cover_cache_entry* find_cached(qn_cover_parser* p, const qn_cover_item& row) {
    const bool online = p->online.load() != 0;
    for (const auto& e : p->cache) {
        if (online ? row.picture_text[0] && strcmp(e.picture_text, row.picture_text) == 0
                   : cover_same_path(e.path, row.path))
            return &e;
    }
    if (online || row.album[0] == 0 || cover_same_path(row.album, p->no_album) ||
        !cover_starts_with(row.list_key, u"album\\"))
        return nullptr;
    for (const auto& e : p->cache)
        if (cover_same_path(e.album, row.album) && e.size == row.target->size) return &e;
    return nullptr;
}

void add_cached(qn_cover_parser* p, const qn_cover_item& row) {
    if (p->cache.size() >= QN_COVER_CACHE_MAX) p->cache.pop_front();
    qn_cover_cache_entry e;
    const qn_bitmap* t = row.target;
    e.pixels.reset(new (std::nothrow) uint8_t[static_cast<size_t>(t->size)]);
    if (!e.pixels) return;
    memcpy(e.pixels.get(), t->pixels, static_cast<size_t>(t->size));
    e.size = t->size;
    e.width = t->width;
    e.height = t->height;
    e.format = t->format;
    cover_copy_path(e.path, row.path);
    cover_copy_path(e.album, row.album);
    cover_copy_text(e.picture_text, row.picture_text);
    p->cache.push_back(std::move(e));
}

// A kept download, named after the row's path made safe as a file name.
void keep_download(const char16_t* row_path, const uint8_t* bytes, int32_t size) {
    char16_t file[QN_COVER_PATH_UNITS];
    qf_file* f = qn_list_cover_file(row_path, file) == 0 ? qfopenW(file, "wb") : nullptr;
    const bool whole = f && qfwrite(bytes, 1, size, f) == size;
    if (f) qfclose(f);
    if (!whole) qn_log_error("cover_parser", "save http album cover fail\n");
}

qn_bitmap* online_cover(qn_cover_parser* p, const qn_cover_item& row) {
    int32_t w = 0, h = 0, size = 0;
    qn_cover_online_size(row.list_key, p->cover_switch, &w, &h);
    uint8_t* bytes = cover_fetch_online(row.list_key, row.picture_text, w, h, &size);
    qn_sleep(10);
    if (p->running.load() == 0) {
        cover_list_log_exit(__LINE__);
        qn_free(bytes);
        return nullptr;
    }
    if (bytes && p->cover_switch == 1) keep_download(row.path, bytes, size);
    qn_bitmap* picture = cover_decode_memory(bytes, size, row.target->width, row.target->height,
                                             cover_list_cancel_test, p);
    qn_free(bytes);
    return picture;
}

// Only a song's file can hold a picture of its own. Rows of a folder list that are not one:
// sub-folders (their pattern), playlist files, books, and the tracks of a CUE sheet whose audio
// file is not there (the sheet names a file the folder lacks, or the tracks take the sheet's own
// name); the player is not asked about them.
bool song_file(const char16_t* path) {
    return qn_app_get_audio_type(path) == 1 && qfaccessW(path, 0) == 0;
}

bool stop_search(void* parser) { return static_cast<qn_cover_parser*>(parser)->running == 0; }

qn_bitmap* local_cover(qn_cover_parser* p, const qn_cover_item& row) {
    const int32_t w = row.target->width, h = row.target->height;
    qn_bitmap* picture = nullptr;
    if (p->folder.load() != 0) {
        char16_t file[QN_COVER_PATH_UNITS];
        if (is_own_picture(row.path))
            picture = qn_cover_decode_file(row.path, w, h, cover_list_cancel_test, p);
        else if (cover_find_folder_picture(row.path, file, stop_search, p))
            picture = qn_cover_decode_file(file, w, h, cover_list_cancel_test, p);
    }
    if (picture == nullptr && p->running.load() != 0 && p->embedded.load() != 0 &&
        song_file(row.path)) {
        qn_track_info info{};
        if (qn_track_info_read(row.path, &info, 0) == 0)
            picture = cover_decode_embedded("file", row.path, info, w, h, cover_list_cancel_test,
                                            p);
        qn_track_info_free(&info);
    }
    if (p->running.load() == 0) cover_list_log_exit(__LINE__);
    return picture;
}

}  // namespace

bool cover_list_lookup(qn_cover_parser* p, qn_cover_item& row) {
    if (row.path[0] == 0) {
        row.state = 2;
        return false;
    }
    row.state = 1;
    {
        cover_hold h(p->lock);
        if (p->drop_path[0] != 0 && cover_same_path(p->drop_path, row.path)) {
            drop_cached(p, row.path);
            p->drop_path[0] = 0;
        } else if (const qn_cover_cache_entry* e = find_cached(p, row)) {
            put_into(row.target, e->pixels.get(), e->size, e->format);
            row.state = 3;
            return true;
        }
    }
    qn_bitmap* picture = p->online.load() != 0 ? online_cover(p, row) : local_cover(p, row);
    if (picture == nullptr) return false;
    put_into(row.target, picture->pixels, picture->size, picture->format);
    row.state = 3;
    qn_bitmap_free(picture);
    cover_hold h(p->lock);
    add_cached(p, row);
    return true;
}

void qn_cover_online_size(const char16_t* key, int32_t cover_switch, int32_t* width,
                          int32_t* height) {
    *width = *height = 80;
    if (key && contains(key, u"playlist") && !contains(key, u"playlist_")) {
        *width = 160;
        *height = 107;
    } else if (key && contains(key, u"artists") && !contains(key, u"artists_")) {
        *width = *height = 160;
    }
    if (cover_switch) *width = *height = 320;
}

int32_t qn_list_cover_file(const char16_t* row_path, char16_t* out) {
    out[0] = 0;
    if (row_path == nullptr || row_path[0] == 0) return -1;
    int32_t n = 0;
    for (const char16_t* c = QN_LIST_COVER_FOLDER; *c; ++c) out[n++] = *c;
    for (const char16_t* c = row_path; *c; ++c) {
        if (n >= QN_COVER_PATH_UNITS - 5) {
            out[0] = 0;
            return -1;
        }
        const char16_t u = *c;
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                           (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
        out[n++] = plain ? u : u'_';
    }
    for (const char16_t* c = u".jpg"; *c; ++c) out[n++] = *c;
    out[n] = 0;
    return 0;
}
