#include "tests/fuzz/update_reply_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "online/msg/msg.h"
#include "online/ota/ota.h"

int qn_update_reply_fuzz_one(const uint8_t* data, size_t size) {
    // An exact-size copy without a terminator, so any read past the reply shows.
    std::vector<char> reply(data, data + size);
    const char* text = size ? reply.data() : "";
    int32_t error = 0;
    ota_version_info* info = ota_read_reply(text, size, &error);
    if (info != nullptr) {
        // An escaped address keeps only address characters and escapes.
        if (info->downUrl != nullptr)
            for (const char* p = info->downUrl; *p != 0; ++p)
                if (static_cast<unsigned char>(*p) < 0x21 || static_cast<unsigned char>(*p) > 0x7e) std::abort();
        obj_delete(info);
    } else if (error == 0) {
        std::abort();  // no information and no reason
    }
    char md5[128];
    char url[1024];
    if (qn_eula_reply_scan(text, size, md5, url)) {
        if (std::strlen(md5) >= sizeof md5 || std::strlen(url) >= sizeof url) std::abort();
    }
    qn_http_msg_version_scan(text, size);
    return 0;
}
