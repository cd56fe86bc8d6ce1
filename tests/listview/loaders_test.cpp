// Page rules of the loaders, the item cache of edge rows, the recently-added wait, the touch
// list view's layout and the class's unregistering.
#include <atomic>

#include "quarn/guiservices/gui_msg.h"
#include "quarn/system/messager.h"

#include "tests/listview/listview_fixture.h"

namespace {

using listview_test::ListView;

// Puts a loaded page of `block` rows at `start` in place, as a previous load would have.
void place_page(qn_listview* lv, int32_t start, int32_t block) {
    // The select below appends, so the list is emptied first; otherwise rows of an earlier page
    // would stay in front and the first id would not belong to `start`.
    qn_list_clear(lv->page_list);
    qn_select_music_db(lv->page_list, start, block, QN_SELECT_APPEND, u"all");
    lv->touch->data_list = lv->page_list;
    lv->touch->page_start = start;
    lv->touch->block_size = block;
    lv->touch->page_size = block;
}

TEST_F(ListView, PageStartsOfTheDatabaseAndStoredLoaders) {
    library(400);
    struct row {
        const char* what;
        int32_t page_start, block, start, page;
        bool online;
        int32_t want;
    };
    // Both loaders are held to one table. With pages of 48, row 250 lies in page 5, so the
    // database loader starts at 5 * 48 = 240, while the stored loader starts at 250 itself. Going
    // back, row 50 gives start 48, and row 10 gives 0, never a negative start. Each wanted start
    // leaves at least 48 of the 400 rows, so a full page is expected every time.
    const row rows[] = {
        {"back from 96", 96, 48, 50, 48, false, 48},
        {"back from 30", 30, 48, 10, 48, false, 0},
        {"forward, rounded", 0, 48, 250, 48, false, 240},
        {"forward, stored list unrounded", 0, 48, 250, 48, true, 250},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        place_page(lv_.get(), c.page_start, c.block);
        // Readiness is cleared in each round, so the check at the end sees what this load set and
        // not what the previous round left.
        qn_list_set_ready(&root_, 0);
        qn_listblock_req r = request(c.start, 10, c.page, 400);
        const int32_t result =
            c.online ? qn_listblock_load_online(&worker_, &r) : qn_listblock_load_db(&worker_, &r);
        // The stored loader answers -2 even though it has put its page in place; the checks that
        // follow are the same for both loaders.
        EXPECT_EQ(result, c.online ? -2 : 0);
        EXPECT_EQ(lv_->touch->page_start, c.want);
        EXPECT_EQ(lv_->touch->block_size, c.page);
        EXPECT_EQ(qn_list_get_count(lv_->page_list), c.page);
        EXPECT_EQ(lv_->touch->data_list, lv_->page_list);
        EXPECT_EQ(first_id(), id_at(c.want));
        EXPECT_EQ(qn_list_is_ready(&root_), 1);
    }
}

TEST_F(ListView, RowsInsideThePageReadNothingAndEdgesAreKept) {
    library(200);
    place_page(lv_.get(), 0, 48);
    qn_list* before = lv_->page_list;
    // Rows 20 to 29 lie within the loaded rows 0 to 47, so the request must succeed with the same
    // list object still in place.
    qn_listblock_req inside = request(20, 10, 48, 200);
    EXPECT_EQ(qn_listblock_load_db(&worker_, &inside), 0);
    EXPECT_EQ(lv_->page_list, before);  // nothing read
    EXPECT_EQ(qn_list_is_ready(&root_), 1);

    // Row 60 is past the page's last row 47, which forces a load; 60 / 48 is 1, so the new page
    // starts at 48.
    qn_listblock_req next = request(60, 10, 48, 200);
    ASSERT_EQ(qn_listblock_load_db(&worker_, &next), 0);
    EXPECT_EQ(lv_->touch->page_start, 48);
    // Rows 0..9 and 38..47 of the old page stay drawable while the new page is on.
    for (int32_t row : {0, 9, 38, 47}) {
        SCOPED_TRACE(row);
        qn_cached_item* kept = qn_listview_find_cached_item(lv_->item_cache, row);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->record.id, id_at(row));
    }
    // Only the edges are cached: row 20 was on the old page too, but lies between them and is gone
    // with it.
    EXPECT_EQ(qn_listview_find_cached_item(lv_->item_cache, 20), nullptr);

