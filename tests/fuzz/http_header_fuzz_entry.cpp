#include "tests/fuzz/http_header_fuzz_entry.h"

#include <cstring>
#include <vector>

#include "online/http/http.h"

int qn_http_header_fuzz_one(const uint8_t* data, size_t size) {
    // An exact-size copy without a terminator, so any read past the text shows.
    std::vector<char> text(data, data + size);
    auto* header = static_cast<http_response_header*>(obj_new(&http_response_header_class));
    if (header == nullptr) return 0;
    header->parse(header, size ? text.data() : "", size);
    obj_delete(header);
    return 0;
}
