// The remove confirmations: one row ("remove_song", or "remove_folder" for a folder row) or
// the rows selected in multi-select mode, each with its "also delete the file" box, and what
// their close does (the row removal, the radio favourites, reopening an emptied list).
//
//   single row:  confirm ──yes──> close: delete the row (or the radio favourite) ─> reopen?
//   selected:    confirm ──yes──> close: "loading" (song_loading.cpp) ─> finish: refresh
//
// Close callbacks run on the GUI thread; the job is the dialog's user word, read and written
// under the dialog's lock, and released when the dialog's close ends.
#include "lists/listview/song_dialogs.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "quarn/dialog/dialog.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/text_res.h"
#include "lists/listthread/listthread.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "lists/listview/listview.h"
#include "lists/listview/online_edits.h"
#include "lists/listview/registry.h"
#include "lists/listview/song_dialogs_private.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"

namespace {

qn_song_op_services g_services{};

bool contains(const char* text, const char* part) { return text && std::strstr(text, part); }
bool begins(const char* text, const char* prefix) {
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}
bool key_begins(const char16_t* key, std::u16string_view prefix) {
    return key && std::u16string_view(key).substr(0, prefix.size()) == prefix;
}

void set_view_text(qn_touch_dialog* d, const char* name, const std::u16string& text) {
    auto* tv = reinterpret_cast<qn_textview*>(
        qn_song_dialog_view(d, name, QN_LAYOUT_KIND_TEXTVIEW));
    if (tv && tv->set_text) tv->set_text(tv, text.c_str());
}

void show_view(qn_touch_dialog* d, const char* name, const char* kind, bool shown) {
    if (qn_view* v = qn_song_dialog_view(d, name, kind)) {
        qn_view_set_hidden(v, shown ? 0 : 1);
        if (d->scene_view) qn_view_invalidate(d->scene_view, v);
    }
}

void apply_plan(qn_touch_dialog* d, const qn_remove_confirm_plan& plan) {
    show_view(d, "remove_song_tv_sure", QN_LAYOUT_KIND_TEXTVIEW, plan.show_sure);
    if (plan.hide_warning) show_view(d, "remove_song_tv_warning", QN_LAYOUT_KIND_TEXTVIEW, false);
    if (plan.show_db_sure || plan.hide_warning)
        show_view(d, "remove_db_song_tv_sure", QN_LAYOUT_KIND_TEXTVIEW, plan.show_db_sure);
    // The box's words go with it: a list that cannot delete files offers no such choice.
    if (plan.hide_box) {
        show_view(d, "remove_song_iv_select", QN_LAYOUT_KIND_IMAGEVIEW, false);
        show_view(d, "remove_song_tv_file", QN_LAYOUT_KIND_TEXTVIEW, false);
    }
    if (plan.box_checked) qn_song_dialog_check_box(d, 1);
    if (!plan.sure_file) return;
    std::u16string text = qn_song_ini_text(plan.sure_file, plan.sure_key, 128);
    if (text.empty()) return;
    if (plan.sure_question) text += u"?";
    if (text.size() > 128) text.resize(128);
    set_view_text(d, plan.show_db_sure ? "remove_db_song_tv_sure" : "remove_song_tv_sure", text);
}

// Attaches the job unless the dialog has one; a job that is not attached is released.
void attach(qn_touch_dialog* d, qn_song_op_job* job) {
    qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
    const bool busy = d->user != 0;
    if (!busy) d->user = reinterpret_cast<intptr_t>(job);
    qn_mutex_unlock(d->lock);
    if (busy) qn_song_op_job_free(job);
}

// ---- Reopen after a removal emptied or removed the list -------------------------------------

constexpr const char* kEmptyStateLists[] = {"vg_listview_collect", "vg_listview_history",
                                            "vg_listview_m3u", "vg_listview_recent_add"};

void restore_scroll(qn_listview* lv, int32_t y) {
    if (!lv || !lv->view) return;
    // Step back by rows while the content would end above the view's bottom.
    const int32_t view_h = lv->view->h;
    while (y > 0 && lv->row_height > 0 && lv->content_height - y < view_h) y -= lv->row_height;
    if (y < 0) y = 0;
    wmt_rect r{0, y, 0, 0};
    wmt_view_set_geometry(lv->view, &r, 0, WMT_GEOM_Y | WMT_GEOM_SCROLL);
    lv->scroll_y = y;
}

// ---- Single-row removal ---------------------------------------------------------------------

// A streaming row goes on the list thread. The busy dialog holds the request until the thread's
// result closes it, and on success takes the row out of the shown list; the request carries its
// own copy of the row in the same block.
struct online_removal {
    qn_list_remove_request request;  // first: freeing the request frees the block
    qn_media_record row;
};
static_assert(offsetof(online_removal, request) == 0);
void hand_online_removal(qn_listview* lv, const qn_song_op_job& job) {
    auto* removal = static_cast<online_removal*>(qn_malloc(sizeof(online_removal)));
    if (!removal) return;
    removal->row = job.row;
    removal->request.option = job.delete_file;
    removal->request.item = &removal->row;
    if (qn_gui_post_message_ex(QN_MSG_DATA_DEALING, reinterpret_cast<intptr_t>(&removal->request), 0) != 0)
        qn_free(removal);
    // The list's own worker: its newest request carries the list's key and name.
    qn_list_thread* worker = qn_listview_worker(lv);
    qn_online_edit_capture(lv->activity, lv->name);
    qn_list_thread_set_favourite_action(worker ? worker : qn_listview_activity_worker(lv->activity),
                                        QN_FAVOURITE_REMOVE, nullptr, &job.row);
}

void on_single_close(qn_touch_dialog* d, void*) {
    // Close callbacks run under the dialog's lock.
    auto* job = reinterpret_cast<qn_song_op_job*>(d->user);
    d->user = 0;
    if (!job) return;
    qn_activity* a = d->activity;
    qn_listview* lv = nullptr;
    if (job->confirmed && a) qn_activity_current_listview(a, &lv);
    if (!lv) return qn_song_op_job_free(job);
    char name[64];
    char16_t key[512] = {};
    std::snprintf(name, sizeof name, "%s", lv->name);
    std::u16string_view(lv->key).substr(0, 511).copy(key, 511);
    if (g_services.is_online_key && g_services.is_online_key(key)) {
        hand_online_removal(lv, *job);
    } else if (!key_begins(key, u"list_radio_collect")) {
        if (qn_listview_delete_item(lv, &job->row, job->delete_file) == 1)
            qn_song_list_reopen(a, name, key);
        if (g_services.playing_plane_refresh_collect)
            g_services.playing_plane_refresh_collect(&job->row);
    } else {
        const int32_t row = lv->touch ? lv->touch->selected_row : 0;
        const int32_t answer =
            g_services.radio_remove_favourite ? g_services.radio_remove_favourite(&job->row, row) : -1;
        if (answer == 1) {
            qn_song_notice_text("rm_fail", a, QN_NOTICE_SHORT_MS, "tv_rm_fail", "exception.ini",
                                "remove_fail");
        } else if (answer == 0) {
            qn_listview_destroy(lv);
            qn_listview_create(a, "vg_listview_radio_item##2", u"list_radio_collect");
        }
    }
    qn_song_op_job_free(job);
}

// ---- Selected rows --------------------------------------------------------------------------

void on_selected_close(qn_touch_dialog* d, void*) {
    // Close callbacks run under the dialog's lock.
    auto* job = reinterpret_cast<qn_song_op_job*>(d->user);
    d->user = 0;
    if (!job) return;
    qn_listview* lv = nullptr;
    if (job->confirmed && d->activity)
        qn_activity_find_listview(d->activity, job->listview_name, &lv);
    if (lv) qn_loading_dialog_run(d->activity, d->create_data, job->listview_name, job);
    qn_song_op_job_free(job);
}

}  // namespace

