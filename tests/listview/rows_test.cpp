// The rows of a list: template names to binding kinds, the row texts (durations, empty-list
// messages, genre words, streaming rows), the playing row, and the row covers that a fake cover
// loader delivers from a thread of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lists/listview/radio_row.h"
#include "lists/listview/rows.h"
#include "tests/listview/listview_fixture.h"

namespace {

using listview_test::ListView;
using listview_test::fake_activity;

// The buffer starts zeroed and holds 32 units; the returned string ends at the first zero, so only
// the formatted text is compared.
std::u16string duration(uint32_t ms) {
    char16_t text[32] = {};
    qn_listview_format_duration(ms, text, 32);
    return text;
}

TEST(RowTemplates, NamesChooseTheBindingKind) {
    const struct {
        const char* name;
        int32_t kind;
    } rows[] = {
        {"listview_all_iv_cover", QN_BIND_COVER},
        {"listview_all_iv_shade_cover", QN_BIND_SHADE},
        {"x_iv_select", QN_BIND_SELECT},
        {"x_iv_level", QN_BIND_LEVEL},
        {"x_iv_aac", QN_BIND_MQA},
        {"x_menu_iv_icon", QN_BIND_MENU_ICON},  // not the menu arrow: "iv_menu" is not in it
        {"x_iv_menu", QN_BIND_MENU},
        {"x_iv_loading", QN_BIND_LOADING},
        {"x_tv_title", QN_BIND_TITLE},
        {"x_tv_count", QN_BIND_COUNT},
        {"x_tv_duration", QN_BIND_DURATION},
        {"x_tv_time", QN_BIND_TIME},
        {"x_tv_other", -1},
        {"", -1},
    };
    // The trace carries the template name, so a failing row can be told from the other rows of the
    // table. A name that fits no kind must give -1, and so must the empty name.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(qn_listview_binding_kind(row.name), row.kind);
    }
}

TEST(RowTexts, DurationsKeepTwoDigitsUpTo99Hours) {
    // 3723000 ms is 3723 s: 1 h (3600), 2 min (120) and 3 s. 359999 s is the last value with two
    // hour digits, and one second more, 360000 s, widens the hours to three instead of wrapping.
    EXPECT_EQ(duration(3723000), u"01:02:03");
    EXPECT_EQ(duration(360000000), u"100:00:00");
    EXPECT_EQ(duration(0), u"00:00:00");
    EXPECT_EQ(duration(359999000), u"99:59:59");
}

// A row shows its length within the file; a whole file whose end the scan did not read (-1)
// has none, and the year field never stands in for it.
TEST(RowTexts, RowLengthComesFromTheSongsBounds) {
    // A length is end minus begin when the end lies after the begin, as in 95500 - 60000 = 35500.
    // An end of -1 or -2 gives 0 whatever the begin, and so does an end equal to the begin.
    const struct {
        int32_t begin, end, year, length;
    } rows[] = {
        {0, 215000, 0, 215000}, {60000, 95500, 0, 35500}, {0, -1, 2020, 0},
        {120000, -1, 0, 0},     {5000, 5000, 0, 0},       {0, -2, 0, 0},
    };
    for (const auto& row : rows) {
        qn_media_record r{};
        r.begin_time = row.begin;
        r.end_time = row.end;
        r.year = row.year;
        EXPECT_EQ(qn_listview_row_length(&r), row.length) << row.begin << " " << row.end;
    }
    EXPECT_EQ(qn_listview_row_length(nullptr), 0);
}

// A list view record without the fixture: only the fields the text helpers read.
struct bare_list {
    std::unique_ptr<qn_listview> lv = std::make_unique<qn_listview>();
    qn_touch_listview touch{};
    // The record points at the touch member of this same object, so a bare_list has to stay where
    // it was built; a moved one would leave lv->touch aimed at the old place.
    explicit bare_list(std::u16string_view key, int32_t rows = 0) {
        // copy() takes at most 259 units and writes no terminator. The key ends properly because
        // make_unique value-initialises the record, so the units behind it are already zero.
        key.copy(lv->key, 259);
        touch.row_count = rows;
        lv->touch = &touch;
    }
};

