// The lyric parser: reads a ".lrc" file (or the playing track's embedded lyric), finds its
// encoding, reads its time and header tags, drops the lines without text, sorts the rest by time
// and wraps every line at the two lyric sizes once, so that drawing only copies segments.
#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

#include "app/bluetooth_orlo/bluetooth_orlo.h"
#include "app/music/lyrics.h"
#include "musicdb/cue_sheet.h"
#include "quarn/fs/fs.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/guiservices/theme.h"
#include "quarn/host/host.h"
#include "quarn/orlolink/orlolink.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/unicode/unicode.h"

namespace {

constexpr const char* kTag = "qn_lrc";

std::mutex g_current_lock;  // guards g_current (the pointer, not the record: records never change)
qn_lrc_ref g_current;

// ---------------------------------------------------------------------------------------------
// Measuring.

// Measures through the FreeType font behind the GUI's font 0, holding the lock every draw
// through font 0 takes around its set-size-then-draw sequence; font 0's own record (written by
// the GUI thread) is left alone. Sizes the built-in bitmap font has no use for are simply set.
int32_t font0_measure(const char16_t* text, int32_t count, int32_t size) {
    if (count <= 0) return 0;
    qn_font* font = qn_guimain_get_font(0);
    if (!font) return 0;
    int32_t width = 0, height = 0;
    if (font->head.name && std::strcmp(font->head.name, "qn_font_log") == 0) {
        qn_font* shared = reinterpret_cast<qn_font_log*>(font)->through;
        if (!shared) return 0;
        shared->ops.lock(shared);
        shared->ops.set_size(shared, size, size);
        shared->ops.set_spacing(shared, 0);
        shared->ops.set_style(shared, 0);
        shared->ops.set_rotation(shared, 0);
        shared->ops.measure(shared, text, count, &width, &height);
        shared->ops.unlock(shared);
        return width;
    }
    static std::mutex own_lock;  // a font without a shared one: serialise our own use of it
    std::lock_guard<std::mutex> hold(own_lock);
    font->ops.set_size(font, size, size);
    font->ops.measure(font, text, count, &width, &height);
    return width;
}

std::atomic<qn_lrc_measure_fn> g_measure{font0_measure};

int32_t measure(const char16_t* text, int32_t count, int32_t size) {
    return count > 0 ? g_measure.load()(text, count, size) : 0;
}

// ---------------------------------------------------------------------------------------------
// Parsing helpers.

bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool is_line_end(char16_t c) { return c == u'\n' || c == u'\r'; }
// Trimmed from the ends of a line's text: blanks, the no-break and ideographic spaces, and the
// byte-order mark that joined files leave at the start of a line.
bool is_trimmed(char16_t c) {
    return is_blank(c) || c == u'\u00A0' || c == u'\u3000' || c == u'\uFEFF';
}

// Whether a time tag ("[mm:ss.xx]", blanks allowed after the bracket) starts at `p`.
bool starts_time_tag(const char16_t* p) {
    if (*p != u'[') return false;
    ++p;
    while (is_blank(*p)) ++p;
    return is_digit(*p);
}

// The value of the leading decimal digits (after an optional sign when allowed), held inside
// the 32-bit range so that absurd numbers in a foreign file cannot overflow the sums.
int64_t read_number(const char16_t* p, const char16_t* end, bool sign) {
    bool negative = false;
    if (sign && p < end && (*p == u'+' || *p == u'-')) negative = *p++ == u'-';
    int64_t value = 0;
    for (; p < end && is_digit(*p); ++p) value = std::min<int64_t>(value * 10 + (*p - u'0'), INT32_MAX);
    return negative ? -value : value;
}

struct tag_parts {
    const char16_t* key;
    const char16_t* key_end;
    const char16_t* value;
    const char16_t* value_end;
};

// Splits "key:value]" at the first ':' before the first ']'; a tag ends on its own line. Moves
// the cursor past the tag (or to the ']' or line end that ends an unreadable one) and answers
// false for an unreadable tag.
bool split_tag(qn_lrc_record* lrc, tag_parts* out) {
    const char16_t* t = lrc->text.c_str();
    int32_t i = lrc->cursor;
    const int32_t key_start = i;
    while (t[i] && t[i] != u':' && t[i] != u']' && !is_line_end(t[i])) ++i;
    if (t[i] != u':') {
        lrc->cursor = i;  // the ']' (passed by the parse), the line end or the end
        return false;
    }
    int32_t key_end = i;
    while (key_end > key_start && is_blank(t[key_end - 1])) --key_end;
    ++i;
    while (is_blank(t[i])) ++i;
    const int32_t value_start = i;
    while (t[i] && t[i] != u']' && !is_line_end(t[i])) ++i;
    if (t[i] != u']') {
        lrc->cursor = i;  // no closing bracket: not a tag
        return false;
    }
    int32_t value_end = i;
    while (value_end > value_start && is_blank(t[value_end - 1])) --value_end;
    lrc->cursor = i + 1;
    if (value_end == value_start) return false;
    *out = {t + key_start, t + key_end, t + value_start, t + value_end};
    return true;
}

void parse_time_tag(qn_lrc_record* lrc) {
    tag_parts tag;
    if (!split_tag(lrc, &tag)) return;
    // A time holds digits and its separators only.
    for (const char16_t* p = tag.value; p < tag.value_end; ++p) {
        if (!is_digit(*p) && *p != u'.' && *p != u':') return;
    }
    const char16_t* key_end = std::min(tag.key_end, tag.key + 20);
    int64_t ms = read_number(tag.key, key_end, false) * 60000;
    const char16_t* p = tag.value;
    const char16_t* digits_end = p;
    while (digits_end < tag.value_end && is_digit(*digits_end)) ++digits_end;
    ms += read_number(p, digits_end, false) * 1000;
    if (digits_end < tag.value_end && *digits_end == u'.') {
        // A decimal fraction of the second: ".5" is 500 ms, ".50" 500, ".500" 500; digits past
        // the third are below a millisecond.
        const char16_t* f = digits_end + 1;
        int64_t scale = 100;
        for (; f < tag.value_end && is_digit(*f) && scale > 0; ++f, scale /= 10) ms += (*f - u'0') * scale;
    }
    lrc->entries.push_back({int32_t(std::clamp<int64_t>(ms, 0, INT32_MAX)), 0, nullptr});
    ++lrc->entry_count;
}

void parse_id_tag(qn_lrc_record* lrc) {
    tag_parts tag;
    if (!split_tag(lrc, &tag)) return;
    const std::u16string key(tag.key, std::min(tag.key_end, tag.key + 10));
    const std::u16string value(tag.value, tag.value_end);
    if (key == u"ar") {
        lrc->artist = value, lrc->has_artist = true;
    } else if (key == u"ti") {
        lrc->title = value, lrc->has_title = true;
    } else if (key == u"al") {
        lrc->album = value, lrc->has_album = true;
    } else if (key == u"by") {
        lrc->by = value, lrc->has_by = true;
    } else if (key == u"offset") {
        lrc->offset = int32_t(std::clamp<int64_t>(read_number(tag.value, tag.value_end, true),
                                                  INT32_MIN, INT32_MAX));
    }
}

// Whether a word time of an enhanced lyric ("<mm:ss.xx>") starts at `p`; answers its length.
size_t word_time_length(const char16_t* p, const char16_t* end) {
    if (p == end || *p != u'<') return 0;
    const char16_t* q = p + 1;
    bool digits = false, colon = false;
    for (; q < end && (is_digit(*q) || *q == u':' || *q == u'.'); ++q) {
        digits = digits || is_digit(*q);
        colon = colon || *q == u':';
    }
    return digits && colon && q < end && *q == u'>' ? size_t(q + 1 - p) : 0;
}

// Gives the text running from the cursor to the line end (or a time tag inside the line) to
// every entry that waits for one: without the word times of an enhanced lyric, trimmed.
void take_text(qn_lrc_record* lrc) {
    const char16_t* t = lrc->text.c_str();
    int32_t end = lrc->cursor;
    while (t[end] && !is_line_end(t[end]) && !(end > lrc->cursor && starts_time_tag(t + end))) ++end;
    std::u16string text;
    for (const char16_t *p = t + lrc->cursor, *stop = t + end; p < stop;) {
        if (size_t n = word_time_length(p, stop)) {
            p += n;
        } else {
            text += *p++;
        }
    }
    size_t first = 0, last = text.size();
    while (first < last && is_trimmed(text[first])) ++first;
    while (last > first && is_trimmed(text[last - 1])) --last;
    const int32_t count = lrc->entry_count;
    if (lrc->group_start < count && last > first) {
        const size_t n = last - first;
        auto copy = std::make_unique<char16_t[]>(n + 1);
        std::copy(text.begin() + std::ptrdiff_t(first), text.begin() + std::ptrdiff_t(last), copy.get());
        copy[n] = 0;
        for (int32_t k = lrc->group_start; k < count; ++k) {
            lrc->entries[size_t(k)].text = copy.get();
            lrc->entries[size_t(k)].shared = k == lrc->group_start ? 0 : 1;
        }
        lrc->texts.push_back(std::move(copy));
    }
    lrc->group_start = count;
    lrc->cursor = end;
}

void wrap_all(qn_lrc_record* lrc) {
    const int32_t normal = qn_lrc_normal_size(), focus = qn_lrc_focus_size();
    lrc->lines.resize(lrc->entries.size());
    lrc->focus_lines.resize(lrc->entries.size());
    for (size_t i = 0; i < lrc->entries.size(); ++i) {
        qn_lrc_break_line(lrc->entries[i].text, normal, &lrc->lines[i]);
        qn_lrc_break_line(lrc->entries[i].text, focus, &lrc->focus_lines[i]);
    }
}

// Reads the lyric file, or the playing track's embedded lyric when the file cannot be opened,
// and hands the bytes to a connected controller.
int32_t read_text(qn_lrc_record* lrc, const char16_t* path) {
    qn_media_record record{};
    qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, &record, nullptr);
    // Most songs have no lyric file: a missing one is not opened (an open that fails is an error).
    if (qf_file* file = qfaccessW(path, 0) == 0 ? qfopenW(path, "rb") : nullptr) {
        qfseek(file, 0, SEEK_END);
        const int32_t size = qftell(file);
        qfseek(file, 0, SEEK_SET);
        if (size < 0 || size > QN_LRC_MAX_FILE_BYTES) {
            qn_log_warn(kTag, "lyric file refused: %d bytes\n", size);
            qfclose(file);
            return -1;
        }
        std::vector<uint8_t> bytes(size_t(size) + 3, 0);
        const int32_t got = size > 0 ? qfread(bytes.data(), 1, size, file) : 0;
        qfclose(file);
        const int32_t length = std::max(0, got);
        qn_lrc_link_send(path, record.name, record.has_child_file, record.cue_id, bytes.data(),
                         length);
        return qn_lrc_decode(lrc, bytes.data(), length, false);
    }
    qn_track_info info{};
    qn_music_player_get_param(QN_PLAYER_PARAM_TRACK_INFO, &info, nullptr);
    const int32_t size = int32_t(std::min<uint32_t>(info.embedded_size, QN_LRC_MAX_FILE_BYTES));
    std::vector<uint8_t> bytes;
    if (info.embedded && size >= 2) bytes.assign(info.embedded, info.embedded + size);
    qn_track_info_free(&info);
    if (bytes.empty()) return -1;
    qn_lrc_link_send(path, record.name, record.has_child_file, record.cue_id, bytes.data(), size);
    return qn_lrc_decode(lrc, bytes.data(), size, true);
}

