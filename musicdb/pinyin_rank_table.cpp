// The pinyin rank table: filled at start-up from the generated list of all 20,902 ideographs in
// pinyin order (pinyin_order.inc, made by tools/pinyin/generate.py from Unihan data and a
// reviewed correction list), so that a comparison finds an ideograph's place in one lookup.
#include <iterator>

#include "musicdb/musicdb.h"

uint16_t pinyin_rank_table[QN_PINYIN_RANK_COUNT];

namespace {

// Code point at each rank.
constexpr uint16_t kPinyinOrder[] = {
#include "musicdb/pinyin_order.inc"
};
static_assert(std::size(kPinyinOrder) == QN_PINYIN_RANK_COUNT);

}  // namespace

void pinyin_rank_table_init(void) {
    for (int32_t rank = 0; rank < QN_PINYIN_RANK_COUNT; ++rank) {
        pinyin_rank_table[kPinyinOrder[rank] - QN_PINYIN_FIRST_IDEOGRAPH] =
            static_cast<uint16_t>(rank);
    }
}
