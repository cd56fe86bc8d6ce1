// Back on a page: the key does what the page's back arrow does. The page is the highest layer
// on screen whose view group holds a shown back arrow ("<prefix>_iv_back", copies "##n") with a
// click handler; the arrow's own click closes it, so a page leaves by Back exactly as by a tap.
// The popups without an arrow, which a tap beside them closes (the song information popups, a
// list row's menu, now playing's menu), close by Back the same way, before any page under them.
// The text entry pages (a login, a network's name and pass phrase, an address, a new name) have
// no arrow either: Back presses their Cancel, which closes them with their keyboard and leaves the
// page under them. Which layers are popups or text entry pages the activity's overlay table says.
// A list in multi-select keeps its page: Back on it (its bar, or its title bar) ends the mode as
// the bar's cancel does, the rows unticked. A keyboard over a page without either (the streaming
// search) is put away alone.
// A pull menu standing open lies over every page: Back first puts it back to rest.
// A dialog on screen has the user's attention, and Back answers it alone: a dialog with a way
// out of its own ("no", "cancel") takes it as a tap on it (a confirmation declined, a search
// cancelled); any other closes as a tap beside it does (a notice, an information card, a picker
// left unapplied), unless a tap beside leaves it open too (work under way). A dialog's
// "..._vg_back" area is its Done, never its way out: the theme, colour, font size and sort
// pickers apply the choice there.
// Nothing happens while the screen saver covers the pages (it is dismissed by its own swipe) or
// when no page on screen has an arrow (the tab lists, the first-run language list); with no page
// on screen the open side menu closes.
#include <cstring>
#include <string>

#include "app/keys/keys.h"
#include "app/music/playlists.h"
#include "app/settings/settings.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/song_ops.h"
#include "lists/listview/title_bar.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/widgets/viewgroup.h"

namespace {

constexpr int32_t kMaxLayers = 64;
constexpr int32_t kClick = 7;
constexpr const char* kArrow = "_iv_back";

constexpr const char* kCancel = "_tv_no";

// Whether the name ends in `part` (a copy "##n" after it counts).
bool ends_in(const char* name, const char* part) {
    const char* at = name ? std::strstr(name, part) : nullptr;
    if (!at) return false;
    const char end = at[std::strlen(part)];
    return end == 0 || end == '#';
}

bool takes_click(const qn_view* v) { return v->gestures.click != nullptr; }
bool takes_touch(const qn_view* v) {
    return v->on_touch != nullptr && v->on_touch != qn_view_touch_ignore;
}

// The shown element named "..<part>" that acts on a tap (`acts` says how it is bound), or null.
qn_view* shown_button(qn_view* view, const char* part, bool (*acts)(const qn_view*) = takes_click) {
    if (!view || view->hidden) return nullptr;
    if (ends_in(view->name, part) && acts(view)) return view;
    const int32_t count = view->children ? view->children->count : 0;
    for (int32_t i = 0; i < count; ++i)
        if (qn_view* hit = shown_button(qn_viewgroup_get_child(view, i), part, acts)) return hit;
    return nullptr;
}

// The click a tap on the middle of `v` gives, now.
wmt_event click_on(const qn_view* v) {
    return {kClick,
            qn_get_tick_count(),
            v->rect.x + v->rect.w / 2,
            v->rect.y + v->rect.h / 2,
            {0, 0, 0},
            nullptr};
}

constexpr const char* kScreenSaver = "vg_screensavers_orlo";

bool is_popup(const char* name) {
    const int32_t kind = qn_overlay_kind_of(name);
    return kind == QN_OVERLAY_POPUP || kind == QN_OVERLAY_LIST_POPUP;
}

constexpr const char* kMultiSelectBar = "listview_mult_menu_orlo";

// The list whose multi-select bar is up, or null.
qn_listview* selecting_list(qn_activity* activity) {
    qn_listview* found = nullptr;
    qn_activity_foreach_listview(
        activity,
        [](qn_listview* lv, void* out) {
            if (lv->multi_select_mode && lv->mult_menu) *static_cast<qn_listview**>(out) = lv;
        },
        &found);
    return found;
}

// The bar, or the title bar of the list under it.
bool on_selecting_page(const qn_layer_facts& f, qn_listview* lv) {
    if (std::strcmp(f.name, kMultiSelectBar) == 0) return true;
    const wmt_view* title = qn_sub_back_get_view(lv->sub_back);
    return title && title->name && std::strcmp(title->name, f.name) == 0;
}

// A layer counts while most of it lies on screen: a page slid aside by the side menu or by now
// playing does not.
bool on_screen(const qn_layer_facts& f) { return f.w > 0 && f.x > -f.w / 2 && f.x < f.w / 2; }

// A dialog's own way out, by the ends of its element names, in the order they are looked for.
constexpr const char* kDialogWayOut[] = {"_tv_no", "_vg_no", "_tv_cancel", "_vg_cancel"};

enum class dialog_answer { none, answered, kept };

dialog_answer back_on_dialog(qn_activity* activity) {
    const qn_activity_hooks* h = qn_activity_get_hooks();
    qn_dialog_facts facts{};
    if (!h || !h->newest_dialog || h->newest_dialog(&facts) == 0) return dialog_answer::none;
    const std::string name = facts.layer_name ? facts.layer_name : "";
    qn_view* root = qn_layout_find_view(activity->layout, name.c_str(), QN_LAYOUT_KIND_VIEWGROUP);
    wmt_view* layer = root ? qn_activity_find_view(activity, name.c_str()) : nullptr;
    for (const char* part : kDialogWayOut) {
        qn_view* button = layer ? shown_button(root, part, takes_touch) : nullptr;
        if (!button) continue;
        qn_log_debug("qn_key", "back answers %s by %s\n", name.c_str(), button->name);
        wmt_event click = click_on(button);
        button->on_touch(layer, button, &click);
        return dialog_answer::answered;
    }
    if (facts.keep_open || !h->dialog_close) return dialog_answer::kept;
    qn_log_debug("qn_key", "back closes %s\n", name.c_str());
    h->dialog_close(facts.dialog);
    return dialog_answer::answered;
}

}  // namespace

