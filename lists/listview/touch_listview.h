// The touch list view "qn_touch_listview": the view group that holds the row views of a list
// view. Its single child, the inner view group "vg_of_listview", carries one row view per shown
// row. It keeps the counters of the loaded page (page start, block size, page size, row count)
// and lays rows out when a page is handed to it with set_data_list.
#pragma once

#include <cstdint>

#include "quarn/widgets/view_base.h"

struct qn_listview;
struct qn_list;

struct qn_touch_listview {
    qn_view base;
    char list_name[64];   // the owning list's name after its first "_"
    qn_view* inner;       // "vg_of_listview", the only child
    qn_list* data_list;   // the rows' data (the list view's page list)
    qn_list* row_cache;   // not made by the framework: rows are made anew without it
    qn_list* clone_list;  // qn_view pointers, scratch of a row clone
    int32_t selected_row;
    qn_bitmap* highlight;  // drawn at the selected row when set
    int32_t page_size;     // rows one load reads
    int32_t fixed_height;  // the list's view group keeps at least its layout height
    int32_t page_start;    // first row of the loaded page
    int32_t row_count;     // rows of the whole list
    int32_t block_size;    // rows in the loaded page
    int32_t shown_from, shown_to;
    int32_t part_count;    // rows per row template; 1: one view group per row
    int32_t letter_index;  // sorted by name: offers the A-Z index
    char16_t key[260];
    qn_listview* listview;  // the owning list view, or null

    qn_touch_listview* (*set_row_count)(qn_touch_listview* view, int32_t value);
    qn_touch_listview* (*set_page_start)(qn_touch_listview* view, int32_t value);
    qn_touch_listview* (*set_block_size)(qn_touch_listview* view, int32_t value);
    qn_touch_listview* (*set_page_size)(qn_touch_listview* view, int32_t value);
    // Takes a data list and lays rows first .. first + min(rows, items) out: 0, -6 for a null
    // view or list.
    int32_t (*set_data_list)(qn_touch_listview* view, qn_list* list, int32_t first, int32_t rows,
                             int32_t clear);
    qn_view* (*make_row)(qn_touch_listview* view, int32_t row, qn_view* existing, int32_t selected);
    int32_t (*get_selected_row)(qn_touch_listview* view);
    // Removes and destroys row views: only the first for mode 1, all otherwise. The count.
    int32_t (*free_row_views)(qn_touch_listview* view, int32_t mode);
};

int32_t qn_touch_listview_register(void);
// -5 (logged "Can't unload %d.") while touch list views live.
int32_t qn_touch_listview_unregister(void);
