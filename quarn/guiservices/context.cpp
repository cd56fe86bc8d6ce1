// The shared context. One lock serialises every get and set; keys 1, 2, 3 and 9 hand out the
// store's own lists or block, which the caller then uses after the lock is released (the list
// marks and the menu record on the GUI thread only, the radio list written on the GUI thread
// and read by the player).
#include "quarn/guiservices/context.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "quarn/guiservices/system_record.h"
#include "quarn/host/host.h"
#include "quarn/system/list.h"

// Keeps one block of shared values and lists behind a variadic get and set, each choosing its case
// by a numeric key. A call goes through run_locked, which finds the context in the system record,
// takes the lock and hands the argument list to set_locked or get_locked. Texts and the login
// block are copied in and out, while the lists and the menu record are handed out as pointers into
// the context. The context owns its lock, lists and menu record until qn_context_free;
// multi_select is a borrowed pointer.
struct qn_context {
    qn_mutex lock;
    qn_list* spare_list;
    qn_list* radio_list;
    qn_list* list_marks;
    int32_t radio_values[3];
    void* multi_select;
    uint8_t* menu_record;
    char16_t explorer_path[QN_CONTEXT_EXPLORER_UNITS];
    char start_mode[QN_CONTEXT_START_MODE_BYTES];
    char16_t screensaver_song[QN_CONTEXT_PATH_UNITS];
    int32_t screensaver_found;
    char16_t parked_theme[QN_CONTEXT_PATH_UNITS];
    uint8_t smb_login[QN_CONTEXT_SMB_LOGIN_BYTES];
};

namespace {

constexpr const char* kTag = "qn_context";

size_t u16_len(const char16_t* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n]) ++n;
    return n;
}

// Copies at most `units - 1` units and always ends the copy.
void u16_copy(char16_t* out, const char16_t* in, size_t units) {
    if (units == 0) return;
    // One unit is kept back for the zero: with units = 4, "abcdef" becomes "abc" and the zero
    // lands in out[3].
    const size_t n = u16_len(in, units - 1);
    std::memcpy(out, in, n * sizeof(char16_t));
    out[n] = 0;
}

void text_copy(char* out, const char* in, size_t bytes) {
    if (bytes == 0) return;
    const size_t n = strnlen(in, bytes - 1);
    std::memcpy(out, in, n);
    out[n] = 0;
}

// Compares just the text at the start of two marks, so marks that differ after the key still
// match. The scan is bounded to the record, 3600 / 2 = 1800 units.
bool same_key(const char16_t* a, const char16_t* b) {
    const size_t limit = QN_CONTEXT_LIST_MARK_BYTES / sizeof(char16_t);
    const size_t n = u16_len(a, limit);
    return n == u16_len(b, limit) && std::memcmp(a, b, n * sizeof(char16_t)) == 0;
}

int32_t param_error(int32_t line) {
    qn_log_debug(kTag, "LINE;%d, param error.\n", line);
    return -1;
}

// Replaces the first mark of the same (non-empty) key in its place, or appends.
void set_list_mark(qn_context* c, const char16_t* mark) {
    const int32_t count = qn_list_get_count(c->list_marks);
    for (int32_t i = 0; i < count; ++i) {
        auto* old = static_cast<const char16_t*>(qn_list_get(c->list_marks, i));
        // An empty key matches nothing, so marks without a key are appended each time instead of
        // replacing one another.
        if (old && old[0] && same_key(old, mark)) {
            // The new mark goes in at the index the old one left, and the return ends the loop
            // before the changed list is walked further.
            qn_list_remove(c->list_marks, i);
            qn_list_insert(c->list_marks, i, mark);
            return;
        }
    }
    qn_list_append(c->list_marks, mark);
}

// Refills the context's list item by item, skipping null items. The source must be another list
// than the context's own, which is emptied before the count is taken.
void set_radio_list(qn_context* c, qn_list* list) {
    qn_list_clear(c->radio_list);
    const int32_t count = qn_list_get_count(list);
    for (int32_t i = 0; i < count; ++i) {
        if (const void* item = qn_list_get(list, i)) qn_list_append(c->radio_list, item);
    }
}

