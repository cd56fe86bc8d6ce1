// Dropping cached streaming lists: every list table registered under a key that begins with a
// prefix goes, with its registration. Start-up drops "tidal" and "qobuz" so that no streaming
// list outlives a run; a pull-down or a favourites edit drops one key.
#include <string_view>

#include "musicdb/musicdb.h"
#include "online/msg/msg.h"
#include "quarn/host/host.h"
#include "quarn/system/utf.h"

void qn_tidal_drop_list_tables(const char16_t* prefix) {
    if (!prefix) return;
    char shown[64] = {};
    qn_utf16_to_utf8(prefix, shown, sizeof shown);
    qn_log_debug("streaming_lists", "drop list tables %s\n", shown);
    const std::u16string_view wanted(prefix);
    const int32_t last = qn_get_manager_max_id();
    for (int32_t id = 0; id <= last; ++id) {
        qn_manager_record m{};
        m.id = id;
        if (qn_get_manager_record_by_id(&m) != 0 || m.path[0] == 0) continue;
        m.path[259] = 0;
        if (std::u16string_view(m.path).substr(0, wanted.size()) == wanted)
            qn_delete_folder_list(m.path);
    }
}
