// The machinery both request classes share: endpoint rows, template expansion, the transfer and
// the reading of the reply.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "online/config/config.h"
#include "online/stream/stream.h"

enum class stream_result : uint8_t { none, object, paged, list, playlist_etag, image };
enum class stream_base : uint8_t { api, image, whole };

// One endpoint. Templates name parameters in braces and are expanded against the request's
// parameters:
//   {name}  percent-encoded (unreserved characters kept); a name ending in '#' is an integer
//   {*name} as {name} but "/" is kept (path segments a caller gives)
//   {/name} as {name} with every "-" turned into "/" (picture paths)
//   {+name} the search and form escape (blank as "+")
//   {=name} the text as it is (a whole address; every header value)
//   {$app_id}, {$secret} the identity values of the settings
//   {?name} nothing, but the parameter must be there; {?>name} it must be an integer above 0
// A part in brackets is kept only when every parameter in it is present with its kind;
// elsewhere an absent parameter answers 22. Header lines are separated by '\n'; a line that
// comes out empty is not sent. `params` lists the required parameters ("name" text, "name#"
// integer, comma-separated) that the templates alone do not show.
struct stream_endpoint {
    int32_t code;
    const char* name;
    const char* method;  // "GET", "POST" or "DELETE"
    stream_base base;
    const char* url;      // after the base address and its "/"
    const char* body;     // POST form body, or null
    const char* headers;  // null: no header list
    const char* params;
    stream_result result;
    const obj_class* result_class;  // the object's class, or the item class of a list
    bool sign;                      // a signed stream-file request (Qobuz)
};

struct stream_service {
    const char* tag;
    const stream_endpoint* rows;
    int32_t count;
    bool tidal;  // Tidal logs its parameters and turns the log level up around a request
    const obj_class* error_class;
    const obj_class* paged_class;
    const obj_class* image_class;
};

extern const stream_service tidal_service;
extern const stream_service qobuz_service;

const stream_endpoint* stream_find(const stream_service& service, int32_t code);
const char* stream_name(const stream_service& service, int32_t code);

// Percent-encoding of one value: `keep` lists bytes besides letters, digits and "_" that stay.
std::string stream_escape(const char* text, const char* keep, bool blank_as_plus);

// Both request classes have this one layout; the functions below work on it.
struct stream_request {
    STREAM_REQUEST_RECORD(stream_request);
};
static_assert(sizeof(stream_request) == sizeof(tidal_request));
static_assert(sizeof(stream_request) == sizeof(qobuz_request));

stream_request* stream_new(const stream_service& service);
// The status an entry function hands back: the perform result, replaced by the error reply's
// subStatus when that is above 0 and the result is 400 or above.
int32_t stream_status(const stream_service& service, stream_request* request, int32_t result);

// One call of an entry function: a request made, its parameters set, one code performed. On
// `success` the reply's object is stored in *object (when object is given); *status is filled as
// above. Answers the perform result, or -1 when the request could not be made.
struct stream_arg {
    const char* name;
    const char* text;  // a null text is not set
    int32_t value;
    bool integer;
};
stream_arg stream_text(const char* name, const char* text);
stream_arg stream_int(const char* name, int32_t value);
int32_t stream_call(const stream_service& service, int32_t code,
                    std::initializer_list<stream_arg> args, int32_t success, void** object,
                    int32_t* status);
