// The list slots of the search history and the play-information list, filled at start-up.
#include "app/tidal_search/search_private.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/gestures.h"

namespace {

// Takes a gesture and does nothing, for slots where a tap or long press should have no effect.
int32_t nothing(qn_view*, wmt_view*, wmt_event*) { return 0; }

}  // namespace

void qn_tidal_search_install(void) {
    using namespace qn_search;
    // Page loading, row set-up and click are the list's own; the long press is filled with the
    // empty handler.
    qn_listview_fill_desc(kHistoryList, qn_tidal_record_page_load, nullptr);
    qn_listview_fill_desc_rows(kHistoryList, qn_tidal_record_setup_rows, nullptr,
                               qn_tidal_record_on_click);
    qn_listview_fill_desc_long_press(kHistoryList, nothing);

    qn_listview_fill_desc(kPlayInfoList, qn_play_info_page_load, nullptr);
    qn_listview_fill_desc_rows(kPlayInfoList, qn_play_info_setup_rows, nullptr, nothing);
    // Static, so the table's address stays valid after this function returns. Only the drag is
    // particular to this list; fling, down and scroll end are the shared list handlers.
    static const qn_view_gestures kPlayInfo = {
        .drag = qn_play_info_on_drag,
        .fling = qn_listview_on_fling,
        .click = nothing,
        .down = qn_listview_on_down,
        .long_press = nothing,
        .scroll_end = qn_listview_on_scroll_end,
        .up = nullptr,
        .move = nullptr,
    };
    qn_listview_fill_desc_gestures(kPlayInfoList, &kPlayInfo);
}
