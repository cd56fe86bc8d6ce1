// The leveled log. Each call formats into a 1024-byte buffer of its own (longer text is cut)
// and writes the whole record with one write, so records of different threads never mix.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "quarn/host/host.h"
#include "quarn/host/script.h"

namespace {

std::mutex g_stream_mutex;  // guards g_stream against open/close while threads log
FILE* g_stream = nullptr;   // null means standard output

// Returns the length of the text after the cut, without prefix and tag, and 0 when formatting
// fails. A message of 2000 characters is cut to 1023 and returns 1023.
int32_t write_record(const char* prefix, const char* tag, const char* format, va_list args) {
    char text[1024];
    int n = std::vsnprintf(text, sizeof text, format, args);
    if (n < 0) text[0] = '\0';
    size_t text_len = std::strlen(text);
    // The 160 extra bytes hold the prefix and the tag. The caller supplies the newline: ":E",
    // "host" and "x\n" give "(GUI:E)host: x\n".
    char record[1024 + 160];
    int len = std::snprintf(record, sizeof record, "(GUI%s)%s: %s", prefix, tag ? tag : "", text);
    if (len < 0) return int32_t(text_len);
    // snprintf returns the length it wanted, which can exceed the buffer, so the minimum keeps
    // fwrite inside the bytes really there.
    size_t out_len = std::min(size_t(len), sizeof record - 1);
    {
        std::lock_guard<std::mutex> lock(g_stream_mutex);
        FILE* stream = g_stream ? g_stream : stdout;
        std::fwrite(record, 1, out_len, stream);
        std::fflush(stream);
    }
    // Runs after the stream lock is released, so that lock is not held while the script takes its
    // log lock.
    qn_script_note_log(record, out_len);
    return int32_t(text_len);
}

}  // namespace

// A macro, because va_start must stand in the variadic function itself; it expects parameters
// named tag and format.
#define QN_LOG_BODY(prefix)                                     \
    va_list args;                                               \
    va_start(args, format);                                     \
    int32_t n = write_record(prefix, tag, format, args);        \
    va_end(args);                                               \
    return n

int32_t qn_log_debug(const char* tag, const char* format, ...) { QN_LOG_BODY(":D"); }
int32_t qn_log_info(const char* tag, const char* format, ...) { QN_LOG_BODY(":I"); }
int32_t qn_log_warn(const char* tag, const char* format, ...) { QN_LOG_BODY(":W"); }
int32_t qn_log_error(const char* tag, const char* format, ...) { QN_LOG_BODY(":E"); }

int32_t qn_log_print(int32_t /*level*/, const char* tag, const char* format, ...) {
    QN_LOG_BODY("");
}

// A named file is emptied on opening. If it cannot be opened, g_stream stays null and records go
// to standard output.
void qn_log_open(const char* stream_name) {
    std::lock_guard<std::mutex> lock(g_stream_mutex);
    if (g_stream) {
        std::fclose(g_stream);
        g_stream = nullptr;
    }
    if (!stream_name || std::strcmp(stream_name, "stdout") == 0) {
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        return;
    }
    g_stream = std::fopen(stream_name, "w");
}

void qn_log_close(void) {
    std::lock_guard<std::mutex> lock(g_stream_mutex);
    if (g_stream) std::fclose(g_stream);
    g_stream = nullptr;
}
