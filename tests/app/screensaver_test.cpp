// The screensaver under the null host, opened through its GUI message with a fake clock, screen
// and player: the 12-hour clock, the song name, the slide show's pictures (which count, how many,
// in what order, when they change and where the next screensaver starts), the cover looked up
// once per track, the lock blink and the drags that snap back or dismiss; reference pictures of
// the slide show and the cover.
#include "app/screensaver/screensaver.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/gui_message/gui_message.h"
#include "app/library/gallery.h"
#include "app/music/music.h"
#include "app/screensaver/screensaver_private.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/guiservices/system_record.h"
#include "quarn/layout/layout.h"
#include "quarn/system/list.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/numview.h"
#include "quarn/widgets/textview.h"
#include "tests/app/topbar_fixture.h"

namespace {

using namespace topbar_test;

// What the fakes report: 9:41, a lit screen, a closed player and an empty record until a test
// changes them. The one instance outlives each test, so SetUp assigns a fresh value.
struct fake_world {
    int32_t hour = 9, minute = 41;
    int32_t backlight = 1;
    int32_t open = 0;
    qn_media_record record{};
};

fake_world& world() {
    static fake_world w;
    return w;
}

// The lambdas capture nothing and read world() at the time of the call, so a change a test makes
// there reaches a live screensaver on its next tick, without installing the sources again.
const qn_screensaver_sources kFakes = {
    .local_time = [](int32_t* h, int32_t* m) { *h = world().hour, *m = world().minute; },
    .backlight_on = [] { return world().backlight; },
    .player_record = [](qn_media_record* out) { *out = world().record; },
    .player_open = [] { return world().open; },
};

// Null text gives an empty string, so a failed lookup shows up as a mismatch in the comparison.
std::string narrow(const char16_t* text) {
    char out[520] = "";
    if (text) qn_utf16_to_utf8(text, out, sizeof out);
    return out;
}

// Clearing the record first matters: the copies carry no terminator, so the zeros left behind end
// both strings. Each text must be shorter than its array, because nothing checks the length here.
void set_track(const char16_t* path, const char16_t* name) {
    world().record = {};
    std::u16string p(path), n(name);
    std::copy(p.begin(), p.end(), world().record.path);
    std::copy(n.begin(), n.end(), world().record.name);
    world().record.cue_id = -1;
}

// Builds the fonts, context and fake sources a screensaver needs, and drives it by calling its
// tick, blink and gesture functions directly, so no test waits for real time.
class ScreensaverTest : public TopbarTest {
protected:
    void SetUp() override {
        qn_font_log_register();
        qn_font_ft2_register();
        TopbarTest::SetUp();
        ::testing::internal::CaptureStdout();
        qn_guimain_init_fonts();
        ::testing::internal::GetCapturedStdout();
        // The fake world and the slide show's position both outlive a screensaver. Without these
        // resets a test would begin with the time, track or picture index of the one before.
        world() = {};
        qn_screensaver_set_sources(&kFakes);
        qn_screensaver_reset_index();
        system.context = qn_context_create();
        qn_system_set(&system);
        qn_app_cmn_init();
        open_page();
        // The screensaver sees this host folder as a:\screensavers. It starts out empty, and tests
        // that need pictures write them before open().
        folder = tree.path("sys/screensavers");
        std::filesystem::create_directories(folder);
        // The tests run the slide show under value 2 and the cover under value 1, so the cover
        // tests override this before opening. The clock starts in 12-hour form.
        sys_data_set(SYS_DATA_SCREENSAVER, 2);
        sys_data_set(SYS_DATA_CLOCK_24H, 0);
    }
    // Screensavers are closed first, while the context, fonts and sources they may use still
    // exist. The system pointer is withdrawn before its context is freed, and the fonts go only
    // after the base class has torn down its own part.
    void TearDown() override {
        close_all();
        qn_timer_clear();
        qn_app_cmn_done();
        qn_system_set(nullptr);
        qn_context_free(system.context);
        system.context = nullptr;
        qn_screensaver_set_sources(nullptr);
        TopbarTest::TearDown();
        qn_guimain_free_fonts();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
    }
    // The screen goes dark: the message ends a live screensaver and makes a new one.
    qn_screensaver* open() {
        ::testing::internal::CaptureStdout();
        // Goes in by the GUI message and then finds the result by its view name, the instance
        // being the root's user_data. A pointer from an earlier open() must not be used after this
        // call. A missing view gives null.
        qn_gui_msg_screensaver(a, nullptr);
        log = ::testing::internal::GetCapturedStdout();
        qn_view* root =
            qn_layout_find_view(a->layout, "vg_screensavers_orlo", QN_LAYOUT_KIND_VIEWGROUP);
        return root ? static_cast<qn_screensaver*>(root->user_data) : nullptr;
    }
    // Writes PNG data whatever extension the name has, which lets the folder test vary names
    // alone. Parent folders are made for names such as "sub/x.png". The ASSERT leaves only this
    // helper, so the calling test goes on after a failed write.
    void png(const std::string& name, uint32_t colour, int w = 8, int h = 8) {
        qn_test::image img;
        img.width = w;
        img.height = h;
        img.pixels.assign(size_t(w) * h, colour);
        std::filesystem::create_directories((folder / name).parent_path());
        ASSERT_TRUE(qn_test::write_png((folder / name).string(), img));
    }
    qn_view* find(const char* name, const char* kind) {
        return qn_layout_find_view(a->layout, name, kind);
    }
    std::string clock() {
        auto* nv =
            reinterpret_cast<qn_numview*>(find("screensavers_nv_time", QN_LAYOUT_KIND_NUMVIEW));
        // "?" stands for a missing clock view; it matches no expected time, so the test fails
        // without reading through null.
        return nv ? narrow(nv->text) : "?";
    }
    bool hidden(const char* name, const char* kind = QN_LAYOUT_KIND_IMAGEVIEW) {
        qn_view* v = find(name, kind);
        EXPECT_NE(v, nullptr) << name;
        // A missing view is reported as a failure and then answers false, so a caller expecting a
        // shown view still fails through the check above.
        return v && v->hidden;
    }
    // The picture buffer's middle pixel as 0xRRGGBB (RGB565 widened).
    uint32_t middle(const qn_screensaver* s) {
        const qn_bitmap* b = s->root ? s->root->background : nullptr;
        // A value no real pixel can give, since the widened colours use only the low 24 bits.
        if (!b) return 0xFFFFFFFFu;
        // Row 240, column 180 is the centre of a 360 by 480 picture; the width serves as the row
        // length in pixels.
        const uint16_t p = static_cast<const uint16_t*>(b->pixels)[240 * b->width + 180];
        // Each channel moves to the top of its byte and the low bits stay zero: pure green 0x07E0
        // has 63 in its six bits, and 63 << 10 is 0x00FC00. Only colours with those low bits clear
        // compare equal to their source.
        return uint32_t((p >> 11) << 19 | ((p >> 5) & 63) << 10 | (p & 31) << 3);
    }
    void ticks(qn_screensaver* s, int n) {
        ::testing::internal::CaptureStdout();
        for (int i = 0; i < n; ++i) qn_screensaver_tick(s);
        ::testing::internal::GetCapturedStdout();
    }
    // Calls the handler directly with dx and dy as the event's x and y. The type goes into both
    // the event and the activity, so the two agree whichever one a handler reads.
    int32_t gesture(qn_screensaver* s, qn_view_gesture_fn fn, int32_t type, int32_t dx,
                    int32_t dy) {
        wmt_event e{};
        e.type = type;
        e.x = dx;
        e.y = dy;
        a->gesture_type = type;
        return fn(s->root, s->view, &e);
    }
    void expect_picture(const std::string& name) {
        const wmt_rect all = {0, 0, 360, 480};
        ::testing::internal::CaptureStdout();
        qn_activity_refresh_topbars(a);
        // The loop is a null check in disguise: its step sets v to null, so at most the newest
        // view is invalidated. The page below it is invalidated as well, so the whole frame is
        // drawn anew.
        for (wmt_view* v = qn_activity_newest_view(a); v; v = nullptr)
            qn_view_invalidate_rect(v, &all, 0);
        qn_view_invalidate_rect(page, &all, 0);
        ::testing::internal::GetCapturedStdout();
        render();
        const uint32_t* px = qn_window_get_front_buffer();
        std::vector<uint32_t> opaque(px, px + 360 * 480);
        // The alpha byte is forced to full in a copy, so the comparison with the reference depends
        // on colour alone.
        for (uint32_t& p : opaque) p |= 0xFF000000u;
        EXPECT_TRUE(qn_test::matches_reference(name, opaque.data(), 360, 480, 360));
    }
    std::filesystem::path folder;
    std::string log;
};

TEST_F(ScreensaverTest, TheClockFollowsTheTwelveHourRule) {
    // Midnight and noon both read as 12, with the am and pm icons telling them apart; in 24-hour
    // form both icons are hidden. The last row also sets the state the steps after the loop start
    // from.
    const struct {
        int32_t hour, minute, h24;
        const char* text;
        bool am_hidden, pm_hidden;
    } kTimes[] = {
        {0, 30, 0, "12:30", false, true}, {12, 30, 0, "12:30", true, false},
        {13, 5, 0, "01:05", true, false}, {11, 59, 0, "11:59", false, true},
        {13, 5, 1, "13:05", true, true},  {0, 7, 1, "00:07", true, true},
    };
    for (const auto& t : kTimes) {
        SCOPED_TRACE(t.text);
        world().hour = t.hour;
        world().minute = t.minute;
        sys_data_set(SYS_DATA_CLOCK_24H, t.h24);
        ASSERT_NE(open(), nullptr);
        EXPECT_EQ(clock(), t.text);
        EXPECT_EQ(hidden("screensavers_iv_am"), t.am_hidden);
        EXPECT_EQ(hidden("screensavers_iv_pm"), t.pm_hidden);
    }
    // A later minute is drawn by the tick; a dark screen draws nothing.
    qn_screensaver* s = open();
    // The last row left 0:07 in 24-hour form. The minute moves on while the screen is dark, so the
    // first tick must still show 00:07 and the second, lit again, 00:08.
    world().minute = 8;
    world().backlight = 0;
    ticks(s, 1);
    EXPECT_EQ(clock(), "00:07");
    world().backlight = 1;
    ticks(s, 1);
    EXPECT_EQ(clock(), "00:08");
}

TEST_F(ScreensaverTest, TheSongNameShowsForAnOpenTrackOrATrackChange) {
    qn_screensaver* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(hidden("screensavers_tv_info", QN_LAYOUT_KIND_TEXTVIEW)) << "no track open";
    // A new track shows its name even while stopped.
    set_track(u"a:\\music\\one.flac", u"First light");
    // The record goes from an empty path to a real one while player_open still answers 0, so the
    // change of track alone must bring up the name.
    ticks(s, 1);
    EXPECT_FALSE(hidden("screensavers_tv_info", QN_LAYOUT_KIND_TEXTVIEW));
    auto* tv =
        reinterpret_cast<qn_textview*>(find("screensavers_tv_info", QN_LAYOUT_KIND_TEXTVIEW));
    EXPECT_EQ(narrow(tv->get_text(tv)), "First light");
    // A new screensaver with the track open shows it from the start.
    world().open = 1;
    // This replaces the first screensaver, so s and tv are not used after it; the check looks the
    // view up again by name.
    open();
    EXPECT_FALSE(hidden("screensavers_tv_info", QN_LAYOUT_KIND_TEXTVIEW));
}

TEST_F(ScreensaverTest, TheSlideShowTakesAtMost51PicturesOfTheFolderInOrder) {
    // 37 and 60 share no factor, so the 60 names p100 to p159 each come up once but out of order:
    // 100, 137, 114 and so on. The sorted result therefore can't come from the order in which the
    // files were made.
    for (int i = 0; i < 60; ++i)
        png("p" + std::to_string(100 + (i * 37) % 60) + ".png", 0xFF202020u);
    // The item size is in bytes, two for each UTF-16 unit of a path.
    qn_list* list = qn_list_create(8, QN_PICTURE_PATH_UNITS * 2, 8);
    ASSERT_EQ(qn_gallery_bmp_list(u"a:\\screensavers\\*", list), 0);
    ASSERT_EQ(qn_list_get_count(list), QN_SCREENSAVER_PICTURES_MAX);
    // Each neighbour must be strictly greater, which proves both the order and that no picture is
    // listed twice. The numbers all have three digits, so text order is number order.
    for (int32_t i = 1; i < qn_list_get_count(list); ++i)
        EXPECT_LT(narrow(static_cast<const char16_t*>(qn_list_get(list, i - 1))),
                  narrow(static_cast<const char16_t*>(qn_list_get(list, i))));
    qn_list_destroy(list);

    std::filesystem::remove_all(folder);
    // All seven files hold valid PNG data, so only their names can decide. The capital and
    // mixed-case extensions pass, while the gif, the dot file, the one in a subfolder and the one
    // without an extension drop out.
    for (const char* n : {"b.Jpeg", "A.JPG", "c.gif", ".hidden.png", "sub/x.png", "d.BMP", "e"})
        png(n, 0xFF202020u);
    list = qn_list_create(8, QN_PICTURE_PATH_UNITS * 2, 8);
    ASSERT_EQ(qn_gallery_bmp_list(u"a:\\screensavers\\*", list), 0);
    std::vector<std::string> names;
    for (int32_t i = 0; i < qn_list_get_count(list); ++i)
        names.push_back(narrow(static_cast<const char16_t*>(qn_list_get(list, i))));
    EXPECT_EQ(names,
              (std::vector<std::string>{"a:\\screensavers\\A.JPG", "a:\\screensavers\\b.Jpeg",
                                        "a:\\screensavers\\d.BMP"}));
    qn_list_destroy(list);

    std::filesystem::remove_all(folder);
    ::testing::internal::CaptureStdout();
    list = qn_list_create(8, QN_PICTURE_PATH_UNITS * 2, 8);
    // A missing folder returns 1 instead of 0 and is also logged under the function's name, which
    // the captured output is searched for.
    EXPECT_EQ(qn_gallery_bmp_list(u"a:\\screensavers\\*", list), 1);
    qn_list_destroy(list);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("qn_gallery_bmp_list"),
              std::string::npos);
}

