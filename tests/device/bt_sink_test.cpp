// The Bluetooth sink calls: debug records only, one record for a repeated start, and a status
// that stays empty.
#include <gtest/gtest.h>

#include <string>

#include "quarn/device/device.h"

namespace {

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(BtSink, RecordsAndStatus) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(bt_sink_init(), 0);
    EXPECT_EQ(bt_sink_init(), 0);
    char status[64] = {};
    bt_sink_get_status(status);
    bt_sink_set_status("playing");
    EXPECT_EQ(bt_sink_set_source("phone"), 0);
    bt_sink_done();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count(out, "bt_sink_init 1"), 1u) << out;
    EXPECT_EQ(count(out, "bt_sink_set_status playing"), 1u) << out;
    EXPECT_EQ(count(out, "bt_sink_set_source phone"), 1u) << out;
    EXPECT_EQ(count(out, "bt_sink_done 0"), 1u) << out;
    EXPECT_STREQ(status, "");
    // Started again after done: a new record.
    testing::internal::CaptureStdout();
    bt_sink_init();
    bt_sink_done();
    EXPECT_EQ(count(testing::internal::GetCapturedStdout(), "bt_sink_init 1"), 1u);
}

}  // namespace
