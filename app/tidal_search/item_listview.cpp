// The Tidal item list "vg_listview_tidal_item": its descriptor's page loader, row template,
// tap, scroll end, row binder and init step (the list framework's Tidal fetch, storing through
// the streaming lists' row store), filled in at start-up.
#include <string_view>

#include "app/qobuz/item_lists.h"
#include "app/tidal_search/tidal_search.h"
#include "lists/listview/gestures.h"
#include "lists/listview/loaders.h"
#include "lists/listview/rows.h"

namespace {

int32_t no_long_press(qn_view*, wmt_view*, wmt_event*) { return 0; }

int32_t session_of_account(char* session_id, int32_t* user_id) {
    if (!qn_tidal_is_logged_in()) return 0;
    qn_tidal_get_session_id(session_id);
    *user_id = qn_tidal_get_user_id();
    return session_id[0] ? 1 : 0;
}

}  // namespace

int32_t qn_tidal_item_page_load(qn_touch_listview* view, qn_list** page, int32_t page_size,
                                int32_t* count) {
    return streaming_item_page_load(kTidalItems, view, page, page_size, count);
}

int32_t qn_tidal_item_setup_rows(qn_touch_listview* view) {
    return streaming_item_setup_rows(kTidalItems, view);
}

int32_t qn_tidal_item_on_click(qn_view* group, wmt_view* layer, wmt_event* event) {
    return streaming_item_on_click(kTidalItems, group, layer, event);
}

int32_t qn_tidal_item_on_scroll_end(qn_view* group, wmt_view* layer, wmt_event* event) {
    return streaming_item_on_scroll_end(group, layer, event);
}

int32_t qn_tidal_item_open_sublist(qn_listview* listview, const qn_media_record* row,
                                   const char* text, int32_t instance) {
    return streaming_item_open_sublist(kTidalItems, listview, row, text, instance);
}

int32_t qn_tidal_item_bind_row(wmt_view* layer, qn_view* view, qn_canvas* canvas,
                               const wmt_rect* rect, int32_t n, int32_t first) {
    return qn_listview_bind_row(layer, view, canvas, rect, n, first);
}

int32_t qn_tidal_is_tidal_name(const char16_t* text) {
    return text && std::u16string_view(text).find(u"tidal_") != std::u16string_view::npos ? 1 : 0;
}

void qn_tidal_item_listview_install(void) {
    streaming_item_fill_desc(kTidalItems.kind, qn_tidal_item_page_load, qn_tidal_item_setup_rows,
                             qn_tidal_item_on_click, qn_tidal_item_on_scroll_end, no_long_press,
                             qn_tidal_list_fetch);
    // The list framework's Tidal fetch asks the account for its session and stores through the
    // streaming lists' rows.
    static qn_tidal_list_client client = *qn_tidal_default_list_client();
    client.session = session_of_account;
    client.item_list_load = qn_tidal_item_list_load;
    qn_tidal_set_list_client(&client);
}