TEST_F(ScreensaverTest, PicturesChangeEveryEighthTickAndTheNextScreensaverGoesOn) {
    // Each channel is zero or has only bits that RGB565 can hold, so the colours come back from
    // middle() unchanged once the alpha byte is masked off.
    const uint32_t kColours[] = {0xFF0000F8u, 0xFF00FC00u, 0xFFF80000u};
    png("a.png", kColours[0]);
    png("b.png", kColours[1]);
    png("c.png", kColours[2]);
    qn_screensaver* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(qn_screensaver_get_facts(s).picture_count, 3);
    EXPECT_EQ(middle(s), kColours[0] & 0xFFFFFFu);
    // Creation ran one tick; the eighth changes the picture (every 4 s).
    ticks(s, 6);
    EXPECT_EQ(qn_screensaver_get_facts(s).picture_index, 0);
    ticks(s, 1);
    EXPECT_EQ(qn_screensaver_get_facts(s).picture_index, 1);
    EXPECT_EQ(middle(s), kColours[1] & 0xFFFFFFu);

    // Dark: nothing moves, not even the counter.
    world().backlight = 0;
    const int32_t counter = qn_screensaver_get_facts(s).counter;
    // Sixteen ticks would be two changes on a lit screen, so a counter that kept running would be
    // noticed.
    ticks(s, 16);
    EXPECT_EQ(qn_screensaver_get_facts(s).counter, counter);
    EXPECT_EQ(qn_screensaver_get_facts(s).picture_index, 1);
    world().backlight = 1;

    // The USB screen pauses the show.
    tree.write("layout/theme1/usb_stub.view",
               R"({"viewgroup": {"name": "vg_usb_orlo", "type": "wmt_view", "wmtview_w": 10,
                   "wmtview_h": 10, "w": 10, "h": 10, "zorder": 5, "viewgroup": true},
                   "add_layout": true})");
    ::testing::internal::CaptureStdout();
    qn_theme_view* usb = qn_theme_open_view(a, "usb_stub.view", nullptr, 0);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(usb, nullptr);
    ticks(s, 16);
    EXPECT_EQ(qn_screensaver_get_facts(s).picture_index, 1);
    ::testing::internal::CaptureStdout();
    qn_theme_close_view(usb);
    ::testing::internal::GetCapturedStdout();

    // The next screensaver starts at the picture shown last.
    s = open();
    EXPECT_EQ(middle(s), kColours[1] & 0xFFFFFFu);
    // ... or at the first when the list got shorter.
    std::filesystem::remove(folder / "b.png");
    std::filesystem::remove(folder / "c.png");
    // The remembered index 1 lies past the end of a list that now holds only a.png, so it must
    // fall back to 0.
    s = open();
    EXPECT_EQ(qn_screensaver_get_facts(s).picture_index, 0);
    EXPECT_EQ(middle(s), kColours[0] & 0xFFFFFFu);
    // Three full picture periods, enough to expose a step past the single entry.
    ticks(s, 24);
    EXPECT_EQ(middle(s), kColours[0] & 0xFFFFFFu) << "one picture never changes";

    // A picture of another shape fills the screen, cut equally on both sides.
    std::filesystem::remove_all(folder);
    // Filling 480 rows from 400 scales by 1.2 to 768 by 480, so 204 columns are cut on each side
    // to leave 360.
    qn_test::image wide;
    wide.width = 640;
    wide.height = 400;
    // Red rises and blue falls down the picture while green rises to the right, so a wrong scale
    // or an uneven cut alters the colours. The channels stay within 40 to 219, 60 to 179 and 51 to
    // 150, so none spills into its neighbour.
    for (int y = 0; y < wide.height; ++y)
        for (int x = 0; x < wide.width; ++x)
            wide.pixels.push_back(0xFF000000u | uint32_t(40 + y * 180 / 400) << 16 |
                                  uint32_t(60 + x * 120 / 640) << 8 |
                                  uint32_t(150 - y * 100 / 400));
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(qn_test::write_png((folder / "dusk.png").string(), wide));
    open();
    expect_picture("screensaver_slide_show");
}