TEST(RowTexts, EmptyListMessages) {
    qn_listview_row_services services{};
    // Static, so that the lambda can read it without a capture; only a lambda without captures
    // converts to the plain function pointer the service table holds.
    static int32_t no_storage = 0;
    services.recorder_no_storage = [] { return no_storage; };
    qn_listview_set_row_services(&services);
    const struct {
        const char16_t* key;
        int32_t rows;
        int32_t no_storage;
        const char* file;  // null: no message
        const char* text;
    } cases[] = {
        {u"tidal_search_tracks\\abc", 0, 0, "search.ini", "no_result"},
        {u"tidal_search_tracks\\abc", 4, 0, nullptr, nullptr},
        {u"collect", 0, 0, "exception.ini", "nomusic"},
        {u"collect", 3, 0, nullptr, nullptr},
        {u"tidal_home_albums", 0, 0, nullptr, nullptr},
        {u"a:\\record_operation\\*", 0, 1, "exception.ini", "no_tf"},
        {u"a:\\record_operation\\*", 0, 0, "record.ini", "no_record"},
    };
    for (const auto& c : cases) {
        // Cases without a message have a null text, and a std::string must not be built from null,
        // hence the fixed word for them.
        SCOPED_TRACE(std::string(c.file ? c.text : "none"));
        bare_list b(c.key, c.rows);
        no_storage = c.no_storage;
        const char* file = nullptr;
        const char* key = nullptr;
        // The result must be 1 exactly when the case names a file. It is an ASSERT because the
        // string checks below would otherwise run on pointers that are still null.
        ASSERT_EQ(qn_listview_empty_text_key(b.lv.get(), &file, &key), c.file ? 1 : 0);
        if (!c.file) continue;
        EXPECT_STREQ(file, c.file);
        EXPECT_STREQ(key, c.text);
    }
    // The services are shared by the whole test program, so they are taken out again before the
    // next test runs.
    qn_listview_set_row_services(nullptr);
}

TEST(RowTexts, GenreWordsGiveTheLabel) {
    bare_list b(u"genre");
    // An item is 520 bytes, which is 260 char16_t units of two bytes, the size of the item buffer
    // filled below.
    b.lv->genre_words = qn_list_create(16, 520, 16);
    // The order carries the meaning: eight English words, then the same eight genres in Chinese. A
    // hit in the second half counts as its partner in the first, so the word at 14 gives 14 - 8 =
    // 6, the same label as "metal".
    const char16_t* words[] = {u"pop", u"blues", u"classic", u"jazz", u"rock", u"dance", u"metal", u"vocal",
                               u"流行", u"蓝调", u"古典", u"爵士", u"摇滚", u"舞曲", u"金属", u"人声"};
    for (const char16_t* w : words) {
        char16_t item[260] = {};
        std::char_traits<char16_t>::copy(item, w, std::char_traits<char16_t>::length(w));
        qn_list_append(b.lv->genre_words, item);
    }
    // The word is looked for anywhere in the genre text and without regard to case: "METAL" inside
    // "Heavy METAL" matches the list's "metal" at index 6.
    EXPECT_EQ(qn_listview_genre_index(b.lv.get(), u"Heavy METAL"), 6);
    EXPECT_EQ(qn_listview_genre_index(b.lv.get(), u"重金属"), 6);
    EXPECT_EQ(qn_listview_genre_index(b.lv.get(), u"Pop Metal"), 0);  // the earlier word wins
    EXPECT_EQ(qn_listview_genre_index(b.lv.get(), u"Ambient"), -1);
    // Freeing the rows also drops the word list and clears its pointer, after which a lookup finds
    // nothing and returns -1 even for a word that was listed.
    qn_listview_rows_free(b.lv.get());
    EXPECT_EQ(b.lv->genre_words, nullptr);
    EXPECT_EQ(qn_listview_genre_index(b.lv.get(), u"metal"), -1);
}

