// A worker pages through a 50,000-song library while another thread, standing in for the GUI,
// binds rows from the page and the item cache under the page lock (and posts now and then), and
// a third asks for pages as scrolling does.
// Run under the sanitizers, a page read while a load rewrites it shows up as a report.
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/listview/listview_fixture.h"

namespace {

using listview_test::ListView;

constexpr int32_t kSongs = 50000;
constexpr int32_t kPage = 48;

TEST_F(ListView, BindingRowsWhileAWorkerLoadsPages) {
    library(kSongs);
    qn_select_music_db(lv_->page_list, 0, kPage, QN_SELECT_APPEND, u"all");
    lv_->touch->data_list = lv_->page_list;
    lv_->touch->block_size = kPage;
    lv_->touch->page_size = kPage;
    lv_->touch->row_count = kSongs;

    qn_list_thread* worker = nullptr;
    ASSERT_EQ(qn_create_listblock_thread(&worker, listview_test::fake_activity(), nullptr, nullptr,
                                         lv_->name),
              0);
    std::atomic<bool> done{false};
    std::atomic<int64_t> bound{0};
    auto post_at = [&](int32_t start) {
        qn_listblock_req r = request(start, 10, kPage, kSongs);
        qn_list_thread_post(worker, &r);
    };
    // The binder: reads the counters, the page rows and the cached edge rows under the page
    // lock, and now and then asks for a page itself (after letting the lock go).
    std::thread binder([&] {
        for (int32_t round = 0; !done.load(); ++round) {
            qn_listview_lock_page(lv_.get());
            const int32_t first = lv_->touch->page_start;
            qn_list* page = lv_->touch->data_list;
            const int32_t n = qn_list_get_count(page);
            for (int32_t i = 0; i < n; ++i) {
                auto* r = static_cast<qn_media_record*>(qn_list_get(page, i));
                if (r && r->id > 0) ++bound;
                if (i % 8 == 7) std::this_thread::yield();  // drawing rows takes its time
            }
            for (int32_t row = first - 10; row < first + 10; ++row)
                if (qn_listview_find_cached_item(lv_->item_cache, row)) ++bound;
            qn_listview_unlock_page(lv_.get());
            if (round % 50 == 0) post_at((round * 131) % (kSongs - kPage));
        }
    });
    // Scrolling: pages further on and back again.
    int32_t start = 0;
    for (int32_t step = 0; step < 600; ++step) {
        start = (start + 997 * (step % 3 == 0 ? -1 : 3)) % (kSongs - kPage);
        if (start < 0) start += kSongs - kPage;
        post_at(start);
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    done = true;
    binder.join();
    EXPECT_EQ(qn_list_thread_free(worker), 0);
    EXPECT_GT(bound.load(), 0);
    // The last page read is a whole page of the library.
    EXPECT_EQ(qn_list_get_count(lv_->page_list), kPage);
    EXPECT_EQ(lv_->touch->block_size, kPage);
}

}  // namespace
