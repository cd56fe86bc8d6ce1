// Opening a module from the module tab bar. Every module runs the same steps, each only where
// its row says so:
//
//   network check -> same tab? -> close text entry -> close search -> close label bars
//     -> label bar of the module -> mark tab, replace the list (or open search) -> login
//     -> slide the main pane (settings and now playing)
//
// Taps are ignored while the main pane is away from rest or still scrolling.
#include <cstring>

#include "app/labels/labels.h"
#include "app/tabbar/tabbar.h"
#include "app/tabbar/tabbar_private.h"
#include "quarn/activity/activity.h"
#include "quarn/graphics/graphics.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "quarn/sysdata/sysdata.h"

namespace {

constexpr int32_t kNoNetworkMs = 2000;
constexpr int32_t kSlideMs = 180;

struct module_steps {
    int32_t code;
    bool network;       // a: needs a network connection
    bool same_tab;      // b: the tab of the open module scrolls to the playing song
    bool close_entry;   // c: the keyboard and the text entry pages (a login, a name)
    bool close_search;  // d: the streaming search screen
    const char* label;  // e, f, g: the module's label bar and list (null: none)
    const char* login;  // h: the service whose login opens without a session
    int32_t slide;      // i: -1 none, else the direction to the end of the main pane
};

constexpr module_steps kSteps[] = {
    {QN_MODULE_SETTINGS, false, false, true, false, nullptr, nullptr, 1},
    {QN_MODULE_LOCAL_MUSIC, false, true, true, true, "orlo_category_label", nullptr, -1},
    {QN_MODULE_SONGS_LIST, false, true, true, true, "orlo_songlist_label", nullptr, -1},
    // The radio keeps an open search screen: the radio lists do not cover it.
    {QN_MODULE_RADIO, true, false, true, false, "orlo_radio_label", nullptr, -1},
    {QN_MODULE_TIDAL, true, false, true, true, "orlo_tidal_label", "tidal", -1},
    {QN_MODULE_PLAYING, false, false, false, false, nullptr, nullptr, 0},
    {QN_MODULE_QOBUZ, true, false, true, true, "orlo_qobuz_label", "qobuz", -1},
};

constexpr const char* kLogin = "vg_tidal_login_orlo";  // both services' login page

const module_steps* steps_of(int32_t code) {
    for (const module_steps& s : kSteps)
        if (s.code == code) return &s;
    return nullptr;
}

bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

bool logged_in(int32_t code) {
    const qn_bar_services& s = qn_bar_services_get();
    auto* test = code == QN_MODULE_QOBUZ ? s.qobuz_is_logged_in : s.tidal_is_logged_in;
    return test && test() != 0;
}

qn_listview* top_list(qn_activity* a) {
    qn_listview* top = nullptr;
    qn_activity_current_listview(a, &top);
    return top;
}

void close_label_bars(qn_activity* a) {
    char name[QN_LABEL_NAME_BYTES];
    for (int32_t g = 0; g < qn_label_group_count(); ++g) {
        qn_label_group_view_name(g, name);
        if (qn_activity_find_view(a, name)) qn_activity_close_view(a, name);
    }
}

// The library pages (the music and song-list tiles) are the music modules' own page: another
// module's list replaces them, or they would stay drawn over it and over the side menu.
void close_library_pages(qn_activity* a) {
    qn_activity_close_view(a, "vg_main_category_orlo");
    qn_activity_close_view(a, "vg_main_songlist_orlo");
}

void destroy_current_list(qn_activity* a) {
    const qn_bar_services& s = qn_bar_services_get();
    if (s.listview_destroy_current)
        s.listview_destroy_current(a);
    else if (qn_listview* top = top_list(a))
        qn_listview_destroy(top);
}

// f and g: the label bar, then the list it stands on (or the search screen with its history).
void open_label_and_list(qn_activity* a, const module_steps& m) {
    qn_label_select(a, m.label);
    char list[QN_LABEL_NAME_BYTES] = "";
    char16_t key[QN_LABEL_NAME_BYTES + 1] = {};
    qn_label_current_list(a, list);
    qn_label_list_key(a, list, key, QN_LABEL_NAME_BYTES);
    qn_label_create(a, m.label);
    const bool search = same(list, "vg_listview_tidal_record") || same(list, "vg_listview_qobuz_record");
    if (qn_module_label* bar = qn_module_label_shown(a)) qn_module_label_mark_tab(bar, m.code);
    destroy_current_list(a);
    if (search)
        qn_bar_open_search(a, m.code == QN_MODULE_TIDAL ? "tidal_record" : "qobuz_record");
    else
        qn_listview_create(a, list, key);
    qn_module_label_set_module(a, QN_MODULE_BAR, m.code);
}

void slide(qn_activity* a, wmt_view* bar_view, wmt_event* event, int32_t direction) {
    const qn_bar_services& s = qn_bar_services_get();
    // The library pages do not slide with the main pane: they give way to the open module's
    // list, which then slides like any list.
    if (!top_list(a) && qn_activity_find_view(a, "vg_main_category_orlo")) {
        const module_steps* m = steps_of(qn_module_label_get_module(a, QN_MODULE_BAR));
        if (!m || !m->label) m = steps_of(QN_MODULE_LOCAL_MUSIC);
        close_library_pages(a);
        close_label_bars(a);
        open_label_and_list(a, *m);
    }
    if (qn_listview* top = top_list(a)) {
        if (s.listview_scroll_to_end) s.listview_scroll_to_end(top, direction, kSlideMs, event->time);
    } else if (s.listview_slide_notices) {
        s.listview_slide_notices(a, bar_view, event, direction);
    }
}

// The music tabs open the library pages when the library provides them: over no list, with the
// tab's page in place. A tap on the tab of the open module brings them back over its list.
bool open_library_pages(qn_activity* a, const module_steps& m) {
    const qn_bar_services& s = qn_bar_services_get();
    if (!s.library_pages_open) return false;
    close_label_bars(a);
    destroy_current_list(a);
    if (qn_module_label* bar = qn_module_label_shown(a)) qn_module_label_mark_tab(bar, m.code);
    qn_module_label_set_module(a, QN_MODULE_BAR, m.code);
    s.library_pages_open(a, m.code == QN_MODULE_SONGS_LIST ? 1 : 0);
    return true;
}

bool is_library(int32_t code) { return code == QN_MODULE_LOCAL_MUSIC || code == QN_MODULE_SONGS_LIST; }

int32_t answer_0(qn_view*, wmt_view*, wmt_event*) { return 0; }

int32_t open_tab(qn_view* view, wmt_view* layer, wmt_event* event, int32_t code) {
    return qn_module_label_open(view, layer, event, code);
}

int32_t on_settings(qn_view* view, wmt_view* layer, wmt_event* event) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    const int32_t stored = qn_module_label_get_module(a, QN_MODULE_BAR);
    // A service's login page, while shown, is left through local music, which closes it. Once
    // Back has closed it, the service's page under its label bar is a page like any other: the
    // side menu comes beside it, and closing the menu brings it back.
    if ((stored == QN_MODULE_TIDAL || stored == QN_MODULE_QOBUZ) && !logged_in(stored) &&
        qn_activity_find_view(a, kLogin))
        qn_module_label_open(view, layer, nullptr, QN_MODULE_LOCAL_MUSIC);
    return open_tab(view, layer, event, QN_MODULE_SETTINGS);
}

