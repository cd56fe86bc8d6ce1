// Ticks in multi-select as a person makes them, for tests that drive a list view without its
// rows on screen: the song at a list position is found in the list's table and its tick toggled,
// as a tap on its row does.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "musicdb/music_db_read.h"

namespace tick_rows {

// The id of the song at position `row` of the list `key`; 0 past its end.
inline int32_t id_at(const char16_t* key, int32_t row) {
    qn_media_record r{};
    qn_select_music_db(&r, row, 1, QN_SELECT_RECORD, key);
    return r.id;
}

inline void tick(qn_listview* lv, std::initializer_list<int32_t> rows) {
    for (int32_t row : rows) {
        qn_media_record r{};
        qn_select_music_db(&r, row, 1, QN_SELECT_RECORD, lv->key);
        qn_listview_toggle_tick(lv, &r);
    }
}

}  // namespace tick_rows
