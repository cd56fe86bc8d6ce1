// The AirPlay screen on a test activity with the real layouts, dialogs and message handlers,
// driven by a thread standing in for the receiver service: "connect" and when it opens the
// screen, metadata and the waiting text, covers, the exit dialog, and the filled screen's picture.
#include <filesystem>
#include <string>
#include <thread>

#include "app/airplay/airplay.h"
#include "quarn/device/airplay_receiver.h"
#include "quarn/graphics/bitmap.h"
#include "quarn/guiservices/music_update_state.h"
#include "quarn/guiservices/pending_ops.h"
#include "quarn/widgets/imageview.h"
#include "tests/app/message_fixture.h"

namespace {

using namespace message_test;

// Captureless lambdas in kFakes cannot reach a fixture member, so the activity under test is kept
// here. SetUp fills it and TearDown clears it.
qn_activity* g_activity = nullptr;

// The service table given to the AirPlay code. The player entries only record their calls and
// change the_world(), while show_mode_screen is the real message function, so opening the screen
// runs the ordinary path.
const qn_airplay_services kFakes = {
    .player_is_open = [] { return the_world().player_open; },
    .player_close =
        [] {
            call("player_close");
            the_world().player_open = 0;
        },
    .player_stop_and_clear = [] { call("player_stop_and_clear"); },
    .show_mode_screen = qn_gui_message_show_mode_screen,
    .current_activity = [] { return g_activity; },
};

class AirplayScreen : public MessageTest {
protected:
    void SetUp() override {
        MessageTest::SetUp();
        services.airplay_create = qn_airplay_create;
        qn_gui_message_set_services(&services);
        g_activity = activity;
        qn_airplay_set_services(&kFakes);
        ::testing::internal::CaptureStdout();
        qn_airplay_init();
        ::testing::internal::GetCapturedStdout();
        // Done means that no library update is running. Without it "connect" would not open the
        // screen, as the updating row below shows.
        qn_music_update_set_done(1);
        // Starts at 1 so that a test can see the open screen turn it to 0 and closing bring it
        // back.
        activity->pull.enabled = 1;
    }
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        // Closes the view while the services and g_activity are still set, since closing code may
        // use them. It also runs after a test that has already closed the screen.
        qn_activity_close_view(activity, "vg_airplay_orlo");
        ::testing::internal::GetCapturedStdout();
        qn_airplay_set_services(nullptr);
        g_activity = nullptr;
        qn_guimain_free_fonts();
        MessageTest::TearDown();
    }

    // The receiver's thread: an event, or metadata for the record registered with it.
    static void receiver_event(const char* event) {
        qn_device_airplay_event_fn callback = nullptr;
        system_if_airplay_callbacks(&callback, nullptr, nullptr);
        ASSERT_NE(callback, nullptr);
        // Joining means the callback has returned before the helper does, so whatever it posted is
        // already queued for the next drain(). It also keeps the by-reference captures alive for
        // the thread's whole life.
        std::thread([&] { callback(event); }).join();
    }
    static void receiver_meta(const char* key, const std::string& value) {
        qn_device_airplay_meta_fn callback = nullptr;
        void* record = nullptr;
        system_if_airplay_callbacks(nullptr, &callback, &record);
        ASSERT_NE(callback, nullptr);
        // The text is often a temporary made from a literal, gone once the calling statement ends
        // and so before drain(). The callback therefore has to copy the value, not keep its
        // pointer.
        std::thread([&] { callback(value.c_str(), 0, key, record); }).join();
    }
    // A screen whose close is only scheduled still counts as shown, until
    // qn_activity_run_scheduled_close() runs.
    bool shown() { return qn_activity_find_live(activity, "vg_airplay_orlo") != nullptr; }
    qn_imageview* cover() {
        return reinterpret_cast<qn_imageview*>(
            qn_layout_find_view(activity->layout, "airplay_iv_cover", QN_LAYOUT_KIND_IMAGEVIEW));
    }
    // A missing view gives false just like a hidden one, so check for true first, while the screen
    // is open, before relying on false.
    bool waiting() {
        qn_view* v = qn_layout_find_view(activity->layout, "airplay_tv_wait", QN_LAYOUT_KIND_TEXTVIEW);
        return v && !v->hidden;
    }
    // Works only when nothing blocks "connect". A failed assertion ends this helper but not the
    // test that called it.
    void open_screen() {
        receiver_event("connect");
        drain();
        ASSERT_TRUE(shown());
    }
    // A picture file of one colour in the data tree; its drive path.
    std::string picture(const std::string& name, uint32_t colour) {
        qn_bitmap* b = qn_bitmap_create(64, 64, 0);
        auto* px = static_cast<uint32_t*>(b->pixels);
        for (int i = 0; i < 64 * 64; ++i) px[i] = colour;
        // The pixels are copied into the vector, so the bitmap can be released before the file is
        // written.
        qn_test::image img{64, 64, std::vector<uint32_t>(px, px + 64 * 64)};
        qn_bitmap_release(b);
        EXPECT_TRUE(qn_test::write_png(tree.path("sys/" + name).string(), img));
        // Drive a: is the tree's sys directory: sys/red.png is handed over as a:\red.png.
        return "a:\\" + name;
    }
    static uint32_t centre(const qn_imageview* v) {
        const qn_bitmap* b = v->image;
        // Takes the pixel at width * (height / 2) + width / 2, which for a 360 by 360 image is
        // index 64980. Alpha is forced to FF, so only the colour is compared, and the 0 for no
        // image can never equal a real pixel.
        return b ? static_cast<const uint32_t*>(b->pixels)[b->width * (b->height / 2) + b->width / 2] |
                       0xFF000000u
                 : 0;
    }
};

