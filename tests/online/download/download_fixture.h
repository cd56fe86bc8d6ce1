// Shared pieces of the download manager tests: a temporary data tree, the loopback server over a
// folder of served files, and a recorder of the manager's events.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/config/config.h"
#include "online/download/download.h"
#include "tests/guiservices/data_root.h"
#include "tests/support/http_test_server.h"
#include "tests/support/thread_count.h"

namespace dl_test {

struct event {
    int32_t code;
    intptr_t value;
    void* pointer;
    std::string text;        // the url when the pointer is one
    std::u16string path;     // the result's final path when the value is one
};

// The callback carries no context of its own, so one recorder serves a test at a time.
struct recorder {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<event> events;
    void* user = nullptr;  // the user data the test gave the manager, or null

    static recorder& get() {
        static recorder r;
        return r;
    }
    void clear(void* with_user = nullptr) {
        std::lock_guard<std::mutex> l(lock);
        events.clear();
        user = with_user;
    }
    std::vector<event> taken() {
        std::lock_guard<std::mutex> l(lock);
        return events;
    }
    std::vector<int32_t> codes(bool with_progress = false) {
        std::vector<int32_t> out;
        for (const event& e : taken())
            if (with_progress || e.code != DL_NC_PROGRESS) out.push_back(e.code);
        return out;
    }
    // Waits (bounded only against a hang) until an event of `code` came.
    bool wait_for(int32_t code, int seconds = 60) {
        std::unique_lock<std::mutex> l(lock);
        return changed.wait_for(l, std::chrono::seconds(seconds), [&] {
            for (const event& e : events)
                if (e.code == code) return true;
            return false;
        });
    }
};

inline int32_t record_event(int32_t code, intptr_t value, void* pointer) {
    recorder& r = recorder::get();
    event e{code, value, pointer, {}, {}};
    {
        std::lock_guard<std::mutex> l(r.lock);
        const bool carries_result = r.user != nullptr && (code == DL_NC_FINISHED || code == DL_NC_FILE_DONE);
        if (carries_result) {
            const auto* result = reinterpret_cast<const qn_download_result*>(value);
            e.text = result->url;
            e.path = result->path;
        } else if (pointer != nullptr && pointer != r.user) {
            e.text = static_cast<const char*>(pointer);
        }
        r.events.push_back(e);
    }
    r.changed.notify_all();
    return code;
}

// Polls `done` for up to a minute (a bound against a hang, not a timing check).
inline bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 6000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

inline std::string bytes(size_t n, uint32_t seed = 7) {
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        out[i] = char(seed >> 16);
    }
    return out;
}

using qn_test::descriptor_count;
using qn_test::settled_descriptor_count;

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        online_settings s;
        s.connect_timeout_s = 60;  // bounds a hang only: the server may be slow under load
        s.low_speed_limit_bps = 1;
        s.low_speed_time_s = 60;
        online_settings_set(s);
        recorder::get().clear();
        char pattern[] = "/tmp/qn_download_served_XXXXXX";
        served_ = mkdtemp(pattern);
    }
    void TearDown() override {
        server_.reset();
        std::filesystem::remove_all(served_);
        online_settings_set(online_settings());
        EXPECT_TRUE(eventually([] { return qn_download_live_count() == 0; }))
            << "every manager ended";
    }

    void serve(const std::string& name, const std::string& content) {
        std::ofstream(served_ + "/" + name, std::ios::binary) << content;
    }
    void start_server(const std::string& routes = "") {
        server_ = std::make_unique<qn_test::HttpTestServer>(served_, routes);
        ASSERT_TRUE(server_->ok());
    }
    std::string url(const std::string& path) const { return server_->url(path); }

    qn_test::temp_data_root root_;
    std::string served_;
    std::unique_ptr<qn_test::HttpTestServer> server_;
};

inline qn_download_task task(const char* url, const char16_t* path, int32_t overwrite = 0,
                             const char* md5 = nullptr) {
    return qn_download_task{.id = nullptr,
                            .url = url,
                            .path = path,
                            .md5 = md5,
                            .start_now = 1,
                            .overwrite = overwrite,
                            .storage_check = 0,
                            .rate_limit = 0};
}

}  // namespace dl_test