int32_t set_locked(qn_context* c, int32_t key, va_list ap) {
    switch (key) {
    case QN_CONTEXT_RADIO_LIST: {
        auto* list = va_arg(ap, qn_list*);
        // The three numbers are stored even when the list is null, so a caller can change them and
        // keep the current items. Keys 5 and 7 overwrite the second and third alone.
        for (int32_t& v : c->radio_values) v = va_arg(ap, int32_t);
        if (list) set_radio_list(c, list);
        return 0;
    }
    case QN_CONTEXT_SPARE_LIST: return 0;
    case QN_CONTEXT_LIST_MARKS:
        if (auto* mark = va_arg(ap, const char16_t*)) set_list_mark(c, mark);
        return 0;
    case QN_CONTEXT_RADIO_VALUE_B: c->radio_values[1] = va_arg(ap, int32_t); return 0;
    case QN_CONTEXT_RADIO_CLEAR: qn_list_clear(c->radio_list); return 0;
    case QN_CONTEXT_RADIO_VALUE_C: c->radio_values[2] = va_arg(ap, int32_t); return 0;
    case QN_CONTEXT_MENU_RECORD:
        if (auto* record = va_arg(ap, const void*))
            std::memcpy(c->menu_record, record, QN_CONTEXT_MEDIA_RECORD_BYTES);
        return 0;
    // Stored as given and left alone by qn_context_free, so the caller keeps ownership and must
    // set null before the object goes away.
    case QN_CONTEXT_MULTI_SELECT: c->multi_select = va_arg(ap, void*); return 0;
    case QN_CONTEXT_EXPLORER_PATH:
        if (auto* path = va_arg(ap, const char16_t*))
            u16_copy(c->explorer_path, path, QN_CONTEXT_EXPLORER_UNITS);
        return 0;
    case QN_CONTEXT_START_MODE:
        if (auto* mode = va_arg(ap, const char*))
            text_copy(c->start_mode, mode, QN_CONTEXT_START_MODE_BYTES);
        return 0;
    case QN_CONTEXT_SCREENSAVER_COVER: {
        // Both arguments are taken in call order: a null song keeps the stored path yet still
        // updates the found flag.
        auto* song = va_arg(ap, const char16_t*);
        if (song) u16_copy(c->screensaver_song, song, QN_CONTEXT_PATH_UNITS);
        c->screensaver_found = va_arg(ap, int32_t);
        return 0;
    }
    case QN_CONTEXT_PARKED_THEME:
        if (auto* path = va_arg(ap, const char16_t*))
            u16_copy(c->parked_theme, path, QN_CONTEXT_PATH_UNITS);
        return 0;
    case QN_CONTEXT_SMB_LOGIN:
        if (auto* login = va_arg(ap, const void*))
            std::memcpy(c->smb_login, login, QN_CONTEXT_SMB_LOGIN_BYTES);
        return 0;
    default: return param_error(__LINE__);
    }
}

template <typename T>
void put(va_list ap, T value) {
    if (T* out = va_arg(ap, T*)) *out = value;
}

