// The multi-select bar: four buttons over a list in multi-select mode (select all or none, add
// the selected rows to a playlist, delete them, cancel) and the selection operations behind
// them. The bar keeps only the list's name: every action finds its list view again, so a list
// that went meanwhile is simply not found. Ending the bar ends the mode; closing its layer, the
// list's destruction and the end of a bulk operation all come through the same destroy.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "musicdb/music_db_read.h"
#include "quarn/activity/activity.h"
#include "quarn/guiservices/context.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/song_dialogs.h"
#include "lists/listview/song_dialogs_private.h"
#include "lists/listview/ticked_rows.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"

struct qn_listview_mult_menu {
    wmt_view* view;
    qn_screen_desc desc;
    qn_activity* activity;
    char listview_name[64];
};

namespace {

constexpr char kGroup[] = "listview_mult_menu_orlo";
constexpr char kSelectAll[] = "listview_mult_menu_iv_select_all";
constexpr char kCount[] = "listview_mult_menu_tv_count";

bool recordings(const char* list_name) {
    return std::strncmp(list_name, "vg_listview_record_operation", 28) == 0;
}

qn_listview* list_of(qn_listview_mult_menu* m) {
    qn_listview* lv = nullptr;
    if (m && m->activity) qn_activity_find_listview(m->activity, m->listview_name, &lv);
    return lv;
}

qn_listview_mult_menu* menu_of(qn_view* view) {
    return view ? static_cast<qn_listview_mult_menu*>(view->user_data) : nullptr;
}

void redraw(wmt_view* layer, qn_view* view) {
    qn_view_mark_dirty(view);
    if (layer) qn_view_invalidate(layer, view);
}

int32_t on_press(qn_view* view, wmt_view* layer, wmt_event*) {
    if (!view || (layer && layer->x != 0)) return 0;  // the bar is sliding with the page
    view->highlight = 1;
    redraw(layer, view);
    return 0;
}

int32_t on_release(qn_view* view, wmt_view* layer, wmt_event*) {
    if (!view || !view->highlight) return 0;
    view->highlight = 0;
    redraw(layer, view);
    return 0;
}

int32_t on_select_all(qn_view* view, wmt_view* layer, wmt_event*) {
    qn_listview_mult_menu* m = menu_of(view);
    qn_listview* lv = list_of(m);
    if (!lv) return 0;
    auto* icon = reinterpret_cast<qn_imageview*>(
        qn_layout_find_view(m->activity->layout, kSelectAll, QN_LAYOUT_KIND_IMAGEVIEW));
    int32_t flag = 1;
    if (icon && icon->set_focus) {
        flag = icon->focus ? 0 : 1;
        icon->set_focus(icon, flag);
        redraw(layer, &icon->base);
    } else {
        flag = qn_listview_has_selection(lv) ? 0 : 1;
    }
    qn_listview_select_all(lv, flag);
    return 1;
}

// Actions that need ticked songs tell the user when there are none (the ticks of songs that
// left the list meanwhile count for nothing); the mode stays on.
bool need_selection(qn_listview_mult_menu* m, qn_listview* lv) {
    // The recordings are no table of the database: their rows are their page.
    if (lv && !recordings(lv->name)) qn_listview_drop_gone_ticks(lv);
    if (lv && qn_listview_has_selection(lv)) return true;
    qn_touch_dialog_show("select_song", m ? m->activity : nullptr, QN_NOTICE_SHORT_MS, nullptr);
    return false;
}

int32_t on_add(qn_view* view, wmt_view*, wmt_event*) {
    qn_listview_mult_menu* m = menu_of(view);
    qn_listview* lv = list_of(m);
    if (!need_selection(m, lv)) return 1;
    qn_context_set(QN_CONTEXT_MULTI_SELECT, static_cast<void*>(lv));
    qn_add_m3u_listview_open(m->activity);
    return 1;
}

int32_t on_delete(qn_view* view, wmt_view*, wmt_event*) {
    qn_listview_mult_menu* m = menu_of(view);
    qn_listview* lv = list_of(m);
    if (!need_selection(m, lv)) return 1;
    if (recordings(lv->name)) {
        const qn_song_op_services& s = qn_song_op_services_get();
        if (s.record_remove_selected) s.record_remove_selected(m->activity);
        return 1;
    }
    qn_remove_selected_confirm_show(m->activity, lv, lv->name);
    return 1;
}

int32_t on_cancel(qn_view* view, wmt_view*, wmt_event*) {
    if (qn_listview_mult_menu* m = menu_of(view)) qn_listview_mult_menu_destroy(m);
    return 1;
}

qn_view_handler button(const char* name, qn_view_gesture_fn click) {
    qn_view_handler h{};
    std::snprintf(h.name, sizeof h.name, "%s", name);
    h.handlers.down = on_press;
    h.handlers.click = click;
    h.handlers.up = on_release;
    return h;
}

void set_user(qn_layout* layout, const char* name, qn_listview_mult_menu* m) {
    if (qn_view* v = qn_layout_find_view(layout, name, QN_LAYOUT_KIND_VIEWGROUP)) v->user_data = m;
}

void free_menu(qn_listview_mult_menu* m) { qn_free(m); }

}  // namespace

