// The screensaver record and what its files share.
#pragma once

#include <mutex>

#include "app/screensaver/screensaver.h"
#include "quarn/activity/activity.h"
#include "quarn/dialog/dialog.h"

struct qn_album_cover;
struct qn_topbar;

struct qn_screensaver {
    qn_activity* activity;
    wmt_view* view;
    qn_screen_desc screen;  // layout path and root handler record
    qn_topbar* topbar;
    qn_media_record track;  // the record last seen, to notice a change of track
    int32_t minute;         // the minute drawn last, -1 at creation
    qn_view* root;
    qn_bitmap* cover;     // screen-size RGB565: the album cover page is composed here
    qn_bitmap* art;       // QN_SCREENSAVER_ART square RGB565: the album cover is decoded here
    qn_bitmap* picture;   // screen-size RGB565: a slide-show picture is scaled here
    int32_t own_buffers;  // 1 when the two buffers above are ours to free
    qn_bitmap* fallback;  // the picture buffer while a picture shows, else the layout's background
    qn_album_cover* parser;
    qn_list* pictures;  // 520-byte UTF-16 paths
    int32_t counter;    // 0..7
    qn_view* lock;
    int32_t blink_frozen;
    int32_t blink_count;

    // The cover parser reports on its own thread; the GUI thread takes the result at its next
    // tick. Guarded by cover_lock.
    std::mutex cover_lock;
    int32_t cover_ready;
    int32_t cover_found;
    char16_t cover_path[260];
};

// The album cover on the page: a square at its own scale-down size between the song name and
// the lock, sharp, on a plain background in the cover's own colour, darkened so that the clock,
// the name and the status bar stay legible over it.
enum : int32_t {
    QN_SCREENSAVER_ART = 136,
    QN_SCREENSAVER_ART_X = (360 - QN_SCREENSAVER_ART) / 2,
    QN_SCREENSAVER_ART_Y = 270,
};

namespace qn_screensaver_impl {

const qn_screensaver_sources& sources();
// Draws the clock and the song name (force: a change of track shows the name regardless).
void draw_clock(qn_screensaver* s, int32_t hour, int32_t minute);
void draw_name(qn_screensaver* s, int32_t force);
// Loads picture `index` of the list into the picture buffer: true when it decoded.
bool load_picture(qn_screensaver* s, int32_t index);
int32_t& shared_index();
void set_background(qn_screensaver* s, qn_bitmap* image);
// The cover page from the decoded cover: false when a buffer is missing or too small.
bool compose_cover(qn_bitmap* page, const qn_bitmap* art);
void redraw(qn_screensaver* s);
// Gesture handlers of the page.
qn_view_gestures gestures();

}  // namespace qn_screensaver_impl
