// The settings store: one record of 445 signed 32-bit words kept for the whole run and stored as
// its raw little-endian image in "z:\user.ini". Items name a word or a run of words; reads go
// through `sys_data_get`, the file through load, save and the start-up and exit steps.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

// Item numbers. 1, 25, 28 and 79 name no item.
enum : uint32_t {
    SYS_DATA_MAGIC = 0,
    SYS_DATA_SPARE_2 = 2,
    SYS_DATA_FIRST_RUN = 3,
    SYS_DATA_THEME = 4,
    SYS_DATA_LANGUAGE = 5,
    SYS_DATA_LOCK_KEY = 6,
    SYS_DATA_UPDATE_TYPE = 7,
    SYS_DATA_USB_MODE = 8,
    SYS_DATA_SLEEP_TIMER = 9,
    SYS_DATA_SLEEP_TIME = 10,
    SYS_DATA_POWERSAVE = 11,
    SYS_DATA_POWERSAVE_TIME = 12,
    SYS_DATA_BRIGHTNESS = 13,
    SYS_DATA_BACKLIGHT_TIMER = 14,
    SYS_DATA_BACKLIGHT_TIME = 15,
    SYS_DATA_MAX_VOLUME = 16,
    SYS_DATA_VOLUME = 17,
    SYS_DATA_DEFAULT_VOLUME = 18,
    SYS_DATA_DEFAULT_VOLUME_ON = 19,
    SYS_DATA_BALANCE = 20,
    SYS_DATA_GAIN = 21,
    SYS_DATA_SPARE_22 = 22,
    SYS_DATA_SPARE_23 = 23,
    SYS_DATA_EQ_TYPE = 24,
    SYS_DATA_PLAY_MODE = 26,
    SYS_DATA_GAPLESS = 27,
    SYS_DATA_SPARE_29 = 29,
    SYS_DATA_BREAKPOINT_PLAY = 30,
    SYS_DATA_BREAKPOINT_PLAY_TIME = 31,
    SYS_DATA_BREAKPOINT_PLAY_PATH = 32,
    SYS_DATA_DIGITAL_FILTER = 33,
    SYS_DATA_FILE_SKIP = 34,
    SYS_DATA_BLUETOOTH = 35,
    SYS_DATA_BLUETOOTH_OUTPUT = 36,
    SYS_DATA_BLUETOOTH_SINK = 37,
    SYS_DATA_SPARE_38 = 38,
    SYS_DATA_LINE_CONTROL = 39,
    SYS_DATA_SPARE_40 = 40,
    SYS_DATA_CLOCK_24H = 41,
    SYS_DATA_SPARE_42 = 42,
    SYS_DATA_SPARE_43 = 43,
    SYS_DATA_DSD_OUTPUT = 44,
    SYS_DATA_LINE_OUT = 45,
    SYS_DATA_SPARE_46 = 46,
    SYS_DATA_ORLOLINK = 47,
    SYS_DATA_REPLAYGAIN = 48,
    SYS_DATA_OPEN_PLAYER = 49,
    SYS_DATA_FADE = 50,
    SYS_DATA_WIFI = 51,
    SYS_DATA_AIRPLAY = 52,
    SYS_DATA_DLNA = 53,
    SYS_DATA_COLOR_HUE = 54,
    SYS_DATA_COLOR_SATURATION = 55,
    SYS_DATA_COLOR = 56,
    SYS_DATA_EQ = 57,
    SYS_DATA_EQ_LEVEL = 58,
    SYS_DATA_ALBUM_SKIP = 59,
    SYS_DATA_BREAKPOINT_RESUME = 60,
    SYS_DATA_BATTERY_PERCENT = 61,
    SYS_DATA_SPDIF = 62,
    SYS_DATA_VSEF = 63,
    SYS_DATA_VSEF_RANGE = 64,
    SYS_DATA_VSEF_VALUES = 65,
    SYS_DATA_VSEF_PRESET = 66,
    SYS_DATA_BT_CONNECT_TYPE = 67,
    SYS_DATA_LED = 68,
    SYS_DATA_STANDBY = 69,
    SYS_DATA_USB_CURRENT_LIMIT = 70,
    SYS_DATA_FONT_SIZE = 71,
    SYS_DATA_FM_FREQUENCY = 72,
    SYS_DATA_STEP_DATE = 73,
    SYS_DATA_SCREENSAVER = 74,
    SYS_DATA_DSD_GAIN = 75,
    SYS_DATA_FM_SENSITIVITY = 76,
    SYS_DATA_SOUND_FIELD = 77,
    SYS_DATA_SOUND_FIELD_VALUE = 78,
    SYS_DATA_SORT_ORDER = 80,
    SYS_DATA_EXTERN_THEME_PATH = 81,
    SYS_DATA_BOOK_BG_COLOR = 82,
    SYS_DATA_BOOK_FONT_COLOR = 83,
    SYS_DATA_BOOK_FONT_SIZE = 84,
    SYS_DATA_THEME_VERSION = 85,
    SYS_DATA_ROTATION = 86,
    SYS_DATA_BOOK_KEY_PAGE = 87,
    SYS_DATA_ONLINE_MODULE = 88,
    SYS_DATA_STEP_RECORD = 89,
    SYS_DATA_STORAGE_USED = 90,
    SYS_DATA_VOLKEY_LOCK = 91,
    SYS_DATA_ONLINE_CACHE = 92,
    SYS_DATA_LOCKED_DIGITAL_VOLUME = 93,
    SYS_DATA_ITEM_COUNT = 94,
};

