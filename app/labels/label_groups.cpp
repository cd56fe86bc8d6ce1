// The label group table: every tab of the six label bars with its list view, its layout views
// and the data key of its list; the selected group and, per group, its selected tab. GUI thread
// only, like every caller.
#include <cstring>

#include "app/labels/labels.h"

namespace {

// One tab of a bar. Rows with fewer than QN_LABEL_TABS tabs leave the remaining entries zeroed, so
// a null list marks the end.
struct tab {
    const char* list;
    const char* group_view;
    const char* text_view;
    const char16_t* key;
};

// One bar and its state. At most one group has selected set, because select_only rewrites the flag
// in all of them; index stays as it was when another group is selected.
struct label_group {
    int32_t selected;
    // The number handed to the module sink. It is not the position in the table: the radio group
    // stands at position 4 but has module 3.
    int32_t module;
    // The bar's own name, matched by qn_label_select; the next field names the view group that the
    // bar's layout puts on screen.
    const char* bar;
    const char* view;
    int32_t index;
    tab tabs[QN_LABEL_TABS];
};

// Position 0 is the group selected at start and again by qn_label_reset_groups, so moving another
// row to the front changes the default bar.
label_group g_groups[QN_LABEL_GROUPS] = {
    {1, 1, "orlo_category_label", "vg_category_label_orlo", 0,
     {{"vg_listview_all", "category_label_vg_all", "category_label_tv_all", u"all"},
      {"vg_listview_main_explorer", "category_label_vg_explorer", "category_label_tv_explorer", u"tf"},
      {"vg_listview_album", "category_label_vg_album", "category_label_tv_album", u"album"},
      {"vg_listview_artist", "category_label_vg_artist", "category_label_tv_artist", u"artist"},
      {"vg_listview_genre", "category_label_vg_genre", "category_label_tv_genre", u"genre"},
      {"vg_listview_main_format", "category_label_vg_format", "category_label_tv_format", u"format"}}},
    {0, 2, "orlo_songlist_label", "vg_songlist_label_orlo", 0,
     {{"vg_listview_collect", "songlist_label_vg_collect", "songlist_label_tv_collect", u"collect"},
      {"vg_listview_history", "songlist_label_vg_history", "songlist_label_tv_history", u"history"},
      {"vg_listview_m3u", "songlist_label_vg_music_list", "songlist_label_tv_music_list", u"m3u"},
      {"vg_listview_recent_add", "songlist_label_vg_recent_add_list",
       "songlist_label_tv_recent_add_list", u"recent"}}},
    {0, 4, "orlo_tidal_label", "vg_tidal_label_orlo", 0,
     {{"vg_listview_tidal_home", "tidal_label_vg_home", "tidal_label_tv_home", u"tidal_home"},
      {"vg_listview_tidal_collect", "tidal_label_vg_collect", "tidal_label_tv_collect", u"tidal_collect"},
      {"vg_listview_tidal_record", "tidal_label_vg_search", "tidal_label_tv_search", u"search_tidal"}}},
    {0, 7, "orlo_qobuz_label", "vg_qobuz_label_orlo", 0,
     {{"vg_listview_qobuz_home", "qobuz_label_vg_home", "qobuz_label_tv_home", u"qobuz_home"},
      {"vg_listview_qobuz_collect", "qobuz_label_vg_collect", "qobuz_label_tv_collect", u"qobuz_collect"},
      {"vg_listview_qobuz_record", "qobuz_label_vg_search", "qobuz_label_tv_search", u"search_qobuz"}}},
    {0, 3, "orlo_radio_label", "vg_radio_label_orlo", 0,
     {{"vg_listview_radio_item##0", "radio_label_vg_center", "radio_label_tv_center", u"list_radio_center"},
      {"vg_listview_radio_item##1", "radio_label_vg_province", "radio_label_tv_province",
       u"list_radio_province"},
      {"vg_listview_radio_item##2", "radio_label_vg_collect", "radio_label_tv_collect", u"list_radio_collect"},
      {"vg_listview_radio_item##3", "radio_label_vg_self", "radio_label_tv_self", u"list_radio_self"}}},
    {0, 6, "orlo_online_label", "vg_online_label_orlo", 0,
     {{"vg_listview_online_home_t", "online_label_vg_tidal", "online_label_tv_tidal", u"tidal"},
      {"vg_listview_online_home_q", "online_label_vg_qobuz", "online_label_tv_qobuz", u"qobuz"}}},
};

// The group and tab position holding the list, or false.
bool locate(const char* list, int32_t* group, int32_t* index) {
    // The list must not be null, as it goes straight to strcmp. The outputs are written only on a
    // match: "vg_listview_qobuz_record" gives group 3, index 2.
    for (int32_t g = 0; g < QN_LABEL_GROUPS; ++g)
        for (int32_t i = 0; i < QN_LABEL_TABS && g_groups[g].tabs[i].list; ++i)
            if (std::strcmp(g_groups[g].tabs[i].list, list) == 0) {
                *group = g;
                *index = i;
                return true;
            }
    return false;
}

// Adds the null check that locate lacks. The result points into the static table, so it stays
// valid and must not be freed.
const tab* tab_of(const char* list) {
    int32_t g = 0, i = 0;
    return list && locate(list, &g, &i) ? &g_groups[g].tabs[i] : nullptr;
}

// The buffer must hold QN_LABEL_NAME_BYTES, because strncpy pads the rest with zeros even for a
// short name. The last byte is set by hand since strncpy leaves a name that fills the buffer
// without a terminator.
void copy_name(char* out, const char* text) {
    std::strncpy(out, text, QN_LABEL_NAME_BYTES - 1);
    out[QN_LABEL_NAME_BYTES - 1] = '\0';
}

qn_label_module_sink g_module_sink = nullptr;

// Selects one group and clears the others in a single pass; -1 matches no position and so leaves
// no group selected.
void select_only(int32_t group) {
    for (int32_t g = 0; g < QN_LABEL_GROUPS; ++g) g_groups[g].selected = g == group;
}

}  // namespace

