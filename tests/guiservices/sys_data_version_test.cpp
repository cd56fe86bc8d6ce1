// Version numbers of theme packages and layouts.
#include <gtest/gtest.h>

#include "quarn/guiservices/guiservices.h"

namespace {

TEST(VersionNumber, Table) {
    struct {
        const char* text;
        int32_t number;
    } const cases[] = {
        {"1.0", 100},
        {"0.9", 90},
        {"1.1", 110},
        {"1.0.1", 101},
        {"2", 20},
        {"1.0beta", 100},
        {" 1.0", 100},
        {"12", 120},
        {"1.2.3", 123},
        {"", 0},
        {"v", 0},
        {"1.0B7", 100},
        {"2018.10.26", 20181026},
        {"99999999999999", INT32_MAX},  // too many digits for 32 bits: saturated
    };
    for (const auto& c : cases) EXPECT_EQ(sys_data_version_number(c.text), c.number) << c.text;
    EXPECT_EQ(sys_data_version_number(nullptr), 0);
    // Only the first 65 characters are looked at.
    std::string padded(64, '.');
    EXPECT_EQ(sys_data_version_number((padded + "1").c_str()), 10);
    EXPECT_EQ(sys_data_version_number((padded + ".1").c_str()), 0);
}

}  // namespace
