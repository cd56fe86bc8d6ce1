// The list-page title bar on screen: its layer over the list, the texts and icons its list kind
// asks for, and its touch handlers (back, close of the folder explorer, the list-type toggle,
// the title tap and the recording settings). Every handler ignores taps while a scroll
// animation runs or while the page is swiped sideways. The close icon, the toggle and the settings
// icon share one place, at most one of them shown: a hidden one leaves the touch to the others.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "quarn/activity/activity.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "lists/listview/chrome_layers.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/openers.h"
#include "lists/listview/operations.h"
#include "lists/listview/registry.h"
#include "lists/listview/title_bar.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"
#include "quarn/widgets/viewgroup.h"

// One record per title bar, made in qn_sub_back_create and freed in qn_sub_back_destroy. The touch
// handlers are given just a view and its layer, so they find the record through the layer's name
// and the user data of the view group of that name (see bar_of). The list view is borrowed, not
// owned.
struct qn_sub_back {
    char name[16];  // "sub_back"
    qn_view* group;
    wmt_view* view;
    char path[260];  // its layout file
    char list_name[64];
    qn_listview* listview;
    // What topbar_attach returned. It stays null when that service is absent, and then nothing is
    // detached at the end.
    void* topbar;
    int32_t home_x;  // the layer's x at creation: elsewhere the page is being swiped
};