TEST(RowTexts, StreamingArtistRowsAndSecondLines) {
    // What follows the prefix in the key matters: "tidal_search\beatles" is a list of artist rows,
    // while "tidal_search\a\b", one level deeper, is not and keeps its own shifted position.
    const struct {
        const char16_t* key;
        int32_t artist_rows;
        int32_t decides;  // stream_text_x answers
        int32_t x;        // of the second line: 100 the entry before, 200 + shift its own
    } cases[] = {
        {u"tidal_collect_artists", 1, 0, 0},
        {u"qobuz_home_artists", 1, 0, 0},
        {u"tidal_search\\beatles", 1, 1, 100},
        {u"tidal_search_tracks\\x", 0, 1, 205},
        {u"tidal_search_albums\\x", 0, 1, 100},
        {u"tidal_search\\a\\b", 0, 1, 205},
        {u"tidal_home_albums", 0, 1, 100},
        {u"tidal_collect_artist_albums##2", 0, 1, 100},
        {u"all", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.key)));
        bare_list b(c.key);
        b.lv->row_templates[0].rect.x = 100;
        b.lv->row_templates[1].rect.x = 200;
        EXPECT_EQ(qn_listview_is_artist_rows(b.lv.get()), c.artist_rows);
        int32_t x = 0;
        // Template 1 is asked about with a shift of 5. The answer is either the x of template 0,
        // which is 100, or its own x plus the shift, 200 + 5 = 205. When the function does not
        // decide, x is left unchecked.
        EXPECT_EQ(qn_listview_stream_text_x(b.lv.get(), 1, 5, &x), c.decides);
        if (c.decides) {
            EXPECT_EQ(x, c.x);
        }
    }
}

// The player's state the current-row test reads.
struct player_state {
    int32_t open = 1;
    std::u16string key = u"all";
    qn_media_record current{};
};
// At namespace scope because the service functions are lambdas without captures and get no context
// argument; a test changes the player's state by writing here.
player_state g_player;

void install_player() {
    qn_listview_row_services s{};
    s.player_open = [] { return g_player.open; };
    // Each output may be null, so a caller can ask for just the key, the offsets or the current
    // record.
    s.player_list = [](char16_t* key, int32_t offsets[2], qn_media_record* current) {
        if (key) {
            // 520 bytes are 260 units. Clearing them first and copying at most 259 leaves a
            // terminator after a key of any length.
            std::memset(key, 0, 520);
            g_player.key.copy(key, 259);
        }
        if (offsets) offsets[0] = offsets[1] = 0;
        if (current) *current = g_player.current;
    };
    s.is_audio_file = [](const char16_t* path) {
        return std::u16string_view(path).ends_with(u".flac") ? 1 : 0;
    };
    qn_listview_set_row_services(&s);
}

// Sets a fixed text field as the records expect it: the field is zeroed as a whole, then at most N
// - 1 units are copied, so longer text is cut and the last unit stays zero. N comes from the
// array, so a pointer does not compile.
template <size_t N>
void put(char16_t (&field)[N], std::u16string_view text) {
    std::memset(field, 0, sizeof field);
    text.copy(field, N - 1);
}

