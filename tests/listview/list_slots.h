// Screens above the list framework open lists without a library behind them: this fills every
// list's page-loader slot with a loader of one empty row while a test runs, and puts the real
// slots back afterwards.
#pragma once

#include <vector>

#include "lists/listview/descriptors.h"
#include "lists/listview/listview.h"
#include "quarn/system/list.h"

namespace listview_test {

inline int32_t one_row(qn_touch_listview* view, qn_list** page, int32_t, int32_t* total) {
    if (!*page) *page = qn_list_create(16, int32_t(sizeof(qn_media_record)), 16);
    qn_media_record row{};
    qn_list_clear(*page);
    qn_list_append(*page, &row);
    view->row_count = view->page_size = view->block_size = 1;
    *total = 1;
    return 1;
}

class one_row_lists {
public:
    one_row_lists() {
        const qn_listview_desc* d = qn_listview_desc_table();
        for (int32_t i = 0; i < QN_LISTVIEW_DESC_ROWS; ++i) {
            saved_.push_back(d[i]);
            qn_listview_fill_desc(d[i].handler.name, one_row, nullptr);
        }
    }
    ~one_row_lists() {
        for (const qn_listview_desc& d : saved_)
            qn_listview_fill_desc(d.handler.name, d.loader, d.destroy_hook);
    }
    one_row_lists(const one_row_lists&) = delete;
    one_row_lists& operator=(const one_row_lists&) = delete;

private:
    std::vector<qn_listview_desc> saved_;
};

}  // namespace listview_test
