// The recorder screen "vg_record_orlo" and its two states:
//
//   idle --button, no card--> "please_insert_tf"
//   idle --button, start ok--> recording (tick every 200 ms, timer id = the record's address)
//   recording --button / device ends (-1)--> stop: device stopped, finish armed for 1 s
//   finish: the temp file committed under the name, the list reloaded with it on top
//   closing: while recording or before the finish ran, the device is stopped and the file is
//            committed at once; the timer dies with the record, so no step runs on freed memory
//
// The device counts recorded seconds into the record from its own thread; the tick reads them
// atomically and lets the display advance at most one second per turn.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/music/music.h"
#include "app/playing_plane/playing_plane.h"
#include "app/recorder/recorder.h"
#include "app/recorder/recorder_private.h"
#include "audio/audio.h"
#include "quarn/device/device.h"
#include "quarn/graphics/canvas.h"
#include "quarn/guiservices/system_record.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/scroll.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/rows.h"
#include "lists/listview/song_ops.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"

namespace {

// Runs a recording from the button press to the named file in the list, and lets the idle screen
// be swiped away. One instance, reached through the layout root's user_data, carries the state
// between handlers and timer steps. A click starts the device and the tick timer; stopping swaps
// the tick for a delayed finish on the same timer id, and the finish commits the file and reloads
// the list. The fields state and finish_armed decide which step is allowed next, and the view's
// destroy callback completes whatever is still open. Device calls go through a replaceable service
// table.
constexpr const char* kFile = "orlo_record.view";
constexpr const char* kPlane = "vg_playing_plane_orlo";
constexpr const char* kTitleBar = "vg_sub_back_orlo";
constexpr uint32_t kTickMs = 200;
constexpr uint32_t kFinishMs = 1000;
constexpr int32_t kNoticeMs = 1000;
constexpr int32_t kHeartbeatSeconds = 5;
constexpr int32_t kSnapMs = 180;
constexpr int32_t kSnapFraction = 391;
constexpr float kAxisRatio = 0.55f;
constexpr int32_t kIniUnits = 64;

// A file that can't be opened gives -1, while one that opens but carries no duration item gives 0.
// The number is copied out before the meta handle is closed.
int32_t duration_of(const char16_t* path) {
    const intptr_t meta = qn_meta_open(path, 0);
    if (!meta) return -1;
    const sa_meta_item* item = sa_meta_get(meta, SA_IMETA_DURATION, 0);
    const int32_t ms = item ? int32_t(item->value) : 0;
    sa_meta_end(meta);
    return ms;
}

constexpr qn_record_services kReal = {
    .record_start = system_if_record_start,
    .record_stop = system_if_record_stop,
    .duration_ms = duration_of,
};
qn_record_services g_services = kReal;

// The field is a plain int32_t shared with the device's thread, so it's read through atomic_ref;
// the resets to 0 in this file use the same form.
int32_t recorded_now(qn_record_instance* r) { return std::atomic_ref<int32_t>(r->recorded).load(); }

qn_textview* text_view(qn_activity* a, const char* name) {
    return a && a->layout ? reinterpret_cast<qn_textview*>(
                                qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_TEXTVIEW))
                          : nullptr;
}

void redraw(qn_record_instance* r, qn_view* v) {
    if (r->view && v) qn_view_invalidate(r->view, v);
}

void set_button_image(qn_record_instance* r) {
    auto* iv = reinterpret_cast<qn_imageview*>(
        qn_layout_find_view(r->activity->layout, "record_iv_record", QN_LAYOUT_KIND_IMAGEVIEW));
    if (!iv) return;
    // The picture follows r->state, so callers must change the state before they call this.
    iv->select(iv, r->state == 1 ? 1 : 0);
    redraw(r, &iv->base);
}

void set_ini_text(qn_record_instance* r, const char* view, const char* key) {
    qn_textview* tv = text_view(r->activity, view);
    if (!tv) return;
    // The buffer is one unit longer than the limit passed on and starts zeroed, so a text of the
    // full 64 units still ends in a zero.
    char16_t text[kIniUnits + 1] = {};
    qn_get_text_from_ini("record.ini", key, text, kIniUnits);
    tv->set_text(tv, text);
    redraw(r, &tv->base);
}

