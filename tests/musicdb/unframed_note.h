// A deletion's note as the removal journals written before their entries were framed hold it:
// the bytes an earlier version left beside the database, which a later one must still read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace musicdb_test {

inline std::string unframed_note(std::u16string_view path, std::u16string_view key, int64_t number,
                                 int32_t cue_id, int32_t id) {
    struct {
        uint32_t magic = 0x4D52'4E51;
        int32_t cue_id = 0;
        int64_t note = 0;
        int32_t id = 0;
        int32_t has_child_file = 0;
        char16_t path[260] = {};
        char16_t key[260] = {};
    } n;
    static_assert(sizeof n == 1064);
    n.cue_id = cue_id;
    n.note = number;
    n.id = id;
    path.substr(0, 259).copy(n.path, 259);
    key.substr(0, 259).copy(n.key, 259);
    return std::string(reinterpret_cast<const char*>(&n), sizeof n);
}

}  // namespace musicdb_test