int32_t on_local_music(qn_view* v, wmt_view* l, wmt_event* e) {
    return open_tab(v, l, e, QN_MODULE_LOCAL_MUSIC);
}
int32_t on_songs_list(qn_view* v, wmt_view* l, wmt_event* e) {
    return open_tab(v, l, e, QN_MODULE_SONGS_LIST);
}
int32_t on_online(qn_view* v, wmt_view* l, wmt_event* e) {
    return open_tab(v, l, e, sys_data_get(SYS_DATA_ONLINE_MODULE) == 1 ? QN_MODULE_QOBUZ : QN_MODULE_TIDAL);
}
int32_t on_online_long(qn_view*, wmt_view* l, wmt_event*) {
    if (qn_activity* a = l ? qn_activity_of(l) : nullptr) qn_online_module_open(a);
    return 1;
}
int32_t on_radio(qn_view* v, wmt_view* l, wmt_event* e) { return open_tab(v, l, e, QN_MODULE_RADIO); }
int32_t on_playing(qn_view* v, wmt_view* l, wmt_event* e) {
    return open_tab(v, l, e, QN_MODULE_PLAYING);
}

// A pressed tab gets no highlight: down and up are taken and do nothing.
constexpr qn_view_handler tab(const char* name, qn_view_gesture_fn click,
                              qn_view_gesture_fn long_press = nullptr) {
    qn_view_handler h{};
    for (size_t i = 0; name[i] && i + 1 < sizeof h.name; ++i) h.name[i] = name[i];
    h.handlers.click = click;
    h.handlers.long_press = long_press;
    h.handlers.down = answer_0;
    h.handlers.up = answer_0;
    return h;
}