qn_listview_mult_menu* qn_listview_mult_menu_create(qn_activity* activity, const char*,
                                                    qn_listview* listview) {
    if (!activity || !listview || !activity->layout) return nullptr;
    auto* m = static_cast<qn_listview_mult_menu*>(qn_malloc(sizeof(qn_listview_mult_menu)));
    if (!m) return nullptr;
    std::memset(m, 0, sizeof *m);
    const char* file = recordings(listview->name) ? "orlo_listview_record_mult_menu.view"
                                                  : "orlo_listview_mult_menu.view";
    if (sys_data_layout_path(m->desc.path, file) == 0) {
        free_menu(m);
        return nullptr;
    }
    std::snprintf(m->desc.handler.name, sizeof m->desc.handler.name, "%s", kGroup);
    m->activity = activity;
    std::snprintf(m->listview_name, sizeof m->listview_name, "%s", listview->name);
    qn_layout_add_file(activity->layout, m->desc.path, nullptr);
    auto* node = static_cast<qn_layout_viewgroup_node*>(
        qn_layout_find_node(activity->layout, kGroup, QN_LAYOUT_KIND_VIEWGROUP));
    if (!node) {
        free_menu(m);
        return nullptr;
    }
    qn_view_geometry g{};
    g.name = kGroup;
    // Right above the list's own layer, wherever the layer rules put it: a folder list lies
    // higher with each level, above the plane when now playing is in view.
    g.zorder = (listview->view ? listview->view->z : node->zorder) + 1;
    g.x = node->layer_rect.x;
    g.y = node->layer_rect.y;
    g.w = g.content_w = node->layer_rect.w;
    g.h = g.content_h = node->layer_rect.h;
    m->view = qn_activity_create_view_named(
        activity, &g, [](void* menu) { qn_listview_mult_menu_destroy(static_cast<qn_listview_mult_menu*>(menu)); },
        m);
    if (!m->view) {
        qn_layout_remove_viewgroup(activity->layout, kGroup);
        free_menu(m);
        return nullptr;
    }
    qn_layout* layout = activity->layout;
    set_user(layout, kGroup, m);
    const qn_view_handler handlers[] = {
        button(kGroup, nullptr),
        button("listview_mult_menu_vg_select_all", on_select_all),
        button("listview_mult_menu_vg_list", on_add),
        button("listview_mult_menu_vg_del", on_delete),
        button("listview_mult_menu_vg_cancel", on_cancel),
    };
    for (const qn_view_handler& h : handlers) set_user(layout, h.name, m);
    qn_activity_attach_view(activity, m->view);
    qn_canvas_create(&activity->canvases, m->view, 0, nullptr);
    qn_view_handler empty{};
    std::snprintf(empty.name, sizeof empty.name, "%s", kGroup);
    qn_activity_bind_handlers(activity, &empty, 1);
    qn_activity_bind_handlers(activity, handlers + 1, 4);
    return m;
}

void qn_listview_mult_menu_destroy(qn_listview_mult_menu* m) {
    if (!m) return;
    qn_listview_leave_multi_select(list_of(m), m);
    qn_activity_take_down_layer(m->activity, kGroup);
    free_menu(m);
}

void qn_listview_leave_multi_select(qn_listview* lv, qn_listview_mult_menu* m) {
    if (lv) {
        qn_listview_select_all_quiet(lv, 0);
        lv->multi_select_mode = 0;
        if (lv->mult_menu == m) lv->mult_menu = nullptr;
        // The room kept for the bar goes with it; a list shown at its very end stays at its end.
        qn_listview_fit_content(lv, nullptr);
        qn_listview_keep_in_content(lv);
        qn_listview_invalidate_page(lv);
    }
    qn_context_set(QN_CONTEXT_MULTI_SELECT, static_cast<void*>(nullptr));
}

int32_t qn_listview_mult_menu_room(const qn_listview* lv) {
    if (!lv || !lv->multi_select_mode || !lv->mult_menu || !lv->mult_menu->view || !lv->view)
        return 0;
    const wmt_view* bar = lv->mult_menu->view;
    const int32_t covered = lv->view->y + lv->view->h - bar->y;
    return std::clamp(covered, 0, bar->h);
}

int32_t qn_listview_ticked_count(qn_listview* lv) {
    if (!lv) return 0;
    // "Select all" ticked the songs the list held at the press, and the ticks of songs that left
    // the list since are dropped when it is read again: the ticks are what an operation takes.
    qn_listview_lock_rows(lv);
    const int32_t n = int32_t(lv->touch_state.ticks.keys.size());
    qn_listview_unlock_rows(lv);
    return n;
}

int32_t qn_listview_has_selection(qn_listview* lv) {
    return qn_listview_ticked_count(lv) > 0 ? 1 : 0;
}

void qn_listview_select_all_quiet(qn_listview* lv, int32_t flag) {
    if (!lv) return;
    if (flag == 1) {
        qn_listview_tick_every_song(lv);
        return;
    }
    qn_song_key_set none;
    qn_listview_lock_rows(lv);
    lv->touch_state.ticks.all = 0;
    lv->touch_state.ticks.keys.swap(none);
    qn_listview_unlock_rows(lv);
}

void qn_listview_select_all(qn_listview* lv, int32_t flag) {
    if (!lv) return;
    qn_listview_select_all_quiet(lv, flag);
    qn_listview_mult_menu_count(lv);
    qn_listview_redraw_visible(lv->activity, lv->name);
}

void qn_listview_mult_menu_count(qn_listview* lv) {
    qn_listview_mult_menu* m = lv ? lv->mult_menu : nullptr;
    if (!m || !m->activity || !m->activity->layout) return;
    auto* tv = reinterpret_cast<qn_textview*>(
        qn_layout_find_view(m->activity->layout, kCount, QN_LAYOUT_KIND_TEXTVIEW));
    if (!tv || !tv->set_text) return;
    const int32_t n = qn_listview_ticked_count(lv);
    const std::string digits = n > 0 ? std::to_string(n) : std::string();
    tv->set_text(tv, std::u16string(digits.begin(), digits.end()).c_str());
    redraw(m->view, &tv->base);
}
