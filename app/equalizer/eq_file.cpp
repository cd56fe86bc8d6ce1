// The file "z:\eq.ini": the byte 255, then the table's 100 little-endian floats. It is read
// whole before anything is taken, so a short or damaged file never leaves a half-read table
// (a gain that is not a number or lies beyond the band range counts as damage),
// and written beside the old one and renamed over it, so an interrupted write never leaves one.
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

#include "app/equalizer/eq_private.h"
#include "quarn/fs/fs.h"

static_assert(std::endian::native == std::endian::little, "the file holds little-endian floats");
static_assert(sizeof(float) == 4 && QN_EQ_FILE_BYTES == 401);

namespace {

constexpr const char16_t* kFile = u"z:\\eq.ini";
constexpr const char16_t* kPartFile = u"z:\\eq.ini.part";

struct file_closer {
    void operator()(qf_file* f) const { qfclose(f); }
};
using file_ptr = std::unique_ptr<qf_file, file_closer>;

// Every gain is one the band screen can show and the engine can take.
bool gains_in_range(const uint8_t* table) {
    for (int32_t i = 0; i < QN_EQ_PRESETS * QN_EQ_BANDS; ++i) {
        float db;
        std::memcpy(&db, table + 4 * i, sizeof db);
        if (!std::isfinite(db) || std::fabs(db) > float(QN_EQ_MAX_DB)) return false;
    }
    return true;
}

}  // namespace

void qn_equalizer_read_file(void) {
    file_ptr file(qfopenW(kFile, "rb"));
    if (!file) {
        qn_log_debug(qn_eq::kTag, "EQ read file.\n");
        return;
    }
    // One byte more than the file should hold tells a longer file apart.
    uint8_t bytes[QN_EQ_FILE_BYTES + 1] = {};
    const int32_t got = qfread(bytes, 1, sizeof bytes, file.get());
    file.reset();
    if (got != QN_EQ_FILE_BYTES || bytes[0] != QN_EQ_FILE_MARKER || !gains_in_range(bytes + 1)) {
        qn_equalizer_reset_all();
        return;
    }
    qn_eq::set_table_bytes(bytes + 1);
}

void qn_equalizer_write_file(void) {
    uint8_t bytes[QN_EQ_FILE_BYTES];
    bytes[0] = QN_EQ_FILE_MARKER;
    qn_eq::table_bytes(bytes + 1);
    qf_temp_noteW(kPartFile);
    file_ptr file(qfopenW(kPartFile, "wb"));
    if (!file) {
        qn_log_debug(qn_eq::kTag, "EQ write file.\n");
        return;
    }
    const bool written = qfwrite(bytes, 1, sizeof bytes, file.get()) == int32_t(sizeof bytes);
    const bool closed = qfclose(file.release()) == 0;
    // The old file stays unless the new one is complete.
    if (!written || !closed || qfrename(kPartFile, kFile) != 0) {
        qfremove(kPartFile);
        qn_log_debug(qn_eq::kTag, "EQ write file.\n");
    }
}
