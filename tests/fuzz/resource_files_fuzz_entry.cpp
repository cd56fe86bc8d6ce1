// Drives the readers of small resource files that users and theme packages edit: the preset
// file, the theme's value file and skin exception list, and the localised texts.
#include "tests/fuzz/resource_files_fuzz_entry.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "quarn/fs/fs.h"
#include "quarn/graphics/image_load.h"
#include "quarn/guiservices/guiservices.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/list.h"
#include "tests/fuzz/private_tree.h"

namespace {

// One data tree and one settings record (theme 1, English) for the whole run.
const std::string& resources() {
    static const qn_fuzz::private_tree made("qn_resource_fuzz");
    // Runs once, on the first call, and reads made.root, so the tree has to be declared above it.
    // The mount table and the settings store then stay up from one input to the next.
    static const std::string root = [] {
        const std::string z = made.root + "/res/MIREL/";
        for (const char* dir : {"quarn/theme2", "str/english"})
            std::filesystem::create_directories(z + dir);
        qfmount_table_create();
        sys_data_init();
        return z;
    }();
    return root;
}

// The temporary stream closes at the end of the statement, so the bytes are written out before a
// reader opens the file. Truncation keeps the tail of a longer earlier input out of a shorter one.
void put(const char* name, const uint8_t* data, size_t size) {
    std::ofstream(resources() + name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

int qn_resource_files_fuzz_one(const uint8_t* data, size_t size) {
    for (const char* name : {"vsef_list", "quarn/theme2/config.ini",
                             "quarn/theme2/no_skin_list.txt", "str/english/fuzz.ini"})
        put(name, data, size);

    sys_data_vsef_list_count();
    if (qn_list* presets = qn_list_create(8, sizeof(qn_vsef_preset), 8)) {
        sys_data_vsef_list_read(presets);
        qn_list_destroy(presets);
    }

    qn_theme_config_load();
    for (int32_t row = 0; row < QN_THEME_CONFIG_ROWS; ++row) qn_theme_config_get(row);

    // Lookup and count wait for a load that answered 0; the release below runs after a failed load
    // too.
    if (qn_skin_list_load() == 0) {
        qn_skin_list_find("side_menu\\bg.png");
        qn_skin_list_count();
    }
    qn_skin_list_free();

    char16_t text[QN_TEXT_LIST_ITEM_UNITS];
    // Besides plain names, the key lookup gets an empty key and the bare INI marks "[" and "=".
    for (const char* key : {"title", "a", "", "[", "="})
        qn_get_text_from_ini("fuzz.ini", key, text, QN_TEXT_LIST_ITEM_UNITS);
    // A capacity of one unit has room for a terminator alone, the tightest case of the length
    // limit.
    qn_get_text_from_ini("fuzz.ini", "title", text, 1);
    static const char* const kKeys[] = {"one", "two", "three"};
    if (qn_list* values = qn_list_create(4, sizeof(char16_t) * QN_TEXT_LIST_ITEM_UNITS, 4)) {
        qn_get_text_list_from_ini("fuzz.ini", kKeys, 3, values);
        qn_list_destroy(values);
    }
    return 0;
}
