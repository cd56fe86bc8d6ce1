// INTERIM: the least the cover loaders need of the services' image caches: no cache opens, so
// every image is fetched. The cache database's own work replaces this file.
#include "online/stream/stream.h"

stream_image_cache* tidal_cache_open(const char*) { return nullptr; }
stream_image_cache* qobuz_cache_open(const char*) { return nullptr; }
tidal_image* qn_tidal_cache_find_image(stream_image_cache*, const char*, int32_t, int32_t) {
    return nullptr;
}
qobuz_image* qn_qobuz_cache_find_image(stream_image_cache*, const char*, int32_t, int32_t) {
    return nullptr;
}
int32_t tidal_cache_put(stream_image_cache*, const tidal_image*) { return -1; }
int32_t qobuz_cache_put(stream_image_cache*, const qobuz_image*) { return -1; }
void tidal_cache_close(stream_image_cache*) {}
void qobuz_cache_close(stream_image_cache*) {}