qn_lrc_ref build(const char16_t* source, int32_t kind, const char16_t* extra) {
    if (kind != QN_LRC_SOURCE_FILE || !source) return nullptr;
    auto lrc = std::make_shared<qn_lrc_record>();
    lrc->source_kind = kind;
    if (read_text(lrc.get(), source) != 0) return nullptr;
    if (extra) lrc->text += extra;
    qn_lrc_parse(lrc.get());
    qn_lrc_finish(lrc.get());
    return lrc;
}

void publish(qn_lrc_ref lyric) {
    qn_lrc_ref old;
    {
        std::lock_guard<std::mutex> hold(g_current_lock);
        old = std::move(g_current);
        g_current = std::move(lyric);
    }
    // `old` is freed here, outside the lock, unless a reader still holds it.
}

}  // namespace

// ---------------------------------------------------------------------------------------------

int32_t qn_lrc_decode(qn_lrc_record* lrc, const uint8_t* data, int32_t size, bool embedded) {
    if (!lrc || size < 0 || size > QN_LRC_MAX_FILE_BYTES) return -1;
    lrc->text_length = size;
    lrc->skip = 0;
    if (embedded) {
        lrc->encoding = QN_LRC_UTF16LE;
    } else if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        lrc->encoding = QN_LRC_UTF16BE;
    } else if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        lrc->encoding = QN_LRC_UTF16LE;
    } else if (cue_sheet_is_utf8(data, size) != 0) {
        lrc->encoding = QN_LRC_CODE_PAGE;
    } else if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        lrc->encoding = QN_LRC_UTF8_BOM;
    } else {
        lrc->encoding = QN_LRC_UTF8;
    }
    if (lrc->encoding <= QN_LRC_UTF8_BOM && !embedded) lrc->skip = 1;
    std::u16string& text = lrc->text;
    if (lrc->encoding == QN_LRC_UTF16BE || lrc->encoding == QN_LRC_UTF16LE) {
        // A last byte without a partner is ignored.
        const bool big = lrc->encoding == QN_LRC_UTF16BE;
        text.resize(size_t(size / 2));
        for (int32_t i = 0; i < size / 2; ++i) {
            const uint8_t a = data[2 * i], b = data[2 * i + 1];
            text[size_t(i)] = big ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
        }
        // The parse stops at the first zero unit, as it does for the decoded 8-bit forms.
        text.resize(std::char_traits<char16_t>::length(text.c_str()));
    } else {
        std::string bytes(reinterpret_cast<const char*>(data), size_t(size));
        text.assign(size_t(size) + 1, 0);
        const int32_t got = lrc->encoding == QN_LRC_CODE_PAGE
                                ? qn_mbcs_to_ucs2(QN_CP_DEFAULT, bytes.c_str(), text.data(), size + 1)
                                : qn_utf8_to_ucs2(bytes.c_str(), text.data(), size + 1);
        text.resize(got > 0 ? std::char_traits<char16_t>::length(text.c_str()) : 0);
    }
    if (int32_t(text.size()) < lrc->skip) lrc->skip = int32_t(text.size());
    lrc->encoding = QN_LRC_UTF16LE;
    return 0;
}

