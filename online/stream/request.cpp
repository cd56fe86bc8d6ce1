// The request classes and the building of one endpoint's transfer from its row.
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "online/md5/md5.h"
#include "online/model/model_private.h"
#include "online/stream/stream_private.h"

namespace {

// Milliseconds within the current hour of the local time of day.
int32_t clock_ms() {
    // The result lies between 0 and 3,599,999 and so fits in an int32_t: at 12:05:07.250 local
    // time it is (5 * 60 + 7) * 1000 + 250 = 307250. The hour itself is not part of it.
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    return (local.tm_min * 60 + local.tm_sec) * 1000 + static_cast<int32_t>(now.tv_usec / 1000);
}

const char* hex = "0123456789abcdef";

}  // namespace

std::string stream_escape(const char* text, const char* keep, bool blank_as_plus) {
    std::string out;
    // The bytes are read as unsigned so that those from 128 up give an index of 0 to 15 in both
    // hex lookups. With a signed char the shift could yield a negative index. The text is handled
    // byte by byte, so a multi-byte character becomes several %xx groups.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        unsigned char c = *p;
        // ASCII letters, digits and '_' pass whatever keep holds. keep is tested before the blank
        // rule, and what is left is written as two lower-case hex digits: a blank is 0x20 and
        // becomes "%20", or '+' when blank_as_plus is set.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '_' || (c < 128 && std::strchr(keep, c) != nullptr)) {
            out += static_cast<char>(c);
        } else if (c == ' ' && blank_as_plus) {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string stream_query_escape(const char* text) {
    // Null gives an empty string. As keep is empty, even '-' and '/' are escaped, to "%2d" and
    // "%2f".
    return text == nullptr ? std::string() : stream_escape(text, "", true);
}
std::string qobuz_url_encode(const char* text) { return stream_query_escape(text); }

const stream_endpoint* stream_find(const stream_service& service, int32_t code) {
    // A linear search in which the first row with the code wins. The returned pointer refers into
    // the service's own table, so callers must not free it.
    for (int32_t i = 0; i < service.count; ++i)
        if (service.rows[i].code == code) return &service.rows[i];
    return nullptr;
}

const char* stream_name(const stream_service& service, int32_t code) {
    const stream_endpoint* row = stream_find(service, code);
    // An unknown code still yields printable text, which op_perform relies on because it logs the
    // name before it looks for the row.
    return row != nullptr ? row->name : "REQ_UNKNOWN";
}

const char* tidal_req_name(int32_t code) { return stream_name(tidal_service, code); }
const char* qobuz_req_name(int32_t code) { return stream_name(qobuz_service, code); }

namespace {

// ---------------------------------------------------------------------------------------------
// Template expansion

struct expander {
    // Both pointers are borrowed: build_and_send makes the expander on its stack, and the settings
    // must outlive it.
    obj_map* params;
    const online_settings* settings;
    bool header;  // header values go as they are, but never with a line break

    // The value of one placeholder body ("name", "*name#", "$app_id" ...), or nothing when its
    // parameter is absent or of the other kind. `refused` is set for a line break in a header.
    std::optional<std::string> value(std::string spec, bool* refused) const {
        char mode = 0;
        // The leading character picks the treatment: '*' keeps '/' unescaped, '/' turns '-' into
        // '/', '+' escapes as a form value, '=' inserts the raw text, '?' tests for presence
        // without output, and '$' reads the settings instead of the parameters.
        if (!spec.empty() && std::strchr("*/+=?$", spec[0]) != nullptr) {
            mode = spec[0];
            spec.erase(0, 1);
        }
        if (mode == '$') {
            // Any '$' name other than "app_id" selects the application secret. An empty setting
            // counts as a missing value, so a placeholder outside brackets then fails the whole
            // expansion.
            const std::string& v = spec == "app_id" ? settings->qobuz_app_id
                                                     : settings->qobuz_app_secret;
            if (v.empty()) return std::nullopt;
            return header ? v : stream_escape(v.c_str(), "-._~,", false);
        }
        bool positive = false;
        // "?>" asks for an integer above zero and needs no '#'. In "[{?>offset}&offset={offset#}]"
        // an offset of 20 gives "&offset=20", while an offset of 0 drops the whole bracket.
        if (mode == '?' && !spec.empty() && spec[0] == '>') {
            positive = true;
            spec.erase(0, 1);
        }
        bool integer = !spec.empty() && spec.back() == '#';
        if (integer) spec.pop_back();
        void* v = params->get(params, spec.c_str());
        if (positive) integer = true;
        if (v == nullptr || !obj_is_a(v, integer ? &obj_integer_class : &obj_string_class))
            return std::nullopt;
        if (integer) {
            int32_t n = static_cast<obj_integer*>(v)->value;
            if (positive && n <= 0) return std::nullopt;
            return mode == '?' ? std::string() : std::to_string(n);
        }
        const char* text = static_cast<obj_string*>(v)->text;
        if (mode == '?') return std::string();
        // Header values return here, before any escaping, so the modes '*', '/', '+' and '=' make
        // no difference in a header.
        if (header || mode == '=') {
            if (header && std::strpbrk(text, "\r\n") != nullptr) *refused = true;
            return std::string(text);
        }
        if (mode == '+') return stream_escape(text, "", true);
        // The comma and the unreserved punctuation stay readable. Because '-' is kept here, the
        // '/' mode can still find it afterwards: "ab-cd" becomes "ab/cd", with the new slashes
        // left unescaped.
        std::string out = stream_escape(text, mode == '*' ? "-._~,/" : "-._~,", false);
        if (mode == '/')
            for (char& c : out)
                if (c == '-') c = '/';
        return out;
    }

    // Expands `tpl` from `pos` up to `end` (a ']' or the end); false when a placeholder outside
    // a bracket has no value.
    bool expand(const char* tpl, size_t& pos, char end, std::string* out, bool* refused) const {
        // A missing value does not stop the scan. The loop has to run on to its end character so
        // that pos stands on the closing ']' when the caller resumes.
        bool complete = true;
        while (tpl[pos] != '\0' && tpl[pos] != end) {
            char c = tpl[pos];
            if (c == '[') {
                std::string part;
                ++pos;
                // A bracket is expanded into its own string and added only if complete.
                // "x[&limit={limit#}]" gives "x&limit=50" with a limit of 50 and plain "x" without
                // one. An incomplete inner bracket does not make the outer one incomplete, but a
                // refusal raised inside a dropped bracket still stands.
                bool ok = expand(tpl, pos, ']', &part, refused);
                if (tpl[pos] == ']') ++pos;
                if (ok) *out += part;
            } else if (c == '{') {
                // Each '{' in a template must be followed by its '}'. The first '}' ends the body,
                // so placeholders cannot be nested.
                size_t close = std::strchr(tpl + pos, '}') - tpl;
                std::optional<std::string> v =
                    value(std::string(tpl + pos + 1, close - pos - 1), refused);
                pos = close + 1;
                if (v)
                    *out += *v;
                else
                    complete = false;
            } else {
                *out += c;
                ++pos;
            }
        }
        return complete;
    }

    bool expand(const char* tpl, std::string* out, bool* refused) const {
        // With '\0' as the end character, a ']' outside brackets is copied as ordinary text.
        // refused is set but not cleared here, so the caller initialises it and can share it over
        // several expansions.
        size_t pos = 0;
        return expand(tpl, pos, '\0', out, refused);
    }
};

bool required_present(obj_map* params, const char* list) {
    // The list is comma-separated, with '#' marking integers: "id,limit#" needs a string "id" and
    // an integer "limit". A parameter of the wrong class counts as missing, and a null list
    // requires nothing.
    if (list == nullptr) return true;
    std::string all(list);
    size_t start = 0;
    while (start < all.size()) {
        size_t comma = all.find(',', start);
        if (comma == std::string::npos) comma = all.size();
        std::string name = all.substr(start, comma - start);
        start = comma + 1;
        bool integer = !name.empty() && name.back() == '#';
        if (integer) name.pop_back();
        void* v = params->get(params, name.c_str());
        if (v == nullptr || !obj_is_a(v, integer ? &obj_integer_class : &obj_string_class))
            return false;
    }
    return true;
}

std::string base_of(const stream_service& service, const stream_endpoint& row,
                    const online_settings& s) {
    // For a whole row the template carries the complete URL, so the empty base is a normal result
    // here. For the other kinds an empty base means the setting is missing, and build_and_send
    // tells the two apart by row.base.
    if (row.base == stream_base::whole) return std::string();
    std::string base = service.tidal ? (row.base == stream_base::image ? s.tidal_image_base
                                                                        : s.tidal_api_base)
                                     : s.qobuz_api_base;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base.empty() ? base : base + "/";
}

int32_t set_value(stream_request* self, const char* name, void* value) {
    // This takes ownership of value in every case: the map keeps it on success and it is deleted
    // on failure. Callers can therefore pass the result of obj_new directly, since a failed
    // allocation arrives as null and becomes -1.
    if (value == nullptr || name == nullptr) {
        obj_delete(value);
        return -1;
    }
    if (self->params->set(self->params, name, value) != 0) {
        obj_delete(value);
        return -1;
    }
    return 0;
}

// The signature of a stream-file request: its time and the MD5 of the signed text with the
// application secret.
int32_t sign(stream_request* self, const online_settings& s) {
    auto text = [&](const char* name) -> const char* {
        void* v = self->params->get(self->params, name);
        return v != nullptr && obj_is_a(v, &obj_string_class) ? static_cast<obj_string*>(v)->text
                                                               : nullptr;
    };
    // Both parameters must be stored as strings; an integer "id" is treated as absent and ends in
    // 22.
    const char* format = text("soundQuality");
    const char* track = text("id");
    if (format == nullptr || track == nullptr || s.qobuz_app_secret.empty()) return 22;
    std::string ts = std::to_string(static_cast<uint32_t>(std::time(nullptr)));
    // The order of the pieces is part of the signature. With format "27", track "5" and time
    // "1700000000" the text is "trackgetFileUrlformat_id27track_id51700000000" followed by the
    // secret.
    std::string signed_text = std::string("trackgetFileUrlformat_id") + format + "track_id" +
                              track + ts + s.qobuz_app_secret;
    // An MD5 digest is 32 hex digits, plus one byte for the terminator.
    char digest[33];
    md5_string_hex(signed_text.c_str(), digest);
    // The time stored is the same string that was signed, so the two agree when the templates
    // insert them. Failure to create or store either value is reported as 12.
    if (set_value(self, "request_ts", obj_new(&obj_string_class, ts.c_str())) != 0 ||
        set_value(self, "request_sig", obj_new(&obj_string_class, digest)) != 0)
        return 12;
    return 0;
}

int32_t build_and_send(const stream_service& service, stream_request* self,
                       const stream_endpoint& row) {
    // One copy of the settings serves the signature, the base and the templates, so a change made
    // elsewhere during the call cannot mix old and new values.
    const online_settings s = online_settings_get();
    if (!required_present(self->params, row.params)) return 22;
    // Signing has to come before the expansions, because it adds request_ts and request_sig to the
    // parameters that the templates read.
    if (row.sign) {
        int32_t signed_result = sign(self, s);
        if (signed_result != 0) return signed_result;
    }
    std::string url = base_of(service, row, s);
    if (row.base != stream_base::whole && url.empty()) return 22;  // service not configured
    expander plain{self->params, &s, false};
    bool refused = false;
    if (!plain.expand(row.url, &url, &refused)) return 22;
    std::string body;
    if (row.body != nullptr && !plain.expand(row.body, &body, &refused)) return 22;

    // Lines are collected first and appended to header_list later, so a request rejected with 22
    // leaves the list as it was.
    std::vector<std::string> lines;
    if (row.headers != nullptr) {
        expander header{self->params, &s, true};
        const char* p = row.headers;
        // Each template line is expanded by itself. A line wholly inside brackets whose value is
        // missing expands to nothing and is skipped, while a missing value outside brackets
        // rejects the request.
        while (*p != '\0') {
            const char* stop = std::strchr(p, '\n');
            std::string tpl = stop ? std::string(p, stop - p) : std::string(p);
            p = stop ? stop + 1 : p + tpl.size();
            std::string line;
            if (!header.expand(tpl.c_str(), &line, &refused)) return 22;
            if (!line.empty()) lines.push_back(line);
        }
    }
    if (refused) return 22;  // a line break would start a header line of the caller's choosing
    for (const std::string& line : lines) {
        // curl_slist_append returns null on failure and leaves the existing list intact. Assigning
        // through grown keeps header_list valid for request_destruct to free.
        curl_slist* grown = curl_slist_append(self->header_list, line.c_str());
        if (grown == nullptr) return 12;
        self->header_list = grown;
    }

    http_client* client = self->client;
    client->setopt(client, CURLOPT_URL, url.c_str());
    if (!lines.empty()) client->setopt(client, CURLOPT_HTTPHEADER, self->header_list);
    if (std::strcmp(row.method, "POST") == 0) {
        client->setopt(client, CURLOPT_POST, 1L);
        // libcurl does not copy POSTFIELDS, so body must stay alive until perform returns. The
        // explicit size makes the length independent of a terminator and gives an empty body a
        // length of 0.
        client->setopt(client, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        client->setopt(client, CURLOPT_POSTFIELDS, body.c_str());
    } else if (std::strcmp(row.method, "DELETE") == 0) {
        client->setopt(client, CURLOPT_CUSTOMREQUEST, "DELETE");
    }
    return client->perform(client);
}

// ---------------------------------------------------------------------------------------------
// Operations

const stream_service& service_of(const stream_request* self) {
    // The class pointer is what tells the services apart, as both use the same construct function
    // and operations. Anything that is not a Tidal request is taken as Qobuz.
    return self->cls == &tidal_request_class ? tidal_service : qobuz_service;
}

int32_t op_set_int(stream_request* self, const char* name, int32_t value) {
    return set_value(self, name, obj_new(&obj_integer_class, value));
}

int32_t op_set_string(stream_request* self, const char* name, const char* text) {
    if (text == nullptr) return -1;
    return set_value(self, name, obj_new(&obj_string_class, text));
}

// The stored parameters, header_list and status are not touched here; the call goes to the client
// alone.
void op_reset(stream_request* self) { self->client->reset(self->client); }

void log_params(const stream_service& service, stream_request* self) {
    obj_iterator* it = static_cast<obj_iterator*>(obj_new(&obj_iterator_class, self->params->list));
    if (it == nullptr) return;
    for (void* e = it->next(it); e != nullptr; e = it->next(it)) {
        obj_pair* pair = static_cast<obj_pair*>(e);
        // For these names the key is logged and the value masked. A new parameter that carries a
        // credential must be matched by this test, or its value will be printed.
        if (online_is_secret_name(pair->key) || std::strcmp(pair->key, "X-Tidal-Token") == 0 ||
            std::strcmp(pair->key, "X-Tidal-SessionId") == 0 ||
            std::strcmp(pair->key, "password") == 0) {
            gt_log_debug(service.tag, "%s=******\n", pair->key);
        } else if (obj_is_a(pair->value, &obj_string_class)) {
            gt_log_debug(service.tag, "%s=%s\n", pair->key,
                         static_cast<obj_string*>(pair->value)->text);
        } else if (obj_is_a(pair->value, &obj_integer_class)) {
            gt_log_debug(service.tag, "%s=%d\n", pair->key,
                         static_cast<obj_integer*>(pair->value)->value);
        }
    }
    obj_delete(it);
}

int32_t op_perform(stream_request* self, int32_t code) {
    const stream_service& service = service_of(self);
    const int32_t start = clock_ms();
    const char* name = stream_name(service, code);
    if (service.tidal) gt_log_set_level(3);
    gt_log_debug(service.tag, "%s ...\n", name);
    if (service.tidal) log_params(service, self);
    // op_result finds the row again through req_code, so it must be set before the result is asked
    // for.
    self->req_code = code;
    const stream_endpoint* row = stream_find(service, code);
    try {
        // The local failures 23 for an unknown code, 22 for a rejected request and 12 for lack of
        // memory share the status field with what the client returns. Being below 400, they pass
        // through stream_status unchanged.
        self->status = row == nullptr ? 23 : build_and_send(service, self, *row);
    } catch (const std::bad_alloc&) {
        self->status = 12;
    }
    gt_log_info(service.tag, service.tidal ? "%s tokes %d ms, exit code %d\n\n"
                                           : "%s tokes %d ms, exit code %d\n",
                name, clock_ms() - start, self->status);
    if (service.tidal) gt_log_set_level(0);
    return self->status;
}

template <typename T>
void* make_image(const obj_class* cls, const obj_bytes* body, const char* uuid, int32_t width,
                 int32_t height) {
    T* image = static_cast<T*>(obj_new(cls));
    if (image == nullptr) return nullptr;
    image->set_uuid(image, uuid);
    // A missing body is passed on as null with size 0, and set_data decides whether that is
    // acceptable. If it refuses, the half-built image is deleted here and the caller gets null.
    if (image->set_data(image, body != nullptr ? body->data : nullptr,
                        body != nullptr ? static_cast<int32_t>(body->size) : 0) != 0) {
        obj_delete(image);
        return nullptr;
    }
    image->set_size(image, width, height);
    return image;
}

void* op_result(stream_request* self) {
    const stream_service& service = service_of(self);
    const cJSON* json = self->client->json;
    // The error case comes before the row lookup, so an error object can be built whatever result
    // kind the endpoint has.
    if (self->status >= 400) return model_new_filled(service.error_class, json, nullptr, nullptr);
    const stream_endpoint* row = stream_find(service, self->req_code);
    if (row == nullptr) return nullptr;
    switch (row->result) {
    case stream_result::none:
        return nullptr;
    case stream_result::object:
        return model_new_filled(row->result_class, json, nullptr, nullptr);
    case stream_result::paged:
        // The outer object is the service's page class, and the row's class is handed over as the
        // last argument for the page's items.
        return model_new_filled(service.paged_class, json, nullptr, row->result_class);
    case stream_result::list: {
        const cJSON* array = json;
        return service.tidal ? tidal_json_object_list(row->result_class, array)
                             : qobuz_json_object_list(row->result_class, array, nullptr);
    }
    case stream_result::playlist_etag: {
        auto* playlist = static_cast<tidal_playlist*>(
            model_new_filled(&tidal_playlist_class, json, nullptr, nullptr));
        const http_response_header* h = self->client->response_header;
        // The etag comes from the response header rather than the JSON, so it is added after the
        // playlist has been filled.
        if (playlist != nullptr) playlist->set_etag(playlist, h != nullptr ? h->etag : nullptr);
        return playlist;
    }
    case stream_result::image: {
        const http_response_header* h = self->client->response_header;
        if (h == nullptr) return nullptr;
        // The comparison is exact, so a Tidal content type with a suffix such as "image/jpeg; q=1"
        // yields no image. Qobuz images are accepted without this test.
        if (service.tidal &&
            (h->content_type == nullptr || std::strcmp(h->content_type, "image/jpeg") != 0))
            return nullptr;
        // The image's identity and size are taken from the request's own parameters, so an image
        // endpoint has to be called with a string "uuid" and integer "width" and "height".
        void* uuid = self->params->get(self->params, "uuid");
        void* width = self->params->get(self->params, "width");
        void* height = self->params->get(self->params, "height");
        if (!obj_is_a(uuid, &obj_string_class) || !obj_is_a(width, &obj_integer_class) ||
            !obj_is_a(height, &obj_integer_class))
            return nullptr;
        const obj_bytes* body = self->client->body_sink;
        const char* text = static_cast<obj_string*>(uuid)->text;
        int32_t w = static_cast<obj_integer*>(width)->value;
        int32_t hh = static_cast<obj_integer*>(height)->value;
        return service.tidal ? make_image<tidal_image>(&tidal_image_class, body, text, w, hh)
                             : make_image<qobuz_image>(&qobuz_image_class, body, text, w, hh);
    }
    }
    return nullptr;
}

void* request_construct(void* object, va_list*) {
    auto* self = static_cast<stream_request*>(object);
    self->client = static_cast<http_client*>(obj_new(&http_client_class));
    if (self->client == nullptr) return nullptr;
    self->params = static_cast<obj_map*>(obj_new(&obj_map_class));
    // The "Expect:" entry with no value tells libcurl to leave out that header, which avoids
    // waiting for a 100-continue reply before a body is sent.
    curl_slist* list = curl_slist_append(nullptr, "Content-type:application/x-www-form-urlencoded");
    curl_slist* both = list != nullptr ? curl_slist_append(list, "Expect:") : nullptr;
    if (self->params == nullptr || both == nullptr) {
        obj_delete(self->params);
        obj_delete(self->client);
        // Appending to a non-empty list returns the same head, so freeing list covers both
        // entries, and also the case where the second append failed.
        curl_slist_free_all(list);
        return nullptr;
    }
    self->header_list = both;
    self->set_int = op_set_int;
    self->set_string = op_set_string;
    self->reset = op_reset;
    self->perform = op_perform;
    self->result = op_result;
    // Verbose output stays off and TLS peers stay verified: the client pins both.
    return self;
}

void* request_destruct(void* object) {
    auto* self = static_cast<stream_request*>(object);
    obj_delete(self->params);
    obj_delete(self->client);
    curl_slist_free_all(self->header_list);
    return self;
}

}  // namespace

// The shared construct and destruct functions treat the object as a stream_request, so
// tidal_request and qobuz_request must both remain usable as one.
const obj_class tidal_request_class = {
    .size = sizeof(tidal_request),
    .construct = request_construct,
    .destruct = request_destruct,
    .clone = nullptr,
    .differ = nullptr,
    .is_a = obj_is_exactly,
};
const obj_class qobuz_request_class = {
    .size = sizeof(qobuz_request),
    .construct = request_construct,
    .destruct = request_destruct,
    .clone = nullptr,
    .differ = nullptr,
    .is_a = obj_is_exactly,
};

stream_request* stream_new(const stream_service& service) {
    return static_cast<stream_request*>(
        obj_new(service.tidal ? &tidal_request_class : &qobuz_request_class));
}

int32_t stream_status(const stream_service& service, stream_request* request, int32_t result) {
    // From 400 up, the request's result is the service's error object. A positive subStatus
    // replaces the status: 401 with subStatus 6001 gives 6001, while subStatus 0 leaves 401.
    // result must be what perform returned on this same request.
    if (result < 400) return result;
    void* error = request->result(request);
    int32_t status = result;
    if (error != nullptr && obj_is_a(error, service.error_class)) {
        int32_t sub = static_cast<tidal_error*>(error)->subStatus;  // one record in both
        if (sub > 0) status = sub;
    }
    obj_delete(error);
    return status;
}

// A null text is allowed: stream_call then leaves the parameter unset, which drops the template
// brackets that depend on it.
stream_arg stream_text(const char* name, const char* text) { return {name, text, 0, false}; }
stream_arg stream_int(const char* name, int32_t value) { return {name, nullptr, value, true}; }

int32_t stream_call(const stream_service& service, int32_t code,
                    std::initializer_list<stream_arg> args, int32_t success, void** object,
                    int32_t* status) {
    stream_request* request = stream_new(service);
    if (request == nullptr) return -1;
    for (const stream_arg& a : args) {
        if (a.integer)
            request->set_int(request, a.name, a.value);
        else if (a.text != nullptr)  // an optional text left out
            request->set_string(request, a.name, a.text);
    }
    int32_t result = request->perform(request, code);
    // object is written only when the result equals success, so callers should initialise it; the
    // new object then belongs to them. It may still be null if nothing could be built.
    if (result == success && object != nullptr) *object = request->result(request);
    if (status != nullptr) *status = stream_status(service, request, result);
    // The request goes last, because both the result and the detailed status are read from its
    // client's response.
    obj_delete(request);
    return result;
}
