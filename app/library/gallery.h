// The picture gallery: a full-screen viewer over the pictures of "a:\bitmap\" in pinyin order;
// a tap or a swipe to the left shows the next picture, a swipe to the right the previous one, a
// long press closes it. No screen opens it; it is reached by name. The folder listing below is
// shared with the screensaver's slide show. GUI thread only.
#pragma once

#include <cstdint>

#include "quarn/activity/activity.h"
#include "quarn/dialog/dialog.h"

struct qn_bitmap;
struct qn_list;

// One open gallery. `index` is -1 until the first step shows a picture.
struct qn_gallery {
    intptr_t reserved;
    wmt_view* view;
    qn_screen_desc* screen;
    qn_activity* activity;
    qn_list* pictures;  // 520-byte items: UTF-16 paths of at most 260 units
    int32_t index;
    qn_bitmap* screen_bitmap;  // 360 x 480, format 0: the background the view shows
};

constexpr int32_t QN_GALLERY_WIDTH = 360;
constexpr int32_t QN_GALLERY_HEIGHT = 480;
constexpr int32_t QN_PICTURE_PATH_UNITS = 260;

// "orlo_gallery": lists the pictures and shows the (still empty) gallery; null when the layout
// or memory is missing.
qn_gallery* qn_gallery_create(qn_activity* activity, const char* name);
// The live-view destroy function of the gallery's layer: 0, or -1 for null.
int32_t qn_gallery_destroy(qn_gallery* gallery);
// Shows the next (forward 1) or previous (forward 0) picture of the gallery on `root_name`
// ("vg_gallery_orlo"); any other name, or an empty gallery, does nothing.
void qn_gallery_step(qn_activity* activity, const char* root_name, int32_t forward);
// Fills the list with the pictures of the folder pattern ("a:\bitmap\*"), sorted: 0, or 1 when
// the folder cannot be listed.
int32_t qn_gallery_list_pictures(const char16_t* pattern, qn_list* list);
// 1 when the text after the last "." is "png", "jpg" or "bmp" in any letter case, else 0.
int32_t qn_gallery_is_picture(const char16_t* path);
// Puts a 32-bit picture into the 360 x 480 screen bitmap: copied when the sizes match, else
// scaled to fit with its aspect kept, centred on black. Never writes past the screen bitmap.
void qn_gallery_fit(qn_bitmap* screen, const qn_bitmap* picture);

// The folder listing behind the gallery and the slide show: the files of `pattern` whose
// extension (after the last ".") is one of `extensions` (a null-ended list, any letter case),
// without dot names, hidden or system entries and folders, each appended as the pattern's
// folder plus its name (paths longer than 259 units are passed over). At most `limit` pictures
// are taken (0: no limit), then the whole list is sorted in pinyin order. 0, or 1 (logged
// "Line:%d can not find" under `tag`) when the listing cannot start.
int32_t qn_picture_list_folder(const char16_t* pattern, qn_list* list,
                               const char16_t* const* extensions, int32_t limit, const char* tag);
