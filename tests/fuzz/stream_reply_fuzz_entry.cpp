// Drives one streaming request against a reply taken from the input: the HTTP client's reading
// of the reply (status, headers, redirects, the body and its JSON), then the request's result
// for the endpoint's kind of answer, outside the model readers' own fuzz target.
#include "tests/fuzz/stream_reply_fuzz_entry.h"

#include <string>

#include "online/config/config.h"
#include "online/stream/stream.h"
#include "online/stream/stream_private.h"
#include "tests/fuzz/loopback_reply.h"
#include "tests/fuzz/private_tree.h"

namespace {

// Every parameter an endpoint may ask for, with the kind the service reads it as.
struct param {
    const char* name;
    const char* text;  // null: an integer
    int32_t value;
};
constexpr param kParams[] = {
    {"X-Tidal-SessionId", "SESSION", 0},
    {"X-Qobuz-SessionId", "SESSION", 0},
    {"sessionId", "SESSION", 0},
    {"ETag", "\"etag-1\"", 0},
    {"countryCode", "NO", 0},
    {"uuid", "5e6d-uuid", 0},
    {"uuids", "5e6d-uuid", 0},
    {"ids", "1,2,3", 0},
    {"upc", "012345678905", 0},
    {"isrc", "USRC17607839", 0},
    {"query", "blue moon", 0},
    {"types", "ALBUMS,TRACKS", 0},
    {"type", "albums", 0},
    {"order", "DATE", 0},
    {"orderDirection", "DESC", 0},
    {"username", "user", 0},
    {"password", "secret", 0},
    {"title", "Mine", 0},
    {"description", "songs", 0},
    {"indexs", "0,1", 0},
    {"soundQuality", "LOSSLESS", 0},
    {"urlusagemode", "STREAM", 0},
    {"assetpresentation", "FULL", 0},
    {"genre_ids", "112", 0},
    {"track_id", "77", 0},
    {"playlist_id", "88", 0},
    {"request_ts", "1700000000", 0},
    {"request_sig", "0123456789abcdef", 0},
    {"limit", nullptr, 20},
    {"offset", nullptr, 0},
    {"width", nullptr, 320},
    {"height", nullptr, 320},
    {"userId", nullptr, 99},
    {"toIndex", nullptr, 1},
    {"includeImageLinks", nullptr, 1},
};

void set_params(stream_request* r, bool tidal) {
    for (const param& p : kParams) {
        if (p.text)
            r->set_string(r, p.name, p.text);
        else
            r->set_int(r, p.name, p.value);
    }
    // The one name the two services read as different kinds.
    if (tidal)
        r->set_int(r, "id", 12345);
    else
        r->set_string(r, "id", "12345");
}

}  // namespace

int qn_stream_reply_fuzz_one(const uint8_t* data, size_t size) {
    static const qn_fuzz::private_tree tree("qn_stream_reply_fuzz");
    if (size < 1 || !qn_fuzz::private_network()) return 0;
    const bool tidal = (data[0] & 0x80) == 0;
    const stream_service& service = tidal ? tidal_service : qobuz_service;
    if (service.count <= 0) return 0;
    const stream_endpoint& row = service.rows[(data[0] & 0x7F) % service.count];

    qn_fuzz::reply_server server(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    if (!server.ok()) return 0;
    online_settings s;
    s.tidal_api_base = server.url("/tv1/");
    s.tidal_image_base = server.url("/timg");
    s.qobuz_api_base = server.url("/q/api.json/0.2");
    s.tidal_token = "TOKEN";
    s.qobuz_app_id = "123456789";
    s.qobuz_app_secret = "5ec2e7a1b0c94d3e8f7a6b5c4d3e2f10";
    s.connect_timeout_s = 2;
    s.low_speed_time_s = 2;
    online_settings_set(s);

    stream_request* request = stream_new(service);
    if (!request) return 0;
    set_params(request, tidal);
    const int32_t result = request->perform(request, row.code);
    if (void* object = request->result(request)) obj_delete(object);
    stream_status(service, request, result);
    obj_delete(request);
    return 0;
}
