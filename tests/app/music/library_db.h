// The music database of a test that runs the player's playlist and favourite roads: opened on the
// data tree's usual file, with the hooks the system installs at start-up (the playlist manager
// fills list and playlist tables, the player completes records from their files).
#pragma once

#include <gtest/gtest.h>

#include "app/music/music.h"
#include "app/music/playlists.h"
#include "musicdb/list_tables.h"
#include "musicdb/musicdb.h"
#include "musicdb/system_lists.h"

namespace music_test {

inline constexpr const char* kLibraryDbPath = "..\\..\\data\\res\\usrlocal_media.db";

inline void open_library_db() {
    ::testing::internal::CaptureStdout();
    qn_music_db_init("MEMORY", 1024, kLibraryDbPath);
    ::testing::internal::GetCapturedStdout();
    static const qn_list_table_hooks tables = {qn_m3ulist_import_to_list_table};
    qn_list_table_set_hooks(&tables);
    static const qn_system_list_hooks lists = {qn_music_player_complete_record,
                                               qn_m3ulist_import_to_playlist_table};
    qn_system_list_set_hooks(&lists);
}

}  // namespace music_test
