// The request and version-information classes of the update client: the form POST of a check,
// the package transfer into one file, and the reading of the service's reply.
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "online/ota/ota.h"

namespace {

// The whole of a check, reply included: a service that answers slowly can't hold the request
// thread (and with it the power-off) for longer.
constexpr long kCheckSeconds = 30;

// Answers null for a null text as well as for failed memory, so a caller that must tell the two
// apart also looks at its own argument, as op_set_path does. The caller frees the copy.
char* copy_text(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t n = std::strlen(text);
    char* out = static_cast<char*>(std::malloc(n + 1));
    if (out != nullptr) std::memcpy(out, text, n + 1);
    return out;
}

// The option word is written by another thread during a download.
void store_option(ota_request* self, int32_t value) {
    // Replaces the whole word: storing OTA_OPTION_ABORT alone drops a restart still pending, so a
    // caller that wants both passes both bits at once.
    std::atomic_ref<int32_t>(self->option).store(value);
}
// Clears `flag` and answers whether it was set.
bool take_option(ota_request* self, int32_t flag) {
    // Reading and clearing are one atomic step, so a flag set by another thread in between is not
    // lost. With the word at 6, taking 4 answers true and leaves 2 in place for the restart.
    return (std::atomic_ref<int32_t>(self->option).fetch_and(~flag) & flag) != 0;
}

// The answer points into the stored obj_string and lasts no longer than that object. A missing key
// and a value of another class both answer null, so a number stored by op_put_int does not count
// as a text parameter.
const char* param(ota_request* self, const char* key) {
    void* value = self->params->get(self->params, key);
    if (value == nullptr || !obj_is_a(value, &obj_string_class)) return nullptr;
    return static_cast<obj_string*>(value)->text;
}

int32_t op_put_string(ota_request* self, const char* key, const char* text) {
    if (text == nullptr) return OTA_ERR_NO_INFO;
    void* value = obj_new(&obj_string_class, text);
    if (value == nullptr) return OTA_ERR_MEMORY;
    // The map takes the value over when set succeeds; after a failure it still belongs to this
    // function and is deleted here.
    if (self->params->set(self->params, key, value) != 0) {
        obj_delete(value);
        return OTA_ERR_NO_INFO;
    }
    return 0;
}

int32_t op_put_int(ota_request* self, const char* key, int32_t number) {
    void* value = obj_new(&obj_integer_class, number);
    if (value == nullptr) return OTA_ERR_MEMORY;
    if (self->params->set(self->params, key, value) != 0) {
        obj_delete(value);
        return OTA_ERR_NO_INFO;
    }
    return 0;
}

void op_set_timeout(ota_request* self, int32_t seconds) { self->timeout = seconds; }

int32_t op_set_path(ota_request* self, const char* path) {
    // The copy is made before the old path is freed, so a failed allocation keeps the old path,
    // and passing the current path back in works too. A null path clears it, after which
    // write_package ends a transfer with OTA_ERR_NO_URL.
    char* copy = copy_text(path);
    if (path != nullptr && copy == nullptr) return OTA_ERR_MEMORY;
    std::free(self->path);
    self->path = copy;
    return 0;
}

void op_set_progress(ota_request* self, void* user, ota_progress_fn progress) {
    self->progress_user = user;
    self->progress = progress;
}

void op_set_option(ota_request* self, int32_t option) { store_option(self, option); }

// The order of the checks decides the code when several parameters are missing: without url and
// productName the answer is OTA_ERR_NO_URL. The version is optional and its field is left out of
// the form when unset. The reply itself is picked up afterwards by op_result.
int32_t op_post(ota_request* self) {
    const char* url = param(self, "url");
    if (url == nullptr) return OTA_ERR_NO_URL;
    const char* product = param(self, "productName");
    if (product == nullptr) return OTA_ERR_NO_PRODUCT;
    const char* device = param(self, "deviceNumber");
    if (device == nullptr) return OTA_ERR_NO_DEVICE;
    const char* language = param(self, "languageCode");
    if (language == nullptr) return OTA_ERR_NO_LANGUAGE;
    const char* version = param(self, "versionNumber");
    char form[256];
    if (version != nullptr)
        std::snprintf(form, sizeof form, "productName=%s&versionNumber=%s&deviceNumber=%s&languageCode=%s",
                      product, version, device, language);
    else
        std::snprintf(form, sizeof form, "productName=%s&deviceNumber=%s&languageCode=%s", product,
                      device, language);
    http_client* c = self->client;
    c->reset(c);
    c->setopt(c, CURLOPT_URL, url);
    c->setopt(c, CURLOPT_POST, 1L);
    // libcurl makes its own copy of the form with this option, so the buffer on the stack need not
    // outlive the call.
    c->setopt(c, CURLOPT_COPYPOSTFIELDS, form);
    if (self->timeout != 0) c->setopt(c, CURLOPT_CONNECTTIMEOUT, long(self->timeout));
    c->setopt(c, CURLOPT_TIMEOUT, kCheckSeconds);
    curl_slist* headers = curl_slist_append(nullptr, "Content-type:application/x-www-form-urlencoded");
    c->setopt(c, CURLOPT_HTTPHEADER, headers);
    const int32_t answer = c->perform(c);
    // libcurl keeps a pointer to the header list, not a copy. The list must therefore live through
    // perform, and the option is cleared before the list is freed so that the handle is not left
    // with a dangling pointer.
    c->setopt(c, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    curl_slist_free_all(headers);
    return answer;
}

// Called by libcurl for each received block. Any return other than the block's size makes libcurl
// fail the transfer, so each early exit first stores its reason in self->error, where it outlives
// libcurl's general write error.
size_t write_package(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<ota_request*>(user);
    const size_t total = size * count;
    if (take_option(self, OTA_OPTION_ABORT)) {
        self->error = OTA_ERR_ABORTED;
        return 0;
    }
    if (self->path == nullptr) {
        self->error = OTA_ERR_NO_URL;
        return 0;
    }
    FILE* file = nullptr;
    // The file is opened and closed for each block. A pending restart truncates or creates it, and
    // since the flag is cleared by the take, the following blocks append.
    if (take_option(self, OTA_OPTION_RESTART)) {
        file = std::fopen(self->path, "wb");
    } else if (FILE* probe = std::fopen(self->path, "rb"); probe != nullptr) {
        // Mode "ab" would create a missing file and so begin a package in the middle. The probe
        // prevents this: without a restart the file must already exist, or the block ends with
        // OTA_ERR_OPEN.
        std::fclose(probe);
        file = std::fopen(self->path, "ab");
    }
    if (file == nullptr) {
        self->error = OTA_ERR_OPEN;
        return 0;
    }
    size_t written = 0;
    while (written < total) {
        // Pieces of at most 1024 bytes: a block of 2500 bytes is written as 1024, 1024 and 452.
        const size_t piece = total - written < 1024 ? total - written : 1024;
        const size_t n = std::fwrite(data + written, 1, piece, file);
        if (n == 0) break;
        written += n;
    }
    // Buffered bytes may reach the disk only at the close, so a failed close after a full count
    // resets the count to 0 and the block is reported as not written.
    if (std::fclose(file) != 0 && written == total) written = 0;
    if (written < total) {
        self->error = OTA_ERR_WRITE;
        return written;
    }
    self->error = 0;
    return total;
}

int progress_callback(void* user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
    auto* self = static_cast<ota_request*>(user);
    // The total is 0 while the size is unknown, and the caller is not bothered until there is a
    // real one to measure against. A non-zero answer makes libcurl abort the transfer.
    if (total > 1 && self->progress != nullptr)
        return self->progress(self->progress_user, double(done), double(total));
    return 0;
}

int32_t op_download(ota_request* self) {
    const char* url = param(self, "url");
    if (url == nullptr) return OTA_ERR_NO_URL;
    http_client* c = self->client;
    c->reset(c);
    c->setopt(c, CURLOPT_WRITEDATA, self);
    c->setopt(c, CURLOPT_WRITEFUNCTION, write_package);
    // libcurl leaves progress calls off by default; without this line the callback below would not
    // run.
    c->setopt(c, CURLOPT_NOPROGRESS, 0L);
    c->setopt(c, CURLOPT_XFERINFODATA, self);
    c->setopt(c, CURLOPT_XFERINFOFUNCTION, progress_callback);
    c->setopt(c, CURLOPT_URL, url);
    if (self->timeout != 0) c->setopt(c, CURLOPT_CONNECTTIMEOUT, long(self->timeout));
    // Cleared beforehand, since write_package does not run when no data arrives and a code from an
    // earlier transfer would remain.
    self->error = 0;
    return c->perform(c);
}

// The info object (or a list of them for an array result) of one parsed reply.
void* result_from_json(const cJSON* json, int32_t* error) {
    const cJSON* code = cJSON_GetObjectItemCaseSensitive(json, "code");
    if (code == nullptr) {
        *error = OTA_ERR_REPLY;
        return nullptr;
    }
    // A refusal by the service is passed on with its sign turned: code 5 becomes -5. The texts of
    // the reply are not looked at in this case.
    if (code->valueint != 0) {
        // The most negative code has no positive twin.
        *error = code->valueint == INT32_MIN ? OTA_ERR_REPLY : -code->valueint;
        return nullptr;
    }
    const cJSON* result = cJSON_GetObjectItemCaseSensitive(json, "result");
    if (result == nullptr) {
        *error = OTA_ERR_REPLY;
        return nullptr;
    }
    if (cJSON_IsArray(result)) {
        auto* list = static_cast<obj_list*>(obj_new(&obj_list_class));
        if (list == nullptr) {
            *error = OTA_ERR_MEMORY;
            return nullptr;
        }
        const cJSON* element = nullptr;
        cJSON_ArrayForEach(element, result) {
            auto* info = static_cast<ota_version_info*>(obj_new(&ota_version_info_class));
            // An element that finds no memory is skipped, so the list can be shorter than the
            // array.
            if (info == nullptr) continue;
            info->from_json(info, element);
            // The list owns the info once append succeeds; otherwise it is deleted here.
            if (list->append(list, info) != 0) obj_delete(info);
        }
        return list;
    }
    auto* info = static_cast<ota_version_info*>(obj_new(&ota_version_info_class));
    if (info == nullptr) {
        *error = OTA_ERR_MEMORY;
        return nullptr;
    }
    info->from_json(info, result);
    return info;
}

void* op_result(ota_request* self) {
    if (self->client->json == nullptr) {
        self->error = OTA_ERR_REPLY;
        return nullptr;
    }
    // Success leaves self->error as it was, so the returned pointer tells whether the reply could
    // be read.
    return result_from_json(self->client->json, &self->error);
}

void* request_construct(void* object, va_list*) {
    auto* self = static_cast<ota_request*>(object);
    self->params = static_cast<obj_map*>(obj_new(&obj_map_class));
    self->client = static_cast<http_client*>(obj_new(&http_client_class));
    // Either allocation may have failed while the other succeeded, so both are released.
    if (self->params == nullptr || self->client == nullptr) {
        obj_delete(self->params);
        obj_delete(self->client);
        return nullptr;
    }
    self->put_string = op_put_string;
    self->put_int = op_put_int;
    self->set_timeout = op_set_timeout;
    self->set_path = op_set_path;
    self->set_progress = op_set_progress;
    self->set_option = op_set_option;
    self->post = op_post;
    self->download = op_download;
    self->result = op_result;
    return self;
}

// Releases what the object owns and hands the object itself back without freeing it. The path is
// freed even if it was never set, which relies on obj_new handing out zeroed memory.
void* request_destruct(void* object) {
    auto* self = static_cast<ota_request*>(object);
    obj_delete(self->params);
    obj_delete(self->client);
    std::free(self->path);
    return self;
}

char* member_text(const cJSON* object, const char* name) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsString(item) ? copy_text(item->valuestring) : nullptr;
}

// Meant for a fresh object: the texts are overwritten without freeing earlier ones. A member that
// is missing or not a string becomes null, and a value other than an object changes nothing.
int32_t info_from_json(ota_version_info* self, const cJSON* object) {
    if (!cJSON_IsObject(object)) return OTA_ERR_ARGUMENT;
    self->md5Code = member_text(object, "md5Code");
    self->describes = member_text(object, "describes");
    self->languageCode = member_text(object, "languageCode");
    self->fileName = member_text(object, "fileName");
    self->productName = member_text(object, "productName");
    self->versionNumber = member_text(object, "versionNumber");
    self->isDownVersion = member_text(object, "isDownVersion");
    const cJSON* size = cJSON_GetObjectItemCaseSensitive(object, "packageSize");
    // The size is taken from a string such as "1024"; a JSON number gives 0.
    self->packageSize = cJSON_IsString(size) ? std::atoi(size->valuestring) : 0;
    const cJSON* url = cJSON_GetObjectItemCaseSensitive(object, "downUrl");
    if (cJSON_IsString(url)) {
        // An escaped byte takes three characters, and ota_escape_url keeps four bytes in reserve,
        // so four per byte plus four fits any address. Two bytes to escape need 6 characters and a
        // terminator out of 12.
        const size_t room = std::strlen(url->valuestring) * 4 + 4;
        self->downUrl = static_cast<char*>(std::malloc(room));
        if (self->downUrl != nullptr) ota_escape_url(url->valuestring, self->downUrl, int32_t(room));
    }
    return 0;
}

void* info_construct(void* object, va_list*) {
    static_cast<ota_version_info*>(object)->from_json = info_from_json;
    return object;
}

void* info_destruct(void* object) {
    auto* self = static_cast<ota_version_info*>(object);
    for (char* text : {self->md5Code, self->describes, self->languageCode, self->fileName,
                       self->downUrl, self->productName, self->versionNumber, self->isDownVersion})
        std::free(text);
    return self;
}

}  // namespace

