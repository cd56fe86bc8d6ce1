// The picture gallery over the staged theme, opened by the test since no screen opens it: the
// folder listing (names, skips, order, limit), the steps from the start in both directions,
// the tap, the swipes and the long press, and a picture of another size fitted into the screen
// bitmap (reference picture).
#include "app/library/gallery.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quarn/graphics/image_ops.h"
#include "quarn/layout/layout.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"
#include "tests/app/topbar_fixture.h"

namespace {

using namespace topbar_test;

// A null text gives an empty string, so a missing list entry shows up as a mismatch instead of a
// crash.
std::string narrow(const char16_t* text) {
    char out[520] = "";
    if (text) qn_utf16_to_utf8(text, out, sizeof out);
    return out;
}

// A picture of one colour, or of four coloured quadrants when `quadrants` is set.
qn_test::image picture(int w, int h, uint32_t colour, bool quadrants = false) {
    qn_test::image img;
    img.width = w;
    img.height = h;
    img.pixels.resize(size_t(w) * h, colour);
    if (quadrants) {
        static const uint32_t kQuad[4] = {0xFFD03030u, 0xFF30A040u, 0xFF3050D0u, 0xFFE0C020u};
        // Row half times two plus column half picks the colour: top-left 0, top-right 1,
        // bottom-left 2, bottom-right 3. In an 800x400 picture, the point (100, 300) gives 1 * 2 +
        // 0 = 2.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.pixels[size_t(y) * w + x] = kQuad[(y >= h / 2) * 2 + (x >= w / 2)];
    }
    return img;
}

// Tests put files into sys/bitmap on the host, which the gallery sees as a:\bitmap. The gallery
// lists that folder when it is created, so files have to be in place before open().
class GalleryTest : public TopbarTest {
protected:
    void SetUp() override {
        TopbarTest::SetUp();
        open_page();
        folder = tree.path("sys/bitmap");
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        close_all();
        TopbarTest::TearDown();
    }
    // Writes PNG bytes whatever the name says, so a test can vary the extension while the contents
    // stay a valid picture.
    void png(const std::string& name, const qn_test::image& img) {
        ASSERT_TRUE(qn_test::write_png((folder / name).string(), img));
    }
    void jpeg(const std::string& name, const qn_test::image& img) {
        qn_bitmap* b = qn_bitmap_create(img.width, img.height, QN_FORMAT_ARGB8888);
        // One block copy works because the bitmap's rows are taken to be packed, four bytes a
        // pixel, like those of the test image.
        std::memcpy(b->pixels, img.pixels.data(), img.pixels.size() * 4);
        uint32_t size = 0;
        uint8_t* bytes = qn_bitmap_encode_jpeg(b, 90, &size);
        qn_bitmap_release(b);
        // Checked after the bitmap is released, so a failed encode leaves without leaking it. The
        // encoded bytes belong to the caller and go back through qn_free.
        ASSERT_NE(bytes, nullptr);
        std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<char*>(bytes), size);
        qn_free(bytes);
    }
    std::vector<std::string> list(const char16_t* pattern, int32_t* result = nullptr) {
        // List items have a fixed size in bytes, hence two bytes for each UTF-16 unit of the
        // longest path.
        qn_list* l = qn_list_create_default(128, QN_PICTURE_PATH_UNITS * 2);
        ::testing::internal::CaptureStdout();
        const int32_t r = qn_gallery_list_pictures(pattern, l);
        // Kept in the fixture so that a test can look at the message printed for a folder that
        // cannot be listed.
        log = ::testing::internal::GetCapturedStdout();
        if (result) *result = r;
        std::vector<std::string> out;
        for (int32_t i = 0; i < qn_list_get_count(l); ++i)
            out.push_back(narrow(static_cast<const char16_t*>(qn_list_get(l, i))));
        qn_list_destroy(l);
        return out;
    }
    qn_gallery* open() {
        ::testing::internal::CaptureStdout();
        qn_gallery* g = qn_gallery_create(a, "orlo_gallery");
        ::testing::internal::GetCapturedStdout();
        return g;
    }
    // Looked up afresh on each call and null once the gallery's view is closed; a stored pointer
    // would go stale after the scheduled close.
    qn_view* root() {
        return qn_layout_find_view(a->layout, "vg_gallery_orlo", QN_LAYOUT_KIND_VIEWGROUP);
    }
    // Calls the handler directly with a made-up event, bypassing touch dispatch. Only x varies, as
    // the tests swipe sideways.
    int32_t gesture(qn_view_gesture_fn fn, int32_t x) {
        wmt_event e{};
        e.x = x;
        e.y = 200;
        return fn(root(), qn_activity_find_view(a, "vg_gallery_orlo"), &e);
    }
    // Tap and swipe are the same down and up pair; the distance between the two x values tells the
    // gallery which one it was.
    void tap(int32_t down_x, int32_t up_x) {
        gesture(root()->gestures.down, down_x);
        gesture(root()->gestures.up, up_x);
    }
    // The default point is the centre of the 360x480 screen. Alpha is masked off, so expected
    // colours are compared as RGB.
    uint32_t shown(qn_gallery* g, int x = 180, int y = 240) {
        const auto* px = static_cast<const uint32_t*>(g->screen_bitmap->pixels);
        return px[y * QN_GALLERY_WIDTH + x] & 0xFFFFFFu;
    }
    std::filesystem::path folder;
    std::string log;
};