// The record and its fixed words. The file is this record byte for byte (little-endian host).
enum : int32_t {
    SYS_DATA_WORDS = 445,
    SYS_DATA_BYTES = SYS_DATA_WORDS * 4,
    SYS_DATA_MAGIC_VALUE = 255,
    SYS_DATA_LAYOUT_VERSION = 20181026,
    SYS_DATA_WORD_VERSION = 1,
    SYS_DATA_WORD_BUILD_STAMP = 161,  // 260 ASCII bytes: words 161..225
    SYS_DATA_BUILD_STAMP_BYTES = 260,
    SYS_DATA_WORD_THEME_FLAG = 289,
    SYS_DATA_TEXT_UNITS = 260,  // the two UTF-16 path fields, 130 words each
};

struct sys_data {
    int32_t words[SYS_DATA_WORDS];
};
static_assert(sizeof(sys_data) == 1780, "the settings file is a 1780-byte image");

// The settings file on the device.
#define SYS_DATA_FILE_NAME "z:\\user.ini"

// Start-up: allocates the record, loads "z:\user.ini" (upgrading an older layout) or writes the
// defaults when it is unusable, and refreshes the build stamp in memory.
void sys_data_init(void);
// Reads the file into the record: 0, or -1 when it does not open or its magic is wrong.
int32_t sys_data_load(void);
// Fills `record` with the defaults and answers it.
sys_data* sys_data_default(sys_data* record);
// The defaults into the live record (no save); nothing without a record.
void sys_data_reset(void);
// Writes the whole record to "z:\user.ini": 0, or -1 when the file could not be replaced.
// Saves from different threads are serialised; the file is replaced atomically, so a reader (or
// a crash) sees either the old or the new image, never a mix.
int32_t sys_data_save(void);
// Exit: marks resume, saves and releases the record.
void sys_data_deinit(void);
// The live record, or null before init, after an allocation failure and after deinit.
sys_data* sys_data_record(void);

// An item's 32-bit value, or for array, text and float items a pointer to its first word inside
// the record (texts hold 260 UTF-16 units). 0 without a record and for numbers naming no item.
intptr_t sys_data_get(uint32_t item);

// The number made of a version text's digits up to the first "b" or "B" ("1.0" gives 100).
int32_t sys_data_version_number(const char* text);

// ---------------------------------------------------------------------------------------------
// The item layout, for the item writer above this module.
namespace qn_sys_data {

enum class item_kind : uint8_t {
    none,   // the number names no item
    value,  // one word, read as its value
    array,  // a run of words, read as a pointer
    text,   // 260 UTF-16 units (130 words), read as a pointer
    real,   // one 32-bit IEEE float, read as a pointer
};

struct item_desc {
    uint32_t item;
    item_kind kind;
    int16_t word;   // first word in the record
    int16_t words;  // words the item spans
    int32_t value;  // default of every word it spans (the bits of a float's default)
    // Values a loaded file may hold in each word of a value or array item (a float's bounds are
    // whole numbers); a word outside them takes the default when the file is loaded.
    int32_t lo = INT32_MIN;
    int32_t hi = INT32_MAX;
};

// Items are read and written as whole words from many threads without a lock, so every word
// access goes through std::atomic_ref.
inline int32_t load_word(sys_data* r, int32_t word) {
    return std::atomic_ref<int32_t>(r->words[word]).load(std::memory_order_relaxed);
}
inline void store_word(sys_data* r, int32_t word, int32_t value) {
    std::atomic_ref<int32_t>(r->words[word]).store(value, std::memory_order_relaxed);
}

}  // namespace qn_sys_data

// The row of an item number, or null above 93.
const qn_sys_data::item_desc* sys_data_item_desc(uint32_t item);

// The lock a save holds while it takes its copy of the record and writes it. An item writer
// holds it while it checks and stores a value, so no save catches a text or an array half
// written. Never held across a call into another module.
std::mutex& sys_data_store_lock(void);

// The equalizer table's file, kept by the equalizer above this module: read at the end of
// `sys_data_init` (when the record exists), written at the end of `sys_data_deinit` (always).
// A null hook does nothing.
void sys_data_set_equalizer_file_hooks(void (*read_file)(void), void (*write_file)(void));