TEST_F(ScreensaverTest, AnEmptyFolderKeepsTheLayoutsBackground) {
    // The first pass uses the empty folder from SetUp, the second removes it; both must behave
    // alike.
    for (bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "missing" : "empty");
        if (missing) std::filesystem::remove_all(folder);
        qn_screensaver* s = open();
        ASSERT_NE(s, nullptr);
        // Remembering the pointer lets the check after 24 ticks, three picture periods, show that
        // the background was never swapped. It must also differ from the slide show's own buffer.
        qn_bitmap* layout_background = s->root->background;
        EXPECT_NE(layout_background, nullptr);
        EXPECT_NE(layout_background, s->picture);
        ticks(s, 24);
        EXPECT_EQ(s->root->background, layout_background);
    }
    expect_picture("screensaver_background");
}

TEST_F(ScreensaverTest, TheSameTrackReusesTheCoverFoundBefore) {
    sys_data_set(SYS_DATA_SCREENSAVER, 1);
    set_track(u"a:\\music\\one.flac", u"First light");
    world().open = 1;
    // The cover buffer as the parser left it for this track.
    qn_bitmap* cover = qn_app_get_default_cover(1);
    ASSERT_NE(cover, nullptr);
    auto* px = static_cast<uint16_t*>(cover->pixels);
    for (int y = 0; y < cover->height; ++y)
        for (int x = 0; x < cover->width; ++x)
            px[y * cover->width + x] =
                uint16_t(((x * 31 / 360) << 11) | ((y * 63 / 480) << 5) | 12);
    // Path and result are stored together. The path equals the current track's, so opening takes
    // the stored 1, cover found, and shows the buffer as it stands.
    qn_context_set(QN_CONTEXT_SCREENSAVER_COVER, u"a:\\music\\one.flac", 1);
    qn_screensaver* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->root->background, s->cover) << "the remembered result, no new lookup";
    char16_t path[260] = {};
    int32_t found = 0;
    qn_context_get(QN_CONTEXT_SCREENSAVER_COVER, path, 260, &found);
    EXPECT_EQ(narrow(path), "a:\\music\\one.flac");
    EXPECT_EQ(found, 1);
    expect_picture("screensaver_cover");

    // Another track asks again: the remembered path is cleared until the parser answers.
    set_track(u"a:\\music\\two.flac", u"Second");
    // The new path no longer matches the remembered one. The buffer still holds the first track's
    // picture, so it must leave the background at once.
    ticks(s, 1);
    qn_context_get(QN_CONTEXT_SCREENSAVER_COVER, path, 260, &found);
    EXPECT_EQ(narrow(path), "");
    EXPECT_NE(s->root->background, s->cover);
}