// Both timer callbacks get the raw record pointer and run under the same timer id, so a single
// qn_timer_kill ends whichever is pending.
void on_tick(intptr_t, void* user) { qn_record_tick(static_cast<qn_record_instance*>(user)); }
void on_finish(intptr_t, void* user) { qn_record_finish(static_cast<qn_record_instance*>(user)); }

// The name of the finished recording: the typed one (made safe) or the time now.
void final_name(qn_record_instance* r, char* out, int32_t size) {
    char typed[QN_RECORD_NAME_BYTES] = "";
    if (r->named) {
        if (qn_textview* tv = text_view(r->activity, "record_tv_new_name"))
            if (const char16_t* t = tv->get_text ? tv->get_text(tv) : nullptr)
                qn_utf16_to_utf8(t, typed, sizeof typed);
        // Clearing the flag makes a typed name serve for one recording; the next one gets a time
        // stamp unless a new name is entered.
        r->named = 0;
    }
    // Any refusal of the typed text falls back to the time, so a take isn't lost over its name.
    if (qn_record_safe_name(typed, out, size) != 0) qn_record_time_name(out, size);
}

// Commits the temp file under the finished recording's name: the final path, or -1.
int32_t commit(qn_record_instance* r, char* final_path) {
    char name[QN_RECORD_NAME_BYTES] = "", temp[QN_RECORD_PATH_BYTES] = "";
    final_name(r, name, sizeof name);
    if (record_name2_path_by_protocol(r, name, final_path, kRecordPattern) != 0 ||
        record_name2_path_by_protocol(r, kTempName, temp, kRecordPattern) != 0)
        return -1;
    const int32_t result = record_commit_file(temp, final_path);
    qn_log_info(kRecordTag, "new record qn_path =%s\n", final_path);
    return result;
}

// Finds out whether the player's song is one of the listed recordings by asking about each row,
// and closes the player at the first hit. It needs the list to be still open, so destroy_live
// calls it before the lists go.
void close_player_if_recordings(qn_record_instance* r) {
    qn_listview* lv = qn_record_list(r->activity);
    if (!lv || !lv->touch || !qn_record_player_on_recordings()) return;
    for (int32_t row = 0; row < lv->touch->row_count; ++row) {
        qn_media_record rec{};
        if (qn_listview_row_record(lv, row, &rec) == 0 && qn_listview_item_is_playing(&rec)) {
            qn_music_player_close();
            return;
        }
    }
}

// Clears the place the player remembers in the recordings list. destroy_live needs this when the
// player still points at that list after the attempt to close it.
void forget_player_list() {
    qn_music_player_set_param(QN_PLAYER_PARAM_RECORD, 0, 0);
    qn_music_player_set_param(QN_PLAYER_PARAM_POSITION, 0, 0);
    qn_music_player_set_param(QN_PLAYER_PARAM_BEGIN, 0, 0);
    qn_music_player_set_param(QN_PLAYER_PARAM_END, 0, 0);
    qn_music_player_set_param(QN_PLAYER_PARAM_TRACK_INFO, 0, 0);
    qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY, reinterpret_cast<intptr_t>(u""), 0);
    qn_music_player_set_param(QN_PLAYER_PARAM_COUNT, 0, 0);
    qn_music_player_set_param(QN_PLAYER_PARAM_INDEX, 0, 0);
}

// ---- Swiped aside ---------------------------------------------------------------------------

void move_companions(qn_activity* a, int32_t step) {
    const wmt_rect by = {step, 0, 0, 0};
    for (const char* name : {kRecordList, kTitleBar, kPlane})
        if (wmt_view* v = qn_activity_find_view(a, name))
            wmt_view_set_geometry(v, &by, 0, WMT_GEOM_RELATIVE | WMT_GEOM_X);
}

