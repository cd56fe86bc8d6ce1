// A temporary data tree, a served package and a loopback update service whose check answers
// the reply a test gives it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "online/md5/md5.h"
#include "online/ota/ota.h"
#include "tests/guiservices/data_root.h"
#include "tests/support/http_test_server.h"

namespace ota_test {

inline const char* const kPackagePath = "..\\..\\data\\sys\\mirel.upt";

// `result_members` is the inside of the reply's "result" object; "{port}" is the server's.
inline std::string reply(const std::string& result_members) {
    return R"({"code": 0, "result": {)" + result_members + "}}";
}

class OtaFixture : public ::testing::Test {
protected:
    void SetUp() override {
        package = std::string(3 << 20, 'p');
        for (size_t i = 0; i < package.size(); i += 4096) package[i] = char('a' + i % 26);
        data.write("srv/pkg.bin", package);
        ASSERT_EQ(md5_file_hex(data.path("srv/pkg.bin").c_str(), package_md5), 0);
    }
    void TearDown() override { ota_deinit(); }

    // Starts the service with a check route answering `body`, and sets the client up.
    void serve(const std::string& body, const std::string& version = "1.0") {
        cJSON* routes = cJSON_CreateArray();
        cJSON* route = cJSON_CreateObject();
        cJSON_AddStringToObject(route, "path", "/ota");
        cJSON* headers = cJSON_AddObjectToObject(route, "headers");
        cJSON_AddStringToObject(headers, "Content-Type", "application/json");
        cJSON_AddStringToObject(route, "body", body.c_str());
        cJSON_AddItemToArray(routes, route);
        char* text = cJSON_PrintUnformatted(routes);
        server = std::make_unique<qn_test::HttpTestServer>(data.path("srv").string(), text);
        cJSON_free(text);
        cJSON_Delete(routes);
        ASSERT_TRUE(server->ok());
        ASSERT_EQ(ota_init(), 0);
        ASSERT_EQ(ota_set_url(server->url("/ota").c_str()), 0);
        ota_set_product_name("Orlo MIREL");
        ota_set_device_number("D1");
        ota_set_language_code("en-us");
        ota_set_version_number(version.c_str());
        ota_set_path(kPackagePath);
    }

    // A reply offering version 2.0 with the served package under `md5`.
    std::string offer(const std::string& md5, const std::string& path = "/pkg.bin") {
        return reply(R"("versionNumber": "2.0", "md5Code": ")" + md5 +
                     R"(", "downUrl": "http://127.0.0.1:{port})" + path + R"(", "describes": "a\nb\n")");
    }

    std::string installed() const { return data.read("sys/mirel.upt"); }

    qn_test::temp_data_root data;
    std::unique_ptr<qn_test::HttpTestServer> server;
    std::string package;
    char package_md5[33] = {};
};

}  // namespace ota_test
