// The online-services log: which kinds each level writes, the 4094-character cut, and secrets
// masked in every record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/http/http.h"

namespace {

// Shared by both tests, so each clears it before logging what it checks.
std::vector<std::string> records;

void capture(const char* record, void*) { records.push_back(record); }

TEST(GtLog, LevelCountsTheKindsThatAreOn) {
    gt_log_set_sink(capture, nullptr);
    EXPECT_EQ(gt_log_get_level(), 1);  // the start value
    // Level n writes the first n kinds in the order D, I, W, E. Level 2 therefore writes debug and
    // info but no warning, and errors appear only at 4.
    const struct {
        int32_t level;
        std::vector<std::string> written;
    } cases[] = {
        {0, {}},
        {1, {"(GT:D)T: d\n"}},
        {2, {"(GT:D)T: d\n", "(GT:I)T: i\n"}},
        {3, {"(GT:D)T: d\n", "(GT:I)T: i\n", "(GT:W)T: w\n"}},
        {4, {"(GT:D)T: d\n", "(GT:I)T: i\n", "(GT:W)T: w\n", "(GT:E)T: e\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        records.clear();
        gt_log_set_level(c.level);
        gt_log_debug("T", "%s\n", "d");
        gt_log_info("T", "%s\n", "i");
        gt_log_warn("T", "%s\n", "w");
        gt_log_error("T", "%s\n", "e");
        EXPECT_EQ(records, c.written);
    }
    // Level and sink outlive the test, so both are put back. The check for the start value above
    // relies on finding 1.
    gt_log_set_level(1);
    gt_log_set_sink(nullptr, nullptr);
}

TEST(GtLog, LongTextsAreCutAndSecretsMasked) {
    gt_log_set_sink(capture, nullptr);
    gt_log_set_level(4);
    records.clear();
    const std::string long_text(5000, 'x');
    gt_log_error("HTTP", "%s", long_text.c_str());
    gt_log_info("HTTP", "login as %s with password=%s&x=1\n", "bob", "hunter2");
    ASSERT_EQ(records.size(), 2u);
    // The cut applies to the text alone: of 5000 characters 4094 remain, with the prefix added on
    // top.
    EXPECT_EQ(records[0], "(GT:E)HTTP: " + std::string(4094, 'x'));
    // Masking covers the value up to the ampersand, so x=1 stays readable.
    EXPECT_EQ(records[1], "(GT:I)HTTP: login as bob with password=******&x=1\n");

    // Without a sink the record goes to standard output as it stands.
    gt_log_set_sink(nullptr, nullptr);
    // Capturing begins once the sink is gone, since only then does a record reach standard output.
    testing::internal::CaptureStdout();
    gt_log_warn("OTA", "%d\n", 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "(GT:W)OTA: 7\n");
    gt_log_set_level(1);
}

}  // namespace
