// Every file of the program is compiled the same way, so every `__FILE__` carries the same
// prefix before the tree's own path: this file's own name shows what that prefix is.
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
    return std::string_view(file).starts_with(prefix) ? file + prefix.size() : file;
}
