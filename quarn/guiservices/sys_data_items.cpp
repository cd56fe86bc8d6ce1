// The settings items: which words of the record each item owns, its default, and the item read.
// The word map is fixed by the file format: items were added over time, so words are not in
// item order. This one table drives the defaults, the reads and the checks below.
#include <cmath>
#include <cstring>

#include "quarn/guiservices/sys_data_private.h"
#include "quarn/host/host.h"

namespace qn_sys_data {

// The live record, shared with the file side. sys_data_init publishes it with a release store once
// the block is zeroed, and sys_data_get loads it with acquire, so a reader that sees the pointer
// also sees initialised words. Until the load has stored the file's values, those words read as 0.
std::atomic<sys_data*> g_record{nullptr};

namespace {

using K = item_kind;

// A placeholder row for a number without an item, so that later rows keep their index. Its span of
// 0 words makes the defaults loop pass over it, and the word of -1 must never be used as an index.
constexpr item_desc none(uint32_t item) { return {item, K::none, -1, 0, 0}; }
// Without explicit bounds the range is the whole of int32_t, so the load check accepts whatever
// the file holds.
constexpr item_desc val(uint32_t item, int16_t word, int32_t def, int32_t lo = INT32_MIN,
                        int32_t hi = INT32_MAX) {
    return {item, K::value, word, 1, def, lo, hi};
}
// A stored 2 is not taken as "on": anything but 0 and 1 is replaced by the default at load.
constexpr item_desc flag(uint32_t item, int16_t word, int32_t def) {
    return val(item, word, def, 0, 1);
}

// Times in minutes the state thread counts in seconds: one day at most, so minutes x 60 fits.
constexpr int32_t kMaxMinutes = 24 * 60;
constexpr int32_t kMaxRgb = 0xFFFFFF;

// Defaults are copied into the record as raw words, so a float's default is given by its bits,
// while its lo and hi are plain whole numbers.
constexpr int32_t kFloatOne = 0x3F800000;  // 1.0f

}  // namespace

// The row index must equal the item number, because sys_data_get indexes the table directly. The
// word column is the file format: moving an item to another word makes existing files read
// wrongly.
constexpr item_desc kItems[SYS_DATA_ITEM_COUNT] = {
    val(SYS_DATA_MAGIC, 0, SYS_DATA_MAGIC_VALUE),
    none(1),
    flag(SYS_DATA_SPARE_2, 158, 1),
    flag(SYS_DATA_FIRST_RUN, 152, 1),
    val(SYS_DATA_THEME, 7, 1, 0, 5),
    val(SYS_DATA_LANGUAGE, 2, 2, 0, 63),
    val(SYS_DATA_LOCK_KEY, 153, 1, 0, 3),
    flag(SYS_DATA_UPDATE_TYPE, 8, 0),
    val(SYS_DATA_USB_MODE, 157, 1, 0, 2),
    flag(SYS_DATA_SLEEP_TIMER, 156, 0),
    val(SYS_DATA_SLEEP_TIME, 3, 5, 1, kMaxMinutes),
    flag(SYS_DATA_POWERSAVE, 155, 1),
    val(SYS_DATA_POWERSAVE_TIME, 5, 5, 1, kMaxMinutes),
    val(SYS_DATA_BRIGHTNESS, 6, 50, 1, 100),
    flag(SYS_DATA_BACKLIGHT_TIMER, 245, 1),
    val(SYS_DATA_BACKLIGHT_TIME, 4, 30, 1, kMaxMinutes * 60),
    val(SYS_DATA_MAX_VOLUME, 142, 100, 0, 100),
    val(SYS_DATA_VOLUME, 143, 50, 0, 100),
    val(SYS_DATA_DEFAULT_VOLUME, 144, 0, 0, 100),
    flag(SYS_DATA_DEFAULT_VOLUME_ON, 145, 0),
    val(SYS_DATA_BALANCE, 149, 0, -10, 10),
    flag(SYS_DATA_GAIN, 147, 0),
    val(SYS_DATA_SPARE_22, 151, 0),
    val(SYS_DATA_SPARE_23, 150, 0),
    val(SYS_DATA_EQ_TYPE, 154, 0, 0, 9),
    none(25),
    val(SYS_DATA_PLAY_MODE, 148, 0, 0, 3),
    flag(SYS_DATA_GAPLESS, 141, 0),
    none(28),
    val(SYS_DATA_SPARE_29, 146, 0),
    val(SYS_DATA_BREAKPOINT_PLAY, 9, 0, 0, 2),
    val(SYS_DATA_BREAKPOINT_PLAY_TIME, 140, 0, 0, INT32_MAX),
    {.item = SYS_DATA_BREAKPOINT_PLAY_PATH, .kind = K::text, .word = 10, .words = 130, .value = 0},
    val(SYS_DATA_DIGITAL_FILTER, 240, 2, 0, 7),
    flag(SYS_DATA_FILE_SKIP, 228, 1),
    flag(SYS_DATA_BLUETOOTH, 229, 0),
    flag(SYS_DATA_BLUETOOTH_OUTPUT, 230, 0),
    flag(SYS_DATA_BLUETOOTH_SINK, 231, 0),
    val(SYS_DATA_SPARE_38, 159, 0, 0, 4),
    flag(SYS_DATA_LINE_CONTROL, 226, 0),
    val(SYS_DATA_SPARE_40, 227, 0),
    flag(SYS_DATA_CLOCK_24H, 232, 1),
    val(SYS_DATA_SPARE_42, 233, 15, 0, 60),
    flag(SYS_DATA_SPARE_43, 234, 0),
    val(SYS_DATA_DSD_OUTPUT, 235, 0, 0, 2),
    flag(SYS_DATA_LINE_OUT, 160, 0),
    flag(SYS_DATA_SPARE_46, 236, 0),
    flag(SYS_DATA_ORLOLINK, 237, 0),
    val(SYS_DATA_REPLAYGAIN, 238, 0, 0, 2),
    flag(SYS_DATA_OPEN_PLAYER, 239, 1),
    flag(SYS_DATA_FADE, 241, 0),
    flag(SYS_DATA_WIFI, 242, 0),
    flag(SYS_DATA_AIRPLAY, 243, 0),
    flag(SYS_DATA_DLNA, 244, 0),
    val(SYS_DATA_COLOR_HUE, 246, 119, 0, 239),
    val(SYS_DATA_COLOR_SATURATION, 247, 120, 0, 240),
    flag(SYS_DATA_COLOR, 248, 0),
    flag(SYS_DATA_EQ, 249, 0),
    {.item = SYS_DATA_EQ_LEVEL,
     .kind = K::array,
     .word = 250,
     .words = 10,
     .value = 0,
     .lo = -12,
     .hi = 12},
    flag(SYS_DATA_ALBUM_SKIP, 260, 0),
    flag(SYS_DATA_BREAKPOINT_RESUME, 261, 1),
    flag(SYS_DATA_BATTERY_PERCENT, 262, 1),
    flag(SYS_DATA_SPDIF, 263, 0),
    flag(SYS_DATA_VSEF, 264, 0),
    val(SYS_DATA_VSEF_RANGE, 265, 200, 40, 200),
    {.item = SYS_DATA_VSEF_VALUES,
     .kind = K::array,
     .word = 266,
     .words = 10,
     .value = 100,
     .lo = 0,
     .hi = 200},
    val(SYS_DATA_VSEF_PRESET, 276, 0, 0, 63),
    val(SYS_DATA_BT_CONNECT_TYPE, 277, 6, 0, 7),
    flag(SYS_DATA_LED, 278, 1),
    flag(SYS_DATA_STANDBY, 279, 0),
    flag(SYS_DATA_USB_CURRENT_LIMIT, 280, 0),
    val(SYS_DATA_FONT_SIZE, 281, 0, 0, 2),
    val(SYS_DATA_FM_FREQUENCY, 282, 80000, 0, 200000),
    val(SYS_DATA_STEP_DATE, 283, 0, 0, 99991231),
    val(SYS_DATA_SCREENSAVER, 284, 0, 0, 2),
    val(SYS_DATA_DSD_GAIN, 285, 0, 0, 6),
    val(SYS_DATA_FM_SENSITIVITY, 286, 1, 1, 30),
    flag(SYS_DATA_SOUND_FIELD, 287, 0),
    {.item = SYS_DATA_SOUND_FIELD_VALUE,
     .kind = K::real,
     .word = 288,
     .words = 1,
     .value = kFloatOne,
     .lo = 0,
     .hi = 4},
    none(79),
    {.item = SYS_DATA_SORT_ORDER,
     .kind = K::array,
     .word = 290,
     .words = 13,
     .value = 0,
     .lo = 0,
     .hi = 6},
    {.item = SYS_DATA_EXTERN_THEME_PATH, .kind = K::text, .word = 303, .words = 130, .value = 0},
    val(SYS_DATA_BOOK_BG_COLOR, 433, 1, 0, kMaxRgb),
    val(SYS_DATA_BOOK_FONT_COLOR, 434, 0xFFFFFF, 0, kMaxRgb),
    val(SYS_DATA_BOOK_FONT_SIZE, 435, 20, 20, 24),
    val(SYS_DATA_THEME_VERSION, 436, 0),
    val(SYS_DATA_ROTATION, 437, 0, 0, 2),
    flag(SYS_DATA_BOOK_KEY_PAGE, 438, 0),
    flag(SYS_DATA_ONLINE_MODULE, 439, 0),
    flag(SYS_DATA_STEP_RECORD, 440, 0),
    {.item = SYS_DATA_STORAGE_USED, .kind = K::real, .word = 441, .words = 1, .value = 0, .lo = 0},
    flag(SYS_DATA_VOLKEY_LOCK, 442, 0),
    flag(SYS_DATA_ONLINE_CACHE, 443, 0),
    flag(SYS_DATA_LOCKED_DIGITAL_VOLUME, 444, 0),
};

namespace {

// The table must give every word of the record to exactly one owner: an item, or one of the
// item-less words (the version word, the build stamp, the theme flag).
constexpr bool table_covers_record() {
    // Counts the owners of each word while compiling. For instance, the build stamp takes 260 / 4
    // = 65 words, 161..225, so the neighbouring items must end at 160 and resume at 226.
    int owners[SYS_DATA_WORDS] = {};
    owners[SYS_DATA_WORD_VERSION]++;
    for (int w = 0; w < SYS_DATA_BUILD_STAMP_BYTES / 4; ++w)
        owners[SYS_DATA_WORD_BUILD_STAMP + w]++;
    owners[SYS_DATA_WORD_THEME_FLAG]++;
    for (uint32_t i = 0; i < SYS_DATA_ITEM_COUNT; ++i) {
        const item_desc& d = kItems[i];
        if (d.item != i) return false;
        if (d.kind == item_kind::none) continue;
        // Two UTF-16 units share a word, so a text of 260 units must span exactly 130 words.
        if (d.kind == item_kind::text && d.words * 2 != SYS_DATA_TEXT_UNITS) return false;
        for (int w = 0; w < d.words; ++w) {
            if (d.word + w >= SYS_DATA_WORDS) return false;
            owners[d.word + w]++;
        }
    }
    for (int n : owners) {
        // A count of 0 is a word without an owner, 2 or more an overlap between items.
        if (n != 1) return false;
    }
    return true;
}
static_assert(table_covers_record(), "every record word belongs to exactly one item");

constexpr bool defaults_in_range() {
    for (const item_desc& d : kItems) {
        // Real items are left out because their default is a bit pattern: 1.0f is 1065353216 as an
        // integer and would fail against an upper bound of 4.
        if ((d.kind == item_kind::value || d.kind == item_kind::array) &&
            (d.value < d.lo || d.value > d.hi))
            return false;
    }
    return true;
}
static_assert(defaults_in_range(), "every default passes its own load check");

bool word_fits(const item_desc& d, int32_t word) {
    if (d.kind == item_kind::real) {
        float f;
        std::memcpy(&f, &word, sizeof f);
        // Compared as a float, not as the stored integer. NaN and the infinities are refused, so
        // 0x3F800000 passes a range of 0..4 as 1.0.
        return std::isfinite(f) && f >= float(d.lo) && f <= float(d.hi);
    }
    return word >= d.lo && word <= d.hi;
}

// For a real item both numbers are logged as raw bits, not as the float they stand for.
void out_of_range(int32_t word, int32_t held, int32_t fallback) {
    qn_log_warn(kTag, "%s word %d holds %d, out of range: default %d\n", SYS_DATA_FILE_NAME, word,
                held, fallback);
}

// A text must end within its field; one that does not is dropped whole, since every reader
// expects the terminator.
int32_t check_text(sys_data* image, const item_desc& d) {
    const auto* units = reinterpret_cast<const char16_t*>(&image->words[d.word]);
    // One zero unit anywhere in the field is enough, so the longest text kept has 259 units. What
    // follows the terminator is left as it was.
    for (int32_t i = 0; i < SYS_DATA_TEXT_UNITS; ++i) {
        if (units[i] == 0) return 0;
    }
    // Logged before the wipe, while the first word still holds what the file had.
    out_of_range(d.word, image->words[d.word], 0);
    std::memset(&image->words[d.word], 0, size_t(d.words) * 4);
    return 1;
}

}  // namespace

// Works on the loader's private image before it is stored, so replaced values never reach readers
// of the live record. The answer counts repairs, a dropped text counting as one. Words a short
// file did not reach are checked too: at start-up they are 0, which passes for the volume but
// turns the brightness, range 1..100, into 50.
int32_t check_words(sys_data* image) {
    int32_t replaced = 0;
    for (const item_desc& d : kItems) {
        if (d.kind == item_kind::none) continue;
        if (d.kind == item_kind::text) {
            replaced += check_text(image, d);
            continue;
        }
        for (int32_t w = d.word; w < d.word + d.words; ++w) {
            // Arrays are judged word by word: an equalizer level of 13 becomes 0 and the other
            // nine stay.
            if (word_fits(d, image->words[w])) continue;
            out_of_range(w, image->words[w], d.value);
            image->words[w] = d.value;
            ++replaced;
        }
    }
    // This word belongs to no item, so the loop above does not reach it.
    int32_t& theme_flag = image->words[SYS_DATA_WORD_THEME_FLAG];
    if (theme_flag != 0 && theme_flag != 1) {
        out_of_range(SYS_DATA_WORD_THEME_FLAG, theme_flag, 0);
        theme_flag = 0;
        ++replaced;
    }
    return replaced;
}

}  // namespace qn_sys_data

