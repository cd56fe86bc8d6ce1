// Activities: the frame in which every screen runs. The manager owns the two activities and
// runs one at a time on the GUI thread; an activity keeps its layout, its shown layers (live
// views), the dirty regions its loop hands to the graphics engine one per turn, its canvases
// and the pull-menu tracking; its touch callback routes gestures through the modal rules and
// the view trees to the handlers screens bound by name; its layers redraw from paged canvases.
//
// Modules above (message dispatch, dialogs, broadcasts, status bar, player, list framework,
// pull menus, link and library update) are reached through the hook table below, which they
// fill at start-up; an absent hook does nothing (or answers "none").
#pragma once

#include <cstdint>

#include "quarn/activity/activity_record.h"
#include "quarn/activity/view_walks.h"


// ---------------------------------------------------------------------------------------------
// Hooks of the modules above.

// What the modal rules need to know of the newest open touch dialog.
struct qn_dialog_facts {
    const char* layer_name;  // the name of the dialog's scene view
    int32_t close_on_move;   // a move outside asks it to close
    int32_t keep_open;       // a click outside leaves it open
    void* dialog;            // handed back to dialog_close
};

struct qn_activity_hooks {
    // GUI message dispatch: at most one message per call (the main and the charge table).
    void (*dispatch_message)(qn_activity* activity);
    void (*dispatch_message_charge)(qn_activity* activity);
    // Touch dialogs: free one finished dialog; ask every dialog that allows it to close; the
    // newest open dialog (1 with *out filled, 0 when none is open); ask one to close.
    void (*reap_dialog)(qn_activity* activity);
    void (*close_all_dialogs)(void);
    int32_t (*newest_dialog)(qn_dialog_facts* out);
    void (*dialog_close)(void* dialog);
    // Power-off: the dialogs' long work (a bulk removal or addition) stops at its next step.
    void (*stop_dialog_work)(void);
    // The broadcast queue with its thread: made at on_create, freed (thread stopped) at destroy.
    void* (*broadcast_create)(qn_activity* activity);
    void (*broadcast_free)(void* broadcast);
    // Refreshes one status bar from its view group (qn_activity_layers.status_bar).
    void (*topbar_refresh)(qn_view* group);
    // The player's state: 0 while playing.
    int32_t (*player_state)(void);
    // The list worker: made at on_create, freed at destroy.
    void* (*list_thread_create)(qn_activity* activity);
    void (*list_thread_free)(void* list_thread);
    // Destroys the list view of that name (the list menu's click-outside rule).
    void (*close_list_view)(qn_activity* activity, const char* name);
    // Lets go of the row every list shows pressed (a pull menu took the finger off the rows).
    void (*clear_list_press)(qn_activity* activity);
    // Puts a pull menu back to rest (slot QN_PULL_UP or QN_PULL_DOWN).
    void (*pull_menu_reset)(qn_activity* activity, int32_t menu);
    // A touch that passed the modal rules, before the layer's own views see it: 1 when taken
    // (the open side menu takes a tap on the pane slid aside beside it and closes).
    int32_t (*side_menu_touch)(qn_activity* activity, wmt_view* layer, int32_t type);
    // Before power-off: answer a waiting playlist-name question, close the link and wait,
    // stop a running library update and wait.
    void (*answer_name_conflict)(int32_t answer);
    void (*link_close_wait)(void);
    void (*music_update_stop)(void);
    // The shared context's start mode ("player" or "launcher").
    void (*set_start_mode)(const char* mode);
    // Touch dialogs: the list of open dialogs (start-up, shutdown) and opening one by name for
    // a time in ms, with a callback run when it closes (or null).
    void (*touch_dialog_list_create)(void);
    void (*touch_dialog_list_destroy)(void);
    void (*touch_dialog_show)(qn_activity* activity, const char* name, int32_t ms,
                              void (*on_close)(void));
    // The volume overlay: opens it (or answers the open one), shows the current volume in it,
    // and steers a dialog (touch dialog ops; 3 restarts its time-out at the argument in ms).
    void* (*volume_dialog_show)(qn_activity* activity);
    void (*volume_dialog_refresh)(qn_activity* activity, void* dialog);
    int32_t (*touch_dialog_control)(void* dialog, int32_t op, int32_t argument);
    // The player's locked-volume notice: 1 when it showed that the digital volume is locked.
    int32_t (*check_locked_volume)(qn_activity* activity);
    // 1 when no library update runs (absent: none runs).
    int32_t (*music_update_is_done)(void);
    // Power-off has begun: called first, before anything else the power-off does (the player
    // opens nothing from here on).
    void (*power_off_begun)(void);
};

// Kept by pointer; null removes the table.
void qn_activity_set_hooks(const qn_activity_hooks* hooks);
const qn_activity_hooks* qn_activity_get_hooks(void);

