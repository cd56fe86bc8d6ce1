// Reading what stand-ins logged: every needle found, in order.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Looks for each needle from the end of the previous match, so matches cannot overlap and a
// repeated needle needs a second occurrence; the first miss fails with the whole log.
inline ::testing::AssertionResult in_order(const std::string& log,
                                           const std::vector<std::string>& needles) {
    size_t at = 0;
    for (const std::string& n : needles) {
        const size_t found = log.find(n, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing or out of order: " << n << "\n" << log;
        at = found + n.size();
    }
    return ::testing::AssertionSuccess();
}
