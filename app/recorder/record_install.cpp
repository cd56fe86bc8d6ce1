// The start-up install: the recorder's list descriptors, the title bar's back and settings
// hooks, the multi-select remove and the empty recordings list's text.
#include "app/recorder/recorder.h"
#include "app/recorder/recorder_private.h"
#include "lists/listview/rows.h"
#include "lists/listview/song_dialogs.h"
#include "lists/listview/title_bar.h"

// Connects the recorder to the shared list, title bar and dialog code at start-up. Each service
// table is fetched, given the recorder's hooks and set back whole, so hooks already in it stay.
// Hooks that need the recorder's state look up the instance when they run and cope with a missing
// one.
void qn_record_install_lists(void);
void qn_record_install_settings_lists(void);

void install_recorder(void) {
    qn_record_install_lists();
    qn_record_install_settings_lists();

    // Static, so the address handed over stays valid after this function returns.
    static qn_sub_back_services chrome{};
    chrome = qn_sub_back_services_get();
    chrome.record_on_back = [](qn_activity* a) { return qn_record_on_back(a) == -1 ? 0 : 1; };
    chrome.record_set_open = [](qn_activity* a) {
        qn_record_set_listview_create(a, u"record_set");
    };
    chrome.record_setting = [](qn_activity* a) -> int32_t {
        qn_record_instance* r = qn_record_get_instance();
        if (!r || !a || !qn_activity_find_view(a, "vg_record_orlo")) return -1;
        return r->settings_row < 0 ? 4 : r->settings_row;
    };
    qn_set_sub_back_services(&chrome);

    static qn_song_op_services ops{};
    ops = qn_song_op_services_get();
    ops.record_remove_selected = [](qn_activity* a) {
        qn_record_instance* r = qn_record_get_instance();
        if (!r) return;
        // Set before the dialog opens: its confirmation reads the flag to choose between the
        // ticked rows and the touched one.
        r->remove_selected = 1;
        qn_record_remove_dialog_open(nullptr, a);
    };
    qn_song_op_set_services(&ops);

    static qn_listview_row_services rows{};
    rows = qn_listview_row_services_get();
    rows.recorder_no_storage = [] {
        const qn_record_instance* r = qn_record_get_instance();
        // Without an instance the answer is 0; storage is set by each load of the recordings list.
        return r && r->storage == 0 ? 1 : 0;
    };
    qn_listview_set_row_services(&rows);
}
