// The screensaver's 500 ms tick: the clock when the minute changes, the song name and the album
// cover when the track changes, and every eighth tick the next picture of the slide show. All
// of it rests while the screen is dark or the page is being dragged. The cover parser reports
// on its own thread; its result is applied here, on the GUI thread.
//
//   tick ─┬─ cover result waiting? ── background = cover | fallback, key 13 = result
//         ├─ dark or page off rest ── stop
//         ├─ track changed ── name; cover mode: key 13 same path? reuse : ask the parser
//         ├─ minute changed ── clock
//         └─ slide mode, 8th tick, ≥ 2 pictures, no USB screen ── next picture
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/music/covers.h"
#include "app/screensaver/screensaver_private.h"
#include "app/topbar/topbar.h"
#include "quarn/graphics/draw_image.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/scroll.h"
#include "quarn/system/list.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/numview.h"
#include "quarn/widgets/textview.h"

using namespace qn_screensaver_impl;

namespace {

constexpr int32_t kSlideEvery = 6;  // the counter passes 6 once in eight ticks: every 4 s
constexpr int32_t kPathUnits = 260;

bool same_track(const qn_media_record& a, const qn_media_record& b) {
    return std::memcmp(a.path, b.path, sizeof a.path) == 0 && a.cue_id == b.cue_id;
}

qn_view* element(qn_screensaver* s, const char* name, const char* kind) {
    return s->activity && s->activity->layout ? qn_layout_find_view(s->activity->layout, name, kind)
                                              : nullptr;
}

void cover_done(qn_album_cover*, const char16_t* path, int32_t found, int32_t, void* user) {
    auto* s = static_cast<qn_screensaver*>(user);
    if (!s) return;
    std::lock_guard<std::mutex> hold(s->cover_lock);
    s->cover_ready = 1;
    s->cover_found = found ? 1 : 0;
    std::memset(s->cover_path, 0, sizeof s->cover_path);
    if (path)
        for (int32_t i = 0; i < kPathUnits - 1 && path[i]; ++i) s->cover_path[i] = path[i];
}

// The parser's answer, taken on the GUI thread.
void apply_cover(qn_screensaver* s) {
    char16_t path[kPathUnits];
    int32_t found = 0;
    {
        std::lock_guard<std::mutex> hold(s->cover_lock);
        if (!s->cover_ready) return;
        s->cover_ready = 0;
        found = s->cover_found;
        std::memcpy(path, s->cover_path, sizeof path);
    }
    if (found && !compose_cover(s->cover, s->art)) found = 0;
    qn_log_debug("qn_screensaver", "album cover %s\n", found ? "shown" : "not found");
    set_background(s, found ? s->cover : s->fallback);
    qn_context_set(QN_CONTEXT_SCREENSAVER_COVER, path, found);
    redraw(s);
    qn_topbar_update(s->activity);
}

void look_up_cover(qn_screensaver* s) {
    char16_t last[kPathUnits] = {};
    int32_t found = 0;
    qn_context_get(QN_CONTEXT_SCREENSAVER_COVER, last, kPathUnits, &found);
    if (std::memcmp(last, s->track.path, sizeof last) == 0 && s->track.path[0]) {
        // The same track as the last lookup: its result stands.
        set_background(s, found ? s->cover : s->fallback);
        return;
    }
    qn_context_set(QN_CONTEXT_SCREENSAVER_COVER, u"", 0);
    // Nothing draws the cover buffer while the parser writes into it.
    set_background(s, s->fallback);
    if (!s->parser || !s->art) return;
    qn_album_cover_request(s->parser, s->track.album_pic_path, s->track.path, s->art, cover_done,
                           s);
    qn_album_cover_signal(s->parser, 0);
}

bool at_rest(qn_screensaver* s) {
    if (!s->view) return false;
    int32_t min = 0, max = 0;
    qn_scroll_get_range_y(s->activity, s->view, &min, &max);
    return s->view->y == max;
}

bool next_picture(qn_screensaver* s) {
    const int32_t n = s->pictures ? qn_list_get_count(s->pictures) : 0;
    if (n < 2 || qn_activity_find_view(s->activity, "vg_usb_orlo")) return false;
    shared_index() = (shared_index() + 1) % n;
    if (!load_picture(s, shared_index())) return false;
    set_background(s, s->picture);
    return true;
}

}  // namespace

