// The header parse on its own: status-line forms, names, budget and the numeric values.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "online/http/http.h"

namespace {

// Objects made by obj_new are released through obj_delete, so unique_ptr needs this in place of
// plain delete.
struct header_deleter {
    void operator()(http_response_header* h) const { obj_delete(h); }
};

TEST(HttpHeader, ParseTable) {
    // Version and reason are set together or not at all, while a code can stand alone, as in the
    // row without a reason. The reason is one word, Not from Not Found. Numbers stop at the first
    // other character, 12abc giving 12, and a length too large for the field becomes INT32_MAX.
    const struct {
        const char* what;
        const char* text;
        int32_t code;
        const char* version;
        const char* reason;
        const char* content_type;
        int32_t content_length;
    } cases[] = {
        {"full status line", "HTTP/1.1 404 Not Found\r\n\r\n", 404, "HTTP/1.1", "Not", nullptr, 0},
        {"no reason", "HTTP/2 200\r\nContent-Type: a/b\r\n\r\n", 200, nullptr, nullptr, "a/b", 0},
        {"no status", "garbage\r\nContent-Length: 12abc\r\n", 0, nullptr, nullptr, nullptr, 12},
        {"long protocol word", "HTTP/1.1.1 200 OK\r\n", 0, nullptr, nullptr, nullptr, 0},
        {"tabs after the colon", "HTTP/1.0 200 OK\r\nContent-Type:\t \ttext/html\r\n", 200,
         "HTTP/1.0", "OK", "text/html", 0},
        {"name case matters", "HTTP/1.1 200 OK\r\nCONTENT-TYPE: x\r\n", 200, "HTTP/1.1", "OK",
         nullptr, 0},
        {"a line without CR is not read", "HTTP/1.1 200 OK\r\nContent-Length: 5", 200, "HTTP/1.1",
         "OK", nullptr, 0},
        {"huge length is held", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n", 200,
         "HTTP/1.1", "OK", nullptr, INT32_MAX},
        {"empty", "", 0, nullptr, nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each row, so nulls and zeros cannot be hidden by an earlier parse.
        std::unique_ptr<http_response_header, header_deleter> h(
            static_cast<http_response_header*>(obj_new(&http_response_header_class)));
        // The return value is 0 even for empty or malformed text. Only a code of 0 shows that no
        // status was found.
        EXPECT_EQ(h->parse(h.get(), c.text, std::strlen(c.text)), 0);
        EXPECT_EQ(h->code, c.code);
        EXPECT_STREQ(h->version, c.version);
        EXPECT_STREQ(h->reason, c.reason);
        EXPECT_STREQ(h->content_type, c.content_type);
        EXPECT_EQ(h->content_length, c.content_length);
        // Null text is refused whatever length comes with it.
        EXPECT_EQ(h->parse(h.get(), nullptr, 4), -1);
        // A header cannot be cloned, and it counts as different even from itself.
        EXPECT_EQ(obj_clone(h.get()), nullptr);
        EXPECT_EQ(obj_differ(h.get(), h.get()), 1);
    }
}

}  // namespace
