// The lookup of one key inside a whole UTF-16 text: the value is everything between the first
// "<key>" and the first "</key>" after it, character for character. The brackets are part of
// the search, so a key that begins another key ("name" and "name_input") finds only its own.
#include <string>
#include <string_view>

#include "quarn/guiservices/text_res.h"
#include "quarn/guiservices/text_res_private.h"

namespace {

// The tag as UTF-16; empty when the key is not valid UTF-8.
std::u16string make_tag(const char* prefix, const char* key) {
    std::string narrow = std::string(prefix) + key + ">";
    std::u16string wide(narrow.size() + 1, u'\0');
    int32_t n = qn_utf8_to_utf16(narrow.c_str(), wide.data(), int32_t(wide.size()));
    if (n <= 1) return {};
    wide.resize(size_t(n - 1));  // drop the terminator the conversion counted
    return wide;
}

}  // namespace

int32_t qn_text_extract(const char16_t* text, const char* key, char16_t* buffer, int32_t capacity) {
    if (!text || !key || !buffer || capacity <= 0) return -1;
    std::u16string_view all(text);
    std::u16string open = make_tag("<", key);
    std::u16string close = make_tag("</", key);
    size_t begin = open.empty() ? std::u16string_view::npos : all.find(open);
    // The closing tag is searched only after the opening one: a stray closing tag earlier in
    // the file must not give a negative length.
    size_t end = begin == std::u16string_view::npos || close.empty()
                     ? std::u16string_view::npos
                     : all.find(close, begin + open.size());
    if (end == std::u16string_view::npos) {
        qn_log_error(qn_text_res::kTag, "error!!! not find string '%s',line: %d!\n", key, __LINE__);
        return -1;
    }
    size_t start = begin + open.size();
    size_t n = end - start;
    if (n >= size_t(capacity - 1)) {
        qn_log_error(qn_text_res::kTag, "line: %d max_count no enough!\n", __LINE__);
        n = size_t(capacity - 1);
    }
    all.copy(buffer, n, start);
    buffer[n] = u'\0';
    return 0;
}
