// The streaming item lists of both services, built alike: one engine driven by a service record
// (its prefix, list kind, search prefix and stored-rows reader). The Qobuz list is made in this
// module, the Tidal list in app/tidal_search.
#pragma once

#include <cstdint>

#include "quarn/graphics/graphics.h"
#include "lists/listview/descriptors.h"

struct qn_list;
struct qn_listview;
struct qn_media_record;
struct qn_touch_listview;
struct qn_view;

struct streaming_item_service {
    bool qobuz;
    const char16_t* prefix;  // "tidal_"
    const char* kind;        // "vg_listview_tidal_item"
    int32_t (*load_cached)(qn_listview* listview, qn_list* rows);
};

extern const streaming_item_service kTidalItems;
extern const streaming_item_service kQobuzItems;

int32_t streaming_item_page_load(const streaming_item_service& s, qn_touch_listview* view,
                                 qn_list** page, int32_t page_size, int32_t* count);
int32_t streaming_item_setup_rows(const streaming_item_service& s, qn_touch_listview* view);
int32_t streaming_item_on_click(const streaming_item_service& s, qn_view* group,
                                wmt_view* layer, wmt_event* event);
int32_t streaming_item_on_scroll_end(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t streaming_item_open_sublist(const streaming_item_service& s, qn_listview* listview,
                                    const qn_media_record* row, const char* text,
                                    int32_t instance);

// Which row template a list uses.
enum item_template : int32_t { ITEM_TRACKS, ITEM_ENTRIES, ITEM_PICKER };
item_template streaming_item_template(const streaming_item_service& s, const char* group,
                                      const char16_t* key);

// What a tap on row `row` of a list does.
enum item_tap_kind : int32_t {
    TAP_NOTHING,
    TAP_PLAY,
    TAP_OPEN,  // opens `key` as `instance` of the list kind
    TAP_ADD,   // the picker: the row goes to the add job
};
struct item_tap {
    item_tap_kind kind;
    char16_t key[520];
    int32_t instance;
    bool by_path;  // the list thread's item key (else its item id) names the item
    bool search;   // a search sub-list: the key is complete, no "##" and name follow
};
item_tap streaming_item_tap(const streaming_item_service& s, const char* group,
                            const char16_t* key, const qn_media_record& row);

// Fills a list kind's descriptor: page loader, row template, the default gestures with the
// given tap, scroll end (null: the default) and long press, and the init step (null: kept).
void streaming_item_fill_desc(const char* kind, qn_listview_page_loader load,
                              int32_t (*setup)(qn_touch_listview*), qn_view_gesture_fn click,
                              qn_view_gesture_fn scroll_end, qn_view_gesture_fn long_press,
                              qn_listblock_fn init);