TEST_F(AirplayScreen, ConnectStopsTheTrackAndOpensTheScreenUnlessBusy) {
    struct row {
        const char* what;
        int32_t pending_slot;  // -1: none
        bool updating;
        bool already_open;
        bool opens;
    } const rows[] = {
        {"idle", -1, false, false, true},
        {"a Wi-Fi operation pending", 3, false, false, false},
        {"a Bluetooth operation pending", 18, false, false, false},
        {"a library update running", -1, true, false, false},
        {"the screen already open", -1, false, true, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.already_open) open_screen();
        // Cleared after open_screen(), so the calls made by that first opening are not counted for
        // the row.
        calls().clear();
        // Set again for each row because the fake player_close resets it to 0.
        the_world().player_open = 1;
        if (r.pending_slot >= 0) qn_message_thread_req_begin(r.pending_slot);
        qn_music_update_set_done(r.updating ? 0 : 1);
        receiver_event("connect");
        drain();
        // The player is closed in every row, even where the screen stays shut. Only the
        // stop-and-clear call depends on the screen opening.
        EXPECT_TRUE(called("player_close"));
        EXPECT_EQ(called("player_stop_and_clear"), r.opens);
        EXPECT_EQ(shown(), r.opens || r.already_open);
        EXPECT_EQ(activity->pull.enabled, shown() ? 0 : 1);
        if (r.pending_slot >= 0) qn_message_thread_req_clear(r.pending_slot);
        qn_music_update_set_done(1);
        ::testing::internal::CaptureStdout();
        qn_activity_close_view(activity, "vg_airplay_orlo");
        ::testing::internal::GetCapturedStdout();
        // Empties the queue so that nothing from this row reaches the next one or the direct queue
        // reads after the loop.
        drain();
        activity->pull.enabled = 1;
    }
    // "restart" asks the receiver to be switched on again later; other texts do nothing.
    receiver_event("restart");
    receiver_event("disconnect");
    qn_gui_msg m{};
    ASSERT_EQ(qn_messager_read(system.gui_queue, &m, sizeof m), 0);
    EXPECT_EQ(m.code, QN_MSG_AIRPLAY_TRY_AGAIN);
    // The second read finds nothing, so "restart" posted exactly one message and "disconnect"
    // none.
    EXPECT_NE(qn_messager_read(system.gui_queue, &m, sizeof m), 0);
}

TEST_F(AirplayScreen, MetadataFillsTheScreenOnTheGuiThread) {
    open_screen();
    EXPECT_TRUE(waiting());
    receiver_meta("genre", "Jazz");
    EXPECT_TRUE(waiting()) << "nothing changes before the GUI thread's turn";
    drain();
    EXPECT_FALSE(waiting()) << "any key ends the wait, genre included";
    receiver_meta("title", "So What");
    receiver_meta("album", "Kind of Blue");
    receiver_meta("artist", "Miles Davis");
    drain();
    EXPECT_EQ(text("airplay_tv_title"), "So What");
    EXPECT_EQ(text("airplay_tv_album"), "Kind of Blue");
    EXPECT_EQ(text("airplay_tv_artist"), "Miles Davis");

    // A cover path sent twice is loaded once: the file changed in between is not read again.
    qn_bitmap* layout_picture = cover()->pictures[0];
    const std::string red = picture("red.png", 0xFFD02020);
    receiver_meta("cover", red);
    drain();
    EXPECT_EQ(centre(cover()), 0xFFD02020u);
    // The file is 64 pixels wide, so the cover was scaled up on loading.
    EXPECT_EQ(cover()->image->width, 360);
    // Same path, now blue: a second read of the file would show in the centre pixel.
    picture("red.png", 0xFF2020D0);
    receiver_meta("cover", red);
    drain();
    EXPECT_EQ(centre(cover()), 0xFFD02020u);
    // A file that does not load keeps the cover shown.
    receiver_meta("cover", "a:\\missing.png");
    drain();
    EXPECT_EQ(centre(cover()), 0xFFD02020u);
    receiver_meta("no_cover", "");
    drain();
    // Compares pointers: the layout's own bitmap is back, not a copy that looks like it.
    EXPECT_EQ(cover()->image, layout_picture);
    // After the layout's picture the same path loads again.
    receiver_meta("cover", red);
    drain();
    EXPECT_EQ(centre(cover()), 0xFF2020D0u);

    // Missing parts and foreign records are ignored.
    qn_airplay_meta(nullptr, 0, "title", this);
    // The value is present here, so only the unregistered record can be the reason for ignoring
    // it.
    qn_airplay_meta("x", 0, "title", this);
    drain();
    EXPECT_EQ(text("airplay_tv_title"), "So What");
}

