// The list-page title bar: texts by list kind and key, its layout, suffix and z-order, and the
// settings title bar's owner reached through its hook.
#include <gtest/gtest.h>

#include <string>

#include "lists/listview/title_bar.h"

namespace {

// Checks how a list kind and key become title-bar texts, a layout name, a name suffix and a
// z-order, and how calls on a settings title bar pass through an installed hook table. The text
// cases are rows of one table, each resolved by qn_sub_back_texts_for and narrowed to plain chars
// before comparing, with '?' standing for anything outside ASCII. The hook table outlives a single
// call, so the last test sets it to null when it is done.
std::string narrow(const char16_t* s) {
    std::string out;
    for (; *s; ++s) out += *s < 0x80 ? char(*s) : '?';
    return out;
}

TEST(TitleBar, TextsByKindAndKey) {
    struct row {
        int32_t kind;
        const char16_t* key;
        const char* file;  // null: a literal title
        const char* title;  // key in the file, or the literal title
        // Where a key has two parts this holds the outer one: genre\Jazz\Blue Train gives Jazz
        // here and Blue Train in first.
        const char* second;
        const char* first;
    };
    // In the folder rows the drive letter picks the prefix: a gives TF, c gives OTG, d gives
    // samba, and e gives an empty text. The final * is dropped. On d the last four underscore
    // parts of the first folder go too, so music_192_168_1_5 shows as music and a_b_c_d_e_f as
    // a_b.
    const row rows[] = {
        {2, u"a:\\Music\\*", "category.ini", "explorer", "TF:\\Music\\", ""},
        {2, u"a:\\*", "category.ini", "explorer", "TF:\\", ""},
        {2, u"c:\\Rock\\Live\\*", "category.ini", "explorer", "OTG:\\Rock\\Live\\", ""},
        {2, u"d:\\music_192_168_1_5\\Jazz\\*", "category.ini", "explorer", "samba:\\music\\Jazz\\", ""},
        {2, u"d:\\a_b_c_d_e_f\\*", "category.ini", "explorer", "samba:\\a_b\\", ""},
        {2, u"e:\\x\\*", "category.ini", "explorer", "", ""},
        {9, u"a:\\lists\\Road trip.m3u", "m3u.ini", "playlist", "Road trip", ""},
        {12, u"genre\\Jazz", "category.ini", "genre", "Jazz", ""},
        {13, u"genre\\Jazz\\Blue Train", "category.ini", "genre", "Jazz", "Blue Train"},
        {15, u"artist\\Miles\\Kind of Blue", "category.ini", "artist", "Miles", "Kind of Blue"},
        {17, u"artist\\Miles", "category.ini", "artist", "Miles", ""},
        {14, u"album\\Kind of Blue", "category.ini", "album", "Kind of Blue", ""},
        {18, u"cur_songlist", "play_menu.ini", "cur_songlist", "", ""},
        {32, u"sys_set_language", "sys_set.ini", "language", "", ""},
        {46, u"a:\\book\\*x", "book.ini", "ebook", "", ""},
        {64, u"a:\\record_operation\\*", "record.ini", "record_title", "", ""},
        {51, u"net_radio/Europe/Jazz FM", nullptr, "Jazz FM", "", ""},
        {25, u"tidal_home_albums_7#New albums", "tidal_home.ini", "albums", "New albums", ""},
        {61, u"tidal_collect_playlist##3#Mine", "play_menu.ini", "add_playlist", "Mine", ""},
        {25, u"tidal_search\\miles", nullptr, "miles", "", ""},
        {25, u"notidal", nullptr, "", "", ""},
        {0, u"some\\where\\Name", nullptr, "Name", "", ""},
    };
    for (const row& r : rows) {
        // All rows share one loop body, so the trace is what tells which key failed.
        SCOPED_TRACE(narrow(r.key));
        qn_sub_back_texts t;
        qn_sub_back_texts_for(r.kind, r.key, &t);
        // A set file means title is a key to look up in that file; a null file means the text
        // itself is already in t.title.
        if (r.file) {
            ASSERT_NE(t.file, nullptr);
            EXPECT_STREQ(t.file, r.file);
            EXPECT_STREQ(t.key, r.title);
        } else {
            EXPECT_EQ(t.file, nullptr);
            EXPECT_EQ(narrow(t.title), r.title);
        }
        EXPECT_EQ(narrow(t.second), r.second);
        EXPECT_EQ(narrow(t.first), r.first);
    }
}

TEST(TitleBar, LayoutSuffixAndZOrder) {
    EXPECT_STREQ(qn_sub_back_layout(u"a:\\Music\\*"), "orlo_sub_back.view");
    EXPECT_STREQ(qn_sub_back_layout(u"cur_songlist"), "orlo_sub_back_short.view");
    // One part after tidal_search still gets the short layout, while a second part, as in the next
    // check, brings back the full one. A null key also gets the full one.
    EXPECT_STREQ(qn_sub_back_layout(u"tidal_search\\miles"), "orlo_sub_back_short.view");
    EXPECT_STREQ(qn_sub_back_layout(u"tidal_search\\miles\\x"), "orlo_sub_back.view");
    EXPECT_STREQ(qn_sub_back_layout(u"a:\\record_operation\\*"), "orlo_sub_back_short.view");
    EXPECT_STREQ(qn_sub_back_layout(nullptr), "orlo_sub_back.view");

    char suffix[16];
    // The number passed in is that of the title bar before: -1 gives no suffix, 0 starts the
    // numbering at 151, and from there each is one higher.
    qn_sub_back_suffix(-1, suffix, sizeof suffix);
    EXPECT_STREQ(suffix, "");  // the first title bar
    qn_sub_back_suffix(0, suffix, sizeof suffix);
    EXPECT_STREQ(suffix, "##151");  // a second while the first lives
    qn_sub_back_suffix(151, suffix, sizeof suffix);
    EXPECT_STREQ(suffix, "##152");

    EXPECT_EQ(qn_sub_back_z_order("vg_listview_explorer", 9), 29);
    // The whole name counts, suffix included: ##60 is raised to 245, while ##61 gets the same 29
    // as the explorer list.
    EXPECT_EQ(qn_sub_back_z_order("vg_listview_tidal_item##60", 9), 245);
    EXPECT_EQ(qn_sub_back_z_order("vg_listview_tidal_item##61", 9), 29);
}

// Stands in for a title bar behind the void pointer; closed counts how often the close hook really
// ran.
struct fake_settings_bar {
    const char* owner;
    int closed = 0;
};

TEST(TitleBar, SettingsTitleBarOwnerThroughItsHook) {
    fake_settings_bar named{"vg_sys_set_orlo"}, unnamed{""};
    qn_set_settings_title_hooks(nullptr);
    qn_set_sub_back_close_owner(&named);  // no hook: nothing happens
    EXPECT_EQ(qn_set_sub_back_owner_name(&named), nullptr);
    // Neither hook checks its pointer, so a null title bar has to be stopped before the hook is
    // called.
    const qn_settings_title_hooks hooks = {
        .close_owner = [](void* r) { ++static_cast<fake_settings_bar*>(r)->closed; },
        .owner_name = [](void* r) { return static_cast<fake_settings_bar*>(r)->owner; },
    };
    qn_set_settings_title_hooks(&hooks);
    qn_set_sub_back_close_owner(&named);
    qn_set_sub_back_close_owner(&unnamed);  // no owner named: nothing to close
    qn_set_sub_back_close_owner(nullptr);
    // Of the four close calls only one arrives: the first had no hook, one bar had an empty owner
    // name, and one pointer was null.
    EXPECT_EQ(named.closed, 1);
    EXPECT_EQ(unnamed.closed, 0);
    EXPECT_STREQ(qn_set_sub_back_owner_name(&named), "vg_sys_set_orlo");
    EXPECT_EQ(qn_set_sub_back_owner_name(nullptr), nullptr);
    // hooks is a local variable, so its address is withdrawn before the test returns.
    qn_set_settings_title_hooks(nullptr);
}

}  // namespace