// Starts from the touched layer, not from the current activity, and gives null when any link on
// the way is missing, which the handlers check for.
qn_record_instance* record_of(wmt_view* layer) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    qn_view* root = a && a->layout
                        ? qn_layout_find_view(a->layout, kRecordRoot, QN_LAYOUT_KIND_VIEWGROUP)
                        : nullptr;
    return root ? static_cast<qn_record_instance*>(root->user_data) : nullptr;
}

int32_t on_drag(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_record_instance* r = record_of(layer);
    // While recording the layer can't be dragged, so a swipe can't close the screen in the middle
    // of a take.
    if (!r || !event || r->state == 1) return 1;
    qn_activity* a = r->activity;
    int32_t dx = 0, dy = 0;
    qn_scroll_axis_pick(a, event, &dx, &dy, kAxisRatio);
    // A drag that isn't sideways is ignored only while the layer rests at 0. Once it has moved, it
    // keeps following the finger even if the axis changes.
    if (a->drag_axis != 1 && layer->x == 0) return 1;
    int32_t min = 0, max = 0, step = 0;
    qn_scroll_get_range_x(a, layer, &min, &max);
    qn_scroll_clamp_x(layer, min, max, dx, &step);
    const wmt_rect by = {step, 0, 0, 0};
    wmt_view_set_geometry(layer, &by, 0, WMT_GEOM_RELATIVE | WMT_GEOM_X);
    // The companions get the clamped step and not the raw dx, or they would run on after the layer
    // reached its limit.
    move_companions(a, step);
    return 1;
}

int32_t on_fling(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_record_instance* r = record_of(layer);
    if (r && event && r->state != 1 && r->activity->drag_axis == 1)
        qn_scroll_snap2(layer, event, 1, 1, kSnapMs);
    return 1;
}

int32_t on_scroll_end(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_record_instance* r = record_of(layer);
    if (!r || !event || r->activity->drag_axis != 1) return 1;
    qn_activity* a = r->activity;
    int32_t min = 0, max = 0;
    qn_scroll_get_range_x(a, layer, &min, &max);
    // A layer dragged all the way to its right limit closes the screen. The test for 0 matters
    // because with an empty range the resting position equals max, and the screen would close on
    // its own.
    if (max != 0 && layer->x == max) {
        qn_activity_schedule_close(a, kRecordRoot);
    } else {
        const int32_t before = layer->x;
        qn_scroll_snap2(layer, event, kSnapFraction, 1, kSnapMs);
        // The snap is given the layer alone, so the distance it moved is handed on: from 120 back
        // to 0 the step is -120.
        move_companions(a, layer->x - before);
    }
    return 1;
}

int32_t consumed(qn_view*, wmt_view*, wmt_event*) { return 1; }

int32_t on_record_click(qn_view*, wmt_view* layer, wmt_event*) {
    qn_record_button_click(record_of(layer));
    return 1;
}

int32_t on_name_click(qn_view*, wmt_view* layer, wmt_event*) {
    qn_record_instance* r = record_of(layer);
    // A second tap while the name view is open is ignored, so there is one typed text and one
    // keyboard at a time.
    if (r && !qn_activity_find_view(r->activity, kNameRoot))
        qn_record_new_name_create(r->activity, "orlo_record_new_name", qn_record_new_name_done);
    return 1;
}

// ---- "record_back" --------------------------------------------------------------------------

int32_t back_button(wmt_view* layer, qn_view* view, wmt_event* event) {
    auto* d = static_cast<qn_touch_dialog*>(view ? view->user_data : nullptr);
    if (!d || !qn_touch_dialog_row_press(layer, view, event)) return 1;
    const bool yes = std::strcmp(view->name, "record_back_tv_yes") == 0;
    // The answer and the activity are read before the dialog is told to close, because d and its
    // views can't be relied on after that.
    qn_activity* a = d->activity;
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
    // Yes doesn't throw the take away: the state is still 1 when the close reaches destroy_live,
    // which stops the device and commits the file.
    if (yes && a) qn_activity_schedule_close(a, kRecordRoot);
    return 1;
}