void qn_lrc_parse(qn_lrc_record* lrc) {
    const char16_t* t = lrc->text.c_str();
    lrc->cursor = lrc->skip;
    while (t[lrc->cursor] && t[lrc->cursor] != u'[') ++lrc->cursor;
    while (const char16_t c = t[lrc->cursor]) {
        if (c == u'[' && starts_time_tag(t + lrc->cursor)) {
            ++lrc->cursor;
            while (is_blank(t[lrc->cursor])) ++lrc->cursor;
            parse_time_tag(lrc);
        } else if (c == u'[' && lrc->group_start < lrc->entry_count) {
            take_text(lrc);  // after a line's times, even "[ar:...]" is its text
        } else if (c == u'[') {
            ++lrc->cursor;
            parse_id_tag(lrc);
        } else if (c == u'\n' || c == u'\r') {
            while (t[lrc->cursor] == u'\n' || t[lrc->cursor] == u'\r') ++lrc->cursor;
            lrc->group_start = lrc->entry_count;
        } else if (is_blank(c) || c == u']') {
            ++lrc->cursor;
        } else {
            take_text(lrc);
        }
    }
}

void qn_lrc_finish(qn_lrc_record* lrc) {
    auto& e = lrc->entries;
    e.erase(std::remove_if(e.begin(), e.end(),
                           [](const qn_lrc_entry& x) { return !x.text || !x.text[0]; }),
            e.end());
    std::stable_sort(e.begin(), e.end(),
                     [](const qn_lrc_entry& a, const qn_lrc_entry& b) { return a.time < b.time; });
    wrap_all(lrc);
    lrc->ready = 1;
    lrc->text.clear();
    lrc->text.shrink_to_fit();
}

