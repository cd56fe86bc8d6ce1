// The screensaver's life: creation closes the library pages and an open bookmark menu, builds
// the page over its layout, lists the slide show's pictures, attaches a status bar and starts
// two 500 ms timers (the tick under the record's own address, the lock blink under 13);
// destruction undoes all of it. The picture index outlives the instances, so the next
// screensaver starts at the picture shown last.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/library/gallery.h"
#include "app/music/covers.h"
#include "app/music/music.h"
#include "app/screensaver/screensaver_private.h"
#include "app/topbar/topbar.h"
#include "quarn/device/device.h"
#include "quarn/graphics/draw_image.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/system/list.h"
#include "quarn/system/timer.h"

using namespace qn_screensaver_impl;

namespace {

// One heap record carries the whole page: it is the user data of the root view, of the live view
// and of both timers, so it must outlive them all. Creation fills it in stages, layout first, then
// the views and buffers found through it, then the timers. What the page shows of the outside
// world comes through a replaceable table of functions. The chosen sources and the picture index
// are file-level state shared by successive pages.
constexpr const char* kFile = "orlo_screensavers.view";
constexpr const char* kRoot = "vg_screensavers_orlo";
constexpr const char* kLock = "screensavers_iv_lock";
constexpr const char16_t* kFolder = u"a:\\screensavers\\*";
// No count is passed along with this array, so the null entry has to stay last.
constexpr const char16_t* kExtensions[] = {u"png", u"jpg", u"bmp", u"jpeg", nullptr};

void real_time(int32_t* hour, int32_t* minute) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    *hour = t.tm_hour;
    *minute = t.tm_min;
}

int32_t real_backlight() { return system_if_backlight_status() != 0 ? 1 : 0; }

void real_record(qn_media_record* out) {
    qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, out, nullptr);
}

constexpr qn_screensaver_sources kBuiltIn = {
    .local_time = real_time,
    .backlight_on = real_backlight,
    .player_record = real_record,
    .player_open = qn_music_player_is_open,
};
qn_screensaver_sources g_sources = kBuiltIn;

int32_t g_index = 0;

void on_tick(intptr_t, void* user) { qn_screensaver_tick(static_cast<qn_screensaver*>(user)); }
void on_blink(intptr_t, void* user) { qn_screensaver_blink(static_cast<qn_screensaver*>(user)); }
// Adapts the destroy function to the live view's callback type; its result is dropped.
void destroy_live(void* instance) {
    qn_screensavers_destroy(static_cast<qn_screensaver*>(instance));
}

void close_bookmark_menu() {
    qn_touch_dialog* menu = nullptr;
    if (qn_touch_dialog_find("bookmark_menu", &menu) == 1 && menu) qn_touch_dialog_close_wait(menu);
}

// The art buffer is created for each page, while the cover and picture buffers are normally
// borrowed. If either borrowed one is missing, both are replaced, so the single own_buffers flag
// is enough to decide who frees them.
void take_buffers(qn_screensaver* s) {
    s->art = qn_bitmap_create(QN_SCREENSAVER_ART, QN_SCREENSAVER_ART, QN_FORMAT_RGB565);
    s->cover = qn_app_get_default_cover(1);
    s->picture = qn_app_get_default_cover(0);
    if (s->cover && s->picture) return;
    // Without the shared buffers (a program part that never set them up) the page has its own.
    s->own_buffers = 1;
    s->cover = qn_bitmap_create(360, 480, QN_FORMAT_RGB565);
    s->picture = qn_bitmap_create(360, 480, QN_FORMAT_RGB565);
}

// Everything the page shows before its first tick.
void view_attr_init(qn_screensaver* s) {
    // Runs before the page has its live view, so it only sets up elements and the background. If
    // the picture list can't be made, the buffers stay null, which the cover and picture helpers
    // check for.
    qn_activity* a = s->activity;
    s->root = qn_layout_find_view(a->layout, kRoot, QN_LAYOUT_KIND_VIEWGROUP);
    int32_t hour = 0, minute = 0;
    sources().local_time(&hour, &minute);
    draw_clock(s, hour, minute);
    // Without force the name shows only while the player is open; otherwise its view is hidden.
    draw_name(s, 0);
    s->pictures = qn_list_create(8, QN_PICTURE_PATH_UNITS * 2, 8);
    if (!s->pictures) {
        qn_log_error("qn_screensavers_view_attr_init", "qn_list_create2 fial\n");
        return;
    }
    qn_gallery_bmp_list(kFolder, s->pictures);
    if (!s->root) return;
    s->root->user_data = s;
    take_buffers(s);
    // Must be read before set_background replaces the root's background, or the layout's picture
    // would be lost.
    s->fallback = s->root->background;  // the layout's own background picture
    if (sys_data_get(SYS_DATA_SCREENSAVER) == 2) {
        // The index may come from an earlier page with a longer list: 7 with five pictures left
        // starts again at 0.
        if (shared_index() >= qn_list_get_count(s->pictures)) shared_index() = 0;
        if (load_picture(s, shared_index())) {
            s->fallback = s->picture;
            set_background(s, s->picture);
        }
    }
    s->lock = qn_layout_find_view(a->layout, kLock, QN_LAYOUT_KIND_IMAGEVIEW);
}

// Call it only once the parser has ended and the root no longer shows a buffer, because the parser
// writes into the art bitmap. Borrowed buffers are left alone.
void free_record(qn_screensaver* s) {
    if (s->pictures) qn_list_destroy(s->pictures);
    qn_bitmap_release(s->art);
    if (s->own_buffers) {
        qn_bitmap_release(s->cover);
        qn_bitmap_release(s->picture);
    }
    delete s;
}

}  // namespace

