// The ticked songs of a bulk operation (qn_listview_take_ticked): the list's facts a removal
// needs and each ticked song's record, read from the list on the GUI thread when the operation
// starts. Private to the list framework.
#pragma once

#include <cstdint>
#include <vector>

#include "musicdb/media_record.h"

struct qn_listview;

// What a removal needs to know of its list, so that no other thread reads the list view.
struct qn_removal_list {
    char name[64];
    char16_t key[260];
    // Rows a folder list shows before its songs, which the player's index does not count.
    int32_t row_offsets;
    // The list lays its rows out (it has a touch list view): removals keep the player's index
    // right.
    int32_t lays_out_rows;
};

struct qn_ticked_row {
    int32_t position;  // the song's list position when the operation started
    qn_media_record record;
};

struct qn_ticked_rows {
    qn_removal_list list;
    std::vector<qn_ticked_row> rows;  // by position, first to last
};

// GUI thread: the facts of a list view.
qn_removal_list qn_removal_list_of(const qn_listview* listview);

// GUI thread: reads the list again from its data key (its first page, the rest as it is drawn)
// without making it anew, so that its multi-select bar, its place and the dialogs over it stay.
// In multi-select the ticks stay on their songs; the ticks of songs that left the list go.
void qn_listview_refresh_keeping_ticks(qn_listview* listview);
// GUI thread: drops the ticks (or, after "select all", the unticks) of songs no longer in the
// list, and shows the bar's new count.
void qn_listview_drop_gone_ticks(qn_listview* listview);
