// The playlist chooser of a streaming row: the user's own playlists of the row's service
// ("vg_listview_tidal_item##60" or "vg_listview_qobuz_item##60"), opened over the current list
// and keyed by it, holding a heap copy of the row as its attached item (freed with the list
// view). A tap on a playlist hands it to the list thread, which adds the item to it.
#include <cstring>
#include <string>
#include <string_view>

#include "quarn/host/host.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/listview.h"
#include "lists/listview/online_edits.h"
#include "lists/listview/operations.h"
#include "lists/listview/registry.h"
#include "lists/listview/row_menu.h"

namespace {

constexpr char kMenuName[] = "vg_listview_menu";

struct chooser_of {
    const char* name;
    const char16_t* prefix;
};
constexpr chooser_of kTidal = {"vg_listview_tidal_item##60", u"tidal_collect_playlist##"};
constexpr chooser_of kQobuz = {"vg_listview_qobuz_item##60", u"qobuz_collect_playlist##"};

qn_media_record* heap_copy(const qn_media_record& record) {
    auto* copy = static_cast<qn_media_record*>(qn_malloc(sizeof(qn_media_record)));
    if (copy) std::memcpy(copy, &record, sizeof *copy);
    return copy;
}

// Opens the chooser with the key and attaches the copy, which the chooser owns from then on.
void open_chooser(qn_activity* a, const chooser_of& c, std::u16string key, qn_media_record* copy) {
    if (key.size() > QN_LIST_KEY_MAX) key.resize(QN_LIST_KEY_MAX);
    qn_listview* lv = qn_activity_has_listview_key(a, key.c_str())
                          ? nullptr
                          : qn_listview_create(a, c.name, key.c_str());
    if (!lv) {
        qn_free(copy);
        return;
    }
    qn_free(lv->user_data);
    lv->user_data = copy;
}

}  // namespace

int32_t qn_menu_choose_online_playlist(qn_activity* activity, qn_listview* menu,
                                       const qn_media_record* record) {
    if (!activity || !record) return 0;
    qn_media_record* copy = heap_copy(*record);
    if (!copy) return -1;
    // The menu goes first: keep its key.
    char16_t menu_key_copy[QN_LIST_KEY_MAX + 1] = {};
    if (menu) std::u16string_view(menu->key).substr(0, QN_LIST_KEY_MAX).copy(menu_key_copy, QN_LIST_KEY_MAX);
    const bool qobuz = std::u16string_view(menu_key_copy).find(u"qobuz_") != std::u16string_view::npos;
    qn_listview* open = nullptr;
    qn_activity_find_listview(activity, kMenuName, &open);
    if (menu && open == menu) qn_listview_destroy(menu);
    qn_listview* source = nullptr;
    qn_activity_current_listview(activity, &source);
    if (!source) {
        qn_free(copy);
        return 0;
    }
    // The menu key is "menu_" and the key of the list the row came from: lists of one layer
    // share a z-order, so the current list may be a page under that list.
    const std::u16string_view menu_key(menu_key_copy);
    const std::u16string_view source_key =
        menu_key.starts_with(u"menu_") ? menu_key.substr(5) : std::u16string_view(source->key);
    const chooser_of& c = qobuz ? kQobuz : kTidal;
    open_chooser(activity, c, std::u16string(c.prefix) + std::u16string(source_key), copy);
    return 0;
}

int32_t qn_listview_open_online_playlist(qn_activity* activity, const qn_media_record* record,
                                         const char16_t* key) {
    if (!activity || !record || !key) return 0;
    qn_media_record* copy = heap_copy(*record);
    if (!copy) return -1;
    const qn_row_ops_services& s = qn_row_ops_services_get();
    const bool qobuz = s.is_online_source
                           ? s.is_online_source(key, u"qobuz_") != 0
                           : std::u16string_view(key).find(u"qobuz_") != std::u16string_view::npos;
    const chooser_of& c = qobuz ? kQobuz : kTidal;
    open_chooser(activity, c, std::u16string(c.prefix) + u"_tracks", copy);
    return 0;
}
