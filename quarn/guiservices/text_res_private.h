// Inside the localised-text lookup: its log tag.
#pragma once

namespace qn_text_res {

inline constexpr const char* kTag = "get_str_res";

}  // namespace qn_text_res
