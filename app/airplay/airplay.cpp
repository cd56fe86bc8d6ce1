// The AirPlay receiver screen and the receiver's two callbacks.
#include "app/airplay/airplay.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/topbar/topbar.h"
#include "app/usb/mode_layer.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "quarn/device/device.h"
#include "quarn/graphics/bitmap.h"
#include "quarn/graphics/draw_image.h"
#include "quarn/graphics/image_load.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/guiservices/music_update_state.h"
#include "quarn/guiservices/pending_ops.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"

// Takes what the AirPlay receiver reports and carries it over to the GUI thread, where the views
// are changed. A "connect" event becomes a posted call that checks whether the screen may open.
// Metadata is copied into a locked queue, and a posted call later empties it and applies each pair
// to its view. The receiver passes back the screen's address, compared with the current one before
// anything is queued, so reports for a closed screen are dropped. Creation therefore publishes
// that address before registering the callback, and destruction withdraws it first.
struct qn_airplay {
    qn_activity* activity;
    qn_mode_layer layer;  // the scene view, the layout block and the status bar
    qn_imageview* cover;
    qn_textview* title;
    qn_textview* album;
    qn_textview* artist;
    qn_textview* wait;
    qn_bitmap* picture;     // the 360x360 cover
    // Holds the path last tried, even if its file did not load, so a bad file is not read again
    // for each repeated report.
    char16_t last_path[260];  // the cover last shown
    bool showing_default;
    std::mutex lock;  // around cover changes
};

namespace {

constexpr const char* kTag = "qn_airplay_create";
constexpr const char* kFile = "orlo_airplay.view";
constexpr const char* kRoot = "vg_airplay_orlo";
constexpr const char* kExit = "airplay_exit";
constexpr int32_t kCoverSide = 360;
constexpr size_t kValueBytes = 260;
// Pending device operations that keep the screen closed: Wi-Fi 0..10, Bluetooth 11..18.
constexpr int32_t kLastPendingSlot = 18;

// The table is kept by pointer, not copied, so it must outlive its use here.
std::atomic<const qn_airplay_services*> g_services{nullptr};

const qn_airplay_services& services() {
    // With no table set, callers get one whose members are all null, which is why each service is
    // tested before it is called.
    static const qn_airplay_services none{};
    const qn_airplay_services* s = g_services.load();
    return s ? *s : none;
}

qn_activity* current_activity() {
    return services().current_activity ? services().current_activity()
                                       : qn_activity_mng_current();
}

// The open screen (GUI thread), and the record the receiver's metadata belongs to.
qn_airplay* g_screen = nullptr;
std::atomic<void*> g_meta_record{nullptr};

// Metadata waiting for the GUI thread, oldest first.
std::mutex g_pending_lock;
std::vector<std::pair<std::string, std::string>> g_pending;

// ---- Opening on "connect" (GUI thread) ---------------------------------------------------------

bool operation_pending() {
    // The bound is inclusive: slots 0 to 18 are checked, and a single busy one is enough to
    // refuse.
    for (int32_t slot = 0; slot <= kLastPendingSlot; ++slot)
        if (qn_message_thread_req_state(0, slot)) return true;
    return false;
}

void connect_on_gui(intptr_t) {
    qn_activity* a = current_activity();
    if (!a) return;
    if (services().player_is_open && services().player_is_open() && services().player_close)
        services().player_close();
    // Checked here on the GUI thread and not when the event came in, so the answer fits the moment
    // of opening. A refused "connect" is dropped, and one that finds the screen already open does
    // not open a second.
    if (!qn_music_update_is_done() || operation_pending() || qn_activity_find_live(a, kRoot))
        return;
    if (services().show_mode_screen) services().show_mode_screen(a, "airplay");
}

// ---- Views -------------------------------------------------------------------------------------

template <typename T>
T* find(qn_activity* a, const char* name, const char* kind) {
    return reinterpret_cast<T*>(qn_layout_find_view(a->layout, name, kind));
}

void redraw(qn_airplay* s, qn_view* view) {
    if (view && s->layer.view) qn_view_invalidate(s->layer.view, view);
}

void set_text(qn_airplay* s, qn_textview* view, const std::string& value) {
    if (!view) return;
    char16_t text[kValueBytes] = {};
    // The converter is told 259 of the 260 units and the last is set to zero, so the text is
    // terminated however long the value was.
    qn_utf8_to_utf16(value.c_str(), text, int32_t(kValueBytes) - 1);
    text[kValueBytes - 1] = 0;
    view->set_text(view, text);
    redraw(s, &view->base);
}

// The layout's own picture for "no_cover", a picture file otherwise; a path equal to the last
// one shown loads nothing. A file that does not load keeps the old cover but is remembered.
void show_cover(qn_airplay* s, const char16_t* path) {
    if (!s->cover) return;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        if (!path) {
            if (s->showing_default) return;
            s->cover->set_image(s->cover, s->cover->pictures[0]);
            s->showing_default = true;
            // Forgetting the path lets the same cover load again after a "no_cover".
            s->last_path[0] = 0;
        } else {
            // Compares all 260 units without stopping at the terminator, so the caller must pass a
            // zero-filled buffer of that full size, as apply does.
            if (std::char_traits<char16_t>::compare(s->last_path, path, 260) == 0) return;
            if (qn_bitmap* loaded = qn_bitmap_load_path(path, 0, 0)) {
                if (s->picture) {
                    // The loaded image is scaled into the screen's own 360x360 bitmap and can be
                    // released at once; the view goes on showing the screen's bitmap.
                    qn_bitmap_scale(s->picture, loaded);
                    s->cover->set_image(s->cover, s->picture);
                    s->showing_default = false;
                }
                qn_bitmap_release(loaded);
            }
            std::char_traits<char16_t>::copy(s->last_path, path, 259);
            s->last_path[259] = 0;
        }
        redraw(s, &s->cover->base);
    }
    // Runs after the lock is released. An unchanged cover returns earlier and does not get here.
    qn_topbar_update(s->activity);
}

