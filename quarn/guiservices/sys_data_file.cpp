// The settings file "z:\user.ini": the record's raw 1780-byte image. Load takes what the file
// holds, each word checked against its item's range, upgrading a shorter file of an older layout
// by laying it over the defaults; save
// writes a complete image beside the file and renames it over the old one, so an interrupted
// save (a crash, a kill, a full disk) leaves the previous file whole.
//
//   init: allocate -> clear -> load --ok--------------------------------> build stamp
//                               `-fail-> defaults -> save -> version --'
//   load: magic 255? -+- version current or >= 1780 bytes: as read
//                     `- shorter older file: defaults + its bytes, version, save
#include <cstring>
#include <mutex>

#include "quarn/fs/fs.h"
#include "quarn/guiservices/sys_data_private.h"
#include "quarn/host/host.h"

using namespace qn_sys_data;

namespace {

constexpr const char16_t* kFile = u"z:\\user.ini";
// Same folder as the file, so the rename that publishes it never crosses a file system.
constexpr const char16_t* kTempFile = u"z:\\user.ini.new";

// Serialises saves (two threads writing the temporary file at once would mix their images) and
// keeps item writers from changing the record while a save copies it.
std::mutex g_save_lock;

void (*g_equalizer_read)(void) = nullptr;
void (*g_equalizer_write)(void) = nullptr;

// The record's image as one consistent copy, word by word as other threads may be writing.
void snapshot(sys_data* r, sys_data* out) {
    for (int32_t w = 0; w < SYS_DATA_WORDS; ++w) out->words[w] = load_word(r, w);
}

void store_all(sys_data* r, const sys_data& in) {
    for (int32_t w = 0; w < SYS_DATA_WORDS; ++w) store_word(r, w, in.words[w]);
}

// The build's date and time ("Oct 28 2019" and "15:59:01"), joined without a blank.
constexpr char kBuildStamp[] = __DATE__ __TIME__;
static_assert(sizeof(kBuildStamp) <= SYS_DATA_BUILD_STAMP_BYTES, "the stamp fits its field");

void refresh_build_stamp(sys_data* r) {
    char held[SYS_DATA_BUILD_STAMP_BYTES];
    for (int32_t w = 0; w < SYS_DATA_BUILD_STAMP_BYTES / 4; ++w) {
        int32_t word = load_word(r, SYS_DATA_WORD_BUILD_STAMP + w);
        std::memcpy(held + 4 * w, &word, 4);
    }
    held[SYS_DATA_BUILD_STAMP_BYTES - 1] = '\0';
    if (std::strcmp(held, kBuildStamp) == 0) return;
    char fresh[SYS_DATA_BUILD_STAMP_BYTES] = {};
    std::memcpy(fresh, kBuildStamp, sizeof(kBuildStamp));
    for (int32_t w = 0; w < SYS_DATA_BUILD_STAMP_BYTES / 4; ++w) {
        int32_t word;
        std::memcpy(&word, fresh + 4 * w, 4);
        store_word(r, SYS_DATA_WORD_BUILD_STAMP + w, word);
    }
}

// Writes the image to the temporary file and renames it over the settings file.
int32_t write_image(const sys_data& image) {
    qf_temp_noteW(kTempFile);
    qf_file* f = qfopenW(kTempFile, "wb");
    if (!f) {
        qn_log_error(kTag, "open %s fail\n", SYS_DATA_FILE_NAME);
        return -1;
    }
    int32_t written = qfwrite(&image, 1, SYS_DATA_BYTES, f);
    int32_t closed = qfclose(f);  // flushes: a full disk may only show here
    if (written != SYS_DATA_BYTES || closed != 0) {
        qn_log_error(kTag, "write %s fail\n", SYS_DATA_FILE_NAME);
        qfremove(kTempFile);
        return -1;
    }
    if (qfrename(kTempFile, kFile) != 0) {
        qn_log_error(kTag, "write %s fail\n", SYS_DATA_FILE_NAME);
        qfremove(kTempFile);
        return -1;
    }
    return 0;
}

}  // namespace

sys_data* sys_data_record(void) { return g_record.load(std::memory_order_acquire); }

std::mutex& sys_data_store_lock(void) { return g_save_lock; }

void sys_data_set_equalizer_file_hooks(void (*read_file)(void), void (*write_file)(void)) {
    g_equalizer_read = read_file;
    g_equalizer_write = write_file;
}

void sys_data_reset(void) {
    sys_data* r = sys_data_record();
    if (!r) return;
    sys_data defaults;
    store_all(r, *sys_data_default(&defaults));
}

int32_t sys_data_save(void) {
    sys_data* r = sys_data_record();
    if (!r) return -1;
    std::lock_guard<std::mutex> guard(g_save_lock);
    sys_data image;
    snapshot(r, &image);
    return write_image(image);
}

int32_t sys_data_load(void) {
    sys_data* r = sys_data_record();
    if (!r) return -1;
    qf_file* f = qfopenW(kFile, "rb");
    if (!f) {
        qn_log_error(kTag, "open %s fail\n", SYS_DATA_FILE_NAME);
        return -1;
    }
    int32_t magic = 0;
    if (qfread(&magic, 1, 4, f) != 4 || magic != SYS_DATA_MAGIC_VALUE) {
        qfclose(f);
        return -1;
    }
    // Words beyond what the file holds keep what the record held (init cleared it).
    sys_data image;
    snapshot(r, &image);
    qfseek(f, 0, 0);
    int32_t n = qfread(&image, 1, SYS_DATA_BYTES, f);
    qfclose(f);
    if (n < 0) n = 0;
    // A damaged or edited file must not reach the readers with values they never expect (a
    // sleep time whose seconds overflow, a volume above the ceiling).
    check_words(&image);
    store_all(r, image);
    if (image.words[SYS_DATA_WORD_VERSION] == SYS_DATA_LAYOUT_VERSION || n >= SYS_DATA_BYTES) {
        return 0;
    }
    // A shorter file of another layout: its words win wherever it reached, the defaults fill
    // the rest, and the upgraded image is written back at once.
    sys_data upgraded;
    sys_data_default(&upgraded);
    std::memcpy(&upgraded, &image, size_t(n));
    upgraded.words[SYS_DATA_WORD_VERSION] = SYS_DATA_LAYOUT_VERSION;
    store_all(r, upgraded);
    sys_data_save();
    return 0;
}

void sys_data_init(void) {
    if (sys_data_record()) return;
    auto* r = static_cast<sys_data*>(qn_malloc(sizeof(sys_data)));
    if (!r) {
        qn_log_error(kTag, "line: %d malloc fail!\n", __LINE__);
        return;
    }
    std::memset(r, 0, sizeof(*r));
    g_record.store(r, std::memory_order_release);
    if (sys_data_load() != 0) {
        // The file written here still carries version 0; the next save stamps it.
        sys_data_reset();
        sys_data_save();
        store_word(r, SYS_DATA_WORD_VERSION, SYS_DATA_LAYOUT_VERSION);
    }
    refresh_build_stamp(r);
    if (g_equalizer_read) g_equalizer_read();
}

void sys_data_deinit(void) {
    sys_data* r = sys_data_record();
    if (r) {
        store_word(r, kItems[SYS_DATA_BREAKPOINT_RESUME].word, 1);
        sys_data_save();
        g_record.store(nullptr, std::memory_order_release);
        qn_free(r);
    }
    if (g_equalizer_write) g_equalizer_write();
}