int32_t qn_label_is_tab_list(qn_activity* a, const char* list) { return a && tab_of(list) ? 1 : 0; }

// When no group is selected the buffer is left untouched, so callers fill it with an empty string
// beforehand.
void qn_label_current_list(qn_activity* a, char* out) {
    if (!a || !out) return;
    for (const label_group& g : g_groups)
        if (g.selected) {
            if (const char* list = g.tabs[g.index].list) copy_name(out, list);
            return;
        }
}

void qn_label_list_of_tab(qn_activity* a, const char* group_view, char* out) {
    if (!a || !group_view || !out) return;
    // The scan also runs over the unused entries at the end of a row, whose names are null;
    // testing the list first keeps them away from strcmp.
    for (const label_group& g : g_groups)
        for (const tab& t : g.tabs)
            if (t.list && std::strcmp(t.group_view, group_view) == 0) return copy_name(out, t.list);
}

// The length counts char16_t units, not bytes. The terminator is written only if there is room
// left: "tf" with length 3 is terminated, with length 2 it is not, so the caller keeps a spare
// zero unit behind the buffer.
void qn_label_list_key(qn_activity* a, const char* list, char16_t* out, int32_t length) {
    const tab* t = a && out ? tab_of(list) : nullptr;
    if (!t) return;
    int32_t n = 0;
    for (; n < length && t->key[n]; ++n) out[n] = t->key[n];
    if (n < length) out[n] = u'\0';
}

void qn_label_tab_text_name(qn_activity* a, const char* list, char* out) {
    const tab* t = a && out ? tab_of(list) : nullptr;
    if (t) copy_name(out, t->text_view);
}

int32_t qn_label_group_count(void) { return QN_LABEL_GROUPS; }

// An index out of range leaves the buffer as it was.
void qn_label_group_view_name(int32_t index, char* out) {
    if (out && index >= 0 && index < QN_LABEL_GROUPS) copy_name(out, g_groups[index].view);
}

const char* qn_label_group_bar_name(int32_t index) {
    return index >= 0 && index < QN_LABEL_GROUPS ? g_groups[index].bar : nullptr;
}

// Switches the group but keeps its index, so the bar comes back with the tab it last had. A name
// that no group has leaves found at -1, which deselects every group.
void qn_label_select(qn_activity* a, const char* bar) {
    if (!a || !bar) return;
    int32_t found = -1;
    for (int32_t g = 0; g < QN_LABEL_GROUPS; ++g)
        if (std::strcmp(g_groups[g].bar, bar) == 0) found = found < 0 ? g : found;
    select_only(found);
}

// Selects the list's group and remembers its tab: "vg_listview_genre" selects group 0 with index
// 4. A list that is on no bar deselects every group, while the remembered tabs stay.
void qn_label_select_list(qn_activity* a, const char* list) {
    if (!a || !list) return;
    int32_t g = -1, i = 0;
    if (!locate(list, &g, &i)) return select_only(-1);
    select_only(g);
    g_groups[g].index = i;
}

// Tells the module bar which module the list belongs to without changing the selection here;
// "vg_listview_radio_item##2" sends 3. Without a sink or for an unknown list nothing is sent.
void qn_label_set_module_of_list(qn_activity* a, const char* list) {
    int32_t g = 0, i = 0;
    if (a && list && g_module_sink && locate(list, &g, &i))
        g_module_sink(a, "vg_module_label_orlo", g_groups[g].module);
}

// Forgets the remembered tab of every group as well as the selection, which returns the table to
// its starting state.
void qn_label_reset_groups(void) {
    for (label_group& g : g_groups) g.index = 0;
    select_only(0);
}

void qn_label_set_module_sink(qn_label_module_sink sink) { g_module_sink = sink; }
