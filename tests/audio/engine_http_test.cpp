// Network sources through the loopback test server: a fixture that plays over http, tags and
// the picture read over http, an HTTP error status reported before the error, and an HLS
// playlist that names a local file refused.
#include <fstream>

#include "tests/audio/engine_fixture.h"
#include "tests/support/http_test_server.h"

namespace audio_test {
namespace {

// Widens char by char without decoding UTF-8, so only ASCII text comes out right.
std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The server is given the folder host() writes to, so a file a test makes there is reachable as
// "/" plus its name.
class HttpSource : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        qn_test::tone_spec tone;
        tone.seconds = 1.0;
        ASSERT_TRUE(qn_test::write_tone(host("tone.mp3"), "mp3", tone));
        qn_test::media_tags tags;
        tags.title = "Over the wire";
        tags.cover = qn_test::make_cover_bytes(3000);
        cover_ = tags.cover;
        ASSERT_TRUE(qn_test::write_tags(host("tone.mp3"), "mp3", tags));
        server_ = std::make_unique<qn_test::HttpTestServer>((root_ / "sys").string());
        ASSERT_TRUE(server_->ok());
    }
    void TearDown() override {
        // The server stops before the base class tears down the data tree whose folder it was
        // given.
        server_.reset();
        EngineTest::TearDown();
    }
    // Answers av_open's handle, 0 on failure; the error code is dropped, so tests learn the reason
    // from the event log.
    int32_t open(const std::string& path, const char* kind) {
        std::u16string url = wide(server_->url(path));
        av_render_options options{0, 0, -1};
        int32_t error = 0;
        return av_open(url.c_str(), kind, &options, &error);
    }
    // Looks at the events so far without waiting: call it after a wait for an event that must come
    // later.
    bool seen(int32_t code) {
        for (const engine_event& e : log_.events())
            if (e.code == code) return true;
        return false;
    }
    std::unique_ptr<qn_test::HttpTestServer> server_;
    std::vector<uint8_t> cover_;
};

TEST_F(HttpSource, PlaysAStream) {
    ASSERT_NE(open("/tone.mp3", "http"), 0);
    ASSERT_TRUE(log_.wait_for(SA_NC_EOS));
    EXPECT_TRUE(seen(SA_NC_SOURCE_CHANGE));
    EXPECT_FALSE(seen(SA_NC_ERROR));
    std::vector<float> heard = take_capture();
    // Two floats make a frame, and one second at 44,100 Hz is 44,100 frames; the bound leaves
    // about 4,100 for loss at the ends.
    EXPECT_GT(heard.size() / 2, size_t(40000));
}

TEST_F(HttpSource, TagsAndPictureOverHttp) {
    std::u16string url = wide(server_->url("/tone.mp3"));
    intptr_t meta = qn_meta_open(url.c_str(), 0x80000000u);
    ASSERT_NE(meta, 0);
    const sa_meta_item* title = sa_meta_get(meta, SA_IMETA_TITLE, 4);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(title->value)), u"Over the wire");
    const sa_meta_item* item = sa_meta_get(meta, SA_IMETA_PICTURE, 0);
    ASSERT_NE(item, nullptr);
    // Copied out because the record is still needed after sa_meta_end closes the handle it was
    // read from.
    sa_picture_record picture = *reinterpret_cast<const sa_picture_record*>(item->value);
    sa_meta_end(meta);
    intptr_t bio = sa_bio_init("http", url.c_str(), picture.offset, picture.size,
                               picture.container, picture.flag);
    ASSERT_NE(bio, 0);
    std::vector<uint8_t> bytes(picture.size);
    int32_t got = 0, n;
    // A read may give fewer bytes than asked, so it repeats until the buffer is full or a read
    // gives 0 or less. After an early stop the tail stays zero and the comparison with the cover
    // decides.
    while (got < int32_t(bytes.size()) &&
           (n = sa_bio_read(bio, bytes.data() + got, int32_t(bytes.size()) - got)) > 0)
        got += n;
    sa_bio_done(bio);
    EXPECT_EQ(bytes, cover_);
}

TEST_F(HttpSource, NotFoundReportsTheStatusThenTheError) {
    // Opening succeeds even for a missing path; the failure arrives later as events.
    ASSERT_NE(open("/missing.mp3", "http"), 0);
    ASSERT_TRUE(log_.wait_for(SA_NC_ERROR));
    std::vector<engine_event> events = log_.events();
    std::vector<int32_t> codes;
    for (const engine_event& e : events) {
        codes.push_back(e.code);
        if (e.code == SA_NC_HTTP_ERROR) {
            EXPECT_EQ(e.value, 404);
        }
        if (e.code == SA_NC_ERROR) {
            EXPECT_EQ(e.value, SAE_IO);
        }
    }
    // The whole sequence is compared, so an extra event such as a position or a source change
    // fails the test too.
    EXPECT_EQ(codes, (std::vector<int32_t>{SA_NC_IT_CREATED, SA_NC_HTTP_ERROR, SA_NC_ERROR}));
}

TEST_F(HttpSource, PlaylistNamingALocalFileIsRefused) {
    // The temporary stream closes at the end of the statement, so the playlist is complete on disk
    // before it is opened. Its one segment is a real, playable file, so a missing file can't be
    // the cause of the error.
    std::ofstream(host("list.m3u8")) << "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.0,\nfile://"
                                     << host("tone.mp3") << "\n#EXT-X-ENDLIST\n";
    ASSERT_NE(open("/list.m3u8", "hls"), 0);
    ASSERT_TRUE(log_.wait_for(SA_NC_ERROR));
    EXPECT_FALSE(seen(SA_NC_SOURCE_CHANGE));
    EXPECT_TRUE(take_capture().empty());
}

}  // namespace
}  // namespace audio_test
