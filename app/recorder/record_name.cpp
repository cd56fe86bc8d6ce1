// The name view "vg_record_new_name_orlo": the user types the name the next finished recording
// gets instead of its time stamp. Yes (or the keyboard's done key) refuses an empty name, a name
// a listed recording already shows, and one that can't be a file name; otherwise the recorder is
// marked named, the name is stored (cut to what the settings file holds) and "save_success"
// closes the view.
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "app/recorder/recorder.h"
#include "app/recorder/recorder_private.h"
#include "app/text_entry/text_entry.h"
#include "quarn/graphics/canvas.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/rows.h"
#include "lists/listview/touch_listview.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"

// Collects a typed name for the next recording and passes it to the recorder. One heap instance
// per open view holds the UTF-16 text, which the keyboard gets as its buffer; the layout root's
// user_data leads back to it. Create loads the layout, binds the handlers and opens the keyboard.
// The Yes row and the keyboard's done key both end in the done callback, which finds the instance
// again, checks the text and answers with a dialog. Closing is scheduled, and the view's destroy
// callback then frees the instance.
struct qn_record_new_name {
    wmt_view* view;
    qn_screen_desc screen;
    qn_activity* activity;
    void (*done)(int32_t);
    char16_t name[260];
};

namespace {

constexpr const char* kFile = "orlo_record_new_name.view";
constexpr int32_t kNoticeMs = 1000;
constexpr int32_t kSavedMs = 2000;

// Gives the instance only while the layout group exists and the view is open, so a done call that
// arrives after closing gets null and does nothing.
qn_record_new_name* name_record(qn_activity* a) {
    qn_view* root = a && a->layout
                        ? qn_layout_find_view(a->layout, kNameRoot, QN_LAYOUT_KIND_VIEWGROUP)
                        : nullptr;
    return root && qn_activity_find_view(a, kNameRoot)
               ? static_cast<qn_record_new_name*>(root->user_data)
               : nullptr;
}

// The close is scheduled rather than done in place because the callers still run inside handlers
// that belong to this view.
void close_view(qn_activity* a) {
    if (a) qn_activity_schedule_close(a, kNameRoot);
}

// A recording already listed under this shown name.
bool name_taken(qn_listview* lv, const char16_t* text) {
    const int32_t rows = lv->touch ? lv->touch->row_count : 0;
    for (int32_t row = 0; row < rows; ++row) {
        qn_media_record rec{};
        // The match is exact, so "Memo" clashes with "Memo" but not with "memo". A row whose
        // record can't be read is passed over.
        if (qn_listview_row_record(lv, row, &rec) == 0 && std::u16string_view(rec.name) == text)
            return true;
    }
    return false;
}

void saved_closed(qn_touch_dialog* d, void*) {
    if (d) close_view(d->activity);
}

int32_t on_touch(wmt_view* layer, qn_view* view, wmt_event* event) {
    auto* n = static_cast<qn_record_new_name*>(view ? view->user_data : nullptr);
    if (!n || !qn_touch_dialog_row_press(layer, view, event)) return 1;
    // The touch handler sits on the two answer rows alone, so whatever isn't Yes means No.
    if (std::strcmp(view->name, "record_new_name_tv_yes") != 0) {
        close_view(n->activity);
    } else if (!n->name[0]) {
        qn_touch_dialog_show("name_empty", n->activity, kNoticeMs, nullptr);
    } else if (n->done) {
        n->done(0);
    }
    return 1;
}

int32_t on_back(qn_view* view, wmt_view*, wmt_event*) {
    auto* n = static_cast<qn_record_new_name*>(view ? view->user_data : nullptr);
    if (n) close_view(n->activity);
    return 1;
}

void destroy_live(void* instance) {
    qn_record_new_name_destroy(static_cast<qn_record_new_name*>(instance));
}

}  // namespace

