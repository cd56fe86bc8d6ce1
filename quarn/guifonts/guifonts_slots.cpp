// The font slots: the user's configuration "a:\font\custom_font_config.ini", the user faces it
// names, the built-in face of each slot, and the error file that lists user faces that failed.
// A configured value is a plain file name inside "a:\font\": one that could name anything
// outside that folder is treated as a face that failed to load.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "quarn/fs/fs.h"
#include "quarn/guifonts/guifonts_private.h"
#include "quarn/guiservices/guiservices.h"

using namespace qn_guifonts;

namespace {

constexpr const char* kUserFolder = "a:\\font\\";
constexpr const char* kThemeFolder = "v0:\\font\\";
constexpr const char* kBuiltinFolder = "z:\\fonts\\";

// Slots with a built-in face and the file of it.
struct builtin_row {
    int32_t slot;
    const char* file;
};

constexpr builtin_row kBuiltins[] = {
    {.slot = 0, .file = "default.ttf"}, {.slot = 1, .file = "default.ttf"},
    {.slot = 2, .file = "default.ttf"}, {.slot = 5, .file = "Korean.ttf"},
    {.slot = 22, .file = "Thai.ttf"},   {.slot = QN_FONT_SLOT_DEFAULT, .file = "default.ttf"},
};

// The slots completed with a built-in face when the user gave none ("0"), in this order.
constexpr int32_t kFillOrder[] = {2, 1, 0, 5, 22, QN_FONT_SLOT_DEFAULT};

const char* builtin_file(int32_t slot) {
    for (const builtin_row& row : kBuiltins)
        if (row.slot == slot) return row.file;
    return nullptr;
}

bool custom_theme_set() {
    const auto* path = reinterpret_cast<const char16_t*>(sys_data_get(SYS_DATA_EXTERN_THEME_PATH));
    return path && path[0] != 0;
}

void store_path(qn_font_slot* slot, const std::string& path) {
    std::snprintf(slot->path, sizeof slot->path, "%s", path.c_str());
}

// A built-in face: the custom theme's copy when there is one, else the resource drive's.
std::string builtin_path(const char* theme_file, const char* builtin_name) {
    if (custom_theme_set()) {
        std::string themed = std::string(kThemeFolder) + theme_file;
        if (qfaccess(themed.c_str(), 0) != -1) return themed;
    }
    return std::string(kBuiltinFolder) + builtin_name;
}

// The default slot's second built-in face.
std::string msyh_path() { return builtin_path("default.ttf", "msyh.ttf"); }

// Whether a configured value names a file inside the user font folder and nothing else.
bool plain_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("\\/:") == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

// The user path of a slot's configured value, or empty when the value is not a plain name.
std::string user_path(const qn_font_slot& slot) {
    if (!plain_file_name(slot.path)) return {};
    std::string path = std::string(kUserFolder) + slot.path;
    return path.size() < QN_FONT_SLOT_PATH_BYTES ? path : std::string();
}

// A user face that did not load: flagged, written to the error file, and replaced.
void user_font_failed(qn_font* font, int32_t slot, const std::string& path, const char* mode) {
    shared().font_error = 1;
    qn_guimain_log_font_error(path.c_str(), mode);
    qn_guimain_builtin_font(font, slot);
}

}  // namespace

std::vector<std::string> qn_guifonts::builtin_faces(int32_t slot) {
    std::vector<std::string> files;
    if (slot == QN_FONT_SLOT_DEFAULT) files.push_back(std::string(kBuiltinFolder) + "msyh.ttf");
    if (const char* file = builtin_file(slot)) files.push_back(std::string(kBuiltinFolder) + file);
    return files;
}

void qn_guifonts::use_msyh_face(qn_font_slot* slot) {
    store_path(slot, msyh_path());
    slot->empty = 0;
}

const char* const qn_font_slot_keys[QN_FONT_SLOTS] = {
    "simplified_ch", "traditional_ch", "english",    "arabic",    "russian",  "korean",
    "japan",         "germany",        "italy",      "spain",     "portugal", "netherlands",
    "sweden",        "denmark",        "norway",     "poland",    "greece",   "french",
    "finland",       "india",          "vietnam",    "indonesia", "thai",     "czech",
    "turkey",        "hebrew",         "default_ft",
};

qn_font_slot* qn_guimain_font_slot(int32_t index) {
    return index >= 0 && index < QN_FONT_SLOTS ? &shared().slots[index] : nullptr;
}