// ---------------------------------------------------------------------------------------------
// The manager.

int32_t qn_activity_mng_create(void);  // number of table rows
int32_t qn_activity_mng_free(void);    // number of table rows
int32_t qn_activity_mng_run(qn_system* system);
// Makes the named activity pending and ends the current one; null powers off. 0 or -1.
int32_t qn_activity_mng_switch(const qn_activity_intent* intent);
int32_t qn_activity_mng_start(const char* arg, const char* name);
int32_t qn_activity_mng_go_player(void);
qn_activity* qn_activity_mng_current(void);
const char* qn_activity_mng_current_name(void);
int32_t qn_activity_mng_start_if_other(const qn_activity_intent* intent);
void qn_power_off(void);
// The same power-off without the preparation's closing pause: for the shutdown countdowns, whose
// last second on screen is that pause, and whose power-off-now button means now.
void qn_power_off_at_once(void);

// ---------------------------------------------------------------------------------------------
// The record and its views.

int32_t qn_activity_on_create(qn_activity* activity, const char* layout_file);
qn_activity* qn_activity_destroy(qn_activity* activity);
// The default run slot: on_create, loop, on_destroy.
int32_t qn_activity_run_slots(qn_activity* activity, intptr_t first, intptr_t second);

wmt_view* qn_activity_create_view(qn_activity* activity, qn_live_destroy_fn destroy,
                                  void* instance);
wmt_view* qn_activity_create_view_named(qn_activity* activity, qn_view_geometry* geometry,
                                        qn_live_destroy_fn destroy, void* instance);
int32_t qn_activity_register_view(qn_activity* activity, const qn_live_view* entry);
wmt_view* qn_activity_find_view(qn_activity* activity, const char* name);
qn_live_view* qn_activity_find_live(qn_activity* activity, const char* name);
wmt_view* qn_activity_newest_view(qn_activity* activity);
void qn_activity_close_view(qn_activity* activity, const char* name);
qn_live_view* qn_activity_schedule_close(qn_activity* activity, const char* name);
int32_t qn_activity_remove_view(qn_activity* activity, const char* name);
// Runs the destroy function of every live view, newest last, up to 201; an entry without one is
// logged under the tag and removed. What an activity's on_destroy does before the base destroy.
void qn_activity_close_all_live(qn_activity* activity, const char* tag);
int32_t qn_activity_attach_view(qn_activity* activity, wmt_view* view);
void qn_activity_detach_view(qn_activity* activity, const char* name);
int32_t qn_activity_attach_all(qn_activity* activity);
int32_t qn_activity_detach_all(qn_activity* activity);
// "##<n>" for another copy of a screen whose names contain the prefix ("" for the first) into
// `out`, which holds at least 16 bytes.
void qn_activity_next_instance(qn_activity* activity, const char* prefix, int32_t base,
                               char* out);
int32_t qn_activity_view_zorder(qn_activity* activity, const char* name);
int32_t qn_activity_top_zorder(qn_activity* activity);
// A live layer as it stands: its name (copied) and place.
struct qn_layer_facts {
    char name[QN_VIEW_NAME_SIZE];
    int32_t x, y, w, h, z;
};
// The live layers, highest z first (among equals the newest first), at most `room` of them; the
// count written. A copy, so the caller may close layers while it walks them.
int32_t qn_activity_layers_by_z(qn_activity* activity, qn_layer_facts* out, int32_t room);
// Ends the GUI loop's idle pause when called from another thread (a redraw queued, a dialog
// finished); nothing on the loop's own thread.
void qn_activity_wake_loop(void);
int32_t qn_activity_invalidate_view(qn_activity* activity, wmt_view* view, const wmt_rect* rect,
                                    intptr_t flag);
int32_t qn_activity_clear_dirty(qn_activity* activity);
qn_view* qn_activity_find_view_by_name(qn_view* view, const char* name);
void qn_activity_apply_font_offset(qn_view* view, int32_t offset);
int32_t qn_activity_set_content(qn_activity* activity, qn_view* tree);
qn_window* qn_activity_lock_window(void);
int32_t qn_activity_unlock_window(qn_window* window);

// ---------------------------------------------------------------------------------------------
// Theme views: a page layout file of the current theme ("z:\layout\theme<N>\<file>") opened
// as one more layer of the activity, with its handlers bound. The layer's destroy function is
// qn_theme_close_view, so closing the view by name (qn_activity_close_view) undoes the open.

struct qn_theme_view {
    intptr_t reserved;
    wmt_view* view;  // the layer of the file's root view group
};

// The open view, or null for a null file name or when the file gives no layer.
qn_theme_view* qn_theme_open_view(qn_activity* activity, const char* file,
                                  const qn_view_handler* handlers, int32_t count);