// Every file here holds a real picture, so what is left out is refused by name: c.gif, the dot
// file and readme. x.png is refused for being a folder. Extensions match in either case of
// letters.
TEST_F(GalleryTest, TheFolderListsItsPicturesInPinyinOrder) {
    const qn_test::image dot = picture(4, 4, 0xFF808080u);
    png("b.PNG", dot);
    jpeg("a.jpg", dot);
    png("c.gif", dot);
    png(".hidden.png", dot);
    png("readme", dot);
    png("z.Bmp", dot);
    std::filesystem::create_directories(folder / "x.png");
    EXPECT_EQ(
        list(u"a:\\bitmap\\*"),
        (std::vector<std::string>{"a:\\bitmap\\a.jpg", "a:\\bitmap\\b.PNG", "a:\\bitmap\\z.Bmp"}));

    int32_t r = 0;
    EXPECT_TRUE(list(u"a:\\nowhere\\*", &r).empty());
    EXPECT_EQ(r, 1);
    EXPECT_NE(log.find("can not find"), std::string::npos) << log;

    // What follows the last dot must be a known extension: a.png.txt fails, png without a dot
    // fails, and a.jpeg is not accepted although a.jpg is.
    const struct {
        const char16_t* path;
        int32_t picture;
    } kNames[] = {{u"a.PnG", 1}, {u"x\\y.jpg", 1}, {u"a.jpeg", 0}, {u"a.png.txt", 0},
                  {u"png", 0},   {u"a.", 0},       {u"", 0}};
    for (const auto& n : kNames)
        EXPECT_EQ(qn_gallery_is_picture(n.path), n.picture) << narrow(n.path);
    EXPECT_EQ(qn_gallery_is_picture(nullptr), 0);
}

TEST_F(GalleryTest, ALimitedListTakesThatManyThenSorts) {
    const qn_test::image dot = picture(2, 2, 0xFF808080u);
    for (const char* n : {"d.png", "b.png", "e.png", "a.png", "c.png"}) png(n, dot);
    qn_list* l = qn_list_create_default(8, QN_PICTURE_PATH_UNITS * 2);
    // Extensions are given without the dot, and the null entry ends the array.
    const char16_t* const exts[] = {u"png", nullptr};
    EXPECT_EQ(qn_picture_list_folder(u"a:\\bitmap\\*", l, exts, 3, "t"), 0);
    ASSERT_EQ(qn_list_get_count(l), 3);
    // Which three of the five files are taken depends on the order in which the folder is read, so
    // the test checks their order and not their names. Comparing bytes is enough for these ASCII
    // names.
    for (int32_t i = 1; i < 3; ++i)
        EXPECT_LT(narrow(static_cast<const char16_t*>(qn_list_get(l, i - 1))),
                  narrow(static_cast<const char16_t*>(qn_list_get(l, i))));
    qn_list_destroy(l);
}

TEST_F(GalleryTest, StepsTapsSwipesAndALongPressThatCloses) {
    // Pictures of exactly the screen's size need no scaling or bands, so the centre pixel carries
    // the file's own colour and tells which picture is up.
    const uint32_t kColours[] = {0xFF102030u, 0xFF405060u, 0xFF708090u};
    png("p0.png", picture(QN_GALLERY_WIDTH, QN_GALLERY_HEIGHT, kColours[0]));
    png("p1.png", picture(QN_GALLERY_WIDTH, QN_GALLERY_HEIGHT, kColours[1]));
    png("p2.png", picture(QN_GALLERY_WIDTH, QN_GALLERY_HEIGHT, kColours[2]));
    qn_gallery* g = open();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(qn_list_get_count(g->pictures), 3);
    // -1 means that no picture has been shown yet; opening the gallery does not show the first
    // one.
    EXPECT_EQ(g->index, -1);
    EXPECT_EQ(root()->user_data, g);

    // From the start, backward lands on (-1 + 3 - 1) mod 3.
    qn_gallery_step(a, "vg_gallery_orlo", 0);
    EXPECT_EQ(g->index, 1);
    EXPECT_EQ(shown(g), kColours[1] & 0xFFFFFFu);
    // The view draws the gallery's own bitmap, so a step changes the screen by writing into that
    // bitmap.
    EXPECT_EQ(root()->background, g->screen_bitmap);
    qn_gallery_step(a, "vg_other", 1);
    EXPECT_EQ(g->index, 1) << "another view name does nothing";

    // The rows run in order and build on each other, starting from index 1: the tap gives 2, the
    // left swipe (2 + 1) mod 3 = 0, the right swipe (0 + 3 - 1) mod 3 = 2. Moving a row changes
    // the expected indices after it.
    const struct {
        const char* what;
        int32_t down_x, up_x, index;
    } kGestures[] = {
        {"a tap steps forward", 100, 100, 2},
        {"a swipe to the left steps forward and wraps", 300, 40, 0},
        {"a swipe to the right steps back and wraps", 40, 300, 2},
    };
    for (const auto& k : kGestures) {
        tap(k.down_x, k.up_x);
        EXPECT_EQ(g->index, k.index) << k.what;
        EXPECT_EQ(shown(g), kColours[k.index] & 0xFFFFFFu) << k.what;
    }

    // A picture that does not decode moves the index and keeps the screen.
    std::ofstream(folder / "p0.png", std::ios::binary) << "broken";
    // p0 was decoded without trouble by the left swipe above. Keeping p2's colour now shows that a
    // step reads the file again instead of reusing an earlier result.
    tap(10, 10);
    EXPECT_EQ(g->index, 0);
    EXPECT_EQ(shown(g), kColours[2] & 0xFFFFFFu);

    gesture(root()->gestures.long_press, 10);
    EXPECT_EQ(g->index, 0) << "a long press does not step";
    // The handler runs on the very view it is to close, so it may only schedule the close; the
    // view has to outlive the call.
    ASSERT_NE(qn_activity_find_view(a, "vg_gallery_orlo"), nullptr) << "closed on a later turn";
    ::testing::internal::CaptureStdout();
    qn_activity_run_scheduled_close(a);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(qn_activity_find_view(a, "vg_gallery_orlo"), nullptr);
    EXPECT_EQ(root(), nullptr);
}