// Runs when the dialog has been created, since its two answer rows can't be found in the layout
// earlier. Each row gets the dialog as user data for back_button to close.
void back_created(qn_touch_dialog* d, void*) {
    if (!d || !d->activity || !d->activity->layout) return;
    for (const char* name : {"record_back_tv_yes", "record_back_tv_no"}) {
        qn_view* v = qn_layout_find_view(d->activity->layout, name, QN_LAYOUT_KIND_TEXTVIEW);
        if (!v) continue;
        qn_view_set_user_data(v, d);
        qn_view_set_on_touch(v, back_button);
    }
}

void destroy_live(void* instance) {
    auto* r = static_cast<qn_record_instance*>(instance);
    if (!r) return;
    qn_activity* a = r->activity;
    qn_timer_kill(reinterpret_cast<intptr_t>(r));
    // A recording or a finish still pending is committed now: nothing may run on this record
    // once it is freed, and the user's take must not wait for the next opening.
    if (r->state == 1 || r->finish_armed) {
        // The device has to be stopped before the commit so that the temp file is complete. With
        // only the finish pending it has been stopped already.
        if (r->state == 1 && g_services.record_stop) g_services.record_stop();
        r->state = 0;
        r->finish_armed = 0;
        char final_path[QN_RECORD_PATH_BYTES] = "";
        commit(r, final_path);
    }
    if (r->played) {
        close_player_if_recordings(r);
        if (qn_record_player_on_recordings()) forget_player_list();
    }
    qn_activity_close_view(a, kPlane);
    // Closing the settings list writes the settings through the recorder instance, so the lists
    // have to go before r is freed.
    for (const char* list : {kRecordParamsList, kRecordSetList, kRecordList}) {
        qn_listview* lv = nullptr;
        if (qn_activity_find_listview(a, list, &lv) == 0 && lv) qn_listview_destroy(lv);
    }
    if (r->view) qn_activity_take_down_layer(a, kRecordRoot);
    delete r;
}

bool open_layer(qn_activity* a, qn_record_instance* r) {
    if (!sys_data_layout_path(r->screen.path, kFile)) return false;
    qn_layout_add_file(a->layout, r->screen.path, nullptr);
    qn_view* root = qn_layout_find_view(a->layout, kRecordRoot, QN_LAYOUT_KIND_VIEWGROUP);
    if (!root) return false;
    // From here the view owns r. No step after this one may return false, because qn_record_create
    // deletes r on failure and the view would free it a second time.
    r->view = qn_activity_create_view(a, destroy_live, r);
    if (!r->view) {
        qn_layout_remove_viewgroup(a->layout, kRecordRoot);
        return false;
    }
    root->user_data = r;
    qn_activity_attach_view(a, r->view);
    qn_canvas_create(&a->canvases, r->view, 0, nullptr);
    std::snprintf(r->screen.handler.name, sizeof r->screen.handler.name, "%s", kRecordRoot);
    qn_view_gestures& g = r->screen.handler.handlers;
    g.drag = on_drag;
    g.fling = on_fling;
    g.scroll_end = on_scroll_end;
    g.up = consumed;
    qn_activity_bind_handlers(a, &r->screen.handler, 1);
    const struct {
        const char* name;
        qn_view_gesture_fn click;
    } kClicks[] = {{"record_iv_record", on_record_click}, {"record_tv_new_name", on_name_click}};
    for (const auto& c : kClicks) {
        qn_view_handler h{};
        std::snprintf(h.name, sizeof h.name, "%s", c.name);
        h.handlers.click = c.click;
        qn_activity_bind_handlers(a, &h, 1);
    }
    return true;
}

}  // namespace

// Each call starts again from the real services, so replacements don't add up: a table with only
// duration_ms set leaves the real start and stop in force, and null restores everything.
void qn_record_set_services(const qn_record_services* s) {
    g_services = kReal;
    if (!s) return;
    if (s->record_start) g_services.record_start = s->record_start;
    if (s->record_stop) g_services.record_stop = s->record_stop;
    if (s->duration_ms) g_services.duration_ms = s->duration_ms;
}

