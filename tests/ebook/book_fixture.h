// A book on drive A of a throw-away data tree opened by the "TXT" driver, characters measured
// by a fixed table (ASCII and most others 10 px, CJK 20 px) instead of a GUI font, and helpers
// to encode texts and collect the lines the engine hands out.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ebook/ebook.h"
#include "tests/fs/data_tree.h"

namespace ebook_test {

inline int32_t fixed_width(const char16_t* c) { return *c >= 0x2E80 ? 20 : 10; }

struct line {
    std::u16string text;
    int32_t offset;
    int32_t bytes;
    bool operator==(const line&) const = default;
};

inline void PrintTo(const line& l, std::ostream* os) {
    *os << "{\"";
    for (char16_t c : l.text) {
        if (c >= 0x20 && c < 0x7F)
            *os << char(c);
        else
            *os << "\\u" << std::hex << int(c) << std::dec;
    }
    *os << "\" @" << l.offset << " +" << l.bytes << "}";
}

inline std::string utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

inline std::string utf16(const std::u16string& s, bool big_endian) {
    std::string out;
    for (char16_t c : s) {
        const char hi = char(c >> 8), lo = char(c & 0xFF);
        out += big_endian ? hi : lo;
        out += big_endian ? lo : hi;
    }
    return out;
}

// GBK for the few CJK characters the tests use.
inline std::string gbk(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        switch (c) {
        case u'中':
            out += "\xD6\xD0";
            break;
        case u'文':
            out += "\xCE\xC4";
            break;
        case u'啊':
            out += "\xB0\xA1";
            break;
        default:
            out += char(c);
        }
    }
    return out;
}

class Book : public qf_test::DataTree {
protected:
    void SetUp() override {
        qf_test::DataTree::SetUp();
        txt_set_width_measure(fixed_width);
    }
    void TearDown() override {
        if (doc_) docdrv_close(doc_);
        txt_set_width_measure(nullptr);
        qf_test::DataTree::TearDown();
    }

    // Opens `bytes` as the book a:\book.txt at a line width.
    docdrv_slot* open(const std::string& bytes, int16_t width = 350) {
        if (doc_) docdrv_close(doc_);
        write("sys/book.txt", bytes);
        vfile_init();
        codec_init();
        docdrv_init();
        doc_ = docdrv_open("a:\\book.txt", "rb", "a:\\msyh.ttf", 16);
        EXPECT_NE(doc_, nullptr);
        if (doc_) docdrv_set_line_width(doc_, width);
        return doc_;
    }

    // Up to n lines, asked for `per_call` at a time.
    std::vector<line> lines(int32_t n, int32_t per_call = 1) {
        std::vector<line> out;
        std::vector<doc_line> got(static_cast<size_t>(per_call));
        doc_line_list list = {.capacity = per_call, .lines = got.data()};
        while (int32_t(out.size()) < n) {
            const int32_t k =
                docdrv_get_lines(doc_, &list, std::min(per_call, n - int32_t(out.size())));
            if (k == 0) break;
            for (int32_t i = 0; i < k; ++i) {
                EXPECT_EQ(got[i].tag, 1000);
                EXPECT_EQ(got[i].next, nullptr);
                EXPECT_LE(got[i].count, 512);
                out.push_back({std::u16string(got[i].text, size_t(got[i].count)), got[i].offset,
                               got[i].bytes});
            }
        }
        return out;
    }
    line next() {
        auto l = lines(1);
        return l.empty() ? line{u"<none>", -1, -1} : l[0];
    }

    docdrv_slot* doc_ = nullptr;
};

}  // namespace ebook_test
