// Localised text files: the language folder of the current language, reading a whole UTF-16
// file through the file layer, and the single and many-key lookups on top of the extraction.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "quarn/fs/fs.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/guiservices/text_res_private.h"

using qn_text_res::kTag;

namespace {

// Zero bytes after the text: they end it as a UTF-16 string whatever the file's length.
constexpr int32_t kTail = 10;

struct language_folder {
    int32_t code;
    const char* folder;
};

// Codes of SYS_DATA_LANGUAGE; any other code reads simplified Chinese.
constexpr language_folder kFolders[] = {
    {.code = 0, .folder = "z:\\str\\simplified_chinese\\"},
    {.code = 1, .folder = "z:\\str\\traditional_chinese\\"},
    {.code = 2, .folder = "z:\\str\\english\\"},
    {.code = 4, .folder = "z:\\str\\russian\\"},
    {.code = 5, .folder = "z:\\str\\korean\\"},
    {.code = 6, .folder = "z:\\str\\japanese\\"},
    {.code = 7, .folder = "z:\\str\\german\\"},
    {.code = 8, .folder = "z:\\str\\italy\\"},
    {.code = 9, .folder = "z:\\str\\spain\\"},
    {.code = 15, .folder = "z:\\str\\poland\\"},
    {.code = 17, .folder = "z:\\str\\french\\"},
    {.code = 22, .folder = "z:\\str\\thai\\"},
};

const char* folder_of(int32_t code) {
    for (const language_folder& f : kFolders) {
        if (f.code == code) return f.folder;
    }
    return kFolders[0].folder;
}

// Opens a file and reads it whole into a zeroed block of its size + kTail bytes.
qf_file* load_whole(const char* path, char16_t** text, const char* caller) {
    *text = nullptr;
    qf_file* f = qfopen(path, "rb");
    if (!f) {
        qn_log_error(kTag, "line: %d open %s fail!\n", __LINE__, path);
        return nullptr;
    }
    qfseek(f, 0, 2);
    int32_t size = qftell(f);
    if (size < 0) size = 0;
    auto* block = static_cast<char*>(qn_malloc(size_t(size) + kTail));
    if (!block) {
        qn_log_error(kTag, "%s line: %d malloc fail\n", caller, __LINE__);
        qfclose(f);
        return nullptr;
    }
    std::memset(block, 0, size_t(size) + kTail);
    qfseek(f, 0, 0);
    qfread(block, 1, size, f);
    *text = reinterpret_cast<char16_t*>(block);
    return f;
}

}  // namespace

int32_t qn_text_resource_path(const char* file, char* path) {
    if (!file || !path) return -1;
    // Names already on "z:" or on a mounted package are taken as they stand.
    bool unchanged = std::strncmp(file, "z:", 2) == 0 || std::strstr(file, "v0") != nullptr;
    const char* folder = unchanged ? "" : folder_of(int32_t(sys_data_get(SYS_DATA_LANGUAGE)));
    int n = std::snprintf(path, 260, "%s%s", folder, file);
    if (n < 0 || n >= 260) {
        path[0] = '\0';  // a cut path could name another file
        return -1;
    }
    return 0;
}

qf_file* qn_text_file_load(const char* path, char16_t** text) {
    if (!path || !text) return nullptr;
    return load_whole(path, text, "qn_text_file_load");
}

void qn_text_file_release(qf_file* file, char16_t* text) {
    qn_free(text);
    if (file) qfclose(file);
}

int32_t qn_get_text_from_ini(const char* file, const char* key, char16_t* buffer,
                             int32_t capacity) {
    char path[260];
    if (qn_text_resource_path(file, path) != 0) return -1;
    char16_t* text = nullptr;
    qf_file* f = load_whole(path, &text, "qn_get_text_from_ini");
    if (!f) return -1;
    int32_t result = qn_text_extract(text, key, buffer, capacity);
    qn_text_file_release(f, text);
    return result;
}

int32_t qn_get_text_list_from_ini(const char* file, const char* const* keys, int32_t count,
                                  qn_list* list) {
    // Items are copied at the list's item size: a list of larger items would read past a value.
    if (!keys || !list || list->item_size > int32_t(sizeof(char16_t) * QN_TEXT_LIST_ITEM_UNITS)) {
        return -1;
    }
    char path[260];
    if (qn_text_resource_path(file, path) != 0) return -1;
    char16_t* text = nullptr;
    qf_file* f = load_whole(path, &text, "qn_get_text_list_from_ini");
    if (!f) return -1;
    int32_t result = 0;
    for (int32_t i = 0; i < count; ++i) {
        char16_t value[QN_TEXT_LIST_ITEM_UNITS] = {};
        if (qn_text_extract(text, keys[i], value, QN_TEXT_LIST_ITEM_UNITS) != 0) {
            result = -1;
            break;
        }
        qn_list_append(list, value);
    }
    qn_text_file_release(f, text);
    return result;
}

namespace {

// The values of one key in every language that has the file (by language folder), read once.
struct language_values {
    std::string file, key;
    std::vector<std::pair<const char*, std::u16string>> values;
};

std::mutex g_values_lock;
std::vector<language_values> g_values;  // guarded by g_values_lock

const language_values& values_of(const char* file, const char* key) {
    for (const language_values& v : g_values)
        if (v.file == file && v.key == key) return v;
    language_values v{file, key, {}};
    for (const language_folder& f : kFolders) {
        char path[260];
        if (std::snprintf(path, sizeof path, "%s%s", f.folder, file) >= int(sizeof path)) continue;
        if (qfaccess(path, 0) != 0) continue;  // a language without this file
        char16_t* text = nullptr;
        qf_file* opened = load_whole(path, &text, "qn_text_follow_language");
        if (!opened) continue;
        char16_t value[QN_TEXT_LIST_ITEM_UNITS] = {};
        if (qn_text_extract(text, key, value, QN_TEXT_LIST_ITEM_UNITS) == 0 && value[0])
            v.values.emplace_back(f.folder, value);
        qn_text_file_release(opened, text);
    }
    g_values.push_back(std::move(v));
    return g_values.back();
}

}  // namespace

int32_t qn_text_follow_language(const char* file, const char* key, char16_t* text,
                                int32_t capacity) {
    if (!file || !key || !text || capacity <= 1 || !text[0]) return 0;
    std::u16string current;
    {
        std::lock_guard<std::mutex> hold(g_values_lock);
        const language_values& v = values_of(file, key);
        const std::u16string_view shown(text);
        if (std::none_of(v.values.begin(), v.values.end(),
                         [&](const auto& value) { return value.second == shown; }))
            return 0;
        const char* folder = folder_of(int32_t(sys_data_get(SYS_DATA_LANGUAGE)));
        for (const auto& value : v.values)
            if (value.first == folder) current = value.second;
    }
    if (current.empty()) return 0;  // the language has no text of its own: this one stays
    int32_t n = 0;
    for (; n < int32_t(current.size()) && n < capacity - 1; ++n) text[n] = current[size_t(n)];
    text[n] = 0;
    return 1;
}
