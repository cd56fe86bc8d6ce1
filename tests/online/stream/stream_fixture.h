// A loopback fake of both services for the request tests: scripted replies per path and method,
// service settings pointing at it with test identity values, the GT log captured, and the
// request record read back.
#pragma once

#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "online/config/config.h"
#include "online/stream/stream.h"
#include "tests/support/http_test_server.h"

namespace stream_test {

// The suffix makes this token 216 characters long, which exercises long header values.
inline const std::string kTidalToken = std::string(200, 'T') + "-tidal-app-token";
inline const std::string kAppId = "123456789";
inline const std::string kSecret = "5e504965f8b1d90ebcc4612fdbc95c9e";
inline const std::string kSession = "SESSION-7f3a91";
inline const std::string kQobuzToken = "QTOKEN-91b2c7";
// The characters &, +, = and % have a meaning of their own in URL-encoded text, so a password sent
// without encoding would arrive changed.
inline const std::string kPassword = "pw&+=%SECRET";

// The defaults describe a plain success: status 200 with an empty JSON object. An empty method,
// query or etag is left out of the route altogether.
struct Reply {
    std::string path;
    std::string method;
    int status = 200;
    std::string body = "{}";
    std::string type = "application/json";
    std::string etag;
    bool jpeg = false;  // the body is the picture file
    std::string query;  // a text the request's query must contain (empty: any query)
};

// A text that the server's record lacks is left empty here.
struct Request {
    std::string method, path, query, body;
    std::map<std::string, std::string> headers;
};

// The static inside an inline function is one object for the whole program. The log sink has no
// captures and reaches the lines through this function.
inline std::vector<std::string>& log_lines() {
    static std::vector<std::string> lines;
    return lines;
}

// Construction replaces the process-wide service settings and log sink, so only one fake should be
// alive at a time.
class StreamFake {
public:
    explicit StreamFake(const std::vector<Reply>& replies) {
        // mkdtemp writes the generated name into this array, so it must be writable and can't be a
        // string literal.
        char tmpl[] = "/tmp/qn_stream_XXXXXX";
        root_ = mkdtemp(tmpl);
        // A minimal JPEG stream: start of image, a JFIF marker segment, end of image.
        const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F',
                                      0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
                                      0x00, 0xFF, 0xD9};
        FILE* f = std::fopen((root_ + "/pic.jpg").c_str(), "wb");
        std::fwrite(jpeg, 1, sizeof(jpeg), f);
        std::fclose(f);
        // The length is given because the data contains zero bytes; all 22 bytes are kept for
        // comparison.
        picture_.assign(reinterpret_cast<const char*>(jpeg), sizeof(jpeg));

        cJSON* routes = cJSON_CreateArray();
        for (const Reply& r : replies) {
            cJSON* route = cJSON_CreateObject();
            cJSON_AddStringToObject(route, "path", r.path.c_str());
            if (!r.method.empty()) cJSON_AddStringToObject(route, "method", r.method.c_str());
            if (!r.query.empty()) cJSON_AddStringToObject(route, "query", r.query.c_str());
            cJSON_AddNumberToObject(route, "status", r.status);
            // The picture flag wins: when it is set, the body text of the reply is not used.
            if (r.jpeg)
                cJSON_AddStringToObject(route, "body_file", "pic.jpg");
            else
                cJSON_AddStringToObject(route, "body", r.body.c_str());
            cJSON* headers = cJSON_AddObjectToObject(route, "headers");
            cJSON_AddStringToObject(headers, "Content-Type", r.type.c_str());
            if (!r.etag.empty()) cJSON_AddStringToObject(headers, "ETag", r.etag.c_str());
            // From here the array owns the route, so deleting routes at the end frees everything
            // below it.
            cJSON_AddItemToArray(routes, route);
        }
        char* text = cJSON_PrintUnformatted(routes);
        server_ = std::make_unique<qn_test::HttpTestServer>(root_, text);
        // The printed text is a separate heap buffer, not part of the tree, so it needs its own
        // free.
        std::free(text);
        cJSON_Delete(routes);

        // The server must be running first, because its url() supplies the base addresses.
        // Scripted paths have to start with the matching prefix: /tv1, /timg or /q/api.json/0.2.
        online_settings s;
        s.tidal_api_base = server_->url("/tv1/");
        s.tidal_image_base = server_->url("/timg");
        s.qobuz_api_base = server_->url("/q/api.json/0.2");
        s.tidal_token = kTidalToken;
        s.qobuz_app_id = kAppId;
        s.qobuz_app_secret = kSecret;
        s.connect_timeout_s = 2;
        online_settings_set(s);
        // A lambda without captures converts to the plain function pointer that the sink needs.
        // push_back makes a string of its own from each record.
        gt_log_set_sink([](const char* record, void*) { log_lines().push_back(record); },
                        nullptr);
    }
    // The sink goes first, so nothing is collected during the teardown. Default settings then
    // replace the addresses before the server behind them stops.
    ~StreamFake() {
        gt_log_set_sink(nullptr, nullptr);
        gt_log_set_level(1);
        online_settings_set(online_settings());
        server_.reset();
        // rmdir removes only an empty directory, so the picture file has to go before it.
        std::remove((root_ + "/pic.jpg").c_str());
        rmdir(root_.c_str());
    }

    bool ok() const { return server_->ok(); }
    std::string url(const std::string& path) const { return server_->url(path); }
    const std::string& picture() const { return picture_; }

    // Parses the server's whole record again on every call. The result is a snapshot and does not
    // grow with later requests.
    std::vector<Request> requests() const {
        std::vector<Request> out;
        for (const std::string& line : server_->requests()) {
            cJSON* j = cJSON_Parse(line.c_str());
            Request r;
            // A missing or non-string field gives an empty text. A line that does not parse
            // therefore still counts as one request, with empty fields.
            auto text = [&](const char* name) {
                const cJSON* v = cJSON_GetObjectItemCaseSensitive(j, name);
                return cJSON_IsString(v) ? std::string(v->valuestring) : std::string();
            };
            r.method = text("method");
            r.path = text("path");
            r.query = text("query");
            r.body = text("body");
            const cJSON* h = cJSON_GetObjectItemCaseSensitive(j, "headers");
            // cJSON links the members of an object through next, with the header name in string. A
            // name that appears twice keeps its last value, and lookups are case-sensitive.
            for (const cJSON* e = h ? h->child : nullptr; e != nullptr; e = e->next)
                if (cJSON_IsString(e)) r.headers[e->string] = e->valuestring;
            // All texts have been copied into r by now; the tree owned the originals.
            cJSON_Delete(j);
            out.push_back(r);
        }
        return out;
    }

private:
    std::string root_;
    std::string picture_;
    std::unique_ptr<qn_test::HttpTestServer> server_;
};

}  // namespace stream_test
