// The ticked songs of a bulk operation (qn_listview_take_ticked): the list's facts a removal
// needs and each ticked song's key and place, found on the GUI thread when the operation starts;
// their records are read by the operation's own thread, a stretch at a time. Private to the list
// framework.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lists/listview/song_key.h"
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

// A ticked song as the GUI thread found it: its key and its place in the list then.
struct qn_ticked_song {
    int32_t position;
    qn_song_key key;
};

// A ticked song with its record, as the operation's thread reads it.
struct qn_ticked_row {
    int32_t position;  // the song's list position when the operation started
    size_t index;      // its place among the ticked songs (qn_ticked_rows::songs)
    qn_media_record record;
};

struct qn_ticked_rows {
    qn_removal_list list;
    std::vector<qn_ticked_song> songs;  // by position, first to last
    size_t read = 0;                    // the songs the operation's thread has read so far
};

// GUI thread: the facts of a list view.
qn_removal_list qn_removal_list_of(const qn_listview* listview);

// The operation's thread: the next stretch of ticked songs (at most 256) with their records, read
// from the list as it stands now under the database lock, which is let go between stretches.
// `rows_gone` is the rows of this list the operation itself took out so far (a removal's; an
// addition's 0): the songs after them stand that much higher. A song found elsewhere in the list
// (another job moved the rows) is found by its key; one that left the list is passed over and
// logged. Empty once every song was read.
void qn_ticked_rows_next(qn_ticked_rows* rows, int32_t rows_gone,
                         std::vector<qn_ticked_row>* stretch);

// GUI thread: reads the list again from its data key (its first page, the rest as it is drawn)
// without making it anew, so that its multi-select bar, its place and the dialogs over it stay.
// In multi-select the ticks stay on their songs; the ticks of songs that left the list go.
void qn_listview_refresh_keeping_ticks(qn_listview* listview);
// GUI thread: ticks every song the list holds now (one pass over its keys), and only those: a
// song that comes into the list later is not ticked.
void qn_listview_tick_every_song(qn_listview* listview);
// GUI thread: drops the ticks of songs no longer in the list, and shows the bar's new count.
void qn_listview_drop_gone_ticks(qn_listview* listview);