const obj_class ota_request_class = {
    .size = sizeof(ota_request),
    .construct = request_construct,
    .destruct = request_destruct,
    .clone = nullptr,
    .differ = obj_differ_identity,
    .is_a = obj_is_exactly,
};

const obj_class ota_version_info_class = {
    .size = sizeof(ota_version_info),
    .construct = info_construct,
    .destruct = info_destruct,
    .clone = nullptr,
    .differ = obj_differ_identity,
    .is_a = obj_is_exactly,
};

void ota_escape_url(const char* in, char* out, int32_t size) {
    if (out == nullptr || size <= 0) return;
    out[0] = 0;
    if (in == nullptr) return;
    static const char kHex[] = "0123456789abcdef";
    int32_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(in); *p != 0; ++p) {
        // The longest step writes three characters and the terminator needs one more, so an escape
        // is not cut in half. A size of 4 or less gives an empty text.
        if (n >= size - 4) break;
        const unsigned char c = *p;
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          std::strchr("-./_:%?=&~", c) != nullptr;
        if (keep) {
            out[n++] = char(c);
        } else {
            out[n++] = '%';
            // The byte is unsigned, so both halves index the table within 0 to 15: a space, 0x20,
            // becomes "%20".
            out[n++] = kHex[c >> 4];
            out[n++] = kHex[c & 15];
        }
    }
    out[n] = 0;
}

// The caller owns the returned object. The text needs no terminator, as the length bounds the
// parse, and a null error pointer is allowed.
ota_version_info* ota_read_reply(const char* text, size_t length, int32_t* error) {
    int32_t ignored = 0;
    int32_t* err = error != nullptr ? error : &ignored;
    *err = 0;
    cJSON* json = cJSON_ParseWithLength(text, length);
    if (json == nullptr) {
        *err = OTA_ERR_REPLY;
        return nullptr;
    }
    void* result = result_from_json(json, err);
    // The tree can go at this point because the info object holds copies of its texts.
    cJSON_Delete(json);
    if (result != nullptr && !obj_is_a(result, &ota_version_info_class)) {
        obj_delete(result);
        *err = OTA_ERR_KIND;
        return nullptr;
    }
    return static_cast<ota_version_info*>(result);
}