constexpr qn_view_handler kTabs[] = {
    tab("module_label_iv_settings", on_settings),
    tab("module_label_iv_local_music", on_local_music),
    tab("module_label_iv_songs_list", on_songs_list),
    tab("module_label_iv_tidal", on_online, on_online_long),
    tab("module_label_iv_radio", on_radio),
    tab("module_label_iv_playing", on_playing),
};

}  // namespace

void qn_module_label_bind(qn_activity* a) {
    qn_view_handler root{};
    std::strncpy(root.name, QN_MODULE_BAR, sizeof root.name - 1);
    root.handlers.drag = answer_0;
    root.handlers.fling = answer_0;
    root.handlers.scroll_end = answer_0;
    qn_activity_bind_handlers(a, &root, 1);
    qn_activity_bind_handlers(a, kTabs, int32_t(std::size(kTabs)));
}

int32_t qn_module_label_open(qn_view*, wmt_view* bar_view, wmt_event* event, int32_t code) {
    qn_activity* a = bar_view ? qn_activity_of(bar_view) : nullptr;
    const module_steps* m = steps_of(code);
    if (!a || !m || bar_view->x != 0 || !wmt_scene_scroll_finished(a->scene)) return 1;
    const int32_t previous = qn_module_label_get_module(a, QN_MODULE_BAR);
    if (m->network && !qn_bar_network_connected()) {
        qn_bar_show_dialog(a, "check_net_status", kNoNetworkMs);
        return 1;
    }
    const bool pages = is_library(code) && qn_bar_services_get().library_pages_open;
    if (pages && code == previous && !qn_activity_find_view(a, "vg_main_category_orlo")) {
        qn_activity_close_text_entries(a);
        open_library_pages(a, *m);
        return 1;
    }
    if (m->same_tab && code == previous) {
        const qn_bar_services& s = qn_bar_services_get();
        if (s.listview_locate_playing) s.listview_locate_playing(top_list(a));
        return 1;
    }
    if (m->close_entry) qn_activity_close_text_entries(a);
    if (m->close_search) qn_activity_close_view(a, "vg_tidal_search_orlo");
    if (m->label && !(pages && open_library_pages(a, *m))) {
        close_library_pages(a);
        close_label_bars(a);
        open_label_and_list(a, *m);
    }
    const qn_bar_services& s = qn_bar_services_get();
    if (m->login && !logged_in(code) && s.tidal_login_create)
        s.tidal_login_create(a, "orlo_tidal_login", m->login);
    if (m->slide >= 0 && event) slide(a, bar_view, event, m->slide);
    return 1;
}
