// Every file of the program is compiled the same way, so every absolute `__FILE__` carries the
// same prefix before the tree's own path: this file's own name shows what that prefix is.
#include "quarn/system/source_name.h"

#include <string_view>

namespace {

constexpr std::string_view kSelf = __FILE__;
constexpr std::string_view kInTree = "quarn/system/source_name.cpp";

constexpr std::string_view tree_prefix() {
    return kSelf.ends_with(kInTree) ? kSelf.substr(0, kSelf.size() - kInTree.size())
                                    : std::string_view();
}

}  // namespace

const char* qn_source_name(const char* file) {
    if (!file) return "";
    constexpr std::string_view prefix = tree_prefix();
    std::string_view name(file);
    if (!prefix.empty() && name.starts_with(prefix)) return file + prefix.size();
    // Paths relative to each target's own build folder (ccache's base folder) climb out of
    // folders of different depths: the tree's path follows the climb.
    while (name.starts_with("../") || name.starts_with("./"))
        name.remove_prefix(name.starts_with("./") ? 2 : 3);
    return file + (name.data() - file);
}