// A light cover: it lies at its own decode size between the name and the lock, pixel for pixel,
// on a plain page in its own colour darkened until the white clock, name and status bar read
// clearly over it.
TEST_F(ScreensaverTest, ALightCoverLiesSharpOnADarkPlainPage) {
    sys_data_set(SYS_DATA_SCREENSAVER, 1);
    set_track(u"a:\\music\\one.flac", u"First light");
    world().open = 1;
    constexpr int32_t kArt = QN_SCREENSAVER_ART;
    qn_bitmap* art = qn_bitmap_create(kArt, kArt, QN_FORMAT_RGB565);
    ASSERT_NE(art, nullptr);
    auto* from = static_cast<uint16_t*>(art->pixels);
    for (int y = 0; y < kArt; ++y)
        for (int x = 0; x < kArt; ++x) {
            // A dark square of 55 by 55 pixels, columns and rows 41 to 95, in a bright field. The
            // edges would show any scaling or smoothing in the pixel comparison below.
            const bool inner = x > 40 && x < 96 && y > 40 && y < 96;
            from[y * kArt + x] =
                inner ? uint16_t(20 << 11 | 10 << 5 | 6) : uint16_t(31 << 11 | 61 << 5 | 22);
        }
    qn_bitmap* page = qn_app_get_default_cover(1);
    // Composes straight into the shared cover buffer, which is why the screensaver opened later
    // shows this page.
    ASSERT_TRUE(qn_screensaver_impl::compose_cover(page, art));
    const auto* to = static_cast<const uint16_t*>(page->pixels);
    // Brightness from 0 to 255 with the Rec. 709 weights. The bright field of the art comes to
    // about 244, so the limit of 36.5 below can be met only if the page is darkened a great deal.
    auto luma = [](uint16_t p) {
        return 0.2126 * ((p >> 11) & 31) * 255 / 31 + 0.7152 * ((p >> 5) & 63) * 255 / 63 +
               0.0722 * (p & 31) * 255 / 31;
    };
    // Samples the page outside the art: near two corners, above it, and in the column directly
    // left of it, where a picture placed one pixel off would show.
    for (const auto& [x, y] :
         {std::pair{5, 5}, {180, 150}, {350, 470}, {QN_SCREENSAVER_ART_X - 1, 300}})
        EXPECT_LE(luma(to[y * 360 + x]), 36.5) << x << "," << y;
    EXPECT_EQ(to[5], to[479 * 360 + 359]) << "one plain colour";
    // Every row but only each fifteenth column is compared, for exact equality of the 16-bit
    // values.
    for (int y = 0; y < kArt; ++y)
        for (int x = 0; x < kArt; x += 15)
            ASSERT_EQ(to[(QN_SCREENSAVER_ART_Y + y) * 360 + QN_SCREENSAVER_ART_X + x],
                      from[y * kArt + x]);
    qn_bitmap_release(art);
    // Records the track's cover as found, so opening uses the composed page and asks for no lookup
    // that could overwrite it.
    qn_context_set(QN_CONTEXT_SCREENSAVER_COVER, u"a:\\music\\one.flac", 1);
    qn_screensaver* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->root->background, s->cover);
    expect_picture("screensaver_cover_light");
}

