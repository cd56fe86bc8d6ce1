// A streaming service's cover image: from the service's cache database when it has it, fetched
// (and then cached) otherwise. The bytes come back in memory, so loaders that run at the same
// time never share a download file.
#include <cstring>

#include "app/music/cover_private.h"
#include "app/tidal_search/tidal_search.h"
#include "online/cache/cache.h"
#include "online/stream/stream.h"
#include "quarn/graphics/image_load.h"

namespace {

bool is_qobuz(const char16_t* key) { return key != nullptr && cover_starts_with(key, u"qobuz_"); }

// Copies the image data into qn_malloc memory, because fetch deletes the image object and the
// caller releases the result with qn_free. Null data, a count of zero or less and a failed
// allocation give null and leave *size untouched.
uint8_t* take_bytes(const uint8_t* data, int32_t count, int32_t* size) {
    if (data == nullptr || count <= 0) return nullptr;
    auto* copy = static_cast<uint8_t*>(qn_malloc(static_cast<size_t>(count)));
    if (copy == nullptr) return nullptr;
    memcpy(copy, data, static_cast<size_t>(count));
    *size = count;
    return copy;
}

// One service's calls, so both run the same steps.
template <typename Cache, typename Image>
struct service {
    Cache* (*open)(const char*);
    Image* (*find)(Cache*, const char*, int32_t, int32_t);
    Image* (*get)(const char*, int32_t, int32_t, int32_t*);
    int32_t (*put)(Cache*, void*);
    void (*close)(Cache*);
};

constexpr service<tidal_cache, tidal_image> kTidal{tidal_cache_open, qn_tidal_cache_find_image,
                                      tidal_get_image, tidal_cache_put, tidal_cache_close};
constexpr service<qobuz_cache, qobuz_image> kQobuz{qobuz_cache_open, qn_qobuz_cache_find_image,
                                      qobuz_get_image, qobuz_cache_put, qobuz_cache_close};

// Asks the cache first and goes to the service only on a miss. The cache is optional: when it does
// not open, lookup and store are skipped and the image is still fetched.
template <typename Cache, typename Image>
uint8_t* fetch(const service<Cache, Image>& s, const char* id, int32_t width, int32_t height,
               int32_t* size) {
    Cache* cache = s.open(".");
    Image* image = cache ? s.find(cache, id, width, height) : nullptr;
    qn_log_debug("cover_parser", image ? "------------- CACHE YES\n" : "------------- CACHE NO \n");
    if (image == nullptr) {
        int32_t status = 0;
        image = s.get(id, width, height, &status);
        // Has to come before the close below. The result of the store is ignored, so a failed
        // write does not cost the caller the cover.
        if (image && cache) s.put(cache, image);
    }
    if (cache) s.close(cache);
    if (image == nullptr) return nullptr;
    uint8_t* bytes = take_bytes(image->data, image->dataSize, size);
    // The bytes were copied above, so the image can go, whether it came from the cache or the
    // service.
    obj_delete(image);
    return bytes;
}

}  // namespace

// Sets *size to 0 up front, so a null result comes with size 0. A null key counts as not Qobuz and
// goes to Tidal.
uint8_t* cover_fetch_online(const char16_t* list_key, const char* identifier, int32_t width,
                            int32_t height, int32_t* size) {
    *size = 0;
    if (identifier == nullptr || identifier[0] == 0) return nullptr;
    qn_log_debug("cover_parser", "http request\n");
    return is_qobuz(list_key) ? fetch(kQobuz, identifier, width, height, size)
                              : fetch(kTidal, identifier, width, height, size);
}

// The bytes are read in place during the call and stay the caller's to free.
qn_bitmap* cover_decode_memory(const uint8_t* bytes, int32_t size, int32_t width, int32_t height,
                               qn_image_cancel_fn cancel, void* user) {
    if (bytes == nullptr || size <= 0) return nullptr;
    mp_image_stream stream;
    mp_image_stream_init_memory(&stream, bytes, &size);
    return qn_image_decode_fill(&stream, width, height, cancel, user);
}