qn_record_new_name* qn_record_new_name_create(qn_activity* a, const char* name,
                                              void (*done)(int32_t)) {
    // The given name has to be a prefix of the file name: "orlo_record_new_name" matches the first
    // 20 characters of kFile.
    if (!a || !a->layout || !name || std::strncmp(kFile, name, std::strlen(name)) != 0)
        return nullptr;
    auto* n = new (std::nothrow) qn_record_new_name{};
    if (!n) return nullptr;
    n->activity = a;
    n->done = done;
    if (!sys_data_layout_path(n->screen.path, kFile)) {
        delete n;
        return nullptr;
    }
    qn_layout_add_file(a->layout, n->screen.path, nullptr);
    qn_view* root = qn_layout_find_view(a->layout, kNameRoot, QN_LAYOUT_KIND_VIEWGROUP);
    // Once this succeeds the view owns n and frees it through destroy_live. Until then each
    // failure path has to delete n itself, and take out the layout group if it was added.
    n->view = root ? qn_activity_create_view(a, destroy_live, n) : nullptr;
    if (!n->view) {
        if (root) qn_layout_remove_viewgroup(a->layout, kNameRoot);
        delete n;
        return nullptr;
    }
    root->user_data = n;
    qn_activity_attach_view(a, n->view);
    qn_canvas_create(&a->canvases, n->view, 0, nullptr);
    std::snprintf(n->screen.handler.name, sizeof n->screen.handler.name, "%s", kNameRoot);
    qn_activity_bind_handlers(a, &n->screen.handler, 1);
    for (const char* v : {"record_new_name_tv_title", "record_new_name_tv_name",
                          "record_new_name_tv_yes", "record_new_name_tv_no"}) {
        qn_view* tv = qn_layout_find_view(a->layout, v, QN_LAYOUT_KIND_TEXTVIEW);
        if (!tv) continue;
        qn_view_set_user_data(tv, n);
        // The test picks out the answer rows: "_no" doesn't occur in "record_new_name_tv_name",
        // whose parts start with "_new", "_name" and "_tv".
        if (std::strstr(v, "_yes") || std::strstr(v, "_no")) qn_view_set_on_touch(tv, on_touch);
    }
    if (qn_view* back =
            qn_layout_find_view(a->layout, "record_new_name_iv_back", QN_LAYOUT_KIND_IMAGEVIEW)) {
        qn_view_set_user_data(back, n);
        qn_view_handler h{};
        std::snprintf(h.name, sizeof h.name, "%s", "record_new_name_iv_back");
        h.handlers.click = on_back;
        qn_activity_bind_handlers(a, &h, 1);
    }
    qn_keyboard_desc k{};
    std::snprintf(k.text_view, sizeof k.text_view, "%s", "record_new_name_tv_name");
    std::snprintf(k.view_group, sizeof k.view_group, "%s", kNameRoot);
    std::snprintf(k.cursor, sizeof k.cursor, "%s", "record_new_name_iv_cursor");
    // The keyboard works on the instance's own array, so the instance must outlive the keyboard.
    k.text = n->name;
    k.done = done;
    // The keys type ASCII only: one character, one byte of the stored name.
    k.max_length = QN_RECORD_NAME_BYTES - 1;
    qn_keyboard_create(a, "orlo_keyboard", &k);
    return n;
}

// The keyboard goes first because it holds a pointer to n->name; the layer follows, and the memory
// is freed last.
void qn_record_new_name_destroy(qn_record_new_name* n) {
    if (!n) return;
    qn_activity* a = n->activity;
    qn_keyboard_close(a);
    if (n->view) qn_activity_take_down_layer(a, kNameRoot);
    delete n;
}

void qn_record_set_new_name(wmt_view* recorder_view, const char16_t* name) {
    qn_record_instance* r = qn_record_get_instance();
    if (!r || !name || r->view != recorder_view) return;
    // The flag makes final_name take the text shown in "record_tv_new_name" and keeps
    // qn_start_record from replacing r->name with a time stamp.
    r->named = 1;
    auto* tv = reinterpret_cast<qn_textview*>(
        qn_layout_find_view(r->activity->layout, "record_tv_new_name", QN_LAYOUT_KIND_TEXTVIEW));
    if (!tv) return;
    tv->set_text(tv, name);
    qn_view_invalidate(r->view, &tv->base);
}

void qn_record_new_name_done(int32_t) {
    qn_record_instance* r = qn_record_get_instance();
    qn_activity* a = r ? r->activity : qn_activity_mng_current();
    qn_record_new_name* n = name_record(a);
    if (!n) return;
    // The Yes row has checked this already, but the keyboard's done key gets here without passing
    // on_touch.
    if (!n->name[0]) {
        qn_touch_dialog_show("name_empty", a, kNoticeMs, nullptr);
        return;
    }
    qn_listview* lv = qn_record_list(a);
    if (!lv) {
        qn_log_error(kRecordTag, "list is null\n");
        return;
    }
    if (name_taken(lv, n->name)) {
        qn_touch_dialog_show("name_repeat", a, kNoticeMs, nullptr);
        return;
    }
    // The name becomes a file name: one that can't be is refused here, and a long one is cut
    // to what the settings file keeps, on a character boundary.
    char typed[1040] = "", safe[QN_RECORD_NAME_BYTES] = "";
    // At most 259 UTF-16 units at three bytes each make 777 bytes, so 1040 hold the whole text and
    // its terminator.
    qn_utf16_to_utf8(n->name, typed, sizeof typed);
    if (qn_record_safe_name(typed, safe, sizeof safe) != 0) {
        qn_touch_dialog_show("name_error", a, kNoticeMs, nullptr);
        return;
    }
    char16_t shown[260] = {};
    // The screen shows the name converted back from its safe form, so the user sees what is stored
    // and not what was typed.
    qn_utf8_to_utf16(safe, shown, 260);
    if (r) qn_record_set_new_name(r->view, shown);
    if (r) {
        // The whole array is copied, terminator included, so r->name must have room for
        // QN_RECORD_NAME_BYTES.
        std::memcpy(r->name, safe, sizeof safe);
        record_write_config(r);
    }
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_close = saved_closed;
    qn_touch_dialog_show("save_success", a, kSavedMs, &callbacks);
}
