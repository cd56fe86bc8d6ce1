/*
 * Takes the platform layer from init to done and checks its class registry, its drawing surface
 * and the turning of window messages into input events. The registry is state shared by the whole
 * process, so each test starts the platform and shuts it down itself. Objects are created after
 * init and destroyed before done. Messages go in through a free function that is given no source
 * object, and the events they cause are then pulled one at a time from the live source, which
 * answers null when nothing is pending.
 */
#include <gtest/gtest.h>

#include "quarn/platform/platform.h"

namespace {

TEST(Platform, InitLogsAndRegistersTheHostClasses) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_platform_init(), 0);
    std::string out = ::testing::internal::GetCapturedStdout();
    // The whole output is compared, so one more log line during init fails the test.
    EXPECT_EQ(out, "(GUI:D)win32: qn platform init.\n(GUI:D)qn_class: qn class init.\n");
    EXPECT_EQ(qn_class_find(QN_CLASS_RENDER, nullptr), &qn_render_gdi_class);
    EXPECT_EQ(qn_class_find(QN_CLASS_EVENT_SOURCE, nullptr), &qn_event_win32_class);

    // The only class of kind 3 answers a null name, and its object carries its descriptor.
    auto* source =
        static_cast<qn_event_win32*>(qn_class_create_object(QN_CLASS_EVENT_SOURCE, nullptr));
    ASSERT_NE(source, nullptr);
    EXPECT_STREQ(source->head.name, "qn_event_win32");
    // Unregistering answers -5 while an object of the class is alive, which is why the source is
    // destroyed before the platform is shut down.
    EXPECT_EQ(qn_event_win32_unregister(), -5);
    EXPECT_EQ(qn_class_destroy_object(source), 0);
    EXPECT_EQ(qn_platform_done(), 0);
    EXPECT_EQ(qn_class_find(QN_CLASS_EVENT_SOURCE, nullptr), nullptr);
}

TEST(Platform, RenderObjectOpensHandsOutASurfaceAndCloses) {
    qn_platform_init();
    EXPECT_EQ(qn_render_get_surface(), nullptr);  // no render object yet
    void* source = qn_render_init();
    ASSERT_NE(source, nullptr);
    qn_render_surface* s = qn_render_get_surface();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 360);
    EXPECT_EQ(s->height, 480);
    // The pitch counts bytes, not pixels: 360 pixels * 4 bytes = 1440.
    EXPECT_EQ(s->pitch, 1440);
    EXPECT_EQ(s->bits_per_pixel, 32);
    ASSERT_NE(s->pixels, nullptr);
    static_cast<uint32_t*>(s->pixels)[0] = 0xFF123456;
    qn_render_flush();
    qn_render_release_surface();
    EXPECT_EQ(qn_render_op3(), -1);
    qn_render_done();
    EXPECT_EQ(qn_render_get_surface(), nullptr);
    qn_platform_done();
}

TEST(EventSource, KeysCloseAndTouchesBecomeEvents) {
    qn_platform_init();
    auto* source =
        static_cast<qn_event_win32*>(qn_class_create_object(QN_CLASS_EVENT_SOURCE, nullptr));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->get_event(source), nullptr);

    qn_event_win32_on_message(nullptr, QN_WM_KEYDOWN, 13, 1);
    qn_input_event* ev = source->get_event(source);
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->type, QN_INPUT_KEY);
    EXPECT_EQ(uint32_t(ev->value1), QN_KEY_PLAY);
    EXPECT_EQ(uint32_t(ev->value3), QN_KEY_PLAY);

    qn_event_win32_on_message(nullptr, QN_WM_CLOSE, 0, 0);  // closing presses Back
    ev = source->get_event(source);
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(uint32_t(ev->value1), QN_KEY_BACK);
    // The second value holds the key pressed before this one, here Play from the Enter message
    // (13) above.
    EXPECT_EQ(uint32_t(ev->value2), QN_KEY_PLAY);
    EXPECT_EQ(uint32_t(ev->value3), QN_KEY_BACK);

    // A tick and a touch pending together come out tick first.
    ::testing::internal::CaptureStdout();
    // The position is packed with y in the high 16 bits and x in the low 16, so this is x 10, y
    // 20. The log shows the message number, 513 for button down; the timer message logs nothing.
    qn_event_win32_on_message(nullptr, QN_WM_LBUTTONDOWN, 0, (20 << 16) | 10);
    qn_event_win32_on_message(nullptr, QN_WM_TIMER, 0, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "(GUI:D)event_win32: action:513\n");
    ev = source->get_event(source);
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->type, QN_INPUT_TICK);
    ev = source->get_event(source);
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->type, QN_INPUT_TOUCH);
    EXPECT_EQ(ev->value1, 10);
    EXPECT_EQ(ev->value2, 20);
    EXPECT_EQ(ev->value4, 2);
    qn_event_win32_on_message(nullptr, QN_WM_LBUTTONUP, 0, 0);
    qn_event_win32_on_message(nullptr, QN_WM_MOUSEMOVE, 0, 0);  // button up: ignored
    ev = source->get_event(source);
    ASSERT_NE(ev, nullptr);
    // The touch state is 2 while pressed and 1 on release. The ignored move leaves nothing behind,
    // so the next call answers null.
    EXPECT_EQ(ev->value4, 1);
    EXPECT_EQ(source->get_event(source), nullptr);

    qn_class_destroy_object(source);
    EXPECT_EQ(qn_event_win32_on_message(nullptr, QN_WM_KEYDOWN, 13, 1), 0);  // no source: dropped
    qn_platform_done();
}

}  // namespace
