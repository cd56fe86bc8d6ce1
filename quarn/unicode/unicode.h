// Text conversion between bytes and the GUI's 16-bit text (UCS-2) by code-page id: UTF-8,
// the East Asian two-byte code pages through lookup tables loaded from "z:\unicode\", and the
// single-byte code pages of Europe, the Middle East, Thailand and Vietnam by rule. Id 0 is the
// code page of the UI language, looked up at every call.
#pragma once

#include <cstdint>

enum : int32_t {
    QN_CP_DEFAULT = 0,  // the UI language's code page
    QN_CP_NONE = 1,     // converts nothing
    QN_CP_UTF8 = 3,
    QN_CP_GB18030 = 4,  // two-byte codes only
    QN_CP_BIG5 = 5,
    QN_CP_CP949 = 6,
    QN_CP_CP932 = 7,
    QN_CP_ISO8859_1 = 8,
    QN_CP_ISO8859_2 = 9,
    QN_CP_ISO8859_5 = 10,
    QN_CP_ISO8859_6 = 11,
    QN_CP_ISO8859_7 = 12,
    QN_CP_ISO8859_8 = 13,
    QN_CP_ISO8859_9 = 14,
    QN_CP_TIS620 = 15,
    QN_CP_ISO8859_15 = 16,
    QN_CP_WINDOWS_1258 = 17,
};

// Load flags of the table files.
enum : uint32_t {
    QN_TABLE_BIG5 = 0x001,
    QN_TABLE_UNICODE_BIG5 = 0x002,
    QN_TABLE_GB18030 = 0x004,
    QN_TABLE_UNICODE_GB18030 = 0x008,
    QN_TABLE_GB18030_DWORD = 0x010,
    QN_TABLE_CP949 = 0x080,
    QN_TABLE_CP932 = 0x100,
    QN_TABLE_ISO8859_2 = 0x200,
    QN_TABLE_ISO8859_5 = 0x400,
    QN_TABLE_WINDOWS_1258 = 0x800,
    QN_TABLES_AT_START = 0xFBD,  // every table but "unicode_big5_tbl.bin"
};

// Decodes a zero-terminated byte text into at most `capacity` units. An unmapped character ends
// the text like its terminator; a full buffer gets no terminator. Answers the characters stored
// (a stored 0 not counted) plus one; 0 for id 1 (nothing touched); -1 for an id it cannot decode.
int32_t qn_mbcs_to_ucs2(int32_t code_page, const char* source, char16_t* destination,
                        int32_t capacity);
// Encodes 16-bit text into at most `count` bytes, terminator included: only whole characters,
// always terminated when count > 0. Id 3 answers the bytes before the terminator, id 4 the
// characters converted plus one, id 1 answers 0, other ids -1.
int32_t qn_ucs2_to_mbcs(int32_t code_page, const char16_t* source, char* destination,
                        int32_t count);

// UTF-8 to 16-bit: one, two and three-byte forms; any other sequence gives 0x7F. Result as
// qn_mbcs_to_ucs2.
int32_t qn_utf8_to_ucs2(const char* source, char16_t* destination, int32_t capacity);
// 16-bit to UTF-8, each unit on its own (three bytes at most), terminated; the caller provides
// three bytes per unit plus one. Answers the bytes before the terminator.
int32_t qn_ucs2_to_utf8(const char16_t* source, char* destination);
// 16-bit to GB18030 two-byte codes for at most `count` source units (U+20AC is the byte 0x80);
// a unit without a code, like the terminator, writes a zero byte and ends. Answers the
// characters converted plus one. The caller provides two bytes per unit.
int32_t qn_ucs2_to_gb18030(const char16_t* source, char* destination, int32_t count);

// The code page of the current UI language.
int32_t qn_converts_default_code_page(void);
// The language whose code page English text takes (0..25; other values are ignored).
void qn_converts_set_fallback_language(int32_t language);

// Table files: load at GUI start-up, release at shutdown; loads and releases nest.
int32_t qn_converts_init(void);
int32_t qn_converts_done(void);
// 1 when every selected table is loaded, 0 at the first one that is missing or of a wrong size
// (logged under "uct"; the tables after it in the load order are not attempted).
int32_t qn_converts_load_tables(uint32_t flags);
void qn_converts_release_tables(void);
