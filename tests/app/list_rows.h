// Rows of a live list view as a person meets them: a finger down on a row and its click as the
// touch dispatch delivers them, and the names of the rows loaded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/rows.h"
#include "quarn/system/utf.h"

namespace list_rows {

inline void tap_row(qn_listview* lv, int32_t n) {
    ASSERT_NE(lv, nullptr);
    wmt_event e{};
    e.type = WMT_EV_ACTION_DOWN;
    e.x = 100;
    e.y = n * lv->row_height + lv->row_height / 2;
    ::testing::internal::CaptureStdout();
    lv->root->gestures.down(lv->root, lv->view, &e);
    e.type = WMT_EV_GESTURE_CLICK;
    qn_listview_rows_on_touch(lv->view, lv->touch->inner, &e);
    ::testing::internal::GetCapturedStdout();
}

inline std::vector<std::string> names(qn_listview* lv) {
    std::vector<std::string> out;
    for (int32_t i = 0; lv && i < lv->touch->row_count; ++i) {
        qn_media_record r{};
        if (qn_listview_row_record(lv, i, &r) != 0) continue;
        char text[1040] = "";
        qn_utf16_to_utf8(r.name, text, sizeof text);
        out.push_back(text);
    }
    return out;
}

}  // namespace list_rows