    // A start outside 0 to total - 1 is refused with -1, here once below the range and once above
    // it.
    qn_listblock_req bad = request(-1, 10, 48, 200);
    EXPECT_EQ(qn_listblock_load_db(&worker_, &bad), -1);
    bad = request(300, 10, 48, 200);  // beyond the total
    EXPECT_EQ(qn_listblock_load_db(&worker_, &bad), -1);
}

// A list whose rows its own page loader makes is ready after its request too, rows or none
// (a request of another key leaves it).
TEST_F(ListView, PageLoaderListsAreReadyWithoutRows) {
    qn_list_set_ready(&root_, 0);
    qn_listblock_req other = request(0, 10, 48, 0);
    // The request now names a key the list does not show. The loader still returns 0, so the ready
    // flag is the only sign that the list was left alone.
    copy_key(other.key, u"other");
    EXPECT_EQ(qn_listblock_load_none(&worker_, &other), 0);
    EXPECT_EQ(qn_list_is_ready(&root_), 0);
    qn_listblock_req r = request(0, 10, 48, 0);
    EXPECT_EQ(qn_listblock_load_none(&worker_, &r), 0);
    EXPECT_EQ(qn_list_is_ready(&root_), 1);
}

// The service entry is a plain function pointer, so its lambda cannot capture anything and counts
// its polls here.
std::atomic<int32_t> g_busy_polls{0};

TEST_F(ListView, RecentlyAddedWaitsForTheFolderScanner) {
    // Polls 1 to 3 report a busy scanner and poll 4 an idle one, so a wait that ends at the first
    // idle answer makes exactly four polls.
    static const qn_list_thread_services busy = {
        .explorer_scan_is_busy = [] { return ++g_busy_polls <= 3 ? 1 : 0; },
    };
    qn_list_thread_set_services(&busy);
    qn_listblock_req r = request(0, 10, 48, 0);
    EXPECT_EQ(qn_recent_add_init(&worker_, &r), -2);
    EXPECT_EQ(g_busy_polls.load(), 4);
    // The table is taken out again so that later tests do not poll this scanner.
    qn_list_thread_set_services(nullptr);
}

TEST_F(ListView, SetDataListLaysOutTheRowsItHas) {
    lv_->view = nullptr;
    qn_list* items = qn_list_create_default(8, int32_t(sizeof(qn_media_record)));
    qn_media_record blank{};
    for (int i = 0; i < 7; ++i) qn_list_append(items, &blank);
    // Twenty rows are asked for but the list holds seven, so the layout must stop at seven views.
    EXPECT_EQ(lv_->touch->set_data_list(lv_->touch, items, 0, 20, 1), 0);
    EXPECT_EQ(qn_list_get_count(lv_->touch->inner->children), 7);
    // A full-width template stacks its rows at x 0.
    for (int j = 0; j < 7; ++j) {
        // The children list stores pointers to views, so an element's address is a pointer to a
        // pointer and is dereferenced once.
        auto* row = *static_cast<qn_view**>(qn_list_get(lv_->touch->inner->children, j));
        EXPECT_EQ(row->rect.x, 0);
        EXPECT_EQ(row->rect.y, j * 60);
    }
    EXPECT_EQ(lv_->touch->set_data_list(nullptr, items, 0, 1, 1), -6);
    EXPECT_EQ(lv_->touch->set_data_list(lv_->touch, nullptr, 0, 1, 1), -6);
    // Templates wider than the group, or of no width, still lay out (one column).
    for (int32_t w : {500, 0}) {
        listview_test::g_row_w = w;
        // Asking for three of the seven items leaves three children, not the earlier ones plus
        // three: each layout replaces the row views before it.
        EXPECT_EQ(lv_->touch->set_data_list(lv_->touch, items, 0, 3, 1), 0);
        EXPECT_EQ(qn_list_get_count(lv_->touch->inner->children), 3);
    }
    // The template width is a global shared with other tests, so the full width is put back.
    listview_test::g_row_w = 360;
    // An argument of 1 frees one of the three row views and returns 1, leaving two.
    EXPECT_EQ(lv_->touch->free_row_views(lv_->touch, 1), 1);
    EXPECT_EQ(qn_list_get_count(lv_->touch->inner->children), 2);
    lv_->touch->free_row_views(lv_->touch, 0);
    qn_list_destroy(items);
}