void apply(qn_airplay* s, const std::string& key, const std::string& value) {
    if (key == "title") {
        set_text(s, s->title, value);
    } else if (key == "album") {
        set_text(s, s->album, value);
    } else if (key == "artist") {
        set_text(s, s->artist, value);
    } else if (key == "cover") {
        char16_t path[260] = {};
        qn_utf8_to_utf16(value.c_str(), path, 259);
        show_cover(s, path);
    } else if (key == "no_cover") {
        show_cover(s, nullptr);
    }
    // Any metadata at all ends the wait, "genre" and unknown keys included.
    if (s->wait && !s->wait->base.hidden) {
        qn_view_set_hidden(&s->wait->base, 1);
        redraw(s, &s->wait->base);
    }
}

void apply_pending(intptr_t) {
    std::vector<std::pair<std::string, std::string>> taken;
    {
        std::lock_guard<std::mutex> hold(g_pending_lock);
        // Swapping under the lock keeps it short, so the receiver does not wait while views
        // change. If title, album and artist are queued before the first call runs, that call
        // applies all three and the other two find the list empty.
        taken.swap(g_pending);
    }
    // The screen may have closed since the call was posted; what was taken is then dropped.
    if (!g_screen) return;
    for (const auto& [key, value] : taken) apply(g_screen, key, value);
}

// ---- Exit dialog -------------------------------------------------------------------------------

int32_t exit_touch(wmt_view* layer, qn_view* view, wmt_event* event) {
    auto* d = static_cast<qn_touch_dialog*>(view ? view->user_data : nullptr);
    // Returns 1 here as well, so events outside the range get the same answer as handled ones.
    if (!d || !event || event->type < WMT_EV_ACTION_DOWN || event->type > WMT_EV_GESTURE_CLICK)
        return 1;
    if (!qn_touch_dialog_row_press(layer, view, event)) return 1;
    // The screen closes on the activity loop's next turn, after this handler has returned.
    if (std::strcmp(view->name, "airplay_exit_tv_yes") == 0 && d->activity)
        qn_activity_schedule_close(d->activity, kRoot);
    // Both rows close the dialog; only "yes" also closes the screen.
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
    return 1;
}

void bind_exit(qn_touch_dialog* d, void*) {
    qn_activity* a = d ? d->activity : nullptr;
    if (!a || !a->layout) return;
    for (const char* name : {"airplay_exit_tv_yes", "airplay_exit_tv_no"}) {
        qn_view* v = qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_TEXTVIEW);
        if (!v) continue;
        // Set before the touch handler, which ignores any touch on a view without its dialog.
        qn_view_set_user_data(v, d);
        qn_view_set_on_touch(v, exit_touch);
    }
}

int32_t on_back(qn_view* view, wmt_view*, wmt_event*) {
    auto* s = static_cast<qn_airplay*>(view ? view->user_data : nullptr);
    // Falls back to the open screen when the view carries no record.
    if (!s) s = g_screen;
    if (s) qn_airplay_exit_dialog_show(s->activity, s->layer.view ? s->layer.view->z : 0);
    return 1;
}

constexpr qn_mode_click kClicks[] = {{"airplay_iv_back", on_back}};

void destroy_live(void* instance) { qn_airplay_destroy(instance); }

void meta_callback(const char* value, int32_t unused, const char* key, void* record) {
    qn_airplay_meta(value, unused, key, record);
}

}  // namespace

void qn_airplay_set_services(const qn_airplay_services* s) { g_services = s; }

void qn_airplay_init(void) {
    system_if_airplay_init();
    system_if_airplay_set_callback(qn_airplay_event);
}

void qn_airplay_event(const char* event) {
    if (!event) return;
    if (std::strcmp(event, "connect") == 0) {
        // The function's address travels in the message, so the work runs on the GUI thread and
        // not in the receiver's callback.
        qn_gui_post_message_ex(QN_MSG_GUI_CALL, reinterpret_cast<intptr_t>(&connect_on_gui), 0);
    } else if (std::strcmp(event, "restart") == 0) {
        qn_gui_post_message(QN_MSG_AIRPLAY_TRY_AGAIN);
    }
}

