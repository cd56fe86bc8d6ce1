// INTERIM: the deferred favourite and playlist edits of streaming rows. They do nothing until
// the streaming edits are built; the worker already runs them at the right moment.
#include "quarn/listthread/listthread.h"

int32_t qn_online_favourite_add(const char16_t*, const char*, const qn_media_record*) { return 0; }

int32_t qn_online_favourite_remove(const char16_t*, const char*, const qn_media_record*) {
    return 0;
}