void qn_song_op_set_services(const qn_song_op_services* services) {
    g_services = services ? *services : qn_song_op_services{};
}
const qn_song_op_services& qn_song_op_services_get(void) { return g_services; }

int32_t qn_song_op_job_new(qn_song_op_job** out, int32_t kind, const char16_t* path) {
    if (!out) return -1;
    auto* job = static_cast<qn_song_op_job*>(qn_malloc(sizeof(qn_song_op_job)));
    *out = job;
    if (!job) return -1;
    std::memset(job, 0, sizeof *job);
    job->kind = kind;
    if (path) std::u16string_view(path).substr(0, 259).copy(job->playlist, 259);
    return 0;
}

void qn_song_op_job_free(qn_song_op_job* job) {
    if (!job) return;
    qn_ticked_rows_free(job->ticked);
    qn_free(job);
}

int32_t qn_radio_position_after_removal(int32_t* index, int32_t* count, int32_t removed) {
    if (!index || !count || *count <= 0) return 0;
    if (removed == *index && *index > *count - 1) *index = *count - 1;
    if (removed < *index) --*index;
    *count = *count - 1 < 0 ? 0 : *count - 1;
    return 1;
}

qn_remove_confirm_plan qn_remove_confirm_plan_for(const char* name, const char16_t* key,
                                                  const qn_media_record* row) {
    qn_remove_confirm_plan p{};
    if (!row) return p;
    if (row->has_child_file == 3) {
        p.delete_file = 1;
        return p;
    }
    // The folder explorer shows the card's files: the box starts ticked there, and unticked
    // the song leaves only the library.
    if (contains(name, "vg_listview_explorer")) {
        p.delete_file = p.box_checked = 1;
        return p;
    }
    const bool favourites = contains(name, "vg_listview_collect") || contains(name, "vg_listview_history");
    if (row->has_child_file == 1 || row->has_child_file == 2 || (row->cue_id != -1 && favourites)) {
        p.hide_warning = p.show_db_sure = p.hide_box = 1;
        return p;
    }
    // A playlist's song leaves the playlist, and with the box its file goes too; a row of the
    // playlists themselves names a playlist, whose removal never deletes a song's file.
    if (contains(name, "vg_listview_m3ulist")) {
        p.hide_warning = p.show_db_sure = 1;
        p.sure_file = "m3u.ini";
        p.sure_key = "msg_remove_ask";
        return p;
    }
    if (contains(name, "vg_listview_m3u")) {
        p.hide_warning = p.show_db_sure = p.hide_box = 1;
        p.sure_file = "listview_menu.ini";
        p.sure_key = "rm_list";
        p.sure_question = 1;
        return p;
    }
    if (g_services.is_online_key && key && g_services.is_online_key(key)) {
        p.hide_warning = p.show_sure = p.hide_box = 1;
        if (std::u16string_view(key).find(u"collect_playlist") != std::u16string_view::npos) {
            p.sure_file = "listview_menu.ini";
            p.sure_key = "rm_list";
        }
        return p;
    }
    if (key_begins(key, u"list_radio_collect")) {
        p.hide_warning = p.show_sure = p.hide_box = 1;
        p.sure_file = "radio.ini";
        p.sure_key = "rm_broadcast";
        p.sure_question = 1;
    }
    return p;
}

