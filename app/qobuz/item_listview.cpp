// The Qobuz item list "vg_listview_qobuz_item": its descriptor's page loader, row template,
// tap, scroll end and init step, filled in at start-up.
#include "app/qobuz/item_lists.h"
#include "app/qobuz/qobuz.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/gestures.h"

// Ties the shared streaming list engine to the Qobuz service record and registers the result as a
// list kind. The thin wrappers pass `kQobuzItems` on where the engine needs it and so have the
// plain signatures a descriptor takes. `qn_qobuz_item_listview_install` hands them to
// `streaming_item_fill_desc`, which fills the descriptor in steps: page loader, row setup,
// gestures and, if given, the init step.
int32_t qn_qobuz_item_page_load(qn_touch_listview* view, qn_list** page, int32_t page_size,
                                int32_t* count) {
    return streaming_item_page_load(kQobuzItems, view, page, page_size, count);
}

int32_t qn_qobuz_item_setup_rows(qn_touch_listview* view) {
    return streaming_item_setup_rows(kQobuzItems, view);
}

int32_t qn_qobuz_item_on_click(qn_view* group, wmt_view* layer, wmt_event* event) {
    return streaming_item_on_click(kQobuzItems, group, layer, event);
}

// Needs no service record, because the refresh test looks only at scroll and touch state.
int32_t qn_qobuz_item_on_scroll_end(qn_view* group, wmt_view* layer, wmt_event* event) {
    return streaming_item_on_scroll_end(group, layer, event);
}

int32_t qn_qobuz_item_open_sublist(qn_listview* listview, const qn_media_record* row,
                                   const char* text, int32_t instance) {
    return streaming_item_open_sublist(kQobuzItems, listview, row, text, instance);
}

void streaming_item_fill_desc(const char* kind, qn_listview_page_loader load,
                              int32_t (*setup)(qn_touch_listview*), qn_view_gesture_fn click,
                              qn_view_gesture_fn scroll_end, qn_view_gesture_fn long_press,
                              qn_listblock_fn init) {
    qn_listview_fill_desc(kind, load, nullptr);
    // The tap handler is registered here and again in the gesture record below; a change must
    // reach both.
    qn_listview_fill_desc_rows(kind, setup, nullptr, click);
    qn_view_gestures g{};
    g.drag = qn_listview_on_scroll;
    g.fling = qn_listview_on_fling;
    g.click = click;
    g.down = qn_listview_on_down;
    g.long_press = long_press;
    // Only scroll end has a fallback; a null `long_press`, as Qobuz passes, is stored as null.
    g.scroll_end = scroll_end ? scroll_end : qn_listview_on_scroll_end;
    qn_listview_fill_desc_gestures(kind, &g);
    if (init) qn_listview_fill_desc_init(kind, init);
}

void qn_qobuz_item_listview_install(void) {
    streaming_item_fill_desc(kQobuzItems.kind, qn_qobuz_item_page_load, qn_qobuz_item_setup_rows,
                             qn_qobuz_item_on_click, qn_qobuz_item_on_scroll_end, nullptr,
                             qn_qobuz_list_load);
}