int32_t get_locked(qn_context* c, int32_t key, va_list ap) {
    switch (key) {
    case QN_CONTEXT_RADIO_LIST:
        put(ap, c->radio_list);
        for (int32_t v : c->radio_values) put(ap, v);
        return 0;
    case QN_CONTEXT_SPARE_LIST: put(ap, c->spare_list); return 0;
    case QN_CONTEXT_LIST_MARKS: put(ap, c->list_marks); return 0;
    case QN_CONTEXT_RADIO_VALUE_A: put(ap, c->radio_values[0]); return 0;
    case QN_CONTEXT_RADIO_ITEM: {
        const int32_t index = va_arg(ap, int32_t);
        // The bounds check comes before the list access: with 3 items, index 3 or -1 yields a null
        // pointer. The call still answers 0, so the caller has to test the pointer.
        const bool inside = index >= 0 && index < qn_list_get_count(c->radio_list);
        put<void*>(ap, inside ? qn_list_get(c->radio_list, index) : nullptr);
        return 0;
    }
    case QN_CONTEXT_MENU_RECORD: put<void*>(ap, c->menu_record); return 0;
    case QN_CONTEXT_MULTI_SELECT: put(ap, c->multi_select); return 0;
    case QN_CONTEXT_EXPLORER_PATH:
    case QN_CONTEXT_PARKED_THEME:
    case QN_CONTEXT_SCREENSAVER_COVER: {
        auto* out = va_arg(ap, char16_t*);
        const int32_t units = va_arg(ap, int32_t);
        const char16_t* from = key == QN_CONTEXT_EXPLORER_PATH ? c->explorer_path
                               : key == QN_CONTEXT_PARKED_THEME ? c->parked_theme
                                                                : c->screensaver_song;
        if (out && units > 0) u16_copy(out, from, size_t(units));
        if (key == QN_CONTEXT_SCREENSAVER_COVER) put(ap, c->screensaver_found);
        return 0;
    }
    case QN_CONTEXT_START_MODE: {
        auto* out = va_arg(ap, char*);
        const int32_t bytes = va_arg(ap, int32_t);
        if (out && bytes > 0) text_copy(out, c->start_mode, size_t(bytes));
        return 0;
    }
    case QN_CONTEXT_SMB_LOGIN:
        if (auto* out = va_arg(ap, void*)) std::memcpy(out, c->smb_login, sizeof c->smb_login);
        return 0;
    default: param_error(__LINE__); return 0;
    }
}

qn_context* context_of_system() {
    qn_system* system = qn_system_get();
    return system ? system->context : nullptr;
}

}  // namespace

qn_context* qn_context_create(void) {
    // The empty braces zero the members, so texts start empty and pointers not yet filled are null
    // if a later step fails.
    auto* c = new (std::nothrow) qn_context{};
    if (!c) return nullptr;
    c->lock = qn_mutex_create(1);
    c->spare_list = qn_list_create(8, QN_CONTEXT_MEDIA_RECORD_BYTES, 8);
    c->radio_list = qn_list_create(8, QN_CONTEXT_MEDIA_RECORD_BYTES, 8);
    c->list_marks = qn_list_create(8, QN_CONTEXT_LIST_MARK_BYTES, 8);
    c->menu_record = new (std::nothrow) uint8_t[QN_CONTEXT_MEDIA_RECORD_BYTES]{};
    if (!c->lock || !c->spare_list || !c->radio_list || !c->list_marks || !c->menu_record) {
        qn_context_free(c);
        return nullptr;
    }
    return c;
}

// Takes no lock and leaves the system record alone, so the caller must ensure that no get or set
// is running or can still find this context. Pointers handed out earlier for the lists and menu
// record end here too.
void qn_context_free(qn_context* context) {
    if (!context) return;
    qn_list_destroy(context->spare_list);
    qn_list_destroy(context->radio_list);
    qn_list_destroy(context->list_marks);
    delete[] context->menu_record;
    if (context->lock) qn_mutex_destroy(context->lock);
    delete context;
}

namespace {

// Both calls answer -1 without a context and run their case under the lock otherwise.
int32_t run_locked(int32_t (*op)(qn_context*, int32_t, va_list), int32_t key, va_list ap) {
    qn_context* c = context_of_system();
    if (!c) return -1;
    // The lock spans the whole case of one key, so another get cannot see the radio list replaced
    // but its three numbers still old.
    qn_mutex_lock(c->lock, QN_WAIT_FOREVER);
    const int32_t r = op(c, key, ap);
    qn_mutex_unlock(c->lock);
    return r;
}

}  // namespace

// The compiler cannot check the arguments after the key, so their types must match the key's case.
// Pass null as a typed pointer: a bare 0 travels as an int while va_arg reads a pointer.
int32_t qn_context_set(int32_t key, ...) {
    va_list ap;
    va_start(ap, key);
    const int32_t r = run_locked(set_locked, key, ap);
    va_end(ap);
    return r;
}

int32_t qn_context_get(int32_t key, ...) {
    va_list ap;
    va_start(ap, key);
    const int32_t r = run_locked(get_locked, key, ap);
    va_end(ap);
    return r;
}
