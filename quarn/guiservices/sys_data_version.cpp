// Version numbers of theme packages and layouts: the digits of a version text read as one
// decimal number, so "1.0" is 100 and "1.1" is 110 and the numbers compare as versions do.
#include <cstdint>

#include "quarn/guiservices/sys_data.h"

namespace {

constexpr int kMaxExamined = 65;

}  // namespace

int32_t sys_data_version_number(const char* text) {
    if (!text) return 0;
    int64_t number = 0;
    int digits = 0;
    for (int i = 0; i < kMaxExamined && text[i] && text[i] != 'b' && text[i] != 'B'; ++i) {
        if (text[i] < '0' || text[i] > '9') continue;
        // Long digit runs saturate instead of overflowing the 32-bit answer.
        number = number * 10 + (text[i] - '0');
        if (number > INT32_MAX) number = INT32_MAX;
        ++digits;
    }
    // "1.0" and "2" must come out on the same scale as "1.0.1": two digits or fewer get a 0.
    if (digits > 0 && digits <= 2) number = number * 10;
    return number > INT32_MAX ? INT32_MAX : int32_t(number);
}
