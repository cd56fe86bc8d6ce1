// Cover pictures: streams over a file region or the engine's byte reader that the image
// decoders read, the centre-cropped decode into a target-sized RGB565 bitmap, the brightness
// measure; and the three cover loaders, each a thread of its own: the album cover loader of
// the now-playing screens, one list cover loader per list view, and the link cover loader that
// hands the playing song's cover to a connected controller app.
//
// Loader states (album and link):
//
//   3 idle/done --request--> 0 requested --wake--> 1 running --found--> 3
//        ^                                            |   '--none----> 2 (album only)
//        '------------------------ 2 <----------------'
//   a request that lands while 1 is seen becomes the pending path and cancels the run; the
//   thread then starts the pending song at once without reporting the replaced one.
#pragma once

#include <cstdint>

struct qn_bitmap;

// ---------------------------------------------------------------------------------------------
// Image stream and decoding.

// Answers non-zero to stop a decode before row `row` of `rows`.
typedef int32_t (*qn_image_cancel_fn)(void* user, int32_t row, int32_t rows);

// What one decode reads: a region of a file (length 0: up to the end of the file), or the
// engine's byte reader when `bio` is not 0.
struct qn_image_region {
    const char16_t* path;
    intptr_t bio;
    uint32_t length;
    int64_t start;
};

// Largest decoded width or height a cover accepts.
inline constexpr int32_t QN_COVER_DECODE_MAX = 2048;

struct mp_image_stream;

// Fills `stream` with the region operations; `region` must outlive the decode.
void qn_image_region_stream_init(mp_image_stream* stream, qn_image_region* region);
// A new width x height RGB565 bitmap holding the picture scaled to fill it, the overhang cut
// equally on both sides; null on any failure (nothing stays allocated). Free with qn_bitmap_free.
qn_bitmap* qn_image_decode_fill(mp_image_stream* stream, int32_t width, int32_t height,
                                qn_image_cancel_fn cancel, void* user);
qn_bitmap* qn_image_stream_create(const char16_t* path, uint32_t start_low, uint32_t start_high,
                                  uint32_t length, int32_t width, int32_t height,
                                  qn_image_cancel_fn cancel, intptr_t bio, void* user);
// Average brightness 0..255 over one pixel in sixteen (BT.601 weights); 0 without samples.
int32_t qn_bitmap_average_luma(const qn_bitmap* bitmap);

// The picture file of a song's folder: one named after the song first, else "front", "cover",
// "folder" in that order (JPG, JPEG, PNG, BMP). 1 and the path in `out` (260 units), else 0.
int32_t qn_cover_find_folder_picture(const char16_t* song_path, char16_t* out);
// Decodes a whole picture file at width x height; null when it does not open or decode.
qn_bitmap* qn_cover_decode_file(const char16_t* path, int32_t width, int32_t height,
                                qn_image_cancel_fn cancel, void* user);

// ---------------------------------------------------------------------------------------------
// Album cover loader (thread "album_cover_parser").

struct qn_album_cover;
typedef void (*qn_album_cover_done_fn)(qn_album_cover* loader, const char16_t* path,
                                       int32_t found, int32_t bright, void* user);

qn_album_cover* qn_album_cover_init(void);
int32_t qn_album_cover_free(qn_album_cover* loader);
// 0 taken, -2 queued behind a run (or replacing a request not started yet), -3 the same song,
// -1 null.
int32_t qn_album_cover_request(qn_album_cover* loader, const char* picture_text,
                               const char16_t* path, qn_bitmap* target,
                               qn_album_cover_done_fn done, void* user);
// Non-zero `value`: the picture embedded in the song is not read. Starts the lookup.
int32_t qn_album_cover_signal(qn_album_cover* loader, int32_t value);
int32_t qn_album_cover_set_path(qn_album_cover* loader, const char16_t* path);
int32_t qn_album_cover_cancel(qn_album_cover* loader);
int32_t qn_album_cover_get_result(qn_album_cover* loader, qn_bitmap** out);
int32_t qn_album_cover_state(void);

// ---------------------------------------------------------------------------------------------
// List cover loader (thread "cover_parser").

struct qn_cover_item {
    int32_t state;  // 0 to look up, 1 being looked up, 2 refused (empty path), 3 found
    int32_t found;
    qn_bitmap* target;
    char picture_text[260];
    char16_t path[260];
    char16_t album[260];
    char16_t list_key[260];
    char16_t name[260];
    int32_t mqa;
};

struct qn_cover_parser;
typedef void (*qn_cover_parser_done_fn)(qn_cover_parser* loader, const char* list_name,
                                        qn_cover_item* row);

enum : int32_t {
    QN_COVER_REQ_ROWS = 0,      // qn_cover_item* const* rows, int32_t count
    QN_COVER_REQ_EMBEDDED = 1,  // int32_t value
    QN_COVER_REQ_FOLDER = 2,
    QN_COVER_REQ_ONLINE = 3,
    QN_COVER_REQ_NONE = 4,
    QN_COVER_REQ_RUNNING = 5,
    QN_COVER_REQ_KEPT = 6,
    QN_COVER_REQ_DROP = 7,  // const char16_t* path
};

inline constexpr int32_t QN_COVER_ROW_TARGETS_MAX = 17;
inline constexpr int32_t QN_COVER_CACHE_MAX = 32;
inline constexpr char16_t QN_LIST_COVER_FOLDER[] = u"a:\\list_cover\\";

qn_cover_parser* qn_cover_parser_init(qn_cover_parser_done_fn done, const char* list_name,
                                      const qn_bitmap* templ, int32_t targets);
void qn_cover_parser_request(qn_cover_parser* loader, int32_t kind, intptr_t a, intptr_t b);
void qn_cover_parser_wake(qn_cover_parser* loader);
qn_cover_parser* qn_cover_parser_free(qn_cover_parser* loader);  // null
// What the done callback reads.
int32_t qn_cover_parser_row_index(const qn_cover_parser* loader);
int32_t qn_cover_parser_online(const qn_cover_parser* loader);
int32_t qn_cover_parser_row_count(const qn_cover_parser* loader);
int32_t qn_cover_parser_cache_count(qn_cover_parser* loader);
// The online size asked for a list key (80, 160 x 107, 160, or 320 with the cover switch).
void qn_cover_online_size(const char16_t* list_key, int32_t cover_switch, int32_t* width,
                          int32_t* height);
// Where a streaming row's downloaded cover is kept: "a:\list_cover\" + the row's path with every
// character outside [A-Za-z0-9_-] replaced by '_' + ".jpg", so the name never leaves the folder;
// 0, or -1 when it does not fit 260 units.
int32_t qn_list_cover_file(const char16_t* row_path, char16_t* out);

// ---------------------------------------------------------------------------------------------
// Link cover loader (thread "orlolink_cover_parser").

struct qn_orlolink_cover;

qn_orlolink_cover* qn_orlolink_cover_init(void);
int32_t qn_orlolink_cover_free(qn_orlolink_cover* loader);  // null: the system's
int32_t qn_orlolink_cover_set_param(qn_orlolink_cover* loader, const char* picture_text,
                                    const char16_t* path, int32_t skip_embedded);
void qn_orlolink_cover_set_size(int32_t width, int32_t height);
int32_t qn_orlolink_cover_signal(qn_orlolink_cover* loader, int32_t value);
int32_t qn_orlolink_cover_cancel(qn_orlolink_cover* loader);
int32_t qn_orlolink_cover_state(qn_orlolink_cover* loader);  // -1 for none