TEST_F(AirplayScreen, ExitDialogClosesOnTheNextTurnAndSwitchesTheReceiverOff) {
    open_screen();
    auto back = [&] {
        qn_view* v = qn_layout_find_view(activity->layout, "airplay_iv_back", QN_LAYOUT_KIND_IMAGEVIEW);
        ASSERT_NE(v, nullptr);
        ASSERT_NE(v->gestures.click, nullptr);
        wmt_event e{};
        e.type = WMT_EV_GESTURE_CLICK;
        ::testing::internal::CaptureStdout();
        v->gestures.click(v, qn_activity_find_view(activity, "vg_airplay_orlo"), &e);
        ::testing::internal::GetCapturedStdout();
    };
    auto touch = [&](const char* name, int32_t type) {
        qn_view* v = qn_layout_find_view(activity->layout, name, QN_LAYOUT_KIND_TEXTVIEW);
        ASSERT_NE(v, nullptr) << name;
        ASSERT_NE(v->on_touch, nullptr) << name;
        wmt_event e{};
        e.type = type;
        ::testing::internal::CaptureStdout();
        v->on_touch(nullptr, v, &e);
        ::testing::internal::GetCapturedStdout();
    };
    back();
    ASSERT_NE(dialog("airplay_exit"), nullptr);
    touch("airplay_exit_tv_no", WMT_EV_GESTURE_CLICK);
    close("airplay_exit");
    ::testing::internal::CaptureStdout();
    // Runs the close step after "no" as well, so a close scheduled by mistake would take effect
    // before the check.
    qn_activity_run_scheduled_close(activity);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(shown());

    back();
    ASSERT_NE(dialog("airplay_exit"), nullptr);
    // Forgets earlier calls, so the "airplay_off" found below comes from answering "yes".
    calls().clear();
    qn_view* yes = qn_layout_find_view(activity->layout, "airplay_exit_tv_yes", QN_LAYOUT_KIND_TEXTVIEW);
    ASSERT_NE(yes, nullptr);
    touch("airplay_exit_tv_yes", WMT_EV_ACTION_DOWN);
    EXPECT_EQ(yes->highlight, 1);
    // Moving the finger takes the highlight off again without answering the dialog.
    touch("airplay_exit_tv_yes", WMT_EV_ACTION_MOVE);
    EXPECT_EQ(yes->highlight, 0);
    touch("airplay_exit_tv_yes", WMT_EV_GESTURE_CLICK);
    close("airplay_exit");
    EXPECT_TRUE(shown()) << "the screen closes on the loop's next turn";
    ::testing::internal::CaptureStdout();
    qn_activity_run_scheduled_close(activity);
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(shown());
    EXPECT_EQ(activity->pull.enabled, 1);
    drain();
    EXPECT_TRUE(called("airplay_off"));
    // Starts as a non-null pointer, so the null found afterwards must have been written by the
    // call.
    void* record = this;
    system_if_airplay_callbacks(nullptr, nullptr, &record);
    EXPECT_EQ(record, nullptr) << "the metadata callback is unregistered";
}

TEST_F(AirplayScreen, FilledScreenPicture) {
    show_backdrop();
    open_screen();
    // A cover of soft diagonal bands, loaded from a file as the receiver hands it over.
    std::vector<uint32_t> px(size_t(200) * 200);
    // The channels peak at 172 red, 119 green and 169 blue, so none overflows its eight bits into
    // the next.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            px[size_t(y) * 200 + x] = 0xFF000000u | uint32_t(40 + (x + y) / 3) << 16 |
                                      uint32_t(70 + y / 4) << 8 | uint32_t(120 + x / 4);
    ASSERT_TRUE(qn_test::write_png(tree.path("sys/cover.png").string(), {200, 200, px}));
    receiver_meta("cover", "a:\\cover.png");
    receiver_meta("title", "Blue in Green");
    receiver_meta("album", "Kind of Blue");
    receiver_meta("artist", "Miles Davis");
    drain();
    EXPECT_TRUE(screen_matches("airplay_screen_filled"));
}

}  // namespace