// Destroys the canvas, the layer, the live view and the layout subtree of the view's name and
// frees the record: 0, or -1 for a null record.
int32_t qn_theme_close_view(qn_theme_view* record);
// What every screen's destroy function does with its layer: the canvas, the layer, the live view
// and the layout subtree of that name (copy the name first: the layer owns it).
void qn_activity_take_down_layer(qn_activity* activity, const char* name);

// ---------------------------------------------------------------------------------------------
// The loop and the touch road.

qn_activity* qn_activity_loop(qn_activity* activity);
qn_activity* qn_activity_charge_loop(qn_activity* activity);
// One turn of each loop (what the loops repeat until the exit flag).
void qn_activity_turn(qn_activity* activity);
void qn_activity_charge_turn(qn_activity* activity);
// GUI thread: work to do once the turn's frame is on screen (a list's worker woken for the page a
// draw asked, so the wake-up is not part of the frame). Inside a turn, `fn` runs once at the
// turn's end however often it was asked; outside a turn (or asked on another thread) it runs at
// once.
typedef void (*qn_after_turn_fn)(void);
void qn_activity_after_turn(qn_after_turn_fn fn);
// The turn's bounds, as the loops mark them; for drivers of frames that run no loop (benchmarks).
// The end runs what waited for it.
void qn_activity_turn_begin(void);
void qn_activity_turn_end(void);
int32_t qn_activity_flush_dirty(qn_activity* activity);
void qn_activity_animate_playing_icon(qn_activity* activity);
int32_t qn_activity_playing_icon_covered(qn_activity* activity);
// 1 while the tab bar's playing icon is drawn and stepping: the screen lit, a song playing, the
// bar in place, no drag under way and no higher layer over the icon.
int32_t qn_activity_playing_icon_shown(qn_activity* activity);
// The loop's idle advisor (what the host's idle pause asks while the loop runs): how long the
// loop may sleep given the ms until the window timer's next tick. 0 while work waits (a message,
// a region to redraw, a close, an exit); until the next tick while something moves, a long press
// is still to come or the drawn playing icon's next picture is due; until the next software timer
// otherwise (also while a finger rests on the screen).
uint32_t qn_activity_idle_ms(qn_activity* activity, uint32_t until_tick);
void qn_activity_refresh_topbars(qn_activity* activity);
void qn_activity_run_scheduled_close(qn_activity* activity);
int32_t qn_activity_on_touch(wmt_view* layer, wmt_event* event);
int32_t qn_activity_modal_filter(qn_activity* activity, wmt_view* layer, wmt_event* event);
// ---------------------------------------------------------------------------------------------
// Overlays: the layers laid over the pages that the modal rules, Back and the tab bar treat by
// kind, all from one table, so the three agree. The layers are the application's screens: it
// registers the table at start-up, as it fills the hook tables; a name not in it is a page.

enum qn_overlay_kind : int32_t {
    QN_OVERLAY_NONE = 0,    // a page, or no layer of the table
    QN_OVERLAY_POPUP,       // a tap beside it or Back closes it
    QN_OVERLAY_LIST_POPUP,  // the same, for a popup that is a list view (a list row's menu)
    QN_OVERLAY_TEXT_ENTRY,  // Back presses its Cancel; a module opened from the tab bar closes it
    QN_OVERLAY_KEYBOARD,    // the on-screen keyboard: closed with the text entry pages
};
struct qn_overlay {
    const char* layer;  // the name of its scene view
    int32_t kind;       // qn_overlay_kind
};
// The application's layers the framework treats by their part: the overlays, and the bars and
// screens named below (a null name is no layer).
struct qn_activity_layers {
    const qn_overlay* overlays;
    int32_t overlay_count;
    const char* tab_bar;               // the module tab bar, under the pages' popups
    const char* tab_bar_playing_icon;  // its image view that steps while a song plays
    // The status bars: every layer whose name holds this, each refreshed through its view
    // group named "<status_bar>_bg" followed by what follows it in the layer's name.
    const char* status_bar;
    const char* screensaver;  // like the status bars, no page: left out of the top z-order
};
// Kept by pointer; null removes the table.
void qn_activity_set_layers(const qn_activity_layers* layers);
int32_t qn_overlay_kind_of(const char* layer_name);
const char* qn_overlay_name(int32_t row);  // the table's rows in turn; null past the last
// Closes the popup of that name (a list popup through the `close_list_view` hook): 1, or 0 when
// the name is no popup's.
int32_t qn_activity_close_popup(qn_activity* activity, const char* name);
// Closes the keyboard and every text entry page.
void qn_activity_close_text_entries(qn_activity* activity);

