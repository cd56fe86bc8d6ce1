// What the DLNA bridge asks of the player, as the bridge's service entries.
#include "app/music/dlna_player.h"

#include "app/music/music.h"

namespace {

// Fills one constant service table for the DLNA bridge: some entries are the player's own
// functions, the others small adapters that turn its numbered parameters into plain reads and
// writes.
int32_t param(int32_t number) {
    int32_t value = 0;
    qn_music_player_get_param(number, &value, nullptr);
    return value;
}

void list_key(char16_t* out, size_t units) {
    if (!out || units == 0) return;
    char16_t key[260] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    // Ends the copy below inside key even when units is larger than 260.
    key[259] = 0;
    for (size_t i = 0; i < units; ++i) {
        // The last unit of out is kept for the terminator, so a long key is cut: with units 4,
        // "abcdef" arrives as "abc".
        out[i] = i + 1 == units ? 0 : key[i];
        if (!out[i]) break;
    }
}

const qn_dlna_services kPlayer = {
    .list_key = list_key,
    .post = qn_music_player_post,
    .is_open = qn_music_player_is_open,
    .close = qn_music_player_close,
    .set_index = [](int32_t index) { qn_music_player_set_param(QN_PLAYER_PARAM_INDEX, index, 0); },
    .set_list_key =
        [](const char16_t* key) {
            qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY, reinterpret_cast<intptr_t>(key), 0);
        },
    .open = qn_music_player_open,
    .position_ms = [] { return param(QN_PLAYER_PARAM_POSITION); },
    .begin_ms = [] { return param(QN_PLAYER_PARAM_BEGIN); },
    .reload_cover = nullptr,
};

}  // namespace

const qn_dlna_services* qn_music_dlna_services(void) { return &kPlayer; }
