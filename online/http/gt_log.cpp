// The online-services log: one process-wide level, four record kinds, secrets masked. Records go
// to standard output in one write each, or to a sink a test installs.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "online/config/config.h"
#include "online/http/http.h"

namespace {

// Read and written from several threads; whichever writes last decides for all.
std::atomic<int32_t> level{1};

std::mutex sink_lock;  // guards the sink pair and keeps records whole
void (*sink)(const char*, void*) = nullptr;
void* sink_user = nullptr;

void write_record(int32_t kind, const char* tag, const char* format, va_list args) {
    if (level.load() < kind || format == nullptr) return;
    static const char* const prefixes[] = {"", "(GT:D)", "(GT:I)", "(GT:W)", "(GT:E)"};
    char text[4096];
    std::vsnprintf(text, 4095, format, args);  // at most 4094 characters
    std::string record = prefixes[kind];
    record += online_mask_secrets(tag ? tag : "(null)");
    record += ": ";
    record += online_mask_secrets(text);
    std::lock_guard guard(sink_lock);
    if (sink != nullptr) {
        sink(record.c_str(), sink_user);
        return;
    }
    std::fwrite(record.data(), 1, record.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

void gt_log_set_level(int32_t value) { level.store(value); }
int32_t gt_log_get_level() { return level.load(); }

void gt_log_set_sink(void (*function)(const char*, void*), void* user) {
    std::lock_guard guard(sink_lock);
    sink = function;
    sink_user = user;
}

#define GT_LOG_CALL(name, kind)                           \
    void name(const char* tag, const char* format, ...) { \
        va_list args;                                     \
        va_start(args, format);                           \
        write_record(kind, tag, format, args);            \
        va_end(args);                                     \
    }

GT_LOG_CALL(gt_log_debug, 1)
GT_LOG_CALL(gt_log_info, 2)
GT_LOG_CALL(gt_log_warn, 3)
GT_LOG_CALL(gt_log_error, 4)
