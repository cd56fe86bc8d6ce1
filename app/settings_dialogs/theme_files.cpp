// Recognising theme packages in a folder listing.
#include "app/settings_dialogs/theme_files.h"

#include "quarn/fs/fs.h"
#include "quarn/host/host.h"

namespace {

// The text after the last "." of a name, or null when it has none.
const char16_t* extension(const char16_t* name) {
    const char16_t* dot = nullptr;
    for (const char16_t* p = name; *p; ++p)
        if (*p == u'.') dot = p;
    return dot ? dot + 1 : nullptr;
}

}  // namespace

bool qn_is_theme_package(const qf_find& entry) {
    if (entry.attrib & QF_ATTR_DIRECTORY) return false;
    if (entry.name[0] == u'.' || entry.name[0] == 0) return false;
    const char16_t* ext = extension(entry.name);
    return ext && ext[0] == u't' && ext[1] == 0;
}

int32_t find_theme_file(const char16_t* pattern) {
    qf_find entry{};
    if (!pattern || qffindfirst(pattern, &entry, 0) != 0) {
        qn_log_debug("qn_theme_dialog", "%s no find\n", "find_theme_file");
        return 0;
    }
    int32_t found = 0;
    do {
        if (qn_is_theme_package(entry)) found = 1;
    } while (!found && qffindnext(&entry) == 0);
    qffindclose(&entry);
    return found;
}