qn_touch_dialog* qn_remove_confirm_show(qn_activity* activity, qn_listview* listview,
                                        const qn_media_record* record) {
    if (!activity || !listview || !record) return nullptr;
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = qn_song_dialog_bind_buttons;
    callbacks.on_close = on_single_close;
    callbacks.create_data = listview;
    const char* name = record->has_child_file == 3 ? "remove_folder" : "remove_song";
    qn_touch_dialog* d = qn_touch_dialog_show(name, activity, 0, &callbacks);
    if (!d) return nullptr;
    const qn_remove_confirm_plan plan = qn_remove_confirm_plan_for(listview->name, listview->key, record);
    qn_song_op_job* job = nullptr;
    if (qn_song_op_job_new(&job, QN_SONG_OP_SINGLE, nullptr) == 0) {
        job->row = *record;
        job->delete_file = plan.delete_file;
        std::snprintf(job->listview_name, sizeof job->listview_name, "%s", listview->name);
        attach(d, job);
    }
    // "remove_song_tv_sure" shows only where the plan says so.
    apply_plan(d, plan);
    return d;
}

qn_touch_dialog* qn_remove_selected_confirm_show(qn_activity* activity, void* argument,
                                                 const char* listview_name) {
    if (!activity || !listview_name) return nullptr;
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = qn_song_dialog_bind_buttons;
    callbacks.on_close = on_selected_close;
    callbacks.create_data = argument;
    qn_touch_dialog* d = qn_touch_dialog_show("remove_song", activity, 0, &callbacks);
    if (!d) return nullptr;
    qn_song_op_job* job = nullptr;
    if (qn_song_op_job_new(&job, QN_SONG_OP_REMOVE, nullptr) != 0) return d;
    std::snprintf(job->listview_name, sizeof job->listview_name, "%s", listview_name);
    const bool explorer = contains(listview_name, "vg_listview_explorer");
    job->delete_file = explorer ? 1 : 0;
    attach(d, job);
    show_view(d, "remove_song_tv_sure", QN_LAYOUT_KIND_TEXTVIEW, false);
    if (explorer) qn_song_dialog_check_box(d, 1);
    return d;
}

void qn_song_list_reopen(qn_activity* a, const char* name, const char16_t* key) {
    if (!a || !name) return;
    for (const char* list : kEmptyStateLists) {
        if (std::strcmp(name, list) != 0) continue;
        if (g_services.empty_state) g_services.empty_state(a, "nomusic");
        return;
    }
    qn_listview* current = nullptr;
    while (qn_activity_current_listview(a, &current) == 0 && current) {
        char again[64];
        char16_t again_key[260] = {};
        std::snprintf(again, sizeof again, "%s", current->name);
        std::u16string_view(current->key).substr(0, 259).copy(again_key, 259);
        const int32_t y = current->scroll_y;
        qn_listview_destroy(current);
        if (qn_listview* made = qn_listview_create(a, again, again_key)) {
            restore_scroll(made, y);
            return;
        }
        current = nullptr;
    }
    if (std::strcmp(name, "vg_listview_all") == 0) {
        qn_listview_create(a, "vg_listview_all", key);
    } else if (begins(name, "vg_listview_explorer")) {
        qn_listview_create(a, "vg_listview_main_explorer", u"tf");
    } else if (begins(name, "vg_listview_record_operation")) {
        qn_listview_create(a, name, key);
    }
}
