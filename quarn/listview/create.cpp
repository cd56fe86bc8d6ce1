// Creating and destroying list views: the set-up by name, the descriptor, the touch list view
// with its first page, the worker, the registration; the tear-down that waits out a running
// load before anything the load uses is freed.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "musicdb/music_db.h"
#include "quarn/activity/activity_record.h"
#include "quarn/host/host.h"
#include "quarn/listview/descriptors.h"
#include "quarn/listview/listview.h"
#include "quarn/listview/loaders.h"
#include "quarn/listview/operations.h"
#include "quarn/listview/registry.h"
#include "quarn/system/system.h"
#include "quarn/system/list.h"

namespace {

constexpr char kTag[] = "qn_listview_create";
constexpr int32_t kDefaultRowHeight = 60;
// At the default row height of 60 the 480 high list shows 8 rows.
constexpr wmt_rect kListRect = {0, 0, 360, 480};

// An installed hook decides alone, even for a null activity. The activity's own worker is used
// only without one.
qn_list_thread* activity_worker(qn_activity* a) {
    const qn_listview_hooks* h = qn_listview_get_hooks();
    if (h->activity_worker) return h->activity_worker(a);
    return a ? static_cast<qn_list_thread*>(a->list_thread) : nullptr;
}

void copy_key(char16_t* out, size_t units, const char16_t* key) {
    const std::u16string_view k = key ? std::u16string_view(key) : u"";
    // The size counts the terminator, so units must be at least 1 and a longer key is cut to units
    // - 1. A null key becomes an empty one.
    const size_t n = std::min(k.size(), units - 1);
    k.copy(out, n);
    out[n] = 0;
}

// The page-loaded notice: the list view is found again by name, so a list destroyed meanwhile
// is simply not found.
int32_t page_loaded(qn_list_thread* t, qn_listblock_req* r) {
    qn_listview* lv = nullptr;
    qn_activity_find_listview(t ? t->owner : nullptr, r->list_name, &lv);
    if (!lv || !lv->touch) return 0;
    // The page lock is held while the touch view takes rows from page_list, which the loads fill.
    qn_listview_lock_page(lv);
    lv->touch->set_data_list(lv->touch, lv->page_list, r->start, r->count, 0);
    qn_listview_unlock_page(lv);
    return 0;
}

void show_empty_notice(qn_listview* lv) {
    const qn_listview_hooks* h = qn_listview_get_hooks();
    if (lv->kind == 52) return;
    // Feature 1 wins over feature 2. The plain notice is only for lists with neither, so a missing
    // view hook does not fall back to it.
    if (qn_listview_has_feature(lv, 1)) {
        if (h->open_notice_view) lv->help_view = h->open_notice_view(lv->activity, "orlo_where_songs", "");
    } else if (qn_listview_has_feature(lv, 2)) {
        const char* text = lv->kind == 51 ? "noradio" : lv->kind == 26 || lv->kind == 34 ? "" : "nomusic";
        if (h->open_notice_view) h->open_notice_view(lv->activity, "orlo_exception", text);
    } else if (h->notice) {
        h->notice(lv->kind == 35 ? "no_record" : "no_song", 1000);
    }
}

// Also used for half-built lists, hence the test of touch. It neither stops a load nor unregisters
// the list, so the caller must have done both where they apply.
void free_listview(qn_listview* lv) {
    if (lv->touch) qn_class_destroy_object(lv->touch);
    qn_listview_page_state_free(lv);
    qn_free(lv->user_data);
    delete lv;
}

// The touch list view and the first page: 0, or -1 (logged) when the list cannot show.
int32_t build_rows(qn_listview* lv, const qn_listview_desc& desc) {
    lv->first_draw = 1;
    lv->drop_on_close = 1;
    auto* v = static_cast<qn_touch_listview*>(qn_class_create_object(QN_CLASS_VIEW, "qn_touch_listview"));
    if (!v) return -1;
    // Stored at once, so that after a later failure the caller's free_listview destroys the
    // object. This function frees nothing itself.
    lv->touch = v;
    v->listview = lv;
    // The part after the first underscore names the touch list: a_b_c gives b_c, and a name
    // without an underscore gets root appended.
    const char* under = std::strchr(lv->name, '_');
    std::snprintf(v->list_name, sizeof v->list_name, "%s", under ? under + 1 : lv->name);
    if (!under) std::strncat(v->list_name, "root", sizeof v->list_name - std::strlen(v->list_name) - 1);
    qn_view_set_rect(&v->base, &lv->rect);
    // A page is 64 screens of rows: 480 / 60 = 8 visible rows make 512.
    const int32_t page = (lv->rect.h / lv->row_height) * 64;
    // Zero rows count as a failure just like a negative answer. qn_listview_create then looks at
    // row_total to decide whether to show the empty notice.
    if (desc.loader(v, &lv->page_list, page, &lv->row_total) <= 0) {
        qn_log_error(kTag, "list init err!\n");
        return -1;
    }
    if (desc.row_setup && desc.row_setup(v) < 0) {
        qn_log_error(kTag, "list res err!\n");
        return -1;
    }
    v->selected_row = -1;
    // Only the visible rows are handed over here; blocks loaded later arrive through page_loaded.
    v->set_data_list(v, lv->page_list, 0, lv->visible_rows, 0);
    return 0;
}

// Needs a finished build_rows, since the block and page sizes come from the touch view. The
// request carries raw pointers to the list and its touch view, so both must outlive any load that
// uses it.
qn_listblock_req request_template(qn_listview* lv, const qn_listview_desc& desc) {
    qn_listblock_req r{};
    r.start = lv->touch->page_start;
    r.count = lv->touch->block_size;
    r.page_size = lv->touch->page_size;
    r.total = lv->row_total;
    r.touch = lv->touch;
    r.listview = lv;
    std::snprintf(r.list_name, sizeof r.list_name, "%s", lv->name);
    copy_key(r.key, std::size(r.key), lv->key);
    r.after_load = page_loaded;
    r.init = desc.init;
    return r;
}

}  // namespace

