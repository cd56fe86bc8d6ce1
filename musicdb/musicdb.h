// Music library database: the pinyin order that sorts Chinese names among Latin ones and the
// index letter (A to Z, or the number sign) every song, album, artist and genre row carries.
#pragma once

#include <cstdint>

// The ideographs the pinyin order covers: U+4E00..U+9FA5.
inline constexpr char16_t QN_PINYIN_FIRST_IDEOGRAPH = 0x4E00;
inline constexpr char16_t QN_PINYIN_LAST_IDEOGRAPH = 0x9FA5;
inline constexpr int32_t QN_PINYIN_RANK_COUNT = 20902;

// Rank of each ideograph in pinyin order, index = code point - 0x4E00; the ranks are a
// permutation of 0..20901. Every entry reads 0 until pinyin_rank_table_init has run; it is
// filled once at start-up and only read afterwards, from any thread, without a lock.
extern uint16_t pinyin_rank_table[QN_PINYIN_RANK_COUNT];

void pinyin_rank_table_init(void);

// The index letter of one character: a-z upper-cased, A-Z and the full-width letters as they
// are, an ideograph the initial of its reading (A to Z without I, U and V), anything else '#'.
char16_t qn_get_char_letter(char16_t ch);

#include "musicdb/cue_sheet.h"
#include "musicdb/pinyin_compare.h"
