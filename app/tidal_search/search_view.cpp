// The search view "vg_tidal_search_orlo": a text field that opens the on-screen keyboard, a
// search icon and a cancel icon. A search (icon or the keyboard's done key) writes the text into
// the history of the view's key, shows the history again, makes the result-tab bar and opens the
// tracks result list of the service.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/text_entry/text_entry.h"
#include "app/tidal_search/search_private.h"
#include "quarn/activity/activity.h"
#include "quarn/graphics/canvas.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/widgets/textview.h"
#include "quarn/widgets/ui_frame.h"

namespace {

using namespace qn_search;

constexpr const char* kScreenFile = "orlo_tidal_search.view";
constexpr const char* kField = "tidal_search_tv_search";
constexpr const char* kSearchIcon = "tidal_search_iv_search";
constexpr const char* kCancelIcon = "tidal_search_iv_cancel";
constexpr const char* kCursor = "tidal_search_iv_cursor";

qn_tidal_search* record_of(qn_view* view) {
    return static_cast<qn_tidal_search*>(view ? view->user_data : nullptr);
}

void destroy_live(void* record) { qn_tidal_search_destroy(static_cast<qn_tidal_search*>(record)); }

void bind(qn_activity* a, qn_tidal_search* s) {
    std::snprintf(s->desc.handler.name, sizeof s->desc.handler.name, "%s", kSearchGroup);
    qn_activity_bind_handlers(a, &s->desc.handler, 1);
    qn_view_handler views[3] = {};
    const struct {
        const char* name;
        qn_view_gesture_fn click;
    } kClicks[] = {{kField, qn_tidal_search_on_text},
                   {kSearchIcon, qn_tidal_search_on_search},
                   {kCancelIcon, qn_tidal_search_on_cancel}};
    for (size_t i = 0; i < std::size(kClicks); ++i) {
        std::snprintf(views[i].name, sizeof views[i].name, "%s", kClicks[i].name);
        views[i].handlers.click = kClicks[i].click;
    }
    qn_activity_bind_handlers(a, views, int32_t(std::size(views)));
}

bool keyboard_shown(qn_activity* a) { return qn_activity_find_view(a, kKeyboardGroup) != nullptr; }

void open_keyboard(qn_tidal_search* s) {
    qn_keyboard_desc d{};
    std::snprintf(d.text_view, sizeof d.text_view, "%s", kField);
    std::snprintf(d.view_group, sizeof d.view_group, "%s", kSearchGroup);
    std::snprintf(d.cursor, sizeof d.cursor, "%s", kCursor);
    d.text = s->text;
    d.done = qn_tidal_search_on_keyboard_done;
    qn_keyboard_create(s->activity, "orlo_keyboard", &d);
}

// What the icon and the done key share; the done key closes the keyboard also for an empty text.
void search(qn_tidal_search* s, bool from_keyboard) {
    qn_activity* a = s->activity;
    const char* kind = tracks_kind(s->key, true);
    // The keyboard never writes past the buffer's end, but the result key and the history take
    // at most 259 units.
    s->text[QN_SEARCH_TEXT_UNITS - 1] = 0;
    if (!s->text[0]) {
        if (from_keyboard) qn_keyboard_close(a);
        return;
    }
    qn_keyboard_close(a);
    run(a, s->key, kind, s->text);
}

}  // namespace

qn_tidal_search* qn_tidal_search_create(qn_activity* a, const char* screen, int32_t value,
                                        const char* key) {
    if (!a || !a->layout || !screen) return nullptr;
    if (std::strncmp(kScreenFile, screen, std::strlen(screen)) != 0) return nullptr;
    // One search view at a time: a second open answers the shown one.
    if (qn_activity_find_view(a, kSearchGroup))
        return record_of(find(a, kSearchGroup, QN_LAYOUT_KIND_VIEWGROUP));
    auto* s = static_cast<qn_tidal_search*>(qn_malloc(sizeof(qn_tidal_search)));
    if (!s) return nullptr;
    std::memset(s, 0, sizeof *s);
    s->activity = a;
    s->value = value;
    widen(key ? key : "tidal_record", s->key, QN_SEARCH_KEY_UNITS);
    if (sys_data_layout_path(s->desc.path, kScreenFile) <= 0) {
        qn_free(s);
        return nullptr;
    }
    qn_layout_add_file(a->layout, s->desc.path, nullptr);
    qn_view* root = find(a, kSearchGroup, QN_LAYOUT_KIND_VIEWGROUP);
    wmt_view* view = root ? qn_activity_create_view(a, destroy_live, s) : nullptr;
    if (!view) {
        if (root) qn_layout_remove_viewgroup(a->layout, kSearchGroup);
        qn_free(s);
        return nullptr;
    }
    s->view = view;
    root->user_data = s;
    qn_view_set_on_refresh(root, fill_canvas);
    if (qn_textview* field = text_view(a, kField)) {
        field->base.user_data = s;
        field->set_text(field, u"");
    }
    for (const char* icon : {kSearchIcon, kCancelIcon})
        if (qn_view* v = find(a, icon, QN_LAYOUT_KIND_IMAGEVIEW)) v->user_data = s;
    qn_activity_attach_view(a, view);
    qn_canvas_create(&a->canvases, view, 0, nullptr);
    bind(a, s);
    return s;
}

int32_t qn_tidal_search_destroy(qn_tidal_search* s) {
    if (!s) return -1;
    // The keyboard edits the record's text in place: it may not outlive the record.
    if (qn_keyboard* k = qn_keyboard_find(s->activity); k && k->text == s->text)
        qn_keyboard_close(s->activity);
    take_down(s->activity, s->view);
    qn_free(s);
    return 0;
}

int32_t qn_tidal_search_event(qn_activity* a, const wmt_rect* rect, int32_t value,
                              uint32_t flags) {
    if (!a || !rect) return 0;
    if (wmt_view* view = qn_activity_find_view(a, kSearchGroup))
        wmt_view_set_geometry(view, rect, value, flags);
    return 0;
}

int32_t qn_tidal_search_on_text(qn_view* view, wmt_view*, wmt_event*) {
    qn_tidal_search* s = record_of(view);
    if (!s) return 1;
    if (keyboard_shown(s->activity) || displaced(s->view))
        qn_keyboard_close(s->activity);
    else
        open_keyboard(s);
    return 1;
}

int32_t qn_tidal_search_on_search(qn_view* view, wmt_view*, wmt_event*) {
    if (qn_tidal_search* s = record_of(view)) search(s, false);
    return 1;
}

void qn_tidal_search_on_keyboard_done(int32_t) {
    auto* a = static_cast<qn_activity*>(qn_ui_current());
    if (auto* s = record_of(find(a, kSearchGroup, QN_LAYOUT_KIND_VIEWGROUP))) search(s, true);
}

int32_t qn_tidal_search_on_cancel(qn_view* view, wmt_view* layer, wmt_event*) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (qn_tidal_search* s = record_of(view)) a = s->activity;
    if (!a) return 1;
    qn_keyboard_close(a);
    qn_listview* history = nullptr;
    if (qn_activity_find_listview(a, kHistoryList, &history) == 0 && history)
        qn_listview_destroy(history);
    qn_activity_close_view(a, "vg_exception_orlo");
    qn_activity_close_view(a, kSearchGroup);
    return 1;
}