namespace qn_screensaver_impl {

void set_background(qn_screensaver* s, qn_bitmap* image) {
    if (!s->root) return;
    s->root->background = image;  // null keeps the view group's colour
    qn_view_mark_dirty(s->root);
}

bool compose_cover(qn_bitmap* page, const qn_bitmap* art) {
    constexpr int32_t kW = 360, kH = 480, kArt = QN_SCREENSAVER_ART;
    if (!page || !art || !page->pixels || !art->pixels || page->size < kW * kH * 2 ||
        art->format != QN_FORMAT_RGB565 || art->width != kArt || art->height != kArt)
        return false;
    page->width = kW;
    page->height = kH;
    page->format = QN_FORMAT_RGB565;
    const auto* from = static_cast<const uint16_t*>(art->pixels);
    // The cover's mean colour, in 8-bit channels.
    int64_t r = 0, g = 0, b = 0;
    for (int32_t i = 0; i < kArt * kArt; ++i) {
        r += (from[i] >> 11) & 31;
        g += (from[i] >> 5) & 63;
        b += from[i] & 31;
    }
    const int64_t n = int64_t(kArt) * kArt;
    double red = double(r) / n * 255 / 31, green = double(g) / n * 255 / 63,
           blue = double(b) / n * 255 / 31;
    // Darkened to a luma of at most 36 (of 255): light text keeps a contrast of 9:1 or more over
    // it.
    const double luma = 0.2126 * red + 0.7152 * green + 0.0722 * blue;
    const double k = luma > 36.0 ? 36.0 / luma : 1.0;
    red *= k;
    green *= k;
    blue *= k;
    const uint16_t plain =
        uint16_t((int32_t(red) >> 3) << 11 | (int32_t(green) >> 2) << 5 | int32_t(blue) >> 3);
    auto* to = static_cast<uint16_t*>(page->pixels);
    std::fill(to, to + kW * kH, plain);
    for (int32_t y = 0; y < kArt; ++y)
        std::copy(from + y * kArt, from + (y + 1) * kArt,
                  to + (QN_SCREENSAVER_ART_Y + y) * kW + QN_SCREENSAVER_ART_X);
    return true;
}

void redraw(qn_screensaver* s) {
    if (s->root && s->view) qn_view_invalidate(s->view, s->root);
}

void draw_clock(qn_screensaver* s, int32_t hour, int32_t minute) {
    auto* time =
        reinterpret_cast<qn_numview*>(element(s, "screensavers_nv_time", QN_LAYOUT_KIND_NUMVIEW));
    qn_view* am = element(s, "screensavers_iv_am", QN_LAYOUT_KIND_IMAGEVIEW);
    qn_view* pm = element(s, "screensavers_iv_pm", QN_LAYOUT_KIND_IMAGEVIEW);
    int32_t shown = hour;
    bool morning = true;
    if (sys_data_get(SYS_DATA_CLOCK_24H) != 0) {
        if (am) qn_view_set_hidden(am, 1);
        if (pm) qn_view_set_hidden(pm, 1);
    } else {
        // 0 is 12 AM, 12 is 12 PM, 13..23 are 1..11 PM.
        morning = hour < 12;
        shown = hour % 12 == 0 ? 12 : hour % 12;
        if (am) qn_view_set_hidden(am, morning ? 0 : 1);
        if (pm) qn_view_set_hidden(pm, morning ? 1 : 0);
    }
    if (!time) return;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", shown, minute);
    char16_t wide[16] = {};
    for (int32_t i = 0; text[i] && i < 15; ++i) wide[i] = char16_t(text[i]);
    time->set_text(time, wide);
}

void draw_name(qn_screensaver* s, int32_t force) {
    auto* info =
        reinterpret_cast<qn_textview*>(element(s, "screensavers_tv_info", QN_LAYOUT_KIND_TEXTVIEW));
    if (!info) return;
    if (force || sources().player_open()) {
        qn_media_record record{};
        sources().player_record(&record);
        info->set_text(info, record.name);
        qn_view_set_hidden(&info->base, 0);
    } else {
        info->set_text(info, u"");
        qn_view_set_hidden(&info->base, 1);
    }
}

bool load_picture(qn_screensaver* s, int32_t index) {
    const auto* path =
        static_cast<const char16_t*>(s->pictures ? qn_list_get(s->pictures, index) : nullptr);
    if (!path || !s->picture) return false;
    qn_bitmap* decoded =
        qn_cover_decode_file(path, s->picture->width, s->picture->height, nullptr, nullptr);
    if (!decoded) return false;
    qn_bitmap_scale(s->picture, decoded);
    qn_bitmap_free(decoded);
    return true;
}

}  // namespace qn_screensaver_impl

void qn_screensaver_tick(qn_screensaver* s) {
    if (!s) return;
    apply_cover(s);
    if (!sources().backlight_on() || !at_rest(s)) return;
    int32_t hour = 0, minute = 0;
    sources().local_time(&hour, &minute);
    qn_media_record record{};
    sources().player_record(&record);
    bool changed = false;
    if (!same_track(record, s->track)) {
        s->track = record;
        // A new track shows its name even when stopped; no track at all keeps it hidden.
        draw_name(s, record.path[0] ? 1 : 0);
        if (sys_data_get(SYS_DATA_SCREENSAVER) == 1) look_up_cover(s);
        changed = true;
    }
    if (minute != s->minute) {
        s->minute = minute;
        draw_clock(s, hour, minute);
        changed = true;
    }
    if (sys_data_get(SYS_DATA_SCREENSAVER) == 2 && s->counter > kSlideEvery && next_picture(s))
        changed = true;
    if (changed) {
        redraw(s);
        qn_topbar_invalidate(s->activity);
    }
    s->counter = (s->counter + 1) % 8;
}
