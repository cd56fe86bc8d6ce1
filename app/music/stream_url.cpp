// The player's way to a streaming track's address: the account of the track's service.
#include "app/music/music.h"
#include "app/tidal_search/tidal_search.h"

int32_t qn_music_player_get_stream_url(int32_t source_kind, qn_media_record* record,
                                       char16_t* url) {
    if (source_kind != 1 && source_kind != 2) return -1;
    qn_music_player_set_busy(1);
    return source_kind == 1 ? qn_tidal_get_stream_url(record, url)
                            : qn_qobuz_get_stream_url(record, url);
}