TEST_F(ScreensaverTest, TheLockBlinksThirteenTimesATouchRestartsItADragHoldsIt) {
    qn_screensaver* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->lock, nullptr);
    // Forty calls are far more than the blink needs, so the count also shows that it stops by
    // itself. Only a difference between before and after a call counts; a change undone within the
    // same call doesn't.
    auto blink_changes = [&] {
        int changes = 0;
        ::testing::internal::CaptureStdout();
        for (int i = 0; i < 40; ++i) {
            const uint8_t before = s->lock->hidden;
            qn_screensaver_blink(s);
            changes += s->lock->hidden != before;
        }
        ::testing::internal::GetCapturedStdout();
        return changes;
    };
    // The lock starts out shown, so an odd number of changes leaves it hidden, and the blink is
    // then frozen.
    EXPECT_EQ(blink_changes(), 13);
    EXPECT_TRUE(s->lock->hidden);
    EXPECT_EQ(qn_screensaver_get_facts(s).blink_frozen, 1);
    // A touch alone, without movement, unfreezes the blink and starts its count again.
    gesture(s, s->root->gestures.down, WMT_EV_ACTION_DOWN, 0, 0);
    EXPECT_EQ(qn_screensaver_get_facts(s).blink_frozen, 0);
    // From hidden, the thirteenth change is undone by the final hide.
    EXPECT_EQ(blink_changes(), 12);
    EXPECT_TRUE(s->lock->hidden);

    // A drag shows it steadily.
    a->drag_axis = 0;
    gesture(s, s->root->gestures.drag, WMT_EV_GESTURE_DRAG, 2, -60);
    EXPECT_EQ(s->view->y, -60);
    EXPECT_FALSE(s->lock->hidden);
    // Forty more calls change nothing: the drag keeps the lock shown while the page is away from
    // its rest position.
    EXPECT_EQ(blink_changes(), 0);
}

