// The small services the application screens share: scan roots, the two full-screen default
// covers, audio file and streaming tests, the locked-volume notice, text and number
// conversions, path helpers and two debug dumps.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/music/music.h"
#include "app/music/music_private.h"
#include "quarn/activity/activity.h"
#include "quarn/device/device.h"
#include "quarn/dialog/dialog.h"
#include "quarn/graphics/bitmap.h"
#include "quarn/graphics/list.h"
#include "quarn/graphics/view.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/host/host.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"
#include "quarn/unicode/unicode.h"

namespace {

constexpr const char* kTag = "qn_app_cmn";
// Counts the terminator, so a text holds at most 259 units. Scan root items and the local narrow
// buffers are sized by it too.
constexpr int32_t kPathUnits = 260;

// One instance lives from init to done. A pointer in it stays null when its creation failed, so
// users of the list or the covers must allow for null even after init.
struct qn_app_cmn_state {
    qn_list* scan_roots;  // 520-byte UTF-16 paths
    qn_bitmap* covers[2];
    int32_t flag;
};

// Null before init and after done; the accessors test it first and then answer null, 0 or -1.
qn_app_cmn_state* g_cmn = nullptr;

const char16_t* const kAudioExtensions[] = {u"mp3", u"wav", u"flac", u"ape", u"wma", u"ogg",
                                            u"m4a", u"aac", u"dsf", u"dff", u"iso", u"mp2",
                                            u"aif", u"aiff", u"wave", u"opus"};

// Folds ASCII letters only, which is enough for the extension table; other letters compare by
// exact code.
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool equal_ignoring_case(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

size_t length(const char16_t* text) { return text ? std::u16string_view(text).size() : 0; }

// The last position of `c` in the text, or npos.
size_t last_of(const char16_t* text, char16_t c) { return std::u16string_view(text).rfind(c); }

// Appends `text` to `out` (holding `used` units), keeping within 259 units.
size_t append_cut(char16_t* out, size_t used, std::u16string_view text) {
    for (char16_t c : text) {
        // Stops at index 259 so that the terminator written after the loop still lands inside a
        // 260-unit buffer. Text beyond that is dropped silently, and the returned length lets a
        // caller append a second piece.
        if (used >= kPathUnits - 1) break;
        out[used++] = c;
    }
    out[used] = 0;
    return used;
}

// Null text leaves an empty string, which the number parsers built on this turn into 0. The narrow
// buffer must hold 260 bytes.
int32_t to_utf8_then(const char16_t* text, char* narrow) {
    narrow[0] = 0;
    if (text) qn_utf16_to_utf8(text, narrow, kPathUnits);
    return 0;
}

// Narrow digits to UTF-16, at most min(capacity, 260) units with the terminator.
char16_t* to_wide_cut(const char* narrow, char16_t* out, int32_t capacity) {
    if (!out || capacity <= 0) return out;
    char16_t wide[kPathUnits] = {};
    qn_utf8_to_utf16(narrow, wide, kPathUnits);
    qn_music_copy_text(out, wide, size_t(std::min(capacity, kPathUnits)));
    return out;
}

template <class C>
int32_t is_white(C c) {
    // Space, tab, carriage return, vertical tab and form feed count. A line feed, code 10, does
    // not, so trimming stops at it.
    return c == 32 || c == 9 || c == 13 || c == 11 || c == 12 ? 1 : 0;
}

// Trims in place and returns the same pointer, so the text must be writable. For two spaces, "ab"
// and one space, n is 5, first 2 and last 4; two units move to the front and the terminator goes
// to index 2.
template <class C>
C* trim(C* text) {
    if (!text) return nullptr;
    size_t n = 0;
    while (text[n]) ++n;
    size_t first = 0;
    while (first < n && is_white(text[first])) ++first;
    // The bound at first keeps an all-white text from being walked past its start: both indexes
    // end at n and the result is empty.
    size_t last = n;
    while (last > first && is_white(text[last - 1])) --last;
    // Source and destination overlap whenever fewer units are cut than kept, so memcpy would not
    // do here.
    std::memmove(text, text + first, (last - first) * sizeof(C));
    text[last - first] = 0;
    return text;
}

void cover_param_error() { qn_log_debug(kTag, "cover type param error.\n"); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life cycle, scan roots, default covers.

void qn_app_cmn_init(void) {
    if (g_cmn) return;
    g_cmn = new qn_app_cmn_state{};
    g_cmn->scan_roots = qn_list_create(8, kPathUnits * sizeof(char16_t), 8);
    // The state stays in place without a list: adding a root then returns -1, and both covers
    // remain null.
    if (!g_cmn->scan_roots) return;
    for (qn_bitmap*& cover : g_cmn->covers) {
        cover = qn_bitmap_create(360, 480, QN_FORMAT_RGB565);
        // A failed cover is only logged; the loop goes on, and that slot stays null.
        if (!cover) qn_log_error(kTag, "line=%d\n", __LINE__);
    }
}

void qn_app_cmn_done(void) {
    if (!g_cmn) return;
    qn_list_destroy(g_cmn->scan_roots);
    for (qn_bitmap* cover : g_cmn->covers) qn_bitmap_free(cover);
    delete g_cmn;
    // Clearing the pointer sends later calls down their null paths and lets init build a new
    // state.
    g_cmn = nullptr;
}

int32_t qn_app_add_scan_root(const char16_t* path) {
    if (!g_cmn || !g_cmn->scan_roots || !path) return -1;
    // A zeroed buffer of the list's item size, 520 bytes, so the append is handed a full item even
    // for a path as short as "a:".
    char16_t item[kPathUnits] = {};
    qn_music_copy_text(item, path, kPathUnits);
    return qn_list_append(g_cmn->scan_roots, item) < 0 ? -1 : 0;
}

void qn_app_clear_scan_roots(void) {
    if (g_cmn) qn_list_clear(g_cmn->scan_roots);
}

// Clears first, so repeated resets leave the two drives once each instead of piling up duplicates.
void qn_app_reset_scan_roots(void) {
    if (!g_cmn) return;
    qn_app_clear_scan_roots();
    qn_app_add_scan_root(u"a:");
    qn_app_add_scan_root(u"b:");
}

// Hands out the live list, not a copy. It still belongs to this state and dies in qn_app_cmn_done.
qn_list* qn_app_get_scan_roots(void) { return g_cmn ? g_cmn->scan_roots : nullptr; }

// The bitmap stays owned by the state, so callers must not free it. Null comes back for a bad
// index, before init, or when the cover could not be created.
qn_bitmap* qn_app_get_default_cover(int32_t index) {
    if (!g_cmn || index < 0 || index > 1) {
        cover_param_error();
        return nullptr;
    }
    return g_cmn->covers[index];
}

void qn_app_set_default_cover(const qn_bitmap* bitmap, int32_t index) {
    if (!g_cmn || !bitmap || index < 0 || index > 1) {
        cover_param_error();
        return;
    }
    qn_bitmap* cover = g_cmn->covers[index];
    // Copies pixels only when the byte sizes agree; otherwise the old cover stays, without a log
    // line. The identity test avoids a memcpy of a buffer onto itself.
    if (cover && bitmap != cover && bitmap->size == cover->size)
        std::memcpy(cover->pixels, bitmap->pixels, size_t(cover->size));
}

void qn_app_set_flag(int32_t value) {
    if (g_cmn) g_cmn->flag = value;
}
int32_t qn_app_get_flag(void) { return g_cmn ? g_cmn->flag : 0; }
void qn_app_clear_flag(void) { qn_app_set_flag(0); }

// ---------------------------------------------------------------------------------------------
// Tests and lookups.

int32_t qn_app_get_audio_type(const char16_t* path) {
    // The answer is just 1 or 0, not which format matched. The text after the last dot is compared
    // whole, so "x.FLAC" matches while "x.fla" and a path ending in a dot do not.
    if (!path) return 0;
    const size_t dot = last_of(path, u'.');
    if (dot == std::u16string_view::npos) return 0;
    const std::u16string_view ext(path + dot + 1);
    for (const char16_t* entry : kAudioExtensions)
        if (equal_ignoring_case(ext, entry)) return 1;
    return 0;
}

int32_t qn_app_is_online_source(const char16_t* text, const char16_t* pattern) {
    if (!text) return 0;
    const std::u16string_view t(text);
    // A given pattern replaces the two built-in marks instead of adding to them. Either way the
    // match is case-sensitive and may sit anywhere in the text.
    if (pattern) return t.find(pattern) != std::u16string_view::npos ? 1 : 0;
    return t.find(u"qobuz_") != std::u16string_view::npos ||
                   t.find(u"tidal_") != std::u16string_view::npos
               ? 1
               : 0;
}

// Returns 1 only when the notice was put up, which takes both the locked setting and an output
// device numbered 3 to 5.
int32_t qn_app_check_locked_volume(qn_activity* activity) {
    if (sys_data_get(SYS_DATA_LOCKED_DIGITAL_VOLUME) == 0) return 0;
    const int32_t output = system_if_get_output_device();
    if (output < 3 || output > 5) return 0;
    char16_t text[kPathUnits] = {};
    qn_get_text_from_ini("exception.ini", "locked_digital_vol", text, kPathUnits);
    qn_touch_dialog_show_text("notice", activity, text, 2000, nullptr);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Conversions.

int32_t qn_app_strtol(const char* text, int32_t base) {
    // strtol stops at the first character that is no digit of the base: "12ab" gives 12 in base
    // 10, and text without a number gives 0.
    return text ? int32_t(std::strtol(text, nullptr, base)) : 0;
}

int32_t qn_app_wcstol(const char16_t* text, int32_t base) {
    char narrow[kPathUnits];
    to_utf8_then(text, narrow);
    return qn_app_strtol(narrow, base);
}

// Meant for plain digits with at most one dot. "12.25" builds whole as 12, then adds 2 * 0.1 and 5
// * 0.01.
float qn_app_atof(const char* text) {
    if (!text || !text[0]) return 0.0f;
    int32_t whole = 0;
    size_t i = 0;
    for (; text[i] && text[i] != '.'; ++i) whole = whole * 10 + (text[i] - '0');
    if (!text[i]) return float(whole);
    float fraction = 0.0f, scale = 0.1f;
    for (++i; text[i]; ++i, scale *= 0.1f) fraction += float(text[i] - '0') * scale;
    return float(whole) + fraction;
}

float qn_app_wtof(const char16_t* text) {
    char narrow[kPathUnits];
    to_utf8_then(text, narrow);
    return qn_app_atof(narrow);
}

// Digits are produced lowest first and reversed at the end. The caller's buffer must hold the
// longest case, 33 bytes for 32 binary digits and the terminator; base 10 needs at most 12.
char* qn_app_itoa(int32_t value, char* out, int32_t base) {
    if (!out) return out;
    if (base < 2 || base > 36) {
        out[0] = 0;
        return out;
    }
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The magnitude as unsigned: the most negative value has no positive counterpart.
    uint32_t v = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    const uint32_t b = uint32_t(base);
    size_t n = 0;
    while (v >= b) {
        out[n++] = kDigits[v % b];
        v /= b;
    }
    // Writes the leading digit outside the loop, so 0 yields "0" and n is at least 1 when the
    // reversal computes n - 1.
    out[n++] = kDigits[v];
    // Other bases show the bare magnitude: -255 in base 16 gives "FF", neither signed nor in two's
    // complement.
    if (value < 0 && base == 10) out[n++] = '-';
    out[n] = 0;
    for (size_t i = 0, j = n - 1; i < j; ++i, --j) std::swap(out[i], out[j]);
    return out;
}

char16_t* qn_app_itow(int32_t value, char16_t* out, int32_t base, int32_t capacity) {
    char narrow[kPathUnits];
    qn_app_itoa(value, narrow, base);
    return to_wide_cut(narrow, out, capacity);
}

char16_t* qn_app_ftow(float value, char16_t* out, int32_t capacity) {
    char narrow[kPathUnits];
    // "%f" prints six decimals, so 1.5 becomes "1.500000"; even the largest float fits the buffer
    // easily.
    std::snprintf(narrow, sizeof narrow, "%f", double(value));
    return to_wide_cut(narrow, out, capacity);
}

int32_t qn_app_is_space(char c) { return is_white(c); }
int32_t qn_app_is_wspace(char16_t c) { return is_white(c); }
char* qn_app_trim(char* text) { return trim(text); }
char16_t* qn_app_wtrim(char16_t* text) { return trim(text); }

// ---------------------------------------------------------------------------------------------
// Path helpers.

int32_t qn_app_get_dir_name(const char16_t* path, const char16_t* name, char16_t* out) {
    if (!path || !out) return 0;
    const size_t slash = last_of(path, u'\\');
    const std::u16string_view p(path);
    // The backslash is kept, so "a:\m\x.mp3" with the name "c.jpg" gives "a:\m\c.jpg". A path
    // without a backslash is taken whole, and a null name leaves the directory part alone.
    size_t used = append_cut(out, 0, slash == std::u16string_view::npos ? p : p.substr(0, slash + 1));
    append_cut(out, used, name ? std::u16string_view(name) : std::u16string_view());
    return 0;
}

// The dot is cut off with the extension, so the suffix must bring its own: "a.wav" with ".lrc"
// gives "a.lrc". A path without a dot yields an empty result.
int32_t qn_app_replace_ext(const char16_t* path, const char16_t* suffix, char16_t* out) {
    if (!path || !out) return 0;
    const size_t dot = last_of(path, u'.');
    if (dot == std::u16string_view::npos) {
        out[0] = 0;
        return 0;
    }
    const size_t used = append_cut(out, 0, std::u16string_view(path).substr(0, dot));
    append_cut(out, used, suffix ? std::u16string_view(suffix) : std::u16string_view());
    return 0;
}

int32_t qn_app_append_suffix(const char16_t* path, const char16_t* suffix, char16_t* out) {
    const size_t n = length(path);
    // A refused call returns the path's length, which is 0 for a null path, while success also
    // returns 0.
    if (!path || !out || n >= size_t(kPathUnits)) return int32_t(n);
    std::memcpy(out, path, n * sizeof(char16_t));
    out[n] = 0;
    // A path of 255 units or more is copied without the suffix. At 254 units there is room for
    // five more, enough for ".flac"; a longer suffix is cut.
    if (n <= 254 && suffix) append_cut(out, n, suffix);
    return 0;
}

int32_t qn_app_cut_ext(char16_t* path, int32_t mode) {
    if (mode != 1 || !path) return 0;
    const size_t dot = last_of(path, u'.');
    if (dot != std::u16string_view::npos) path[dot] = 0;
    return 0;
}

// Adds to what out already holds, so out must be terminated beforehand. The dot comes along:
// "song" in out and the path "b.mp3" give "song.mp3".
int32_t qn_app_append_ext(const char16_t* path, char16_t* out, int32_t mode) {
    if (mode != 1 || !path || !out) return 0;
    const size_t dot = last_of(path, u'.');
    if (dot != std::u16string_view::npos) append_cut(out, length(out), path + dot);
    return 0;
}

// Returns the length written, unlike the neighbouring helpers: "a.b.mp3" gives "a.b" and 3.
int32_t qn_app_strip_ext(const char16_t* path, char16_t* out) {
    if (!path || !out) return 0;
    const size_t dot = last_of(path, u'.');
    const std::u16string_view p(path);
    // Without a '.', the whole path is the part before it.
    return int32_t(append_cut(out, 0, dot == std::u16string_view::npos ? p : p.substr(0, dot)));
}

// The search begins one unit before position, and position itself is not tested. It ends only at a
// match or a zero unit, so the caller must have a zero in front of the text.
const char16_t* qn_app_find_char_back(const char16_t* position, char16_t c) {
    if (!position) return nullptr;
    for (const char16_t* at = position - 1;; --at) {
        if (*at == 0) return nullptr;
        if (*at == c) return at;
    }
}

// ---------------------------------------------------------------------------------------------
// Debug output.

void qn_app_print_wide(const char16_t* text, int32_t number, const char*) {
    char narrow[kPathUnits * 2 + 2] = "";
    if (text) qn_ucs2_to_gb18030(text, narrow, int32_t(sizeof narrow));
    qn_log_debug("", "------%d------info = %s\n", number, narrow);
}

void debuf_wmtview_list_info(qn_activity* activity) {
    std::printf("****************debuf_wmtview_list_info***************\n");
    if (!activity || !activity->screen) return;
    wmt_list_foreach(
        activity->screen->views,
        [](wmt_list*, void* item, intptr_t, void*) -> int32_t {
            const auto* view = static_cast<const wmt_view*>(item);
            std::printf("------------------------------------\n");
            // A null name is replaced by an empty string because "%s" must not be given a null
            // pointer.
            std::printf("view->name = %s zorder=%d \n", view && view->name ? view->name : "",
                        view ? view->z : 0);
            return 0;
        },
        nullptr);
    std::fflush(stdout);
}

int32_t qn_app_count_views(qn_activity* activity) {
    if (!activity || !activity->screen) return 0;
    int32_t count = 0;
    wmt_list_foreach(
        activity->screen->views,
        [](wmt_list*, void*, intptr_t, void* user) -> int32_t {
            // The callback captures nothing, so the counter reaches it through the user pointer.
            ++*static_cast<int32_t*>(user);
            return 0;
        },
        &count);
    return count;
}
