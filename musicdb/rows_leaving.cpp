// Telling the player that rows leave a list (rows_leaving.h).
#include "musicdb/rows_leaving.h"

#include "musicdb/db_private.h"

namespace {

// Both guarded by the database lock.
qn_rows_leaving_hooks g_hooks{};
int32_t g_depth = 0;

}  // namespace

void qn_rows_leaving_set_hooks(const qn_rows_leaving_hooks* hooks) {
    qn_musicdb::db_guard guard;
    g_hooks = hooks ? *hooks : qn_rows_leaving_hooks{};
}

qn_musicdb::rows_leaving::rows_leaving(const qn_media_record* song, const char16_t* key)
    : song_(song), key_(key), outermost_(g_depth++ == 0) {
    if (outermost_ && song_ && g_hooks.leaving) g_hooks.leaving(song_, key_);
}

qn_musicdb::rows_leaving::~rows_leaving() {
    --g_depth;
    if (outermost_ && song_ && g_hooks.left) g_hooks.left(song_, key_);
}