using namespace qn_sys_data;

sys_data* sys_data_default(sys_data* record) {
    if (!record) return nullptr;
    // Clears the words no item owns as well. The version therefore stays 0 here, and callers set
    // it themselves.
    std::memset(record, 0, sizeof(*record));
    for (const item_desc& d : kItems) {
        // An array's default is repeated in each of its words, as with the ten words of 100 from
        // 266 on.
        for (int w = 0; w < d.words; ++w) record->words[d.word + w] = d.value;
    }
    return record;
}

const item_desc* sys_data_item_desc(uint32_t item) {
    // Numbers such as 25 get a row of kind none, not null, so a caller must check the kind before
    // using the word.
    return item < SYS_DATA_ITEM_COUNT ? &kItems[item] : nullptr;
}

intptr_t sys_data_get(uint32_t item) {
    sys_data* r = g_record.load(std::memory_order_acquire);
    if (!r) return 0;
    // The bound is tested first, as it guards the table index. A negative number passed in arrives
    // as a large unsigned one and is refused here.
    if (item >= SYS_DATA_ITEM_COUNT || kItems[item].kind == item_kind::none) {
        qn_log_error(kTag, "undefine case enum %d\n", int32_t(item));
        return 0;
    }
    const item_desc& d = kItems[item];
    // The signed word widens with its sign, so a balance of -10 is answered as -10.
    if (d.kind == item_kind::value) return load_word(r, d.word);
    // The pointer leads into the live record, not to a copy: later writes show through it, and it
    // must not be used after sys_data_deinit frees the record.
    return reinterpret_cast<intptr_t>(&r->words[d.word]);
}
