// Rows drawn from the committed "vg_listview_all" layout and the theme's row pictures over a
// small library, compared with reference pictures: the songs with their covers, titles, artists
// and the playing mark; multi-select mode; and an empty list's message in row 0.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "quarn/graphics/graphics.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/guiservices/system_record.h"
#include "quarn/layout/layout.h"
#include "lists/listthread/listthread.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/operations.h"
#include "lists/listview/rows.h"
#include "quarn/widgets/widgets.h"
#include "tests/listview/row_ops_fixture.h"
#include "tests/support/real_font.h"
#include "tests/support/refimage.h"
#include "tests/support/wait.h"

namespace {

namespace fs = std::filesystem;
using listview_test::fake_activity;

qn_media_record g_playing{};

class RowPictures : public row_ops_test::RowOps {
protected:
    void SetUp() override {
        RowOps::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The player plays "all" at the record a test puts in g_playing.
        static qn_listview_row_services s{};
        s.player_open = [] { return 1; };
        s.player_state = [] { return 0; };
        s.player_list = [](char16_t* key, int32_t offsets[2], qn_media_record* current) {
            if (key) std::memcpy(key, u"all", 8);
            if (offsets) offsets[0] = offsets[1] = 0;
            if (current) *current = g_playing;
        };
        qn_listview_set_row_services(&s);
    }
    // The list's worker marks it ready after its first load; until then rows show the spinner.
    static qn_listview* ready(qn_listview* lv) {
        qn_test::eventually([&] { return !lv || qn_list_is_ready(lv->root); },
                            qn_test::kGuard, std::chrono::milliseconds(10));
        EXPECT_TRUE(lv && qn_list_is_ready(lv->root));
        return lv;
    }
    // The list's rows drawn into a canvas of the list's size over its background.
    std::vector<uint32_t> draw(qn_listview* lv, int32_t w, int32_t h) {
        return RowOps::draw(lv, w, h, 0xFF111317u);
    }
};

// All songs: a cover, the title and artist (no length: the scan read none); the playing row in
// the accent with its mark. In multi-select mode the rows move 26 pixels right, the selection
// box shows, and the pictures and texts keep their order.
TEST_F(RowPictures, AllSongsAndMultiSelect) {
    qn_listview* lv = ready(qn_listview_create(fake_activity(), "vg_listview_all", u"all"));
    ASSERT_NE(lv, nullptr);
    EXPECT_EQ(lv->text_templates, 3);
    EXPECT_GE(lv->image_templates, 8);
    ASSERT_GE(lv->cover_template, 0);
    ASSERT_EQ(qn_listview_row_record(lv, 1, &g_playing), 0);
    const int32_t h = 5 * lv->row_height;
    std::vector<uint32_t> px = draw(lv, 360, h);
    EXPECT_EQ(lv->playing_mark_row, 1);
    EXPECT_TRUE(qn_test::matches_reference("listview_rows_all", px.data(), 360, h, 360, 2, 40));
    lv->multi_select_mode = 1;
    px = draw(lv, 360, h);
    EXPECT_TRUE(qn_test::matches_reference("listview_rows_multi_select", px.data(), 360, h, 360, 2, 40));
    EXPECT_EQ(qn_listview_destroy(lv), 0);
}

// Lists the worker has no loader for take their rows from their page loader alone: they are
// ready (no spinner on their rows) as soon as they are made, and stay so when reloaded.
TEST_F(RowPictures, ListsWithoutAWorkerLoaderAreReadyWithTheirRows) {
    const struct {
        const char* name;
        const char16_t* key;
    } lists[] = {
        {"vg_listview_songs_of_an_album_and_an_artist", u"artist\\Artist\\Album"},
        {"vg_listview_songs_of_artist_all", u"artist\\Artist"},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        qn_listblock_req probe{};
        qn_list_thread_bind_loader(&probe, l.name);
        EXPECT_EQ(probe.load, nullptr);
        qn_listview* lv = qn_listview_create(fake_activity(), l.name, l.key);
        ASSERT_NE(lv, nullptr);
        EXPECT_EQ(lv->touch->row_count, 12);
        EXPECT_TRUE(qn_list_is_ready(lv->root));
        qn_listview_post_reload(lv);
        EXPECT_TRUE(qn_list_is_ready(lv->root));
        EXPECT_EQ(qn_listview_destroy(lv), 0);
    }
}

// A redraw of a band binds only the rows it meets (nothing is drawn below them).
TEST_F(RowPictures, OnlyRowsThatMeetTheRectAreBound) {
    qn_listview* lv = ready(qn_listview_create(fake_activity(), "vg_listview_all", u"all"));
    ASSERT_NE(lv, nullptr);
    const int32_t rh = lv->row_height;
    std::vector<uint32_t> px(size_t(360) * 4 * rh, 0xFF000000u);
    qn_canvas canvas{};
    canvas.pixels = px.data();
    canvas.stride = canvas.width = 360;
    canvas.height = 4 * rh;
    font_->attach(&canvas);
    const wmt_rect band = {0, rh + 5, 360, 10};  // inside row 1
    lv->touch->inner->on_draw_rect(nullptr, lv->touch->inner, &canvas, &band);
    auto row_touched = [&](int32_t row) {
        for (int32_t y = row * rh; y < (row + 1) * rh; ++y)
            for (int32_t x = 0; x < 360; ++x)
                if (px[size_t(y) * 360 + x] != 0xFF000000u) return true;
        return false;
    };
    EXPECT_FALSE(row_touched(0));
    EXPECT_TRUE(row_touched(1));
    EXPECT_FALSE(row_touched(2));
    EXPECT_EQ(qn_listview_destroy(lv), 0);
}

}  // namespace
