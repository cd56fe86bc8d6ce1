// The streaming item lists: the row template a key takes, what a tap on a row does (plays,
// opens which key as which instance, naming the item by id or path, or hands the row to the add
// job), and the page loader's answers from stored tables.
#include <gtest/gtest.h>

#include <string>

#include "app/qobuz/item_lists.h"
#include "app/qobuz/qobuz.h"
#include "app/tidal_search/tidal_search.h"
#include "musicdb/musicdb.h"
#include "tests/listview/listview_fixture.h"

namespace {

// Turns keys into narrow text, so that traces and failed comparisons print readable names.
std::string utf8(const char16_t* text) {
    char out[600] = {};
    qn_utf16_to_utf8(text, out, sizeof out);
    return out;
}

// Three things decide the template: the instance suffix of the group, the key's text before "##",
// and the backslashes in a search key. The playlist key with "##_tracks" shows the first two:
// under "##60" it is the picker, without it plain entries, since an ending after "##" does not
// make a track list.
TEST(ItemLists, KeysChooseRowTemplates) {
    struct row {
        bool qobuz;
        const char* group;
        const char16_t* key;
        item_template want;
    };
    const row kRows[] = {
        {false, "vg_listview_tidal_item", u"tidal_collect_tracks", ITEM_TRACKS},
        {false, "vg_listview_tidal_item##1", u"tidal_home_albums_tracks##Blue", ITEM_TRACKS},
        {false, "vg_listview_tidal_item##60", u"tidal_collect_playlist##_tracks", ITEM_PICKER},
        {false, "vg_listview_tidal_item", u"tidal_collect_playlist##_tracks", ITEM_ENTRIES},
        {false, "vg_listview_tidal_item", u"tidal_home_albums", ITEM_ENTRIES},
        {false, "vg_listview_tidal_item", u"tidal_search_tracks\\moon", ITEM_TRACKS},
        {false, "vg_listview_tidal_item", u"tidal_search_albums\\moon", ITEM_ENTRIES},
        // A search text holding a backslash makes a first-level key with two: track rows.
        {false, "vg_listview_tidal_item", u"tidal_search_albums\\a\\b", ITEM_TRACKS},
        {true, "vg_listview_qobuz_item##60", u"qobuz_collect_playlist##_tracks", ITEM_PICKER},
        {true, "vg_listview_qobuz_item", u"qobuz_home_artists", ITEM_ENTRIES},
        {true, "vg_listview_qobuz_item", u"qobuz_search_playlist\\x", ITEM_ENTRIES},
    };
    for (const row& r : kRows) {
        SCOPED_TRACE(utf8(r.key));
        // The flag selects the service's description, so one function serves both services and the
        // table can mix them.
        EXPECT_EQ(streaming_item_template(r.qobuz ? kQobuzItems : kTidalItems, r.group, r.key),
                  r.want);
    }
}

TEST(ItemLists, TapsPlayOpenOrAdd) {
    qn_media_record row{};
    // The name matters for search keys, where the opened key ends in it:
    // "tidal_search_albums\moon" becomes "tidal_search_albums\moon\Blue". The 259 limit leaves a
    // terminator in the zeroed field.
    std::u16string(u"Blue").copy(row.name, 259);
    struct tap_row {
        bool qobuz;
        const char* group;
        const char16_t* key;
        item_tap_kind kind;
        const char16_t* opens;  // the key (text before "##" and the name, or the search key)
        int32_t instance;
        bool by_path;
    };
    // The opened instance is one above that of the tapped list: artists without a suffix open
    // albums as 1, and albums under "##1" open tracks as 2. In the rows that open a list, Tidal
    // names albums and artists by id and playlists by path, while Qobuz uses the path throughout.
    const tap_row kRows[] = {
        {false, "vg_listview_tidal_item", u"tidal_collect_tracks", TAP_PLAY, u"", 0, false},
        {false, "vg_listview_tidal_item", u"tidal_home_albums", TAP_OPEN,
         u"tidal_home_albums_tracks", 1, false},
        {false, "vg_listview_tidal_item", u"tidal_collect_artists", TAP_OPEN,
         u"tidal_collect_artist_albums", 1, false},
        {false, "vg_listview_tidal_item##1", u"tidal_collect_artist_albums##Ann", TAP_OPEN,
         u"tidal_collect_artist_albums_tracks", 2, false},
        {false, "vg_listview_tidal_item", u"tidal_home_playlist", TAP_OPEN,
         u"tidal_home_playlist_tracks", 1, true},
        {false, "vg_listview_tidal_item##60", u"tidal_collect_playlist##_tracks", TAP_ADD, u"",
         0, true},
        {false, "vg_listview_tidal_item", u"tidal_search_albums\\moon", TAP_OPEN,
         u"tidal_search_albums\\moon\\Blue", 1, false},
        {false, "vg_listview_tidal_item", u"tidal_search_playlist\\moon", TAP_OPEN,
         u"tidal_search_playlist\\moon\\Blue", 1, true},
        {false, "vg_listview_tidal_item##1", u"tidal_search_albums\\moon\\Blue", TAP_PLAY, u"", 0,
         false},
        {false, "vg_listview_tidal_item", u"tidal_search_tracks\\moon", TAP_PLAY, u"", 0, false},
        {true, "vg_listview_qobuz_item", u"qobuz_home_artists", TAP_OPEN,
         u"qobuz_home_artist_albums", 1, true},
        {true, "vg_listview_qobuz_item##1", u"qobuz_home_artist_albums##Ann", TAP_OPEN,
         u"qobuz_home_artist_albums_tracks", 2, true},
        {true, "vg_listview_qobuz_item", u"qobuz_search_albums\\moon", TAP_OPEN,
         u"qobuz_search_albums\\moon\\Blue", 1, true},
        {true, "vg_listview_qobuz_item", u"qobuz_home_albums", TAP_OPEN,
         u"qobuz_home_albums_tracks", 1, true},
    };
    for (const tap_row& r : kRows) {
        SCOPED_TRACE(utf8(r.key));
        // The answer comes back as a value computed from group, key and row, so no list view has
        // to exist for this test.
        const item_tap t =
            streaming_item_tap(r.qobuz ? kQobuzItems : kTidalItems, r.group, r.key, row);
        EXPECT_EQ(t.kind, r.kind);
        // Key, instance and `by_path` are compared for opening taps alone; in the play and add
        // rows those columns are not read.
        if (r.kind != TAP_OPEN) continue;
        EXPECT_EQ(utf8(t.key), utf8(r.opens));
        EXPECT_EQ(t.instance, r.instance);
        EXPECT_EQ(t.by_path, r.by_path);
    }
    // The key's service decides the answer, and a null name counts as not Tidal instead of
    // crashing.
    EXPECT_EQ(qn_tidal_is_tidal_name(u"qobuz_home_albums"), 0);
    EXPECT_EQ(qn_tidal_is_tidal_name(u"tidal_home_tracks"), 1);
    EXPECT_EQ(qn_tidal_is_tidal_name(nullptr), 0);
}

// Adds nothing to the list view fixture; it gives the page tests a suite name of their own.
class ItemPages : public listview_test::ListView {};

TEST_F(ItemPages, PageLoaderOffersRoomUntilRowsAreStored) {
    open();
    // The loader finds its stored rows through this key, so it must be set before the first load
    // and must equal the path of the record inserted further down.
    copy_key(lv_->key, u"tidal_home_albums");
    qn_list* page = nullptr;
    // Starts at -1 so that the 0 expected after the load proves the loader wrote it.
    int32_t count = -1;
    EXPECT_EQ(qn_tidal_item_page_load(lv_->touch, &page, 48, &count), 2);
    EXPECT_EQ(count, 0);
    // With nothing stored the load still returns 2, and the list is given a provisional 5000 rows.
    // Once rows exist, the same call replaces that with the real count.
    EXPECT_EQ(lv_->touch->row_count, 5000);
    EXPECT_EQ(lv_->root->tag, 1);  // loaded by the activity's list thread
    // Another service's key is not this list's.
    EXPECT_EQ(qn_qobuz_item_page_load(lv_->touch, &page, 48, &count), 0);

    // The rows hang under a parent record whose path is the list's key. The index returned here is
    // what ties them to it in the second insert, so a negative result has to stop the test.
    qn_media_record r{};
    std::u16string(u"tidal_home_albums").copy(r.path, 259);
    const int32_t n = qn_insert_record(26, nullptr, &r, 0);
    ASSERT_GE(n, 0);
    qn_list* rows = qn_list_create(4, int32_t(sizeof(qn_media_record)), 4);
    for (int i = 0; i < 3; ++i) {
        qn_media_record row{};
        row.id = i + 1;
        // Gives the rows the distinct paths "a0", "a1" and "a2". Adding to the character '0'
        // yields a digit for up to ten rows.
        std::u16string(u"a" + std::u16string(1, char16_t(u'0' + i))).copy(row.path, 259);
        qn_list_append(rows, &row);
    }
    ASSERT_EQ(qn_insert_into_list_table(26, n, nullptr, rows), 0);
    // The test made this list and frees it once the insert has returned; the load that follows
    // reads from the table.
    qn_list_destroy(rows);
    // The return value is 2 as before, so it is the count that tells a filled list from an empty
    // one: 3 rows now, and the provisional 5000 shrinks to 3.
    EXPECT_EQ(qn_tidal_item_page_load(lv_->touch, &page, 48, &count), 2);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(lv_->touch->row_count, 3);
    EXPECT_EQ(qn_tidal_item_page_load(nullptr, &page, 48, &count), -1);
    // One page pointer, null at the start, goes through all the loads, and the test destroys it at
    // the end.
    qn_list_destroy(page);
}

}  // namespace
