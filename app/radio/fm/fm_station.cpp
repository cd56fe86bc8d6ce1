// Frequencies, their texts, the dial's drag and release rule, and the station file
// "z:\fm_record": an int32 count, then that many 520-byte station texts, little-endian,
// rewritten whole after every change.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/radio/fm/fm_radio.h"
#include "quarn/fs/fs.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"

namespace {

constexpr const char* kRecordFile = "z:\\fm_record";

void widen(const char* text, char16_t* out, int32_t units) {
    if (!out || units <= 0) return;
    int32_t n = 0;
    for (; text[n] && n < units - 1; ++n) out[n] = char16_t(uint8_t(text[n]));
    out[n] = 0;
}

// The three parts every text shows: whole MHz, then the 100-kHz and the 10-kHz digits.
void station_parts(int32_t mhz, int32_t tenths, int32_t hundredths, fm_station* out) {
    std::memset(out, 0, sizeof *out);
    char text[32];
    std::snprintf(text, sizeof text, " %d.%d%d", mhz, tenths, hundredths);
    widen(text, out->text, QN_FM_STATION_UNITS);
}

struct file_closer {
    void operator()(qf_file* f) const { qfclose(f); }
};
using file_ptr = std::unique_ptr<qf_file, file_closer>;

}  // namespace

int32_t qn_fm_clamp(int32_t khz) {
    return khz < QN_FM_MIN_KHZ ? QN_FM_MIN_KHZ : khz > QN_FM_MAX_KHZ ? QN_FM_MAX_KHZ : khz;
}

void qn_fm_frequency_text(int32_t khz, char16_t* out, int32_t units) {
    char text[32];
    std::snprintf(text, sizeof text, " %d.%d%dMHz", khz / 1000, (khz % 1000) / 100, (khz % 100) / 10);
    widen(text, out, units);
}

void qn_fm_station_of_khz(int32_t khz, fm_station* out) {
    if (out) station_parts(khz / 1000, (khz % 1000) / 100, (khz % 100) / 10, out);
}

void qn_fm_station_of_tens(int32_t tens, fm_station* out) {
    if (out) station_parts(tens / 100, (tens % 100) / 10, tens % 10, out);
}

int32_t qn_fm_station_khz(const char16_t* text) {
    if (!text) return 0;
    char narrow[64] = {};
    qn_utf16_to_utf8(text, narrow, sizeof narrow - 1);  // a long text stays terminated
    // "<MHz>.<n>" is MHz * 1000 + n * 10 kHz; the numbers are read wide, so a text from a
    // damaged file cannot overflow, and only a frequency inside the band counts.
    errno = 0;
    char* end = nullptr;
    const long long mhz = std::strtoll(narrow, &end, 10);
    if (end == narrow || *end != '.') return 0;
    const char* rest = end + 1;
    const long long part = std::strtoll(rest, &end, 10);
    if (end == rest || errno == ERANGE || mhz < 0 || part < 0) return 0;
    if (mhz > QN_FM_MAX_KHZ / 1000 || part > QN_FM_MAX_KHZ / 10) return 0;
    const long long khz = mhz * 1000 + part * 10;
    return khz < QN_FM_MIN_KHZ || khz > QN_FM_MAX_KHZ ? 0 : int32_t(khz);
}

int32_t qn_fm_drag(int32_t khz, int32_t dx) { return qn_fm_clamp(khz - 10 * dx); }

int32_t qn_fm_release(int32_t khz, int32_t down_x, int32_t up_x) {
    const int32_t rest = khz % QN_FM_STEP_KHZ;
    if (rest == 0) return khz;
    const int32_t below = khz - rest;
    return qn_fm_clamp(up_x < down_x ? below + QN_FM_STEP_KHZ : below);
}

int32_t qn_fm_record_write(qn_list* stations) {
    file_ptr f(qfopen(kRecordFile, "wb"));
    if (!f) return -1;
    const int32_t count = stations ? qn_list_get_count(stations) : 0;
    const uint8_t head[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
    if (qfwrite(head, 1, 4, f.get()) != 4) return -1;
    for (int32_t i = 0; i < count; ++i) {
        fm_station s{};
        if (const auto* item = static_cast<const fm_station*>(qn_list_get(stations, i))) s = *item;
        uint8_t bytes[sizeof s];
        for (int32_t u = 0; u < QN_FM_STATION_UNITS; ++u) {
            bytes[2 * u] = uint8_t(s.text[u]);
            bytes[2 * u + 1] = uint8_t(s.text[u] >> 8);
        }
        if (qfwrite(bytes, 1, int32_t(sizeof bytes), f.get()) != int32_t(sizeof bytes)) return -1;
    }
    return 0;
}

int32_t qn_fm_record_read(qn_list* stations) {
    if (!stations) return 0;
    file_ptr f(qfopen(kRecordFile, "rb"));
    if (!f) return 0;
    uint8_t head[4] = {};
    if (qfread(head, 1, 4, f.get()) != 4) return 0;
    const int32_t count = int32_t(uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 |
                                  uint32_t(head[3]) << 24);
    int32_t added = 0;
    // A count beyond the file reads what is there.
    for (int32_t i = 0; i < count; ++i) {
        uint8_t bytes[sizeof(fm_station)];
        if (qfread(bytes, 1, int32_t(sizeof bytes), f.get()) != int32_t(sizeof bytes)) break;
        fm_station s{};
        for (int32_t u = 0; u < QN_FM_STATION_UNITS; ++u)
            s.text[u] = char16_t(bytes[2 * u] | bytes[2 * u + 1] << 8);
        s.text[QN_FM_STATION_UNITS - 1] = 0;
        // A text that names no frequency of the band is no station: it is left out (the file
        // itself is not touched here).
        if (!qn_fm_station_khz(s.text)) continue;
        if (qn_list_append(stations, &s) < 0) break;
        ++added;
    }
    return added;
}