TEST_F(ScreensaverTest, AShortReleaseSnapsBackAndAFullSwipeDismisses) {
    qn_screensaver* s = open();
    ASSERT_NE(s, nullptr);
    a->drag_axis = 0;
    gesture(s, s->root->gestures.drag, WMT_EV_GESTURE_DRAG, 1, -100);
    EXPECT_EQ(s->view->y, -100);
    // Eight ticks would change the picture on a resting page. The counter stays at 1, the tick
    // made at creation.
    ticks(s, 8);
    EXPECT_EQ(qn_screensaver_get_facts(s).counter, 1) << "no tick while the page is off rest";
    gesture(s, s->root->gestures.scroll_end, WMT_EV_SCROLL_END, 0, 0);
    // The view is still there with no close pending, so a release after 100 of the 480 rows
    // doesn't dismiss it.
    EXPECT_EQ(qn_activity_find_live(a, "vg_screensavers_orlo")->close_pending, 0);

    // Sideways, to the end of the range: closed on the activity's next turn.
    qn_screensaver* again = open();
    // The axis is kept on the activity, which outlasts the screensaver, so the vertical choice of
    // the first drag is cleared before a sideways one.
    a->drag_axis = 0;
    gesture(again, again->root->gestures.drag, WMT_EV_GESTURE_DRAG, 200, 3);
    // 400 alone is more than the width of 360, so the position can come out as 360 only through
    // the clamp.
    gesture(again, again->root->gestures.drag, WMT_EV_GESTURE_DRAG, 400, 0);
    EXPECT_EQ(again->view->x, 360) << "clamped to the range";
    gesture(again, again->root->gestures.scroll_end, WMT_EV_SCROLL_END, 0, 0);
    ::testing::internal::CaptureStdout();
    // The release only schedules the close. The view goes when the activity runs it, so the lookup
    // has to come after this call, and again must not be used any more.
    qn_activity_run_scheduled_close(a);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(qn_activity_find_view(a, "vg_screensavers_orlo"), nullptr);
}

}  // namespace
