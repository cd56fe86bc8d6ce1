// The small files and tables kept beside the settings: saved tuning presets ("z:\vsef_list": a
// count, then 172-byte presets), the region file that tells the device its language group, the
// positions of the language list, layout paths and the font-size step.
#include <cstdio>
#include <cstring>
#include <memory>

#include "quarn/fs/fs.h"
#include "quarn/host/host.h"
#include "quarn/sysdata/sysdata_private.h"

using namespace qn_sysdata;

namespace {

constexpr const char* kVsefFile = "z:\\vsef_list";
constexpr int32_t kPresetBytes = int32_t(sizeof(qn_vsef_preset));
// The device reads this file from its own system folder; here it stays inside the data tree.
constexpr const char* kRegionFile = "..\\..\\data\\res\\region";

constexpr int32_t kLanguages[] = {0, 1, 2, 6, 5, 17, 7, 9, 8, 22, 15, 4};
constexpr int32_t kLanguageCount = int32_t(sizeof kLanguages / sizeof kLanguages[0]);

struct file_closer {
    void operator()(qf_file* f) const { qfclose(f); }
};
using file_ptr = std::unique_ptr<qf_file, file_closer>;

// The stored count, but never more presets than the file holds whole.
int32_t readable_presets(qf_file* f) {
    int32_t count = 0;
    if (qfread(&count, 1, 4, f) != 4 || count <= 0) return 0;
    qfseek(f, 0, SEEK_END);
    const int64_t end = qftelli64(f);
    qfseek(f, 4, SEEK_SET);
    const int64_t whole = end > 4 ? (end - 4) / kPresetBytes : 0;
    return whole < count ? int32_t(whole) : count;
}

}  // namespace

int32_t sys_data_vsef_list_count(void) {
    file_ptr f(qfopen(kVsefFile, "rb"));
    if (!f) return 0;
    int32_t count = 0;
    if (qfread(&count, 1, 4, f.get()) != 4) return 0;
    return count;
}

void sys_data_vsef_list_read(qn_list* list) {
    file_ptr f(qfopen(kVsefFile, "rb"));
    if (!f) return;
    const int32_t count = readable_presets(f.get());
    for (int32_t i = 0; i < count; ++i) {
        qn_vsef_preset preset;
        if (qfread(&preset, 1, kPresetBytes, f.get()) != kPresetBytes) break;
        qn_list_append(list, &preset);
    }
}

void sys_data_vsef_list_write(qn_list* list, int32_t flag) {
    file_ptr f(qfopen(kVsefFile, "wb"));
    if (!f) return;
    const int32_t rows = qn_list_get_count(list);
    const int32_t first = flag == 0 ? 1 : 0;
    const int32_t count = rows > first ? rows - first : 0;
    qfwrite(&count, 1, 4, f.get());
    for (int32_t i = first; i < rows; ++i) {
        if (const void* row = qn_list_get(list, i)) qfwrite(row, 1, kPresetBytes, f.get());
    }
}

void sys_data_write_region(int32_t language) {
    file_ptr f(qfopen(kRegionFile, "w+"));
    if (!f) return;
    char text[32];
    const int n = std::snprintf(text, sizeof text, "lang=%s",
                                language == 0 || language == 1 ? "zh-cmn-Hans" : "en");
    if (n > 0) qfwrite(text, 1, n, f.get());
}

int32_t sys_data_language_from_index(int32_t index) {
    const int32_t language = index >= 0 && index < kLanguageCount ? kLanguages[index] : 0;
    const services& s = svc();
    if (qn_font* font = s.get_font(1)) {
        if (s.user_font_enabled() && s.user_font_missing() != 0) {
            s.reload_fonts();
        } else {
            s.load_language_fonts(font, language);
        }
    }
    return language;
}

int32_t sys_data_language_to_index(int32_t language) {
    for (int32_t i = 0; i < kLanguageCount; ++i) {
        if (kLanguages[i] == language) return i;
    }
    return 0;
}

const int32_t* sys_data_language_table(int32_t* count) {
    if (count) *count = kLanguageCount;
    return kLanguages;
}

int32_t sys_data_layout_path(char* destination, const char* name) {
    if (!destination || !name) return 0;
    char path[QN_THEME_PATH_BYTES];
    const int n = std::snprintf(path, sizeof path, "z:\\layout\\theme%d\\%s",
                                int32_t(sys_data_get(SYS_DATA_THEME)) + 1, name);
    // A cut path could name another layout: nothing rather than the wrong file.
    if (n < 0 || n >= int(sizeof path)) return 0;
    std::memcpy(destination, path, size_t(n) + 1);
    return n;
}

int32_t sys_data_font_offset(void) {
    switch (sys_data_get(SYS_DATA_FONT_SIZE)) {
    case 1:
        return 4;
    case 2:
        return 8;
    default:
        return 0;
    }
}

float sys_data_text_to_float(const char* text) {
    if (!text || !*text) return 0.0f;
    float whole = 0.0f;
    const char* p = text;
    for (; *p && *p != '.'; ++p) whole = whole * 10.0f + float(*p - '0');
    if (*p != '.') return whole;
    float fraction = 0.0f;
    float scale = 0.1f;
    for (++p; *p; ++p) {
        fraction += float(*p - '0') * scale;
        scale *= 0.1f;
    }
    return whole + fraction;
}