int32_t qn_guimain_read_font_config(void) {
    char16_t* text = nullptr;
    qf_file* file = qn_text_file_load(QN_FONT_CONFIG_FILE, &text);
    if (!file) return -1;
    int32_t result = 0;
    for (int32_t i = 0; i < QN_FONT_SLOTS; ++i) {
        char16_t value[QN_FONT_SLOT_PATH_BYTES] = {};
        result = qn_text_extract(text, qn_font_slot_keys[i], value, QN_FONT_SLOT_PATH_BYTES);
        if (result != 0) {
            qn_log_error(kTag, "line: %d open %s fail!\n", __LINE__, QN_FONT_CONFIG_FILE);
            continue;  // the slot keeps what it had
        }
        qn_font_slot& slot = shared().slots[i];
        qn_utf16_to_utf8(value, slot.path, int32_t(sizeof slot.path));
        slot.path[sizeof slot.path - 1] = '\0';
        slot.empty = std::strcmp(slot.path, "0") == 0 ? 1 : 0;
    }
    qn_text_file_release(file, text);
    return result;
}

void qn_guimain_open_user_default_font(qn_font* font) {
    qn_font_slot& slot = shared().slots[QN_FONT_SLOT_DEFAULT];
    if (slot.empty) {
        const std::string path = builtin_path("default.ttf", "default.ttf");
        font->ops.open(font, nullptr, path.c_str(), kGlyphSize, kGlyphSize);
        return;
    }
    const std::string path = user_path(slot);
    const std::string shown = path.empty() ? std::string(kUserFolder) + slot.path : path;
    store_path(&slot, shown);
    if (!path.empty() && font->ops.open(font, nullptr, path.c_str(), kGlyphSize, kGlyphSize) == 0) {
        shared().user_fonts = 1;
        return;
    }
    if (path.empty()) {
        // The machinery is still set up so that the built-in face can be added.
        const std::string fallback = builtin_path("default.ttf", "default.ttf");
        font->ops.open(font, nullptr, fallback.c_str(), kGlyphSize, kGlyphSize);
        shared().font_error = 1;
        qn_guimain_log_font_error(shown.c_str(), "w");
        slot.empty = 0;
        store_path(&slot, fallback);
        return;
    }
    user_font_failed(font, QN_FONT_SLOT_DEFAULT, shown, "w");
}

void qn_guimain_add_user_fonts(qn_font* font) {
    for (int32_t i = 0; i < QN_FONT_SLOT_DEFAULT; ++i) {
        qn_font_slot& slot = shared().slots[i];
        if (slot.empty) continue;
        const std::string path = user_path(slot);
        const std::string shown = path.empty() ? std::string(kUserFolder) + slot.path : path;
        store_path(&slot, shown);
        if (!path.empty() && font->ops.add_font(font, path.c_str(), kGlyphSize, kGlyphSize) == 0) {
            shared().user_fonts = 1;
            continue;
        }
        user_font_failed(font, i, shown, "a");
    }
}

void qn_guimain_fill_builtin_fonts(qn_font* font) {
    for (int32_t i : kFillOrder) {
        qn_font_slot& slot = shared().slots[i];
        if (slot.path[0] != '0') continue;
        const std::string path = i == QN_FONT_SLOT_DEFAULT
                                     ? msyh_path()
                                     : builtin_path(builtin_file(i), builtin_file(i));
        store_path(&slot, path);
        font->ops.add_font(font, slot.path, kGlyphSize, kGlyphSize);
        slot.empty = 0;
    }
}

int32_t qn_guimain_builtin_font(qn_font* font, int32_t index) {
    qn_font_slot* slot = qn_guimain_font_slot(index);
    if (!slot) return -1;
    const char* file = builtin_file(index);
    if (!file) {
        slot->empty = 1;
        return -1;
    }
    store_path(slot, builtin_path(file, file));
    font->ops.add_font(font, slot->path, kGlyphSize, kGlyphSize);
    slot->empty = 0;
    return 0;
}

int32_t qn_guimain_log_font_error(const char* path, const char* mode) {
    qf_file* file = qfopen(QN_FONT_ERROR_FILE, mode);
    if (!file) {
        qn_log_error(kTag, "open %s fail\n", QN_FONT_ERROR_FILE);
        return -1;
    }
    qfwrite(path, 1, int32_t(std::strlen(path)), file);
    qfwrite("\n", 1, 1, file);
    qfclose(file);
    return 0;
}