int32_t qn_lrc_fit(const char16_t* text, int32_t count, int32_t size, int32_t max_width,
                   int32_t* width) {
    *width = 0;
    if (count <= 0) return 0;
    const int32_t whole = measure(text, count, size);
    if (whole <= max_width) {
        *width = whole;
        return count;
    }
    int32_t best = 0;
    for (int32_t i = 1; i < count; ++i) {
        if (!is_blank(text[i])) continue;
        const int32_t w = measure(text, i, size);
        if (w > max_width) break;  // longer prefixes are no narrower
        best = i;
        *width = w;
    }
    if (best > 0) return best;
    // No break at a blank fits (text without spaces, as in Chinese): cut between characters.
    for (int32_t n = 1; n < count; ++n) {
        const int32_t w = measure(text, n, size);
        if (w > max_width) break;
        best = n;
        *width = w;
    }
    return best;
}

void qn_lrc_break_line(const char16_t* text, int32_t size, qn_lrc_lines* out) {
    *out = {};
    if (!text) return;
    const int32_t total =
        int32_t(std::min<size_t>(std::char_traits<char16_t>::length(text), QN_LRC_LINE_UNITS));
    const int32_t whole = measure(text, total, size);
    if (whole <= QN_LRC_WRAP_WIDTH) {
        out->length[0] = total;
        out->width[0] = whole;
        return;
    }
    int32_t start = 0;
    for (int32_t k = 0; k < QN_LRC_MAX_SEGMENTS && start < total; ++k) {
        int32_t width = 0;
        const int32_t n = qn_lrc_fit(text + start, total - start, size, QN_LRC_WRAP_WIDTH, &width);
        if (n <= 0 || n >= QN_LRC_LINE_UNITS) break;
        out->length[k] = n;
        out->width[k] = width;
        start += n;
    }
}