namespace {

constexpr const char* kGroup = "vg_sub_back_orlo";
constexpr int32_t kSuffixBase = 150;

// Starts with every entry null, so each use tests its entry before calling it.
qn_sub_back_services g_services{};

// The order must match kHandlerViews, since bind_handlers pairs a slot with its view name by
// index. kSlots is the count and stays last.
enum handler_slot { kBack, kListType, kClose, kTitle, kSet, kSlots };
constexpr const char* kHandlerViews[kSlots] = {"sub_back_iv_back", "sub_back_iv_list_type",
                                               "sub_back_iv_close", "sub_back_tv_title",
                                               "sub_back_iv_set"};

qn_activity* activity_of(wmt_view* layer) { return layer ? qn_activity_of(layer) : nullptr; }

// A null activity or one without a scene counts as not scrolling, so callers test the activity
// themselves.
bool scrolling(qn_activity* a) { return a && a->scene && !wmt_scene_scroll_finished(a->scene); }

// The bar of a layer: its view group (named like the layer) carries it.
qn_sub_back* bar_of(wmt_view* layer) {
    // Null when the layer has no activity, layout or name, when no group bears its name, or as
    // long as fill_views has not stored the bar in the group's user data.
    qn_activity* a = activity_of(layer);
    if (!a || !a->layout || !layer->name) return nullptr;
    qn_view* group = qn_layout_find_view(a->layout, layer->name, QN_LAYOUT_KIND_VIEWGROUP);
    return group ? static_cast<qn_sub_back*>(group->user_data) : nullptr;
}

// The page is swiped while the bar's layer stands off its place.
bool swiped(qn_view*, wmt_view* layer) {
    // A layer without a bar counts as swiped, so the handlers leave with -1 before they use
    // anything of it. With home_x 0, a layer at x 40 ignores taps until it is back at 0.
    const qn_sub_back* bar = bar_of(layer);
    return !bar || layer->x != bar->home_x;
}

qn_listview* top_list(qn_activity* a) {
    qn_listview* top = nullptr;
    qn_activity_top_listview(a, &top);
    return top;
}

void stop_scroller(qn_activity* a) {
    if (a && a->scene) wmt_scene_scroll_abort(a->scene);
}

int32_t on_press(qn_view* view, wmt_view* layer, wmt_event*) {
    if (!view || swiped(view, layer)) return -1;
    // A hidden view, or one without the hit flag, is not highlighted, yet the result is 0 either
    // way: the tap itself is dealt with by the click handler.
    if (!view->hidden && (view->hit & QN_VIEW_HIT)) {
        view->highlight = 1;
        qn_view_invalidate(layer, view);
    }
    return 0;
}

int32_t on_release(qn_view* view, wmt_view* layer, wmt_event*) {
    if (!view || swiped(view, layer)) return -1;
    // Redraws just when a press had set the highlight.
    if (view->highlight) {
        view->highlight = 0;
        qn_view_invalidate(layer, view);
    }
    return 0;
}

int32_t on_back(qn_view* view, wmt_view* layer, wmt_event*) {
    if (!view || swiped(view, layer)) return -1;
    qn_activity* a = activity_of(layer);
    if (!a || scrolling(a)) return 1;
    // The recorder is asked before anything is closed: when it takes the tap, the list stays as it
    // is.
    if (g_services.record_on_back && g_services.record_on_back(a)) return 1;
    // fill_views stores the bar's list view here. It serves as a mark that there is a list to
    // leave; the list destroyed below is the activity's current one.
    if (!view->user_data) return 1;
    stop_scroller(a);
    // The bar lives as long as its list, so the view, layer and bar may be gone after this call.
    // The rest uses the activity alone, fetched beforehand.
    qn_listview_destroy_current(a);
    // Asks for the top list anew, which is now the one that lay beneath, or null when none is
    // left.
    if (qn_listview* top = top_list(a)) qn_listview_redraw_visible(a, top->name);
    return 1;
}

// The pages of the module's main screen, each opened unless it is shown.
void restore_main_pages(qn_activity* a) {
    const qn_listview_hooks* h = qn_listview_get_hooks();
    if (h->open_screen) h->open_screen(a, "orlo_module_label");
    // The lookup keeps a second explorer from being made, and the tab hook runs just for an
    // explorer created here with success.
    if (!qn_activity_find_view(a, "vg_listview_main_explorer") &&
        qn_listview_create(a, "vg_listview_main_explorer", u"main_explorer")) {
        const qn_listview_touch_hooks* t = qn_listview_get_touch_hooks();
        if (t->tab_on_list) t->tab_on_list(a, "vg_listview_main_explorer");
    }
    if (h->open_screen) {
        h->open_screen(a, "orlo_icon");
        h->open_screen(a, "orlo_settings");
    }
}

qn_listview* any_folder_list(qn_activity* a) {
    qn_listview* found = nullptr;
    qn_activity_foreach_listview(
        a,
        [](qn_listview* lv, void* out) {
            auto** first = static_cast<qn_listview**>(out);
            // The walk has no early exit, so the test on *first keeps the first match from being
            // overwritten by later ones. The result stays null when no list of kind 2 lives, which
            // ends the loop in on_close.
            if (!*first && lv->kind == 2) *first = lv;
        },
        &found);
    return found;
}

// The close icon leaves the folder explorer for the storage choice; the folder shown is
// remembered, and its folder tables kept, so that opening the storage again returns to it.
int32_t on_close(qn_view* view, wmt_view* layer, wmt_event*) {
    if (!view || swiped(view, layer)) return -1;
    if (view->hidden) return 0;
    qn_activity* a = activity_of(layer);
    if (!a || scrolling(a)) return 1;
    qn_listview* top = top_list(a);
    // Must come before the loop, which may destroy the top list and its key with it.
    if (top) qn_context_set(QN_CONTEXT_EXPLORER_PATH, top->key);
    stop_scroller(a);
    // Takes the top list first if it is of kind 2, then searches afresh after each destruction,
    // because no pointer from an earlier walk can be relied on. With three such lists open the
    // body runs three times. It ends because a destroyed list is no longer met by the walk.
    for (qn_listview* folder = top && top->kind == 2 ? top : any_folder_list(a); folder; folder = any_folder_list(a)) {
        qn_listview_set_mode(folder, 0);
        qn_listview_destroy(folder);
    }
    restore_main_pages(a);
    return 1;
}

// One swap: the list named `from` is closed and `to` is opened, with a key that begins with
// `prefix`. The prefix therefore belongs to the list being opened, not to the one being left.
struct type_swap {
    const char* from;
    const char16_t* prefix;
    const char* to;
};
// Both directions of a pair are present, so a second tap on the toggle leads back to the first
// list.
constexpr type_swap kTypeSwaps[] = {
    {"vg_listview_albums_of_an_artist", u"artist_all", "vg_listview_songs_of_artist_all"},
    {"vg_listview_songs_of_artist_all", u"artist", "vg_listview_albums_of_an_artist"},
    {"vg_listview_albums_of_a_genre", u"genre_all", "vg_listview_songs_of_a_genre"},
    {"vg_listview_songs_of_a_genre", u"genre", "vg_listview_albums_of_a_genre"},
};

// Albums and songs of one artist (or genre) swap places.
int32_t on_list_type(qn_view* view, wmt_view* layer, wmt_event*) {
    if (!view || swiped(view, layer)) return -1;
    if (view->hidden) return 0;
    qn_activity* a = activity_of(layer);
    if (!a || scrolling(a)) return 1;
    qn_listview* top = top_list(a);
    if (!top || !top->view || !top->view->name) return 1;
    for (const type_swap& s : kTypeSwaps) {
        // A list that is not in the table swaps nothing, but the tap still counts as taken.
        if (std::strcmp(top->view->name, s.from) != 0) continue;
        char16_t last[260] = u"";
        qn_listview_key_last_part(last, top->key, 260);
        // Builds the new key in its own string, as top->key goes with the list destroyed below.
        // Leaving the albums of an artist with the last part "Bach" gives "artist_all\Bach".
        const std::u16string key = std::u16string(s.prefix) + u"\\" + last;
        stop_scroller(a);
        qn_listview_destroy(top);
        qn_listview_reopen(a, s.to, key.c_str());
        // Needed for more than speed: top is destroyed by now, and another round would read its
        // name.
        break;
    }
    return 1;
}

int32_t on_title(qn_view* view, wmt_view* layer, wmt_event*) {
    if (!view || swiped(view, layer)) return -1;
    qn_activity* a = activity_of(layer);
    qn_listview* top = top_list(a);
    // Only a list of kind 2 goes back to its start; over other lists the tap is taken without
    // effect. The activity cannot be null here, since swiped() already turned away a layer without
    // one.
    if (top && top->kind == 2) qn_listview_reset_position(a, top->name);
    return 1;
}

int32_t on_record_set(qn_view* view, wmt_view* layer, wmt_event*) {
    if (!view || swiped(view, layer)) return -1;
    if (view->hidden) return 0;
    qn_activity* a = activity_of(layer);
    if (!a || scrolling(a)) return 1;
    // Opens the settings while the recorder's list is up and the settings list is not, so a second
    // tap does not open it twice.
    if (qn_activity_find_view(a, "vg_listview_record_operation") &&
        !qn_activity_find_view(a, "vg_listview_record_set") && g_services.record_set_open)
        g_services.record_set_open(a);
    return 1;
}

// Names carry the bar's suffix, so that with several bars alive the handlers go to the views of
// this one: "##151" gives "sub_back_iv_back##151". Callbacks not set below stay null; the back
// arrow and the toggle alone get the press highlight.
void bind_handlers(qn_activity* a, const char* suffix) {
    qn_view_handler records[kSlots] = {};
    for (int32_t i = 0; i < kSlots; ++i)
        std::snprintf(records[i].name, sizeof records[i].name, "%s%s", kHandlerViews[i], suffix);
    for (int32_t slot : {kBack, kListType}) {
        records[slot].handlers.down = on_press;
        records[slot].handlers.up = on_release;
    }
    records[kBack].handlers.click = on_back;
    records[kListType].handlers.click = on_list_type;
    records[kClose].handlers.click = on_close;
    records[kTitle].handlers.click = on_title;
    records[kSet].handlers.click = on_record_set;
    qn_activity_bind_handlers(a, records, kSlots);
}

// Null when the layout has no such view. set_text and show accept that, so a layout may leave
// views out.
qn_view* child(qn_view* group, const char* name, const char* suffix) {
    char full[QN_VIEW_NAME_SIZE];
    std::snprintf(full, sizeof full, "%s%s", name, suffix);
    return qn_viewgroup_find_child(group, full);
}

void set_text(qn_view* view, const char16_t* text) {
    if (!view) return;
    auto* tv = reinterpret_cast<qn_textview*>(view);
    tv->set_text(tv, text);
}

// A picture of 0 only unhides the view and leaves its image alone; a positive one is selected as
// well.
void show(qn_view* view, int32_t picture) {
    if (!view) return;
    qn_view_set_hidden(view, 0);
    if (picture > 0) {
        auto* iv = reinterpret_cast<qn_imageview*>(view);
        iv->select(iv, picture);
    }
}

// The texts and icons of the list's kind.
void fill_views(qn_sub_back* bar, const char16_t* key, int32_t list_z, const char* suffix) {
    qn_view* g = bar->group;
    qn_view* close = child(g, "sub_back_iv_close", suffix);
    qn_view* folder = child(g, "sub_back_iv_folder", suffix);
    // Hidden first and shown again by the switch below for the kinds that want them. The toggle
    // and the settings icon are not touched here and keep the layout's state unless the switch
    // shows them.
    if (close) qn_view_set_hidden(close, 1);
    if (folder) qn_view_set_hidden(folder, 1);
    qn_view* back = child(g, "sub_back_iv_back", suffix);
    qn_view* title = child(g, "sub_back_tv_title", suffix);
    qn_view* second = child(g, "sub_back_tv_2_line", suffix);
    // Without a key the texts stay as the layout has them, while the icons and user data below are
    // still set.
    if (key) {
        qn_sub_back_texts texts;
        qn_sub_back_texts_for(bar->listview->kind, key, &texts);
        // The recorder's choices are titled by the setting they choose, while its page is open.
        if (bar->listview->kind == 66 && g_services.record_setting) {
            const int32_t setting = g_services.record_setting(bar->listview->activity);
            // Setting the file sends the title through the text lookup below: setting 1 reads
            // "rate" from "record.ini". A negative setting keeps the texts already filled in.
            if (setting >= 0) texts.file = "record.ini", texts.key = qn_sub_back_record_setting_key(setting);
        }
        char16_t text[260] = u"";
        // The literal title is copied whole, so `text` and `title` must keep the same size of 260
        // characters.
        if (texts.file)
            qn_get_text_from_ini(texts.file, texts.key, text, 260);
        else
            std::memcpy(text, texts.title, sizeof text);
        set_text(title, text);
        if (texts.second[0]) set_text(second, texts.second);
        // Over the songs of an album the album is the first line, in the title's place.
        qn_view* first = texts.first[0] ? child(g, "sub_back_tv_1_line", suffix) : nullptr;
        // When the first line is used the title is not unhidden, as both stand in the same place.
        // A layout without the first-line view falls back to the title.
        if (first) {
            set_text(first, texts.first);
            qn_view_set_hidden(first, 0);
        } else if (title) {
            qn_view_set_hidden(title, 0);
            // A bar made for two lines that has one stands its title level with the back arrow,
            // as every title bar does.
            if (second && !texts.second[0] && back)
                title->rect.y = back->rect.y + (back->rect.h - title->rect.h) / 2;
        }
    }
    if (back) qn_view_set_user_data(back, bar->listview);
    // From here on bar_of finds the bar; without this every handler would treat the page as
    // swiped.
    qn_view_set_user_data(g, bar);
    switch (bar->listview->kind) {
    case 2:
        show(folder, 0);
        // A folder list on a layer below z 9 gets the folder icon but no close icon.
        if (list_z >= 9) show(close, 0);
        break;
    case 11: case 16: show(child(g, "sub_back_iv_list_type", suffix), 0); break;
    case 12: case 17: show(child(g, "sub_back_iv_list_type", suffix), 1); break;
    case 64: show(child(g, "sub_back_iv_set", suffix), 1); break;
    default: break;
    }
}

void destroy_live(void* instance) { qn_sub_back_destroy(static_cast<qn_sub_back*>(instance)); }

}  // namespace