// The click handler of a popup whose layer fills the screen, a panel over a backdrop: a tap on
// the backdrop (no child of the root view group hit by the touch down) closes the popup, as a tap
// beside a smaller popup does through the modal rule. Bound to the root view group, whose user
// object is the popup's own (the destroy function's argument). 1 when it closed it.
int32_t qn_activity_backdrop_click(qn_view* root, wmt_view* layer, wmt_event* event);
void qn_activity_bind_handlers(qn_activity* activity, const qn_view_handler* records,
                               int32_t count);
void qn_activity_bind_named_handlers(qn_activity* activity, const char* name,
                                     const qn_view_handler* records, int32_t count);
int32_t qn_activity_toggle_test_log(void);
int32_t qn_activity_test_log(void);  // the verbose-touch flag
void qn_activity_prepare_power_off(void);
void qn_activity_prepare_power_off_at_once(void);  // the same without the closing pause

// ---------------------------------------------------------------------------------------------
// The redraw through canvases.

enum : int32_t {
    QN_REDRAW_MAX_PIECES = 8,
    // How long the GUI thread waits for a canvas fill before it draws what the canvas holds.
    QN_CANVAS_READY_TIMEOUT_MS = 3000,
};

struct qn_draw_request {
    const wmt_rect* destination;  // in the layer's surface
    const wmt_rect* area;         // in the layer's content coordinates
};

int32_t qn_activity_on_draw(wmt_view* layer, qn_clip_ctx* ctx);
void qn_activity_redraw_area(wmt_view* layer, qn_view* group, uint32_t color,
                             const qn_draw_request* request);
int32_t qn_activity_split_area(qn_draw_piece* pieces, const qn_draw_request* request,
                               const wmt_rect* clipped, int32_t page_height, int32_t maximum);
void qn_activity_piece_canvas(wmt_view* layer, qn_view* group, const qn_draw_piece* piece,
                              qn_canvas** out);
void qn_activity_copy_piece(wmt_view* layer, qn_canvas* canvas, const qn_draw_request* request,
                            const qn_draw_piece* piece, const wmt_rect* clipped);
// Raised by a view group's on_refresh, or its worker, once the canvas is filled. Only the raise
// for the canvas the GUI thread is waiting for counts; a late one is dropped.
void qn_activity_canvas_ready(qn_activity* activity, qn_canvas* canvas);

// ---------------------------------------------------------------------------------------------
// Pull-menu tracking.

void qn_activity_track_pull(qn_activity* activity, wmt_view* layer, int32_t type);
int32_t qn_activity_on_topbar_touch(qn_activity* activity, wmt_event* event);
void qn_activity_route_pull_menu(qn_activity* activity, wmt_event* event, int32_t menu);
int32_t qn_activity_pull_menu_touch(qn_activity* activity, wmt_event* event, int32_t menu);
// Clears every pressed look: views and the rows of the lists (through `clear_list_press`).
void qn_activity_clear_pressed(qn_activity* activity);
// The pull menu standing open: QN_PULL_UP above its rest y, QN_PULL_DOWN below its own, else
// QN_PULL_NONE. Back puts it away before anything under it.
int32_t qn_activity_open_pull_menu(const qn_activity* activity);

// ---------------------------------------------------------------------------------------------
// Keys, knob, volume and screen on/off (keys.cpp). The global hardware key handler that runs
// before these lives with the application (app/keys).

// The key message to the views of "layout_main" (only keys whose down this activity saw): 1 when
// a view took it; and the knob message to them; a knob step no view takes changes the volume.
int32_t qn_activity_on_key_message(qn_activity* activity, const qn_gui_msg* message);
int32_t qn_activity_on_knob_message(qn_activity* activity, const qn_gui_msg* message);
// One volume step of a knob event (48 down, 49 up) or of a volume key message: 0.
int32_t qn_activity_volume_knob_step(qn_activity* activity, const qn_knob_event* event);
int32_t qn_activity_volume_key_step(qn_activity* activity, const qn_gui_msg* message);
// Stores and applies a volume kept within 0 and SYS_DATA_MAX_VOLUME: the volume stored.
int32_t qn_activity_set_volume(int32_t volume);
// Opens the volume overlay, or refreshes the open one and restarts its 2000 ms.
void qn_activity_show_volume(qn_activity* activity);
// Screen off; a request to redraw everything (which also counts as user activity).
int32_t qn_activity_screen_off(void);
void qn_activity_request_render_all(void);
// The device answers the key rules read; tests replace them (null: the device layer's own).
struct qn_key_services {
    int32_t (*backlight_status)(void);
    int32_t (*output_device)(void);
    int32_t (*display_is_flipped)(void);
};
void qn_key_services_set(const qn_key_services* services);
const qn_key_services& qn_key_services_get(void);
// The process-wide tick of the last knob message acted on (tests reset it).
void qn_activity_reset_knob_tick(void);
