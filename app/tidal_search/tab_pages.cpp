// The streaming services' entry pages: the home page and the collection of each service, short
// lists of localised rows. A tap on a row opens the service's item list of one key; the last
// row of a home page opens the service's log-out dialog (through the list framework's
// streaming log-out hook, the same road as the online home list's log-out row).
#include <cstring>

#include "app/qobuz/item_lists.h"
#include "app/tidal_search/tidal_search.h"
#include "quarn/guiservices/text_res.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/gestures.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/listview.h"
#include "lists/listview/rows.h"
#include "quarn/system/list.h"
#include "quarn/widgets/view_base.h"

namespace {

// Size of both row arrays of a page. A page with fewer rows fills the rest of its keys with null,
// and row_count stops there.
constexpr int32_t kRows = 4;

// One page: its list kind, text file and row keys, and what each row opens (a key of the
// service's item list, or the log-out dialog of `service` for a null key).
struct tab_page {
    const char* kind;
    // Setup puts this prefix before each view name, so "listview_tidal_home_" and "iv_cover" give
    // "listview_tidal_home_iv_cover".
    const char* stem;  // row-template views
    const char* file;
    const char* keys[kRows];
    // Runs parallel to keys: the touched row's number indexes it directly. A null stands for the
    // log-out row only below row_count; past that it is mere padding.
    const char16_t* opens[kRows];
    const char* item_kind;
    const char* service;
};

// The order is fixed by two users: the template numbers 0 to 3 of the loaders and click handlers,
// and the rows of kSlots in the install. A page moved here without them would load or open another
// page's rows. The Qobuz pages take their titles from the same two text files as the Tidal ones.
constexpr tab_page kPages[] = {
    {"vg_listview_tidal_home", "listview_tidal_home_", "tidal_home.ini",
     {"tracks", "albums", "playlist", "exit"},
     {u"tidal_home_tracks", u"tidal_home_albums", u"tidal_home_playlist", nullptr},
     "vg_listview_tidal_item", "tidal"},
    {"vg_listview_tidal_collect", "listview_tidal_collect_", "tidal_collect.ini",
     {"album", "artist", "track", "playlist"},
     {u"tidal_collect_albums", u"tidal_collect_artists", u"tidal_collect_tracks",
      u"tidal_collect_playlist"},
     "vg_listview_tidal_item", "tidal"},
    {"vg_listview_qobuz_home", "listview_qobuz_home_", "tidal_home.ini",
     {"albums", "playlist", "exit", nullptr},
     {u"qobuz_home_albums", u"qobuz_home_playlist", nullptr, nullptr},
     "vg_listview_qobuz_item", "qobuz"},
    {"vg_listview_qobuz_collect", "listview_qobuz_collect_", "tidal_collect.ini",
     {"album", "artist", "track", "playlist"},
     {u"qobuz_collect_albums", u"qobuz_collect_artists", u"qobuz_collect_tracks",
      u"qobuz_collect_playlist"},
     "vg_listview_qobuz_item", "qobuz"},
};

// Counts the keys up to the first null: 3 for the Qobuz home page, 4 for the others. The bound is
// tested first, so a full page never reads keys[4].
int32_t row_count(const tab_page& p) {
    int32_t n = 0;
    while (n < kRows && p.keys[n]) ++n;
    return n;
}

// Compares only the length of the kind, so a name with something after it, such as
// "vg_listview_tidal_home##1", still finds its page. No kind is the beginning of another, so the
// table's order does not decide the match.
const tab_page* page_of(const char* name) {
    if (!name) return nullptr;
    for (const tab_page& p : kPages)
        if (std::strncmp(name, p.kind, std::strlen(p.kind)) == 0) return &p;
    return nullptr;
}

// Fills the caller's page with all rows at once; `size` is only handed on to the counters and does
// not limit them. The row count is both stored in `count` and returned.
int32_t load(const tab_page& p, qn_touch_listview* v, qn_list** page, int32_t size,
             int32_t* count) {
    if (!v || !page || !count) return -1;
    // The list is made on the first load only and stays with the caller through `page`; later
    // loads use it again.
    if (!*page) *page = qn_list_create(16, int32_t(sizeof(qn_media_record)), 64);
    if (!*page) return -1;
    // A reused list still holds the rows of the last load; without this a second load of a
    // four-row page would show eight.
    qn_list_clear(*page);
    // A streaming-keyed list answers taps only once it is marked as served by the activity's
    // list thread (it has nothing to fetch there: its rows are all here).
    if (v->listview && v->listview->root) qn_view_set_tag(v->listview->root, 1);
    for (int32_t i = 0; i < row_count(p); ++i) {
        // Zeroed for each row, so that everything but the title is empty and nothing carries over
        // from the row before.
        qn_media_record row{};
        qn_get_text_from_ini(p.file, p.keys[i], row.name, 260);  // missing: an empty title
        qn_list_append(*page, &row);
    }
    const int32_t rows = qn_list_get_count(*page);
    qn_listview_set_counters(v, rows, size);
    *count = rows;
    return rows;
}

// Finds the page through the list's name, which is why one function serves all four pages. A list
// with a name outside the table gets -1 and no row views.
int32_t setup(qn_touch_listview* v) {
    const tab_page* p = v && v->listview ? page_of(v->listview->name) : nullptr;
    if (!p) return -1;
    static constexpr const char* kViews[][2] = {{"imageview", "iv_cover"},
                                                 {"imageview", "iv_menu"},
                                                 {"imageview", "iv_playing"},
                                                 {"imageview", "iv_line"},
                                                 {"textview", "tv_title"}};
    qn_row_template entries[std::size(kViews)] = {};
    for (size_t i = 0; i < std::size(kViews); ++i) {
        std::snprintf(entries[i].kind, sizeof entries[i].kind, "%s", kViews[i][0]);
        std::snprintf(entries[i].name, sizeof entries[i].name, "%s%s", p->stem, kViews[i][1]);
    }
    return qn_listview_setup_row_views(v, entries, int32_t(std::size(kViews)));
}

// Answers 1 on every path, also when the tap opens nothing.
int32_t on_click(const tab_page& p, qn_view* group, wmt_view* layer) {
    qn_listview* lv = qn_listview_of_group(group, layer);
    const int32_t row = qn_listview_touched_row(lv);
    // The limit is the page's own row count, not kRows: on the Qobuz home page row 3 must stop
    // here, since its null in `opens` would otherwise be taken for the log-out row.
    if (!lv || !lv->activity || row < 0 || row >= row_count(p)) return 1;
    if (const char16_t* key = p.opens[row]) {
        // A second tap while the list with this key is open makes no second one. Row 1 of the
        // Tidal home page, for example, opens "vg_listview_tidal_item" with the key
        // "tidal_home_albums".
        if (!qn_activity_has_listview_key(lv->activity, key))
            qn_listview_create(lv->activity, p.item_kind, key);
        return 1;
    }
    // Only a row with a null key gets here. While no log-out hook is set, the tap does nothing.
    const qn_listview_touch_hooks* h = qn_listview_get_touch_hooks();
    if (h && h->streaming_logout) h->streaming_logout(lv->activity, p.service);
    return 1;
}

// The callback signature has no room for a page, so the page number is a template argument and
// each number gives a function of its own.
template <int32_t N>
int32_t load_page(qn_touch_listview* v, qn_list** page, int32_t size, int32_t* count) {
    return load(kPages[N], v, page, size, count);
}

template <int32_t N>
int32_t click_page(qn_view* group, wmt_view* layer, wmt_event*) {
    return on_click(kPages[N], group, layer);
}

}  // namespace