void qn_set_sub_back_services(const qn_sub_back_services* services) {
    // Copies the table, so the caller need not keep it; null makes every service absent again.
    g_services = services ? *services : qn_sub_back_services{};
}

const qn_sub_back_services& qn_sub_back_services_get(void) { return g_services; }

qn_sub_back* qn_sub_back_create(qn_activity* a, const char* layout, const char* list_name,
                                const char16_t* key, qn_listview* lv) {
    if (!a || !a->layout || !layout || !list_name || !lv) return nullptr;
    if (!qn_listview_has_feature(lv, 5) || qn_listview_is_tab_list(a, list_name)) return nullptr;
    auto* bar = new (std::nothrow) qn_sub_back{};
    if (!bar) return nullptr;
    std::snprintf(bar->name, sizeof bar->name, "sub_back");
    std::snprintf(bar->list_name, sizeof bar->list_name, "%s", list_name);
    bar->listview = lv;
    qn_chrome_group made;
    // On failure only the record has been made, so freeing it is enough.
    if (!qn_chrome_add_group(a, qn_sub_back_layout(key), kGroup, kSuffixBase, bar->path, &made)) {
        delete bar;
        return nullptr;
    }
    const char* suffix = made.suffix;
    const qn_layout_viewgroup_node* node = made.node;
    bar->group = node->view;
    // The bar follows its list in z and x. A list that has no layer yet leaves these to the
    // layout's own values.
    const int32_t list_z = lv->view ? lv->view->z : node->zorder;
    const int32_t list_x = lv->view ? lv->view->x : node->layer_rect.x;
    fill_views(bar, key, list_z, suffix);
    // Filled by position, so the order must match qn_view_geometry: name, z, layer rectangle,
    // content rectangle. The y and the sizes come from the layout.
    qn_view_geometry g{made.name,
                       qn_sub_back_z_order(list_name, list_z),
                       list_x,
                       node->layer_rect.y,
                       node->layer_rect.w,
                       node->layer_rect.h,
                       node->content_rect.x,
                       node->content_rect.y,
                       node->content_rect.w,
                       node->content_rect.h};
    bar->view = qn_activity_create_view_named(a, &g, destroy_live, bar);
    if (!bar->view) {
        // The group goes before the bar is freed, because its user data already points to the bar.
        qn_layout_remove_viewgroup(a->layout, made.name);
        delete bar;
        return nullptr;
    }
    // Read before anything can drag the layer, since swiped() measures against it.
    bar->home_x = bar->view->x;
    qn_chrome_show_layer(a, bar->view);
    bind_handlers(a, suffix);
    if (g_services.topbar_attach) bar->topbar = g_services.topbar_attach(a, bar->view);
    return bar;
}

int32_t qn_sub_back_destroy(qn_sub_back* bar) {
    if (!bar) return -1;
    // Cleared only if the list still names this bar, so that another bar set there meanwhile is
    // kept. The list must still be alive here.
    if (bar->listview && bar->listview->sub_back == bar) bar->listview->sub_back = nullptr;
    // Done while the layer still stands, because the activity is found through it.
    if (bar->topbar && g_services.topbar_detach)
        g_services.topbar_detach(bar->view ? qn_activity_of(bar->view) : nullptr, bar->topbar);
    qn_chrome_take_down(bar->view);
    delete bar;
    return 0;
}

wmt_view* qn_sub_back_get_view(qn_sub_back* bar) { return bar ? bar->view : nullptr; }