qn_listview* qn_listview_create(qn_activity* activity, const char* name, const char16_t* key) {
    if (!name || !name[0]) return nullptr;
    qn_log_info(kTag, "%d : %s : %s\n", __LINE__, "qn_listview_create", "enter");
    auto* lv = new (std::nothrow) qn_listview{};
    if (!lv) return nullptr;
    std::snprintf(lv->name, sizeof lv->name, "%s", name);
    copy_key(lv->key, std::size(lv->key), key);
    lv->activity = activity;
    lv->create_tick = qn_get_tick_count();
    // Works from the name, so the name has to be copied in before this call.
    qn_listview_setup_by_name(lv);

    qn_listview_desc desc{};
    char suffix[64] = "";
    if (qn_listview_find_desc(name, &desc, suffix, lv->key) != 0 || !desc.loader) {
        // Lists of other modules have no loader until their owners fill the slot.
        qn_log_error(kTag, "add ui fail %s\n", name);
        delete lv;
        return nullptr;
    }
    // The descriptor is a local, so the hook is kept in the list for qn_listview_destroy.
    lv->desc_destroy = desc.destroy_hook;
    // The rectangle and row height must be set before build_rows, which divides by the height and
    // places the touch view.
    lv->rect = kListRect;
    lv->row_height = kDefaultRowHeight;
    lv->visible_rows = lv->rect.h / lv->row_height;
    if (qn_listview_page_state_create(lv) != 0 || build_rows(lv, desc) != 0) {
        // The notice needs the list's kind and features, so it comes before the free. A failure
        // with rows present, such as in row_setup, shows none.
        if (lv->touch && lv->row_total <= 0) show_empty_notice(lv);
        free_listview(lv);
        return nullptr;
    }
    const qn_listblock_req first = request_template(lv, desc);
    // A root with tag 1 uses the activity's shared worker, which is reset to this root and key
    // before the first request is posted. Other lists get a thread of their own.
    if (lv->root && lv->root->tag == 1) {
        qn_list_thread* worker = activity_worker(activity);
        qn_list_thread_reset(worker, lv->root, lv->key);
        qn_list_thread_post(worker, &first);
    } else if (qn_create_listblock_thread(&lv->own_thread, activity, &first, nullptr, lv->name) != 0) {
        // The list is not registered yet, so freeing it is enough.
        free_listview(lv);
        return nullptr;
    }
    qn_activity_add_listview(activity, lv);
    return lv;
}

int32_t qn_listview_destroy(qn_listview* lv) {
    if (!lv) return -1;
    lv->destroying = 1;
    qn_log_info(kTag, "%d : %s : %s\n", __LINE__, "qn_listview_destroy", "enter");
    if (lv->root && lv->root->tag) {
        // The activity's worker outlives the list: drop its requests, then wait out a load in
        // progress by taking the queue lock the load runs under.
        qn_list_thread* worker = activity_worker(lv->activity);
        // Cancelling comes before the lock: once the lock has been taken and released, neither a
        // queued request nor a running load should still use this list.
        qn_list_thread_cancel(worker, lv->key);
        qn_list_thread_lock(worker);
        qn_list_thread_unlock(worker);
    } else {
        qn_list_thread_free(lv->own_thread);
        lv->own_thread = nullptr;
    }
    // The hook runs after loading has stopped but before anything is freed, so it can still use
    // the list's data.
    if (lv->desc_destroy) lv->desc_destroy(lv);
    qn_activity_remove_listview_entry(lv->activity, lv);
    if (lv->drop_on_close) {
        char16_t playing[260] = u"";
        qn_listview_playing_key(playing, 260);
        // The folder list behind the current playback is kept; it is dropped only when its key
        // differs from the playing one.
        if (std::u16string_view(playing) != std::u16string_view(lv->key)) qn_delete_folder_list(lv->key);
    }
    free_listview(lv);
    return 0;
}

void qn_listview_close_all(qn_activity* activity) {
    // Each pass asks for the top list again and relies on the destroy having removed its entry,
    // otherwise the same list would come back. Clearing top keeps a freed pointer out of the next
    // lookup.
    for (qn_listview* top = nullptr; qn_activity_top_listview(activity, &top) == 0 && top; top = nullptr)
        qn_listview_destroy(top);
}
