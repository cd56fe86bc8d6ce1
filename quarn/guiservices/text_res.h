// Localised text: every text the user sees is looked up by key in a UTF-16 text file of the
// current language ("z:\str\<language folder>\<file>"), where each value stands between the
// tags "<key>" and "</key>". Files are read anew on every lookup; nothing is cached.
#pragma once

#include <cstdint>

#include "quarn/system/system.h"

struct qf_file;

enum : int32_t {
    QN_TEXT_LIST_ITEM_UNITS = 260,  // one value of a list lookup: 520-byte items
};

// Looks `key` up in the text file `file` of the current language: 0 found, -1 when the file
// cannot be read or the key is missing (the buffer then keeps what it held). A value longer
// than capacity - 1 characters is cut.
int32_t qn_get_text_from_ini(const char* file, const char* key, char16_t* buffer, int32_t capacity);
// Looks every key up in one read of the file and appends each value (a zeroed 260-unit item) to
// `list`, made with item size 520: 0 when all were found, -1 at the first failure (the values
// already appended stay).
int32_t qn_get_text_list_from_ini(const char* file, const char* const* keys, int32_t count,
                                  qn_list* list);
// A stand-in text such as "Unknown artist", stored with a song in the language of its day
// (the library keeps what the scan wrote): when `text` is the value of `key` in `file` of any
// language, it becomes the current language's value (at most capacity - 1 characters); other
// texts stay. 1 when it was replaced. Every screen that shows such a text passes it through
// here, so lists and now playing say the same.
int32_t qn_text_follow_language(const char* file, const char* key, char16_t* text,
                                int32_t capacity);
// The device path of a text file for the current language; a name that begins with "z:" or
// holds "v0" is used unchanged. 0, or -1 when the path does not fit in `path` (260 bytes).
int32_t qn_text_resource_path(const char* file, char* path);
// The lookup inside a whole text already in memory (terminated by a 0 unit).
int32_t qn_text_extract(const char16_t* text, const char* key, char16_t* buffer, int32_t capacity);
// Reads a whole text file: answers the open file and hands back its text (followed by zero
// units), or null. Release both with qn_text_file_release.
qf_file* qn_text_file_load(const char* path, char16_t** text);
void qn_text_file_release(qf_file* file, char16_t* text);
