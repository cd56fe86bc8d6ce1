// Drives the readers of the text files read while the player starts: the online settings, the
// user's font configuration, an animation's frame list and the genre words.
#include "tests/fuzz/start_files_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "online/config/config.h"
#include "quarn/bootanim/bootanim.h"
#include "quarn/bootanim/bootanim_private.h"
#include "quarn/fs/fs.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/system/list.h"
#include "tests/fuzz/private_tree.h"

namespace {

// One data tree for the whole run (no settings record: the animations then read English).
const std::string& tree_root() {
    static const qn_fuzz::private_tree made("qn_start_files_fuzz");
    // Runs on the first call only and uses made.root, so the tree must be declared first. The
    // mount table is created once and serves later inputs as well.
    static const std::string root = [] {
        for (const char* dir : {"/res/MIREL/quarn/boot_animation/en", "/sys/font"})
            std::filesystem::create_directories(made.root + dir);
        qfmount_table_create();
        return made.root;
    }();
    return root;
}

// The name brings its own leading slash, since none is added between it and the root. The file is
// closed when the statement ends, so the readers meet the complete input.
void put(const char* name, const uint8_t* data, size_t size) {
    std::ofstream(tree_root() + name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

int qn_start_files_fuzz_one(const uint8_t* data, size_t size) {
    for (const char* name : {"/res/MIREL/online.cfg", "/sys/online.cfg",
                             "/sys/font/custom_font_config.ini",
                             "/res/MIREL/quarn/boot_animation/en/config.ini",
                             "/res/MIREL/song_genre.ini"})
        put(name, data, size);

    online_settings_load();
    const online_settings settings = online_settings_get();
    // The text is built from the two secrets as the load left them, so the masking has the current
    // values to find.
    online_mask_secrets(settings.tidal_token + "\n" + settings.qobuz_app_secret);

    qn_guimain_read_font_config();
    // The slots end at the first null answer. Each path must hold a zero inside its own array;
    // memchr stops at the array's end, where strlen could run past it.
    for (int32_t i = 0; qn_font_slot* slot = qn_guimain_font_slot(i); ++i)
        if (!std::memchr(slot->path, 0, sizeof slot->path)) std::abort();
    qn_guimain_user_font_missing();

    qn_boot_animation_state& animation = qn_boot_animation();
    animation.type = QN_BOOT_ANIMATION_BOOT;
    // The state outlives the call, so frames of an earlier input are dropped before the load, and
    // this input's after the check.
    animation.frames.clear();
    qn_boot_animation_load_frames();
    // size() leaves out the terminator, so the longest path accepted is one byte less than
    // QN_BOOT_ANIMATION_PATH_BYTES.
    for (const std::string& frame : animation.frames)
        if (frame.size() >= size_t(QN_BOOT_ANIMATION_PATH_BYTES)) std::abort();
    animation.frames.clear();

    static const char* const kKeys[] = {"pop_en", "blues_en", "classic_en", "jazz_en", "rock_en",
                                        "dance_en", "metal_en", "voice_en", "pop_sc", "blues_sc",
                                        "classic_sc", "jazz_sc", "rock_sc", "dance_sc", "metal_sc",
                                        "voice_sc"};
    // A row of 520 bytes holds 260 UTF-16 units, so index 259 is the last. The check below wants
    // it zero in every row, which limits a word to 259 units.
    if (qn_list* words = qn_list_create(16, 520, 16)) {
        qn_get_text_list_from_ini("z:\\song_genre.ini", kKeys, 16, words);
        for (int32_t i = 0; auto* w = static_cast<const char16_t*>(qn_list_get(words, i)); ++i)
            if (w[259] != 0) std::abort();
        qn_list_destroy(words);
    }
    return 0;
}