namespace qn_screensaver_impl {

const qn_screensaver_sources& sources() { return g_sources; }
// Returned by reference, so the slide show advances the stored index in place.
int32_t& shared_index() { return g_index; }

}  // namespace qn_screensaver_impl

void qn_screensaver_set_sources(const qn_screensaver_sources* s) {
    // Starting from the built-in table means entries of an earlier call don't linger: setting only
    // the clock also restores the real backlight.
    g_sources = kBuiltIn;
    if (!s) return;
    if (s->local_time) g_sources.local_time = s->local_time;
    if (s->backlight_on) g_sources.backlight_on = s->backlight_on;
    if (s->player_record) g_sources.player_record = s->player_record;
    if (s->player_open) g_sources.player_open = s->player_open;
}

void qn_screensaver_reset_index(void) { g_index = 0; }

int32_t qn_gallery_bmp_list(const char16_t* pattern, qn_list* list) {
    return qn_picture_list_folder(pattern, list, kExtensions, QN_SCREENSAVER_PICTURES_MAX,
                                  "qn_gallery_bmp_list");
}

qn_screensaver* qn_screensavers_create(qn_activity* a, const char* name) {
    // Accepts a name that is a leading part of the layout file's name, so "orlo_screensavers"
    // matches without its ".view".
    if (!a || !a->layout || !name || std::strncmp(kFile, name, std::strlen(name)) != 0)
        return nullptr;
    qn_activity_close_view(a, "vg_main_category_orlo");
    qn_activity_close_view(a, "vg_main_songlist_orlo");
    close_bookmark_menu();
    auto* s = new (std::nothrow) qn_screensaver{};
    if (!s) return nullptr;
    s->activity = a;
    // No real minute equals -1, so the first tick that gets as far as the clock draws it.
    s->minute = -1;
    if (!sys_data_layout_path(s->screen.path, kFile)) {
        delete s;
        return nullptr;
    }
    qn_layout_add_file(a->layout, s->screen.path, nullptr);
    s->parser = qn_album_cover_init();
    view_attr_init(s);
    if (s->root) s->view = qn_activity_create_view(a, destroy_live, s);
    // Covers both a missing root and a failed view. The view group goes before the buffers, since
    // its background may point at one of them.
    if (!s->view) {
        if (s->root) qn_layout_remove_viewgroup(a->layout, kRoot);
        if (s->parser) qn_album_cover_free(s->parser);
        free_record(s);
        return nullptr;
    }
    qn_activity_attach_view(a, s->view);
    qn_canvas_create(&a->canvases, s->view, 0, nullptr);
    std::snprintf(s->screen.handler.name, sizeof s->screen.handler.name, "%s", kRoot);
    s->screen.handler.handlers = gestures();
    qn_activity_bind_handlers(a, &s->screen.handler, 1);
    qn_view_handler back{};
    std::snprintf(back.name, sizeof back.name, "%s", "screensavers_iv_back");
    qn_activity_bind_handlers(a, &back, 1);
    // Attaching the bar refreshes it in full.
    s->topbar = qn_topbar_attach(a, "topbar", s->view);
    // Run once by hand so that the page needn't wait 500 ms; a loaded track differs from the
    // zeroed record and is picked up here.
    qn_screensaver_tick(s);
    qn_timer_set(reinterpret_cast<intptr_t>(s), QN_SCREENSAVER_TICK_MS, on_tick, s);
    qn_timer_set(QN_SCREENSAVER_BLINK_TIMER, QN_SCREENSAVER_TICK_MS, on_blink, s);
    return s;
}

int32_t qn_screensavers_destroy(qn_screensaver* s) {
    if (!s) return -1;
    // Timers stop first, so that no tick or blink can run on a half-dismantled record.
    qn_timer_kill(QN_SCREENSAVER_BLINK_TIMER);
    qn_timer_kill(reinterpret_cast<intptr_t>(s));
    // The parser thread ends here, so no cover report can reach the record after it.
    if (s->parser) qn_album_cover_free(s->parser);
    s->parser = nullptr;
    qn_activity* a = s->activity;
    if (s->topbar) qn_topbar_detach_if_live(a, s->topbar);
    // The name is copied because it belongs to the view that is about to be taken down.
    char name[QN_VIEW_NAME_SIZE] = "";
    if (s->view && s->view->name) std::snprintf(name, sizeof name, "%s", s->view->name);
    // The buffers are not the layout's: the view must not hold them once the page is gone.
    if (s->root) s->root->background = nullptr;
    qn_activity_take_down_layer(a, name);
    free_record(s);
    return 0;
}

qn_screensaver_facts qn_screensaver_get_facts(const qn_screensaver* s) {
    qn_screensaver_facts f{};
    // The index is filled in even without a record; the other facts then stay 0.
    f.picture_index = g_index;
    if (!s) return f;
    f.picture_count = s->pictures ? qn_list_get_count(s->pictures) : 0;
    f.blink_count = s->blink_count;
    f.blink_frozen = s->blink_frozen;
    f.counter = s->counter;
    return f;
}

const char16_t* qn_screensaver_picture(const qn_screensaver* s, int32_t index) {
    if (!s || !s->pictures) return nullptr;
    return static_cast<const char16_t*>(qn_list_get(s->pictures, index));
}