// The content height follows the rows both ways: the list's group and its kept height shrink
// again when a reload brings fewer rows.
TEST_F(ListView, ContentHeightFollowsTheRowCount) {
    wmt_view scene{};
    scene.h = 400;
    lv_->view = &scene;
    qn_list* items = qn_list_create_default(4, int32_t(sizeof(qn_media_record)));
    // Rows are 60 high and the scene 400. Three rows need 180, so the scene's height wins; 50 rows
    // give 3000 and 20 give 1200. The order matters: the last two steps shrink, and a height that
    // only grew would stay at 3000.
    for (const auto& [count, height] :
         {std::pair{3, 400}, std::pair{50, 3000}, std::pair{20, 1200}, std::pair{3, 400}}) {
        SCOPED_TRACE(count);
        // The item list is empty and no rows are asked for below, so the height can come only from
        // this count.
        lv_->touch->row_count = count;
        ASSERT_EQ(lv_->touch->set_data_list(lv_->touch, items, 0, 0, 1), 0);
        EXPECT_EQ(lv_->rect.h, height);
        EXPECT_EQ(lv_->touch->inner->rect.h, height);
        EXPECT_EQ(root_.content_rect.h, height);
        EXPECT_EQ(root_.layout_content_rect.h, height);
        EXPECT_EQ(lv_->content_height, height);
    }
    lv_->touch->free_row_views(lv_->touch, 0);
    qn_list_destroy(items);
}

TEST_F(ListView, UnregisterRefusedWhileATouchListViewLives) {
    // The fixture's own touch list view is alive here, which is enough for the class to refuse
    // with -5.
    EXPECT_EQ(qn_touch_listview_unregister(), -5);
}

TEST(TidalErrorText, KnownAndUnknownCodes) {
    // The buffer starts with known text to show that an unknown code returns -1 without writing to
    // it.
    char text[1024] = "kept";
    EXPECT_EQ(qn_tidal_error_text(402, text), -1);
    EXPECT_STREQ(text, "kept");
    EXPECT_EQ(qn_tidal_error_text(1002, text), 0);
    EXPECT_STREQ(text, "Bad request");
    EXPECT_EQ(qn_tidal_error_text(4007, text), 0);
    EXPECT_STREQ(text, "The track is not available in TIDAL");
    EXPECT_EQ(qn_tidal_error_text(400, nullptr), -1);
}

}  // namespace

namespace {

using listview_test::ListView;

TEST_F(ListView, PlayInformationRowsAndTheRefreshMessage) {
    static const qn_listview_services services = {
        .playing_key = nullptr,
        .track_info = [](int32_t qobuz, const qn_media_record*, qn_list* rows) {
            char line[QN_INFO_LINE_SIZE] = {};
            // The `qobuz_play_info` key makes the callback's flag 1, so it adds 2 + 1 = 3 rows;
            // the counts checked below come from this, not from the request's total of 0.
            for (int i = 0; i < 2 + qobuz; ++i) qn_list_append(rows, line);
        },
    };
    qn_listview_set_services(&services);
    // List elements have a fixed size, so the page list is replaced by one whose elements are as
    // long as an information line.
    qn_list_destroy(lv_->page_list);
    lv_->page_list = qn_list_create_default(4, QN_INFO_LINE_SIZE);
    copy_key(lv_->key, u"qobuz_play_info");
    qn_listblock_req r = request(0, 10, 48, 0);
    EXPECT_EQ(qn_play_info_fetch(&worker_, &r), 0);
    EXPECT_EQ(lv_->row_total, 3);
    EXPECT_EQ(lv_->touch->row_count, 3);
    EXPECT_EQ(qn_list_get_count(lv_->page_list), 3);
    qn_listview_set_services(nullptr);

    // The refresh names the list by a copy of its own.
    qn_gui_queue_create();
    EXPECT_EQ(qn_listblock_load_play_info(&worker_, &r), 0);
    qn_gui_msg m{};
    ASSERT_EQ(qn_messager_read(qn_gui_queue(), &m, sizeof m), 0);
    EXPECT_EQ(m.code, QN_MSG_LIST_REFRESH);
    EXPECT_EQ(m.second, 6);
    const char* name = qn_gui_msg_name(&m);
    ASSERT_NE(name, nullptr);
    // The pointers must differ while the text is equal: the message can then outlive the request
    // that named the list.
    EXPECT_NE(name, r.list_name);
    EXPECT_STREQ(name, "vg_listview_all");
    // The name belongs to the message, so the message is released only after the last check that
    // reads it.
    qn_gui_msg_release(&m);
    qn_gui_queue_destroy();
}

}  // namespace