// The numbers in these four loaders are positions in kPages and must follow it when the table
// changes.
int32_t qn_tidal_home_page_load(qn_touch_listview* v, qn_list** page, int32_t size, int32_t* n) {
    return load_page<0>(v, page, size, n);
}
int32_t qn_tidal_collect_page_load(qn_touch_listview* v, qn_list** page, int32_t size,
                                   int32_t* n) {
    return load_page<1>(v, page, size, n);
}
int32_t qn_qobuz_home_page_load(qn_touch_listview* v, qn_list** page, int32_t size, int32_t* n) {
    return load_page<2>(v, page, size, n);
}
int32_t qn_qobuz_collect_page_load(qn_touch_listview* v, qn_list** page, int32_t size,
                                   int32_t* n) {
    return load_page<3>(v, page, size, n);
}
// Unlike the loaders and click handlers, these carry no page number: setup reads the page from the
// list's name.
int32_t qn_tidal_home_setup_rows(qn_touch_listview* v) { return setup(v); }
int32_t qn_tidal_collect_setup_rows(qn_touch_listview* v) { return setup(v); }
int32_t qn_qobuz_home_setup_rows(qn_touch_listview* v) { return setup(v); }
int32_t qn_qobuz_collect_setup_rows(qn_touch_listview* v) { return setup(v); }
int32_t qn_tidal_home_on_click(qn_view* g, wmt_view* l, wmt_event* e) { return click_page<0>(g, l, e); }
int32_t qn_tidal_collect_on_click(qn_view* g, wmt_view* l, wmt_event* e) { return click_page<1>(g, l, e); }
int32_t qn_qobuz_home_on_click(qn_view* g, wmt_view* l, wmt_event* e) { return click_page<2>(g, l, e); }
int32_t qn_qobuz_collect_on_click(qn_view* g, wmt_view* l, wmt_event* e) { return click_page<3>(g, l, e); }

void qn_streaming_pages_install(void) {
    // One entry for each page, in the order of kPages; the loop below joins the two tables by
    // index alone. A page added to kPages needs its entry here too, or the loop would read past
    // the end.
    static constexpr struct {
        qn_listview_page_loader load;
        int32_t (*setup)(qn_touch_listview*);
        qn_view_gesture_fn click;
    } kSlots[] = {
        {qn_tidal_home_page_load, qn_tidal_home_setup_rows, qn_tidal_home_on_click},
        {qn_tidal_collect_page_load, qn_tidal_collect_setup_rows, qn_tidal_collect_on_click},
        {qn_qobuz_home_page_load, qn_qobuz_home_setup_rows, qn_qobuz_home_on_click},
        {qn_qobuz_collect_page_load, qn_qobuz_collect_setup_rows, qn_qobuz_collect_on_click},
    };
    // Registers each page's three functions under its kind. The small handler among the arguments
    // does nothing and answers 0.
    for (size_t i = 0; i < std::size(kPages); ++i)
        streaming_item_fill_desc(kPages[i].kind, kSlots[i].load, kSlots[i].setup, kSlots[i].click,
                                 nullptr, [](qn_view*, wmt_view*, wmt_event*) { return 0; },
                                 nullptr);
}

void qn_streaming_lists_install(void) {
    qn_tidal_item_listview_install();
    qn_qobuz_item_listview_install();
    qn_streaming_pages_install();
}