int32_t qn_back_key(qn_activity* activity) {
    if (!activity || !activity->layout) return 0;
    // A playlist load stops; its dialog closes once the load has ended.
    if (qn_loading_jobs_back()) return 1;
    if (const dialog_answer answer = back_on_dialog(activity); answer != dialog_answer::none)
        return answer == dialog_answer::answered ? 1 : 0;
    if (const int32_t menu = qn_activity_open_pull_menu(activity); menu != QN_PULL_NONE) {
        const qn_activity_hooks* h = qn_activity_get_hooks();
        if (h && h->pull_menu_reset) {
            qn_log_debug("qn_key", "back closes the pull menu %d\n", menu);
            h->pull_menu_reset(activity, menu);
            return 1;
        }
    }
    qn_listview* selecting = selecting_list(activity);
    qn_layer_facts layers[kMaxLayers];
    const int32_t count = qn_activity_layers_by_z(activity, layers, kMaxLayers);
    std::string keyboard;  // a copy: the layer facts go with the loop
    for (int32_t i = 0; i < count; ++i) {
        if (!on_screen(layers[i])) continue;
        if (std::strcmp(layers[i].name, kScreenSaver) == 0) return 0;
        if (keyboard.empty() && qn_overlay_kind_of(layers[i].name) == QN_OVERLAY_KEYBOARD)
            keyboard = layers[i].name;
        if (is_popup(layers[i].name)) {
            qn_log_debug("qn_key", "back closes %s\n", layers[i].name);
            qn_activity_close_popup(activity, layers[i].name);
            return 1;
        }
        if (selecting && on_selecting_page(layers[i], selecting)) {
            qn_log_debug("qn_key", "back ends multi-select on %s\n", selecting->name);
            qn_listview_mult_menu_destroy(selecting->mult_menu);
            return 1;
        }
        qn_view* group =
            qn_layout_find_view(activity->layout, layers[i].name, QN_LAYOUT_KIND_VIEWGROUP);
        const bool entry = qn_overlay_kind_of(layers[i].name) == QN_OVERLAY_TEXT_ENTRY;
        qn_view* arrow = shown_button(group, entry ? kCancel : kArrow);
        wmt_view* layer = arrow ? qn_activity_find_view(activity, layers[i].name) : nullptr;
        if (!layer) continue;
        qn_log_debug("qn_key", "back closes %s\n", layers[i].name);
        wmt_event click = click_on(arrow);
        arrow->gestures.click(arrow, layer, &click);
        return 1;
    }
    // A keyboard over a page Back does not close (the streaming search's field) goes away, as a
    // second tap on its field puts it away.
    if (!keyboard.empty()) {
        qn_log_debug("qn_key", "back closes %s\n", keyboard.c_str());
        qn_activity_close_view(activity, keyboard.c_str());
        return 1;
    }
    // No page over it: the open side menu closes.
    return qn_settings_side_menu_close(activity);
}
