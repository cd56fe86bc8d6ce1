// The pinyin comparison. The ordering pass walks both names position by position: star marks
// first, then a name whose extension (from its last full stop) begins here sorts first, then
// the class order end < letter < digit < punctuation < other, digit runs by value, and letters
// pair by pair (ideographs by pinyin rank, Latin letters without ASCII case). Names it finds
// equal fall to the punctuation pass. Nothing here allocates: it runs inside whole-table sorts.
#include "musicdb/musicdb.h"
#include "musicdb/pinyin_private.h"

namespace qn_pinyin {
namespace {

constexpr size_t kNoDot = SIZE_MAX;

char16_t ascii_lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? c - u'A' + u'a' : c; }
char16_t ascii_upper(char16_t c) { return (c >= u'a' && c <= u'z') ? c - u'a' + u'A' : c; }

size_t last_full_stop(text_span t) {
    size_t dot = kNoDot;
    for (size_t i = 0;; ++i) {
        const char16_t c = t.at(i);
        if (c == 0) return dot;
        if (c == u'.') dot = i;
    }
}

int32_t digit_value(char16_t c) { return c >= 0xFF10 ? c - 0xFF10 : c - u'0'; }

// A run of digits from `start`: where its significant digits begin and where it ends.
struct digit_run {
    size_t significant;
    size_t end;
    size_t length() const { return end - significant; }
};

digit_run read_run(text_span t, size_t start) {
    digit_run run{start, start};
    while (qn_is_digit(t.at(run.end))) ++run.end;
    while (run.significant < run.end && digit_value(t.at(run.significant)) == 0) ++run.significant;
    return run;
}

// Compares two runs by value at any length: without their leading zeros, the shorter run is
// the smaller number, and runs of one length compare digit by digit. (A 32-bit accumulator would
// wrap on long runs such as catalogue numbers and sort them by a meaningless value.)
int32_t compare_runs(text_span a, const digit_run& ra, text_span b, const digit_run& rb) {
    if (ra.length() != rb.length()) return ra.length() < rb.length() ? -1 : 1;
    for (size_t n = 0; n < ra.length(); ++n) {
        const int32_t d =
            digit_value(a.at(ra.significant + n)) - digit_value(b.at(rb.significant + n));
        if (d != 0) return d;
    }
    return 0;
}

// Two characters of one class other than end or digit. An ideograph meets a Latin letter by its
// index letter, and sorts after the Latin letter of that index.
int32_t compare_pair(char16_t ca, char16_t cb) {
    const bool ia = qn_is_cjk(ca), ib = qn_is_cjk(cb);
    if (ia == ib) return qn_pinyin_compare_char(ca, cb);
    if (ia) {
        const int32_t d = int32_t(qn_get_char_letter(ca)) - int32_t(ascii_upper(cb));
        return d != 0 ? d : 1;
    }
    const int32_t d = int32_t(ascii_upper(ca)) - int32_t(qn_get_char_letter(cb));
    return d != 0 ? d : -1;
}

}  // namespace

int32_t compare_order(text_span a, text_span b) {
    if (!a.bytes) return -1;
    if (!b.bytes) return 1;
    const size_t dot_a = last_full_stop(a), dot_b = last_full_stop(b);
    size_t i = 0, j = 0;
    char16_t ca = a.at(0), cb = b.at(0);
    const int32_t star_a = qn_star_class(ca), star_b = qn_star_class(cb);
    if (star_a != star_b) return star_a < star_b ? 1 : -1;
    for (;;) {
        const bool ext_a = i == dot_a, ext_b = j == dot_b;
        if (ext_a != ext_b) return ext_a ? -1 : 1;
        const int32_t class_a = qn_char_class(ca), class_b = qn_char_class(cb);
        if (class_a != class_b) return class_a - class_b;
        if (class_a == QN_CHAR_END) return 0;
        if (class_a == QN_CHAR_DIGIT) {
            const digit_run ra = read_run(a, i), rb = read_run(b, j);
            if (const int32_t d = compare_runs(a, ra, b, rb)) return d;
            i = ra.end;
            j = rb.end;
        } else {
            do {
                if (const int32_t d = compare_pair(ca, cb)) return d;
                ca = a.at(++i);
                cb = b.at(++j);
            } while (qn_char_class(ca) == QN_CHAR_LETTER && qn_char_class(cb) == QN_CHAR_LETTER);
            continue;
        }
        ca = a.at(i);
        cb = b.at(j);
    }
}

int32_t compare_punct(text_span a, text_span b) {
    if (!a.bytes) return -1;
    if (!b.bytes) return 1;
    size_t i = 0, j = 0;
    for (;; ++i, ++j) {
        char16_t ca, cb;
        while ((ca = a.at(i)) != 0 && !qn_is_punct(ca)) ++i;
        if (ca == 0) return 0;
        while ((cb = b.at(j)) != 0 && !qn_is_punct(cb)) ++j;
        if (cb == 0) return 0;
        if (ca != cb) return ca < cb ? -1 : 1;
    }
}

int32_t compare(text_span a, text_span b) {
    const int32_t r = compare_order(a, b);
    return r != 0 ? r : compare_punct(a, b);
}

}  // namespace qn_pinyin

using namespace qn_pinyin;

int32_t qn_pinyin_compare_char(char16_t a, char16_t b) {
    auto key = [](char16_t c) -> int32_t {
        c = ascii_lower(c);
        return qn_is_cjk(c)
                   ? QN_PINYIN_FIRST_IDEOGRAPH + pinyin_rank_table[c - QN_PINYIN_FIRST_IDEOGRAPH]
                   : int32_t(c);
    };
    return key(a) - key(b);
}

int32_t qn_pinyin_compare_order(const char16_t* a, const char16_t* b) {
    return compare_order(terminated(a), terminated(b));
}

int32_t qn_pinyin_compare_punct(const char16_t* a, const char16_t* b) {
    return compare_punct(terminated(a), terminated(b));
}

int32_t qn_pinyin_compare(const char16_t* a, const char16_t* b) {
    return compare(terminated(a), terminated(b));
}

int qn_pinyin_collate(void*, int length_a, const void* a, int length_b, const void* b) {
    // An empty text may come without a pointer; it is still a text, not a null one.
    static const char16_t kEmpty[1] = {0};
    auto span = [](int length, const void* text) {
        if (!text || length <= 0) return terminated(kEmpty);
        return text_span{static_cast<const unsigned char*>(text), size_t(length) / 2};
    };
    return compare(span(length_a, a), span(length_b, b));
}