TEST(RowTexts, TheRowThePlayerPlaysIsCurrent) {
    install_player();
    g_player.current = {};
    put(g_player.current.path, u"a:\\music\\x\\song.flac");
    put(g_player.current.artist, u"Nina");
    g_player.current.cue_id = -1;
    // Each kind of row is matched against another part of the playing song "a:\music\x\song.flac":
    // a song by path and CUE id together, a folder by the path that holds the song, an artist by
    // name, a drive by its letter.
    const struct {
        const char* what;
        int32_t kind;
        const char16_t* list_key;
        const char16_t* path;
        const char16_t* name;
        int32_t cue_id;
        int32_t current;
    } cases[] = {
        {"the song", 0, u"all", u"a:\\music\\x\\song.flac", u"", -1, 1},
        {"another CUE track", 0, u"all", u"a:\\music\\x\\song.flac", u"", 2, 0},
        {"its folder", 2, u"a:\\music\\*", u"a:\\music\\x*", u"", -1, 1},
        {"another folder", 2, u"a:\\music\\*", u"a:\\music\\y*", u"", -1, 0},
        {"its artist", 3, u"artist", u"", u"Nina", -1, 1},
        {"its drive", 1, u"main_explorer", u"a", u"", -1, 1},
        {"another drive", 1, u"main_explorer", u"c", u"", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bare_list b(c.list_key);
        b.lv->kind = c.kind;
        qn_media_record r{};
        put(r.path, c.path);
        put(r.name, c.name);
        r.cue_id = c.cue_id;
        EXPECT_EQ(qn_listview_row_is_current(b.lv.get(), &r), c.current);
    }
    // Even a record identical to the playing one must not count as current once the player is
    // closed.
    g_player.open = 0;
    bare_list b(u"all");
    qn_media_record r = g_player.current;
    EXPECT_EQ(qn_listview_row_is_current(b.lv.get(), &r), 0);  // nothing open
    EXPECT_EQ(qn_listview_row_is_current(b.lv.get(), nullptr), 0);
    // g_player outlives this test, so its open state is put back for whatever uses it next.
    g_player.open = 1;
    qn_listview_set_row_services(nullptr);
}

// ---- covers ---------------------------------------------------------------------------------

// A cover loader on a thread of its own: a wake makes it report every queued item, one after
// another, with a picture of the size the test chooses.
struct fake_loader {
    // Guards the queue and the flags shared by the test thread and the loader thread. The one
    // condition variable serves both directions: wakes to the loader and finished passes to the
    // test.
    std::mutex lock;
    std::condition_variable cv;
    std::vector<qn_row_cover_item*> items;
    int32_t asked = 0;
    int32_t index = -1;
    int32_t paused = 0;
    bool woken = false, quit = false;
    int32_t passes = 0;
    qn_bitmap* picture = nullptr;
    int32_t (*done)(void*, const char*, qn_row_cover_item*) = nullptr;
    std::string list_name;
    std::thread thread;

    // Sleeps until woken, then reports the queued items in order. quit is looked at only between
    // passes, so a pass that has begun runs to its end. A wake that arrives during a pass stays in
    // the flag and starts another pass afterwards.
    void run() {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            cv.wait(guard, [&] { return woken || quit; });
            if (quit) return;
            woken = false;
            for (size_t k = 0; k < items.size(); ++k) {
                index = int32_t(k);
                items[k]->found = 1;
                items[k]->picture = picture;
                // Only the second item gets a marker, so a test can tell whether markers land in
                // the slot of their own item.
                items[k]->mqa = k == 1 ? 3 : 0;
                // The callback runs without the lock. std::mutex is not recursive, so a callback
                // that came back through cover_request or cover_wake would otherwise block on its
                // own thread.
                guard.unlock();
                done(this, list_name.c_str(), items[k]);
                guard.lock();
            }
            ++passes;
            cv.notify_all();
        }
    }
    // n counts passes since the loader was made, not since this call. With >= a pass that finished
    // before the wait began still satisfies it.
    void wait_pass(int32_t n) {
        std::unique_lock<std::mutex> guard(lock);
        cv.wait(guard, [&] { return passes >= n; });
    }
};
// cover_start is given no context that could lead to the fixture's loader, so it finds it here.
// Later calls get the pointer that cover_start returned.
fake_loader* g_loader = nullptr;

