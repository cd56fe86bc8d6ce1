// Inside the audio binding: the table of bound entry points and the recording helper.
#pragma once

#include <string>

#include "audio/audio.h"

struct sa_entry_table {
#define SA_TABLE_FIELD(name, ret, params) ret(*name) params;
    SA_ENTRY_POINTS(SA_TABLE_FIELD)
#undef SA_TABLE_FIELD
};

// Installs a table in place of a loaded library (the recording engine of the tests), or none.
void sa_library_install(const sa_entry_table* table);
const sa_entry_table* sa_library_table(void);

// One recorded call: the name, then each argument appended.
class sa_call_line {
public:
    explicit sa_call_line(const char* name);
    template <class... A>
    void args(A... a) {
        if (!active_) return;
        (append(a), ...);
        finish();
    }

private:
    void append(const char* text);
    void append(const char16_t* text);
    void append(const void* pointer);
    // The only float-array entry point takes the equalizer's ten band gains: listed as {a, b, ...}.
    void append(const float* gains);
    void append(int64_t number);
    void append(int32_t number) { append(int64_t(number)); }
    void append(uint32_t number) { append(int64_t(number)); }
    void append(long long number) { append(int64_t(number)); }
    void finish();
    bool active_;
    std::string line_;
};
