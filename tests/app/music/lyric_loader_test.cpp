// The background lyric loader: the lyric beside a song found by its two extensions in order, the
// callback after a load only, a burst of requests ending on the newest song's lyric, and a stop
// that ends the thread and unloads the lyric.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "app/music/lyrics.h"
#include "tests/guiservices/data_root.h"
#include "tests/support/wait.h"

namespace {

int32_t fixed_measure(const char16_t*, int32_t count, int32_t) { return count * 8; }

// What the callback saw: how often it came and the first line of the lyric then current.
struct seen {
    std::mutex lock;
    std::condition_variable changed;
    int calls = 0;
    std::u16string first;
};

void on_loaded(void* argument) {
    auto* s = static_cast<seen*>(argument);
    qn_lrc_ref lyric = qn_lrc_hold();
    std::lock_guard<std::mutex> hold(s->lock);
    ++s->calls;
    s->first = lyric && !lyric->entries.empty() ? lyric->entries[0].text : u"";
    s->changed.notify_all();
}

class LyricLoader : public ::testing::Test {
protected:
    void SetUp() override {
        qn_lrc_set_measure(fixed_measure);
        ASSERT_EQ(lrc_parser_thread(), 0);
        EXPECT_EQ(lrc_parser_thread(), -1) << "one loader at a time";
        qn_lrc_thread_set_callback(on_loaded, &s);
    }
    void TearDown() override {
        qn_lrc_thread_stop();
        qn_lrc_thread_set_callback(nullptr, nullptr);
        qn_lrc_set_measure(nullptr);
    }
    // Waits (with a guard) until the callback has come `calls` times; answers its last lyric.
    std::u16string after(int calls) {
        std::unique_lock<std::mutex> hold(s.lock);
        EXPECT_TRUE(s.changed.wait_for(hold, qn_test::kGuard, [&] { return s.calls >= calls; }))
            << "the callback came " << s.calls << " times";
        return s.first;
    }

    qn_test::temp_data_root tree;
    seen s;
};

TEST_F(LyricLoader, FindsTheLyricBesideTheSongAndReportsIt) {
    tree.write("sys/music/one.lrc", "[00:01]lower\n");
    tree.write("sys/music/one.LRC", "[00:01]upper\n");
    tree.write("sys/music/two.LRC", "[00:01]only upper\n");
    tree.write("sys/music/three.lrc", "[00:01]third\n");
    qn_lrc_thread_request(u"a:\\music\\one.flac");
    EXPECT_EQ(after(1), u"lower");
    qn_lrc_thread_request(u"a:\\music\\two.mp3");
    EXPECT_EQ(after(2), u"only upper");
    qn_lrc_thread_request(u"");  // nothing to load
    // A song without a lyric: no report; the next one is reported as the third.
    qn_lrc_thread_request(u"a:\\music\\none.flac");
    qn_lrc_thread_request(u"a:\\music\\three.flac");
    EXPECT_EQ(after(3), u"third");
    EXPECT_EQ(qn_lrc_thread_get_exit(), 0);

    qn_lrc_thread_stop();
    EXPECT_EQ(qn_lrc_hold(), nullptr) << "stopping unloads the lyric";
    EXPECT_EQ(qn_lrc_thread_get_exit(), 0);
    // It starts again after a stop.
    ASSERT_EQ(lrc_parser_thread(), 0);
    qn_lrc_thread_request(u"a:\\music\\one.flac");
    EXPECT_EQ(after(4), u"lower");
}

// Requests that come while a load runs leave only the newest: a burst ends on its lyric.
TEST_F(LyricLoader, ABurstOfRequestsEndsOnTheNewest) {
    auto name = [](int i) { return std::string("s") + char('0' + i / 10) + char('0' + i % 10); };
    for (int i = 0; i < 20; ++i)
        tree.write("sys/music/" + name(i) + ".lrc",
                   "[00:01]" + name(i) + "\n" + std::string(4000, 'x') + "\n");
    for (int i = 0; i < 20; ++i) {
        const std::string path = "a:\\music\\" + name(i) + ".flac";
        qn_lrc_thread_request(std::u16string(path.begin(), path.end()).c_str());
    }
    std::unique_lock<std::mutex> hold(s.lock);
    EXPECT_TRUE(s.changed.wait_for(hold, qn_test::kGuard, [&] { return s.first == u"s19"; }))
        << "last reported: " << std::string(s.first.begin(), s.first.end());
}

}  // namespace