class RowCovers : public ListView {
protected:
    void SetUp() override {
        ListView::SetUp();
        loader_.picture = qn_bitmap_create(48, 48, QN_FORMAT_RGB565);
        fill(loader_.picture, 0x5A);
        g_loader = &loader_;
        qn_listview_row_services s{};
        s.running_activity = [] { return fake_activity(); };
        // The path's digit is the row number modulo 10, so a test can read from a path which row
        // was asked for: row 2 gives "a:\song2.flac", and row 12 would give the same.
        s.list_record = [](const char16_t*, int32_t n, qn_media_record* r) {
            *r = {};
            const std::u16string path = u"a:\\song" + std::u16string(1, char16_t(u'0' + n % 10)) + u".flac";
            put(r->path, path);
            put(r->name, u"song");
            return 0;
        };
        // The callback and the list name are stored before the thread starts, so run() finds both
        // set from its first pass on.
        s.cover_start = [](int32_t (*done)(void*, const char*, qn_row_cover_item*), const char* name,
                           const qn_bitmap*, int32_t) -> void* {
            g_loader->done = done;
            g_loader->list_name = name;
            g_loader->thread = std::thread([] { g_loader->run(); });
            return g_loader;
        };
        s.cover_request = [](void* l, int32_t code, intptr_t a, intptr_t b) {
            auto* f = static_cast<fake_loader*>(l);
            std::lock_guard<std::mutex> guard(f->lock);
            if (code == 0) {
                auto* const* items = reinterpret_cast<qn_row_cover_item* const*>(a);
                // Copies the pointers, not the items: the loader writes its results straight into
                // the list view's own records.
                f->items.assign(items, items + b);
                f->asked = int32_t(b);
            }
            if (code == 5) f->paused = a == 0;
        };
        s.cover_wake = [](void* l) {
            auto* f = static_cast<fake_loader*>(l);
            std::lock_guard<std::mutex> guard(f->lock);
            f->woken = true;
            f->cv.notify_all();
        };
        // The inner block releases the lock before the join. run() needs that lock to wake up and
        // see quit, so joining while holding it would never return.
        s.cover_stop = [](void* l) {
            auto* f = static_cast<fake_loader*>(l);
            {
                std::lock_guard<std::mutex> guard(f->lock);
                f->quit = true;
                f->cv.notify_all();
            }
            f->thread.join();
        };
        s.cover_progress = [](void* l, int32_t* index, int32_t* count, int32_t* single) {
            auto* f = static_cast<fake_loader*>(l);
            *index = f->index;  // read on the loader's own thread
            *count = int32_t(f->items.size());
            *single = 0;
        };
        // Has to come before the covers are started below, since that step reaches the fake
        // through cover_start; the assertion at the end checks that it did.
        qn_listview_set_row_services(&s);
        // A cover template of 48 x 48 RGB565, and its eight slots.
        template_ = qn_bitmap_create(48, 48, QN_FORMAT_RGB565);
        lv_->cover_template = 0;
        lv_->row_templates[0].images[0] = template_;
        for (qn_cover_slot& slot : lv_->cover_slots) {
            slot.picture = qn_bitmap_create(48, 48, QN_FORMAT_RGB565);
            // Slots start as zero bytes and the loader's picture is 0x5A throughout, so a slot
            // that reads 0x5A must have received the delivery.
            fill(slot.picture, 0);
        }
        qn_listview_start_covers(lv_.get(), 8);
        ASSERT_EQ(lv_->cover_loader, &loader_);
    }
    void TearDown() override {
        // The rows go first, while the services are still installed, because this is what has to
        // reach cover_stop. The loader thread uses the picture freed below, and a std::thread that
        // is still joinable when destroyed ends the program.
        qn_listview_rows_free(lv_.get());
        qn_bitmap_free(template_);
        qn_bitmap_free(loader_.picture);
        qn_listview_set_row_services(nullptr);
        ListView::TearDown();
    }
    static void fill(qn_bitmap* b, uint8_t v) { std::memset(b->pixels, v, size_t(b->size)); }
    // Asks for the covers of one view position and returns after the loader has reported them all,
    // so a test can check the slots straight away. passes_ keeps the running total that wait_pass
    // compares with.
    void request(int32_t view_h, int32_t scroll_y) {
        view_.h = view_h;
        view_.w = 360;
        view_.scroll_y = scroll_y;
        ASSERT_EQ(qn_listview_request_row_covers(lv_.get(), &view_), 0);
        loader_.wait_pass(++passes_);
    }
    fake_loader loader_;
    qn_bitmap* template_ = nullptr;
    wmt_view view_{};
    int32_t passes_ = 0;
};

// Rows of 60: a view 400 high asks for 7 covers, 600 high for no more than 8; each arrives in its
// slot with the song's path, valid, and the MQA marker goes to its own slot.
TEST_F(RowCovers, VisibleRowsAskAtMostEightAndFillTheirSlots) {
    // 400 / 60 is 6.67, so a seventh row is partly visible and is asked for as well. In the next
    // request 600 / 60 = 10 rows are cut to the eight slots, and the scroll of 120 makes row 120 /
    // 60 = 2 the first.
    request(400, 0);
    EXPECT_EQ(loader_.asked, 7);
    EXPECT_EQ(loader_.paused, 0);
    request(600, 120);
    EXPECT_EQ(loader_.asked, 8);
    EXPECT_EQ(std::u16string(lv_->cover_items[0].path), u"a:\\song2.flac");  // first row 2
    std::lock_guard<qn_slot_lock> guard(lv_->slot_lock);
    for (int32_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(lv_->cover_slots[k].valid, 1);
        EXPECT_EQ(static_cast<uint8_t*>(lv_->cover_slots[k].picture->pixels)[0], 0x5A);
    }
    // Slots count from the first visible row: slot 3 holds row 2 + 3 = 5.
    EXPECT_EQ(std::u16string(lv_->cover_slots[3].wpath), u"a:\\song5.flac");
    EXPECT_EQ(lv_->mqa_slots[1].marker, 3);
    EXPECT_EQ(lv_->mqa_slots[0].marker, 0);
}