void qn_lrc_set_measure(qn_lrc_measure_fn fn) { g_measure = fn ? fn : font0_measure; }

int32_t qn_lrc_normal_size(void) {
    return qn_theme_config_get(QN_THEME_LRC_SIZE) + sys_data_font_offset();
}

int32_t qn_lrc_focus_size(void) {
    return qn_theme_config_get(QN_THEME_LRC_FOCUS_SIZE) + sys_data_font_offset();
}

int32_t qn_lrc_load(const char16_t* source, int32_t kind, const char16_t* extra) {
    // No lyric is current while the new one is built.
    publish(nullptr);
    qn_lrc_ref lyric = build(source, kind, extra);
    const int32_t rc = lyric ? 0 : -1;
    publish(std::move(lyric));
    return rc;
}

void qn_lrc_unload(void) { publish(nullptr); }

qn_lrc_ref qn_lrc_hold(void) {
    std::lock_guard<std::mutex> hold(g_current_lock);
    return g_current;
}

int32_t qn_lrc_is_ready(void) {
    qn_lrc_ref lyric = qn_lrc_hold();
    return lyric ? lyric->ready : 0;
}

int32_t qn_lrc_get_count(void) {
    qn_lrc_ref lyric = qn_lrc_hold();
    return lyric ? int32_t(lyric->entries.size()) : 0;
}

const qn_lrc_entry* qn_lrc_get_entry(int32_t n) {
    qn_lrc_ref lyric = qn_lrc_hold();
    return lyric && n >= 0 && size_t(n) < lyric->entries.size() ? &lyric->entries[size_t(n)]
                                                                : nullptr;
}

const qn_lrc_lines* qn_lrc_get_lines(int32_t n) {
    qn_lrc_ref lyric = qn_lrc_hold();
    return lyric && n >= 0 && size_t(n) < lyric->lines.size() ? &lyric->lines[size_t(n)] : nullptr;
}

const qn_lrc_lines* qn_lrc_get_focus_lines(int32_t n) {
    qn_lrc_ref lyric = qn_lrc_hold();
    return lyric && n >= 0 && size_t(n) < lyric->focus_lines.size() ? &lyric->focus_lines[size_t(n)]
                                                                   : nullptr;
}

int32_t qn_lrc_find_index_in(const qn_lrc_record* lyric, int32_t position, int32_t* index) {
    if (!lyric) return -1;
    int32_t found = 0;
    for (size_t i = 0; i < lyric->entries.size(); ++i) {
        if (lyric->entries[i].time < position) found = int32_t(i);
    }
    if (index) *index = found;
    return 0;
}

int32_t qn_lrc_find_index(int32_t position, int32_t* index) {
    qn_lrc_ref lyric = qn_lrc_hold();
    return qn_lrc_find_index_in(lyric.get(), position, index);
}

int32_t qn_lrc_link_send(const char16_t* lyric_path, const char16_t* track_name, int32_t type,
                         int32_t index, const void* data, int32_t length) {
    if (bluetooth_orlo_get(0) != 1 || length < 0) return -1;
    std::string description = "<protocol>lrc";
    if (type == 1) description += "<type>cue";
    if (type == 2) description += "<type>iso";
    if (index >= 0) description += "<index>" + std::to_string(index);
    auto utf8 = [](const char16_t* text) {
        std::string out;
        if (!text) return out;
        std::vector<char> buffer(std::char_traits<char16_t>::length(text) * 3 + 1);
        qn_ucs2_to_utf8(text, buffer.data());
        return std::string(buffer.data());
    };
    description += "<name>" + utf8(track_name) + "<url>" + utf8(lyric_path);
    if (description.size() > 511) description.resize(511);
    orlolink_notify_file_init(description.c_str(), uint32_t(length));
    orlolink_notify_file_data(data, uint32_t(length));
    return 0;
}
