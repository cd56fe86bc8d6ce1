// The internet radio station lists "vg_listview_radio_item##n": the framework's half (the page
// loader that sizes the list, the item getter by data key, the tap guard) and the hooks through
// which the radio module fills, reads and draws the rows. The rows are the radio module's
// records (stations, provinces or own stations), not qn_media_record: every framework path that
// reads a row of these lists goes through the row_record hook.
#pragma once

#include <cstdint>

struct qn_list;
struct qn_listview;
struct qn_media_record;
struct qn_touch_listview;
struct qn_view;

// Row types of a radio list, by its data key.
enum : int32_t {
    QN_RADIO_ROW_STATION = 0,   // radio_station
    QN_RADIO_ROW_PROVINCE = 1,  // radio_province ("list_radio_province")
    QN_RADIO_ROW_OWN = 2,       // qn_media_record (keys beginning "list_radio_self")
};

// Filled by the radio module at start-up; an absent entry does nothing.
struct qn_listview_radio_hooks {
    // Makes the page list for the list view's key and fills it: 0, or -1.
    int32_t (*load)(qn_listview* listview, qn_list** list, int32_t* count);
    // Row n as a media record (a station: id in ck_id, province in dis_id, URL in path): 0, -1.
    int32_t (*row_record)(qn_listview* listview, int32_t row, qn_media_record* out);
};
void qn_listview_set_radio_hooks(const qn_listview_radio_hooks* hooks);

// The descriptor's page loader: the radio load, then the fixed-height flag and the counters
// (the whole list is one page). The count, or -1 for a null argument or a failed load.
int32_t qn_radio_listview_page_load(qn_touch_listview* view, qn_list** page, int32_t page_size,
                                    int32_t* total);
// The row type of a radio data key.
int32_t qn_radio_listview_row_type(const char16_t* key);
// Item `index` of the list and its row type (by the list view's key); null when out of range.
void* qn_radio_listview_get_item(qn_listview* listview, qn_list* list, int32_t index,
                                 int32_t* type);
// Row n of a radio list as a media record (the row_record hook): 0, or -1.
int32_t qn_radio_listview_row_record(qn_listview* listview, int32_t row, qn_media_record* out);

// What a tap hands the guard: the name of a view and a coordinate inside it.
struct qn_listview_touch_record {
    const char* view_name;
    int32_t coordinate;
};
// -1 (ignore the tap) when the named view exists under `view` and the coordinate lies beyond
// its content height, and for a null argument; otherwise 0.
int32_t qn_listview_row_fits(qn_view* view, const qn_listview_touch_record* touch);
