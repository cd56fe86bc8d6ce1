// Cover decoding: the centre crop that fills the target, regions inside a bigger file read
// without passing their end, the 2048-pixel limit, the cancel test between rows, and the
// brightness measure.
#include <cstring>

#include "app/music/covers.h"
#include "quarn/graphics/image.h"
#include "tests/app/music/cover_fixture.h"
#include "tests/guiservices/data_root.h"

namespace {

using namespace cover_test;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

struct bitmap_ptr {
    qn_bitmap* b;
    ~bitmap_ptr() { qn_bitmap_free(b); }
};

class CoverStreamTest : public ::testing::Test {
protected:
    qn_test::temp_data_root tree;
};

// The band that must be kept is green with blue edges (its first and last four lines); what
// must be cut is red. So the target shows blue at both ends and no red anywhere.
TEST_F(CoverStreamTest, CropKeepsTheCentredBandAndFillsTheTarget) {
    struct row {
        const char* what;
        int w, h;
        bool columns;  // the band runs across columns (else rows)
        int first, last;
    } const rows[] = {
        {"800x800 whole", 800, 800, true, 0, 799},
        {"800x400 keeps columns 200-599", 800, 400, true, 200, 599},
        {"400x800 keeps rows 200-599", 400, 800, false, 200, 599},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        write_picture(tree.path("sys/p.bmp"), r.w, r.h, [&](int x, int y) {
            const int v = r.columns ? x : y;
            if (v < r.first || v > r.last) return kRed;
            return v < r.first + 4 || v > r.last - 4 ? kBlue : kGreen;
        });
        bitmap_ptr out{qn_cover_decode_file(u"a:\\p.bmp", 400, 400, nullptr, nullptr)};
        ASSERT_NE(out.b, nullptr);
        EXPECT_EQ(out.b->width, 400);
        EXPECT_EQ(out.b->height, 400);
        EXPECT_EQ(out.b->format, QN_FORMAT_RGB565);
        int reddish = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x) reddish += at(out.b, x, y).r > 64;
        EXPECT_EQ(reddish, 0);
        const qn_rgb first = r.columns ? at(out.b, 0, 200) : at(out.b, 200, 0);
        const qn_rgb last = r.columns ? at(out.b, 399, 200) : at(out.b, 200, 399);
        const qn_rgb middle = at(out.b, 200, 200);
        EXPECT_GT(first.b, 128u);
        EXPECT_GT(last.b, 128u);
        EXPECT_GT(middle.g, 200u);
        EXPECT_LT(middle.b, 32u);
    }
}

// Counts how far into its region the decoder read, through the stream's own position.
struct counting {
    static inline mp_stream_read_fn inner = nullptr;
    static inline mp_stream_tell_fn tell = nullptr;
    static inline int64_t furthest = 0;
    static int32_t read(void* buffer, int32_t size, int32_t count, void* handle) {
        const int32_t n = inner(buffer, size, count, handle);
        furthest = std::max<int64_t>(furthest, tell(handle));
        return n;
    }
};

TEST_F(CoverStreamTest, RegionsAreReadWithinTheirBounds) {
    // A picture of 20000 bytes (a JPEG padded with zeros) at byte 4096, then more bytes.
    std::vector<uint8_t> jpeg = jpeg_bytes(300, 200, solid(kBlue));
    ASSERT_LT(jpeg.size(), 20000u);
    std::vector<uint8_t> file(4096, 0x55);
    file.insert(file.end(), jpeg.begin(), jpeg.end());
    file.resize(4096 + 20000, 0);
    file.resize(file.size() + 8192, 0xFF);
    write_bytes(tree.path("sys/song.bin"), file);

    qn_image_region region{.path = u"a:\\song.bin", .bio = 0, .length = 20000, .start = 4096};
    mp_image_stream stream;
    qn_image_region_stream_init(&stream, &region);
    counting::inner = stream.read;
    counting::tell = stream.tell;
    counting::furthest = 0;
    stream.read = counting::read;
    bitmap_ptr out{qn_image_decode_fill(&stream, 100, 100, nullptr, nullptr)};
    ASSERT_NE(out.b, nullptr);
    EXPECT_GT(at(out.b, 50, 50).b, 200u);
    EXPECT_LE(counting::furthest, 20000);  // byte 24096 of the file is never read

    // Length 0: from the start to the end of the file.
    std::vector<uint8_t> tail(100, 0x55);
    tail.insert(tail.end(), jpeg.begin(), jpeg.end());
    write_bytes(tree.path("sys/tail.bin"), tail);
    bitmap_ptr whole{qn_image_stream_create(u"a:\\tail.bin", 100, 0, 0, 64, 64, nullptr, 0, nullptr)};
    EXPECT_NE(whole.b, nullptr);
    // The same region one byte short of its picture's start finds no picture.
    bitmap_ptr shifted{qn_image_stream_create(u"a:\\tail.bin", 99, 0, 0, 64, 64, nullptr, 0, nullptr)};
    EXPECT_EQ(shifted.b, nullptr);
    // A start beyond 4 GiB reaches the file layer whole: nothing is there, no picture.
    bitmap_ptr far{qn_image_stream_create(u"a:\\tail.bin", 100, 1, 0, 64, 64, nullptr, 0, nullptr)};
    EXPECT_EQ(far.b, nullptr);
}