// Creation succeeds without the folder, leaving an empty list. Taps and steps must then stop
// before the wrap, where a modulo by a count of 0 would be undefined.
TEST_F(GalleryTest, AMissingFolderGivesAGalleryWhereTouchesChangeNothing) {
    std::filesystem::remove_all(folder);
    qn_gallery* g = open();
    ASSERT_NE(g, nullptr);
    tap(10, 10);
    qn_gallery_step(a, "vg_gallery_orlo", 0);
    EXPECT_EQ(g->index, -1);
    EXPECT_EQ(root()->background, nullptr);
    EXPECT_EQ(qn_gallery_destroy(g), 0);
    EXPECT_EQ(qn_gallery_destroy(nullptr), -1);
}

TEST_F(GalleryTest, APictureOfAnotherSizeIsFittedIntoTheScreen) {
    // Both shapes: wider than the screen (bands above and below) and narrower (bands at the
    // sides, scaled up); the sanitizers watch the writes into the screen bitmap.
    const struct {
        // Points follow from the smaller of the two scales. 800x400 scales by 0.45 to 360x180,
        // leaving 150 black rows above and below. 90x480 keeps its size, with 135 black columns at
        // each side. 20x10 scales by 18 to 360x180, so (5, 200) is black unless the picture is
        // enlarged.
        int w, h;
        int band_x, band_y;  // a point that must stay black
        int in_x, in_y;      // a point inside the top-left quadrant
    } kSizes[] = {
        {800, 400, 180, 10, 10, 180}, {90, 480, 10, 240, 140, 10}, {20, 10, 180, 5, 5, 200}};
    // Reusing one bitmap also tests that old pixels are cleared: the band point of the second size
    // lay inside the first picture, and that of the third inside the second.
    qn_bitmap* screen = qn_bitmap_create(QN_GALLERY_WIDTH, QN_GALLERY_HEIGHT, QN_FORMAT_ARGB8888);
    for (const auto& s : kSizes) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        const qn_test::image img = picture(s.w, s.h, 0, true);
        qn_bitmap* p = qn_bitmap_create(s.w, s.h, QN_FORMAT_ARGB8888);
        std::memcpy(p->pixels, img.pixels.data(), img.pixels.size() * 4);
        qn_gallery_fit(screen, p);
        const auto* px = static_cast<const uint32_t*>(screen->pixels);
        EXPECT_EQ(px[s.band_y * QN_GALLERY_WIDTH + s.band_x], 0xFF000000u);
        const uint32_t in = px[s.in_y * QN_GALLERY_WIDTH + s.in_x];
        for (int shift : {0, 8, 16})  // resampling may move a channel a little
            EXPECT_NEAR(int((in >> shift) & 0xFF), int((0xD03030u >> shift) & 0xFF), 6);
        qn_bitmap_release(p);
    }
    qn_bitmap_release(screen);

    png("wide.png", picture(800, 400, 0, true));
    qn_gallery* g = open();
    ASSERT_NE(g, nullptr);
    // A forward step from -1 with one picture gives (-1 + 1) mod 1 = 0, so this tap shows
    // wide.png.
    tap(50, 50);
    EXPECT_EQ(g->index, 0);
    const wmt_rect all = {0, 0, 360, 480};
    // Marks the whole view for drawing, so the reference covers the bands as well as the picture.
    qn_view_invalidate_rect(g->view, &all, 0);
    render();
    const uint32_t* px = qn_window_get_front_buffer();
    std::vector<uint32_t> opaque(px, px + 360 * 480);
    // Sets alpha to opaque so that the comparison rests on colour, whatever the window left in
    // that byte.
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    EXPECT_TRUE(qn_test::matches_reference("gallery_wide_picture", opaque.data(), 360, 480, 360));
}

}  // namespace
