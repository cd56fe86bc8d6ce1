#include "tests/fuzz/radio_update_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/radio/radio.h"

int qn_radio_update_fuzz_one(const uint8_t* data, size_t size) {
    // An exact-size copy without a terminator, so any read past the reply shows.
    std::vector<char> reply(data, data + size);
    char md5[128];
    char url[512];
    if (qn_radio_update_scan(size ? reply.data() : "", size, md5, url) != 0) {
        // Found values are terminated inside their buffers.
        if (std::strlen(md5) >= sizeof md5 || std::strlen(url) >= sizeof url) std::abort();
    }
    return 0;
}