const qn_record_services& qn_record_services_in_force(void) { return g_services; }

qn_record_instance* qn_record_create(qn_activity* a, const char* name) {
    if (!a || !a->layout || !name || std::strncmp(kFile, name, std::strlen(name)) != 0)
        return nullptr;
    auto* r = new (std::nothrow) qn_record_instance{};
    if (!r) return nullptr;
    r->activity = a;
    // Storage counts as present from the start; the button shows "please_insert_tf" only when this
    // is 0.
    r->storage = 1;
    if (!open_layer(a, r)) {
        delete r;
        return nullptr;
    }
    qn_record_show_duration(r);
    init_record_config(r, kRecordPattern);
    // The recordings list is a separate view that may be open already, so it's created only when
    // missing.
    if (!qn_activity_find_view(a, kRecordList))
        qn_record_operation_listview_create(a, kRecordPattern);
    qn_playing_plane_view_create(a, "orlo_playing_plane");
    return r;
}

// The other recorder code reaches the shared record this way. Null means that no recorder screen
// is open, and callers have to expect it.
qn_record_instance* qn_record_get_instance(void) {
    qn_activity* a = qn_activity_mng_current();
    if (!a && qn_system_get()) a = qn_system_get()->current_activity;
    if (!a || !a->layout || !qn_activity_find_view(a, kRecordRoot)) return nullptr;
    qn_view* root = qn_layout_find_view(a->layout, kRecordRoot, QN_LAYOUT_KIND_VIEWGROUP);
    return root ? static_cast<qn_record_instance*>(root->user_data) : nullptr;
}

// Returns -1 when the recorder isn't open or another view above it should take the key, 1 when the
// user is asked first because a recording runs, and 0 when the close is scheduled.
int32_t qn_record_on_back(qn_activity* a) {
    if (!a || !qn_activity_find_view(a, kRecordRoot) || qn_activity_find_view(a, kNameRoot) ||
        qn_activity_find_view(a, kRecordSetList) ||
        qn_activity_find_view(a, "vg_listview_cur_songlist"))
        return -1;
    qn_record_instance* r = qn_record_get_instance();
    if (r && r->state == 1) {
        qn_touch_dialog_callbacks callbacks{};
        callbacks.on_create = back_created;
        qn_touch_dialog_show("record_back", a, 0, &callbacks);
        return 1;
    }
    qn_activity_schedule_close(a, kRecordRoot);
    return 0;
}

int32_t qn_record_button_click(qn_record_instance* r) {
    if (!r) return -1;
    if (r->storage == 0) {
        qn_touch_dialog_show("please_insert_tf", r->activity, kNoticeMs, nullptr);
        return 0;
    }
    if (r->state == 1) {
        if (g_services.record_stop) g_services.record_stop();
        qn_record_stop(r);
        return 0;
    }
    // A click within the second before the finish is ignored: the temp file still holds the last
    // take, and a new tick would take over the timer id the finish waits on.
    if (r->finish_armed || qn_start_record(r) != 0) return 0;
    // The state changes only after the device has accepted the start, so a failed start leaves the
    // button and the timer as they were.
    r->state = 1;
    r->elapsed = 0;
    set_button_image(r);
    qn_timer_set(reinterpret_cast<intptr_t>(r), kTickMs, on_tick, r);
    return 0;
}

int32_t qn_start_record(qn_record_instance* r) {
    // A song that has just failed is stopped too: the step past it would start the next one.
    if (qn_music_player_is_open() || qn_music_player_failure_pending()) qn_music_player_close();
    if (!r) {
        qn_log_error(kRecordTag, "%s fail \n", "qn_start_record");
        return -1;
    }
    // The mark is written to the settings before the device starts; if the start fails it's
    // cleared and the settings are written again.
    r->in_progress = 1;
    if (!r->named) qn_record_time_name(r->name, sizeof r->name);
    record_write_config(r);
    char temp[QN_RECORD_PATH_BYTES] = "";
    // The count is reset before the device gets its address, so an old -1 can't make the first
    // tick stop the new recording. The device keeps that address, so r must stay alive until the
    // device is stopped.
    std::atomic_ref<int32_t>(r->recorded).store(0);
    if (record_name2_path_by_protocol(r, kTempName, temp, kRecordPattern) != 0 ||
        !g_services.record_start ||
        g_services.record_start(temp, r->sample_format, r->rate, r->channels, &r->recorded) < 0) {
        r->in_progress = 0;
        qn_log_error(kRecordTag, "%s fail \n", "qn_start_record");
        record_write_config(r);
        return -1;
    }
    return 0;
}

