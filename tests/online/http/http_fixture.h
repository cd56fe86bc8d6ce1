// Shared pieces of the HTTP client tests: a client per test with hang-only transfer bounds, the GT
// log captured, and reading the test server's request record.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "online/config/config.h"
#include "online/http/http.h"
#include "tests/support/http_test_server.h"

namespace http_test {

inline std::string fixture_dir() {
    const char* source = getenv("QN_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/fixtures/online/http";
}

struct client_deleter {
    void operator()(http_client* c) const { obj_delete(c); }
};
using client_ptr = std::unique_ptr<http_client, client_deleter>;

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        online_settings s;
        // Long enough to bound only a hang: under load a loopback TLS handshake or the Python
        // server's answer can take seconds. A test that wants a time-out sets its own bound.
        s.connect_timeout_s = 60;
        s.low_speed_limit_bps = 1;
        s.low_speed_time_s = 60;
        online_settings_set(s);
        gt_log_set_sink(
            [](const char* record, void* user) {
                static_cast<std::vector<std::string>*>(user)->push_back(record);
            },
            &log_);
        gt_log_set_level(4);
        client_.reset(static_cast<http_client*>(obj_new(&http_client_class)));
        ASSERT_NE(client_, nullptr);
    }
    void TearDown() override {
        client_.reset();
        gt_log_set_sink(nullptr, nullptr);
        gt_log_set_level(1);
        online_settings_set(online_settings());
    }

    int32_t get(const std::string& url) {
        client_->setopt(client_.get(), CURLOPT_URL, url.c_str());
        return client_->perform(client_.get());
    }
    std::string body() const {
        const obj_bytes* b = client_->body_sink;
        return b->size ? std::string(reinterpret_cast<const char*>(b->data), b->size) : "";
    }

    client_ptr client_;
    std::vector<std::string> log_;
};

// A text member of one recorded request line, reached through `path` ({"path"} or {"headers",
// "Host"}), or "<none>".
inline std::string recorded(const std::string& line, std::initializer_list<const char*> path) {
    cJSON* record = cJSON_Parse(line.c_str());
    const cJSON* value = record;
    for (const char* name : path) value = cJSON_GetObjectItem(value, name);
    std::string out = cJSON_IsString(value) ? value->valuestring : "<none>";
    cJSON_Delete(record);
    return out;
}

}  // namespace http_test