// A picture of another size is scaled into the slot's own bitmap (the sanitizers would catch a
// write past it); one of another format is not taken and leaves the slot invalid.
TEST_F(RowCovers, PicturesOfAnotherSizeAreScaledNeverWrittenPast) {
    // The picture is exchanged between requests only, since run() reads the pointer during a pass.
    qn_bitmap_free(loader_.picture);
    loader_.picture = qn_bitmap_create(200, 120, QN_FORMAT_RGB565);
    fill(loader_.picture, 0xFF);
    request(120, 0);
    {
        // The inner block gives the slot lock back before the next request; holding it there could
        // block the very delivery that request() waits for.
        std::lock_guard<qn_slot_lock> guard(lv_->slot_lock);
        EXPECT_EQ(lv_->cover_slots[0].picture->width, 48);
        EXPECT_EQ(lv_->cover_slots[0].valid, 1);
        const auto* px = static_cast<const uint16_t*>(lv_->cover_slots[0].picture->pixels);
        // The pixel in the middle, row 24 and column 24 of 48. The source was filled with 0xFF
        // bytes, so a 16-bit pixel scaled from it reads 0xFFFF.
        EXPECT_EQ(px[24 * 48 + 24], 0xFFFF);
    }
    qn_bitmap_free(loader_.picture);
    loader_.picture = qn_bitmap_create(48, 48, QN_FORMAT_ARGB8888);
    fill(loader_.picture, 0x11);
    request(120, 0);
    std::lock_guard<qn_slot_lock> guard(lv_->slot_lock);
    // The slot was valid after the first request, so this also shows that a refused picture
    // withdraws the earlier cover instead of leaving it on show.
    EXPECT_EQ(lv_->cover_slots[0].valid, 0);
}

// A built-in radio station's cover is named after the station; a name that could leave the
// radio folder gets no cover path.
TEST_F(RowCovers, RadioStationNamesThatLeaveTheFolderGetNoCover) {
    // The radio module hands the rows over as media records; here the page holds them already.
    static const qn_listview_radio_hooks radio = {
        .load = nullptr,
        .row_record = [](qn_listview* lv, int32_t row, qn_media_record* out) {
            // The item points into the page list, so it is copied out before the page is unlocked;
            // afterwards the pointer is only tested for null.
            qn_listview_lock_page(lv);
            const auto* item = static_cast<const qn_media_record*>(qn_list_get(lv->page_list, row));
            if (item) *out = *item;
            qn_listview_unlock_page(lv);
            return item ? 0 : -1;
        },
    };
    qn_listview_set_radio_hooks(&radio);
    lv_->kind = 51;
    copy_key(lv_->key, u"list_radio_center");
    qn_list* page = qn_list_create(16, int32_t(sizeof(qn_media_record)), 16);
    const char16_t* names[] = {u"Jazz FM", u"..\\..\\user", u"a:b", u"x/y"};
    for (const char16_t* n : names) {
        qn_media_record r{};
        put(r.name, n);
        qn_list_append(page, &r);
    }
    qn_listview_lock_page(lv_.get());
    // Only the exchange happens under the page lock. Afterwards page holds the list view's former
    // list, which is destroyed outside the lock.
    std::swap(page, lv_->page_list);
    qn_listview_unlock_page(lv_.get());
    qn_list_destroy(page);
    qn_media_record r{};
    ASSERT_EQ(qn_listview_cover_record(lv_.get(), 0, &r), 0);
    EXPECT_EQ(std::u16string(r.path), u"z:\\quarn\\theme1\\radio\\center\\Jazz FM.jpg");
    // A refused name is no error: the call still returns 0 but leaves the path empty. r still
    // holds the path of the row before, so the check also proves that the path is cleared.
    for (int32_t row = 1; row < 4; ++row) {
        SCOPED_TRACE(row);
        ASSERT_EQ(qn_listview_cover_record(lv_.get(), row, &r), 0);
        EXPECT_EQ(r.path[0], 0);
    }
    // Row 9 lies past the four records, so the hook finds no item and its -1 comes through, unlike
    // the 0 of a row that merely has no cover.
    EXPECT_EQ(qn_listview_cover_record(lv_.get(), 9, &r), -1);
    qn_listview_set_radio_hooks(nullptr);
}

}  // namespace
