// The shared context: run-time facts that screens of different modules hand to each other
// without knowing each other (the start mode of the main activity, the row a menu acts on, the
// folder the explorer returns to, the share login in use, list positions, the radio list).
// It lives in the system record for the whole run; every read and write goes through
// qn_context_get / qn_context_set by numbered key, under one lock. Nothing in it is saved.
#pragma once

#include <cstdint>

struct qn_context;
struct qn_list;

enum : int32_t {
    QN_CONTEXT_RADIO_LIST = 1,
    QN_CONTEXT_SPARE_LIST = 2,
    QN_CONTEXT_LIST_MARKS = 3,
    QN_CONTEXT_RADIO_VALUE_A = 4,
    QN_CONTEXT_RADIO_VALUE_B = 5,
    QN_CONTEXT_RADIO_CLEAR = 6,
    QN_CONTEXT_RADIO_VALUE_C = 7,
    QN_CONTEXT_RADIO_ITEM = 8,
    QN_CONTEXT_MENU_RECORD = 9,
    QN_CONTEXT_MULTI_SELECT = 10,
    QN_CONTEXT_EXPLORER_PATH = 11,
    QN_CONTEXT_START_MODE = 12,
    QN_CONTEXT_SCREENSAVER_COVER = 13,
    QN_CONTEXT_PARKED_THEME = 14,
    QN_CONTEXT_SMB_LOGIN = 15,

    QN_CONTEXT_MEDIA_RECORD_BYTES = 2440,  // one media record, copied as it stands
    QN_CONTEXT_LIST_MARK_BYTES = 3600,     // begins with the list's UTF-16 data key
    QN_CONTEXT_SMB_LOGIN_BYTES = 800,
    QN_CONTEXT_EXPLORER_UNITS = 512,
    QN_CONTEXT_START_MODE_BYTES = 64,
    QN_CONTEXT_PATH_UNITS = 260,
};

// A zeroed context with its lists and menu record block, or null.
qn_context* qn_context_create(void);
void qn_context_free(qn_context* context);

// Both work on the system record's context. Set answers 0, or -1 for a key without a set case
// or without a system record / context; get answers 0, or -1 without a system record / context
// (a key without a get case is logged and answers 0). The arguments per key:
//   set 1 (qn_list* list, int32 a, int32 b, int32 c)   get 1 (qn_list**, int32*, int32*, int32*)
//   set 3 (const char16_t* mark record)                 get 3 (qn_list**)
//   set 5 / 7 (int32)   set 6 ()                        get 2 (qn_list**)  get 4 (int32*)
//                                                       get 8 (int32 index, void**)
//   set 9 (const void* record)                          get 9 (void**)
//   set 10 (void* list view)                            get 10 (void**)
//   set 11 (const char16_t*)                            get 11 (char16_t* out, int32 units)
//   set 12 (const char*)                                get 12 (char* out, int32 bytes)
//   set 13 (const char16_t* path, int32 found)          get 13 (char16_t* out, int32 units, int32*)
//   set 14 (const char16_t*)                            get 14 (char16_t* out, int32 units)
//   set 15 (const void* login)                          get 15 (void* out)
int32_t qn_context_set(int32_t key, ...);
int32_t qn_context_get(int32_t key, ...);
