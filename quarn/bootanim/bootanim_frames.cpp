// The frame list of an animation: the folder follows the type and the language (read straight
// from the settings file, which is not loaded yet when the boot animation starts), and the
// folder's "config.ini" names one frame per line in showing order.
#include <cstdio>
#include <cstring>
#include <memory>

#include "quarn/bootanim/bootanim.h"
#include "quarn/bootanim/bootanim_private.h"
#include "quarn/fs/fs.h"

namespace {

constexpr const char* kSettingsPath = "z:\\user.ini";
constexpr int32_t kSettingsBytes = 1780;
constexpr int32_t kLanguageOffset = 8;  // word 2, the language code
constexpr int32_t kLineBytes = 260;

constexpr const char* kFolders[2][2] = {
    {"z:\\quarn\\boot_animation\\ch\\", "z:\\quarn\\boot_animation\\en\\"},
    {"z:\\quarn\\shutdown_animation\\ch\\", "z:\\quarn\\shutdown_animation\\en\\"},
};

struct file_closer {
    void operator()(qf_file* f) const { qfclose(f); }
};
using file_handle = std::unique_ptr<qf_file, file_closer>;

}  // namespace

qn_boot_animation_state& qn_boot_animation(void) {
    static qn_boot_animation_state state;
    return state;
}

int32_t qn_boot_animation_use_en(void) {
    file_handle file(qfopen(kSettingsPath, "rb"));
    if (!file) {
        qn_log_error(kBootAnimationTag, "open %s fail\n", kSettingsPath);
        return -1;
    }
    unsigned char bytes[kSettingsBytes] = {};
    int32_t got = qfread(bytes, 1, kSettingsBytes, file.get());
    // A file too short to hold the language word says nothing about the language: "en".
    if (got < kLanguageOffset + 4) return 1;
    int32_t language = int32_t(uint32_t(bytes[kLanguageOffset]) |
                               uint32_t(bytes[kLanguageOffset + 1]) << 8 |
                               uint32_t(bytes[kLanguageOffset + 2]) << 16 |
                               uint32_t(bytes[kLanguageOffset + 3]) << 24);
    return language == 0 ? 0 : 1;
}

char* qn_boot_animation_read_line(char* buffer, int32_t size, qf_file* file) {
    if (!qfgets(buffer, size, file)) return nullptr;
    if (char* cr = std::strrchr(buffer, '\r')) *cr = '\0';
    if (char* lf = std::strrchr(buffer, '\n')) *lf = '\0';
    return buffer;
}

int32_t qn_boot_animation_load_frames(void) {
    qn_boot_animation_state& s = qn_boot_animation();
    if (s.type != QN_BOOT_ANIMATION_BOOT && s.type != QN_BOOT_ANIMATION_SHUTDOWN) {
        qn_log_error(kBootAnimationTag, "Type is wrong!\n");
        return -1;
    }
    const char* folder = kFolders[s.type][qn_boot_animation_use_en() != 0 ? 1 : 0];
    char path[QN_BOOT_ANIMATION_PATH_BYTES];
    std::snprintf(path, sizeof(path), "%s%s", folder, "config.ini");
    file_handle file(qfopen(path, "r"));
    if (!file) {
        qn_log_error(kBootAnimationTag, "Open '%s' fail!\n", path);
        return -2;
    }
    char line[kLineBytes];
    while (qn_boot_animation_read_line(line, kLineBytes, file.get())) {
        std::string frame = std::string(folder) + line;
        // A path that does not fit is left out rather than cut into the name of another file.
        if (frame.size() < size_t(QN_BOOT_ANIMATION_PATH_BYTES)) s.frames.push_back(frame);
    }
    return int32_t(s.frames.size());
}