void* qn_airplay_create(qn_activity* a, const char* name) {
    if (!a || !name) return nullptr;
    auto* s = new (std::nothrow) qn_airplay{};
    if (!s) return nullptr;
    s->activity = a;
    if (services().player_stop_and_clear) services().player_stop_and_clear();
    if (!qn_mode_layer_open(a, name, kFile, kRoot, true, s, destroy_live, kClicks,
                            std::size(kClicks), &s->layer)) {
        delete s;
        return nullptr;
    }
    // Any of these may be null if the layout lacks the view, and the code that uses them tests for
    // that.
    s->cover = find<qn_imageview>(a, "airplay_iv_cover", QN_LAYOUT_KIND_IMAGEVIEW);
    s->title = find<qn_textview>(a, "airplay_tv_title", QN_LAYOUT_KIND_TEXTVIEW);
    s->album = find<qn_textview>(a, "airplay_tv_album", QN_LAYOUT_KIND_TEXTVIEW);
    s->artist = find<qn_textview>(a, "airplay_tv_artist", QN_LAYOUT_KIND_TEXTVIEW);
    s->wait = find<qn_textview>(a, "airplay_tv_wait", QN_LAYOUT_KIND_TEXTVIEW);
    for (qn_view* v : {reinterpret_cast<qn_view*>(s->cover), reinterpret_cast<qn_view*>(s->title),
                       reinterpret_cast<qn_view*>(s->album), reinterpret_cast<qn_view*>(s->artist),
                       reinterpret_cast<qn_view*>(s->wait)})
        if (v) v->user_data = s;
    if (qn_view* back = qn_layout_find_view(a->layout, "airplay_iv_back", QN_LAYOUT_KIND_IMAGEVIEW))
        back->user_data = s;
    if (qn_view* root = qn_layout_find_view(a->layout, kRoot, QN_LAYOUT_KIND_VIEWGROUP))
        root->user_data = s;
    // The layout opens with its own picture, so a "no_cover" that comes first has nothing to
    // change.
    s->showing_default = true;
    s->picture = qn_bitmap_create(kCoverSide, kCoverSide, 0);
    // Not fatal: the screen opens without the bitmap, and covers from files are then not shown.
    if (!s->picture) qn_log_debug(kTag, "qn_bitmap_new fail\n");
    {
        std::lock_guard<std::mutex> hold(g_pending_lock);
        // Clears what an earlier screen may have left, before this one can receive anything.
        g_pending.clear();
    }
    g_screen = s;
    // Must be set before the callback is registered, or the first metadata would fail the
    // comparison and be lost.
    g_meta_record = s;
    system_if_airplay_set_status_callback(meta_callback, s);
    // Switched off for as long as the screen is open; destruction switches it on again.
    a->pull.enabled = 0;
    qn_activity_request_render_all();
    return s;
}

void qn_airplay_meta(const char* value, int32_t, const char* key, void* record) {
    if (!value || !key || !record || record != g_meta_record.load()) return;
    {
        std::lock_guard<std::mutex> hold(g_pending_lock);
        // Copies at most 260 bytes, so nothing depends on the receiver's memory once this returns
        // and a long value cannot swell the queue.
        g_pending.emplace_back(key, std::string(value, strnlen(value, kValueBytes)));
    }
    qn_gui_post_message_ex(QN_MSG_GUI_CALL, reinterpret_cast<intptr_t>(&apply_pending), 0);
}

int32_t qn_airplay_destroy(void* record) {
    auto* s = static_cast<qn_airplay*>(record);
    if (!s) return -1;
    qn_activity* a = s->activity;
    a->pull.enabled = 1;
    // From here on a late report fails the comparison. Only then is the callback removed and the
    // queue emptied, so a call already posted finds nothing to apply.
    g_meta_record = nullptr;
    system_if_airplay_set_status_callback(nullptr, nullptr);
    {
        std::lock_guard<std::mutex> hold(g_pending_lock);
        g_pending.clear();
    }
    if (g_screen == s) g_screen = nullptr;
    // The view must let go of the bitmap before it is released below.
    if (s->cover) s->cover->set_image(s->cover, nullptr);
    qn_mode_layer_close(a, &s->layer);
    if (s->picture) qn_bitmap_release(s->picture);
    delete s;
    // Posted last, when the screen and its record are gone.
    qn_gui_post_message(QN_MSG_AIRPLAY_TURN_OFF);
    return 0;
}

void qn_airplay_exit_dialog_show(qn_activity* a, int32_t z) {
    if (!a) return;
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = bind_exit;
    // The caller's z is passed on so that the question appears above the screen it belongs to.
    qn_touch_dialog_show_above(kExit, 0, a, 0, &callbacks, z);
}