TEST_F(CoverStreamTest, SizeLimitAndFailures) {
    write_picture(tree.path("sys/wide.png"), 2049, 2, solid(kGreen));
    write_picture(tree.path("sys/edge.png"), 2048, 2, solid(kGreen));
    // A JPEG the decoder reduces on reading (2400 / 8 = 300) decodes.
    write_picture(tree.path("sys/big.jpg"), 2400, 2400, solid(kGreen));
    write_bytes(tree.path("sys/broken.jpg"), {0xFF, 0xD8, 0xFF, 0xE0, 0, 0});
    struct row {
        const char16_t* path;
        int32_t w, h;
        bool decodes;
    } const rows[] = {
        {u"a:\\wide.png", 64, 64, false},   {u"a:\\edge.png", 64, 64, true},
        {u"a:\\big.jpg", 300, 300, true},   {u"a:\\broken.jpg", 64, 64, false},
        {u"a:\\missing.png", 64, 64, false}, {u"a:\\edge.png", 0, 64, false},
    };
    for (const row& r : rows) {
        bitmap_ptr out{qn_cover_decode_file(r.path, r.w, r.h, nullptr, nullptr)};
        EXPECT_EQ(out.b != nullptr, r.decodes) << std::string(r.path, r.path + 12);
    }
}

TEST_F(CoverStreamTest, CancelBetweenRowsGivesNothing) {
    write_picture(tree.path("sys/p.bmp"), 64, 64, solid(kGreen));
    struct seen {
        int calls = 0, last_row = -1, rows = 0;
    } s;
    auto cancel = [](void* user, int32_t row, int32_t rows) -> int32_t {
        auto* st = static_cast<seen*>(user);
        ++st->calls;
        st->last_row = row;
        st->rows = rows;
        return row == 10 ? 1 : 0;
    };
    EXPECT_EQ(qn_cover_decode_file(u"a:\\p.bmp", 32, 32, cancel, &s), nullptr);
    EXPECT_EQ(s.calls, 11);
    EXPECT_EQ(s.last_row, 10);
    EXPECT_EQ(s.rows, 64);
}

TEST(CoverLuma, WhiteBlackAndTheRgb565Tables) {
    struct row {
        uint32_t format;
        uint32_t value;
        int32_t luma;
    } const rows[] = {
        {QN_FORMAT_XRGB8888, 0xFFFFFFFF, 254},
        {QN_FORMAT_RGB565, 0xFFFF, 248},
        {QN_FORMAT_XRGB8888, 0xFF000000, 0},
        {QN_FORMAT_RGB565, 0x0000, 0},
    };
    for (const row& r : rows) {
        qn_bitmap* b = qn_bitmap_create(8, 8, r.format);
        for (int i = 0; i < 64; ++i) {
            if (r.format == QN_FORMAT_RGB565)
                static_cast<uint16_t*>(b->pixels)[i] = static_cast<uint16_t>(r.value);
            else
                static_cast<uint32_t*>(b->pixels)[i] = r.value;
        }
        EXPECT_EQ(qn_bitmap_average_luma(b), r.luma) << r.format << " " << r.value;
        qn_bitmap_free(b);
    }
    qn_bitmap* tiny = qn_bitmap_create(3, 3, QN_FORMAT_RGB565);
    EXPECT_EQ(qn_bitmap_average_luma(tiny), 0);  // no samples
    qn_bitmap_free(tiny);
}

}  // namespace