void qn_record_tick(qn_record_instance* r) {
    if (!r || r->state != 1) return;
    const int32_t recorded = recorded_now(r);
    if (r->elapsed == recorded) return;
    // The -1 always gets past the comparison above, since elapsed starts at 0 and only grows.
    if (recorded == -1) {
        // The device ended on its own (a failed write): close its file before the commit.
        if (g_services.record_stop) g_services.record_stop();
        qn_record_stop(r);
        return;
    }
    // Going up by one keeps the display from skipping: if the device jumps from 3 to 6, the next
    // three ticks show 4, 5 and 6. It also means the heartbeat at 5, 10 and 15 isn't missed.
    ++r->elapsed;
    qn_log_debug(kRecordTag, "recorded %d s\n", r->elapsed);
    if (r->elapsed % kHeartbeatSeconds == 0) sys_record_tick();
    qn_record_show_duration(r);
}

// Stop the device before calling this, because showing the idle duration also sets the recorded
// count to 0. The state is cleared first, as the button picture and the duration text both depend
// on it.
void qn_record_stop(qn_record_instance* r) {
    if (!r) return;
    r->state = 0;
    set_button_image(r);
    qn_record_show_duration(r);
    const auto id = reinterpret_cast<intptr_t>(r);
    // The tick has to be ended before its id is used again for the finish.
    qn_timer_kill(id);
    r->finish_armed = 1;
    qn_timer_set(id, kFinishMs, on_finish, r);
}

void qn_record_finish(qn_record_instance* r) {
    if (!r) return;
    qn_timer_kill(reinterpret_cast<intptr_t>(r));
    r->finish_armed = 0;
    qn_activity* a = r->activity;
    qn_listview* lv = qn_record_list(a);
    if (!lv || !text_view(a, "record_tv_new_name")) return;
    char final_path[QN_RECORD_PATH_BYTES] = "";
    const int32_t committed = commit(r, final_path);
    // The label goes back to its default text only after the commit, which reads the typed name
    // from it.
    set_ini_text(r, "record_tv_new_name", "record_new_name");
    // The new recording takes the first row of the newest-first list: the player's place in
    // that list moves down one, but only when it plays from this list.
    if (committed == 0 && qn_record_player_on_recordings()) {
        int32_t index = 0;
        qn_music_player_get_param(QN_PLAYER_PARAM_INDEX, &index, nullptr);
        const int32_t rows = lv->touch ? lv->touch->row_count : 0;
        // The row count is from before the reload, so one is added for the new file: with 4 rows
        // and the player at index 2, it's told 5 and 3.
        qn_music_player_set_param(QN_PLAYER_PARAM_COUNT, rows + 1, 0);
        qn_music_player_set_param(QN_PLAYER_PARAM_INDEX, index + 1, 0);
    }
    qn_record_list_reload(a);
}

void qn_record_show_duration(qn_record_instance* r) {
    if (!r) return;
    char text[32] = "00:00:00";
    // Outside a recording the text stays "00:00:00" and the shared count is cleared, so this does
    // more than draw.
    if (r->state == 1)
        qn_record_format_seconds(r->elapsed, text, sizeof text);
    else
        std::atomic_ref<int32_t>(r->recorded).store(0);
    qn_textview* tv = text_view(r->activity, "record_tv_duration");
    if (!tv) return;
    char16_t wide[32] = {};
    qn_utf8_to_utf16(text, wide, 32);
    tv->set_text(tv, wide);
    redraw(r, &tv->base);
}
