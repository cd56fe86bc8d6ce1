// The screensaver: the full-screen page the system opens when the screen goes dark with the
// screensaver setting on. A large clock, the current song's name, a blinking lock and the status
// bar stand over the album cover (setting 1) or a slide show of the pictures of
// "a:\screensavers\" (setting 2); swiped up or to the right it goes away. GUI thread only.
#pragma once

#include <cstdint>

#include "musicdb/media_record.h"

struct qn_activity;
struct qn_list;
struct qn_screensaver;

// "orlo_screensavers": closes the library pages, builds and shows the page. The record, or null
// when the layout or memory is missing.
qn_screensaver* qn_screensavers_create(qn_activity* activity, const char* name);
// The live-view destroy function of the page: 0, or -1 for null.
int32_t qn_screensavers_destroy(qn_screensaver* saver);
// The slide show's pictures of a folder pattern (png, jpg, jpeg, bmp; at most 51, sorted in
// pinyin order): 0, or 1 when nothing matches the pattern.
int32_t qn_gallery_bmp_list(const char16_t* pattern, qn_list* list);

constexpr int32_t QN_SCREENSAVER_PICTURES_MAX = 51;
constexpr int32_t QN_SCREENSAVER_TICK_MS = 500;
constexpr intptr_t QN_SCREENSAVER_BLINK_TIMER = 13;

// What the page reads of the world; tests replace it with fakes.
struct qn_screensaver_sources {
    void (*local_time)(int32_t* hour, int32_t* minute);
    int32_t (*backlight_on)(void);
    void (*player_record)(qn_media_record* out);
    int32_t (*player_open)(void);
};
// Takes the non-null entries; null puts every built-in source back.
void qn_screensaver_set_sources(const qn_screensaver_sources* sources);

// What tests look at.
struct qn_screensaver_facts {
    int32_t picture_count;
    int32_t picture_index;  // the index shown last, shared by all screensavers of the run
    int32_t blink_count;
    int32_t blink_frozen;
    int32_t counter;  // the tick counter, 0..7
};
qn_screensaver_facts qn_screensaver_get_facts(const qn_screensaver* saver);
// The path of the picture at `index` of the page's list, or null.
const char16_t* qn_screensaver_picture(const qn_screensaver* saver, int32_t index);
// Runs the 500 ms tick and the lock blink once (what the timers call).
void qn_screensaver_tick(qn_screensaver* saver);
void qn_screensaver_blink(qn_screensaver* saver);
// The shared picture index back to 0 (a new run).
void qn_screensaver_reset_index(void);
