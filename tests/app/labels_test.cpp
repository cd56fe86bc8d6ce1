// The label group table: the current list, per-group selection kept across reopening, the
// queries by list and tab, and the module code handed to the module tab bar.
#include <gtest/gtest.h>

#include <string>

#include "app/labels/labels.h"
#include "quarn/activity/activity.h"

namespace {

// Checks the label groups through their public calls, with current reading back the selected list
// after each step. The table is shared by the whole process, so it is reset before and after each
// test. Selecting by list or by group moves the current selection, while the queries and the
// module call must leave it alone.
class LabelGroupsTest : public ::testing::Test {
protected:
    void SetUp() override { qn_label_reset_groups(); }
    void TearDown() override { qn_label_reset_groups(); }
    std::string current() {
        // Filled beforehand, because with no group selected the call writes nothing, and this text
        // then shows it.
        char out[QN_LABEL_NAME_BYTES] = "(unchanged)";
        qn_label_current_list(&a, out);
        return out;
    }
    qn_activity a{};
};

TEST_F(LabelGroupsTest, EachGroupReopensOnItsLastTab) {
    EXPECT_EQ(current(), "vg_listview_all");
    char list[QN_LABEL_NAME_BYTES] = "";
    qn_label_list_of_tab(&a, "songlist_label_vg_history", list);
    qn_label_select_list(&a, list);
    EXPECT_EQ(current(), "vg_listview_history");
    // The other group opens on its own first list; the history tab chosen before stays remembered
    // for the song list group.
    qn_label_select(&a, "orlo_category_label");
    EXPECT_EQ(current(), "vg_listview_all");
    qn_label_select(&a, "orlo_songlist_label");
    EXPECT_EQ(current(), "vg_listview_history");
    // A name no group holds leaves none selected: the buffer is not touched.
    qn_label_select(&a, "orlo_nothing_label");
    EXPECT_EQ(current(), "(unchanged)");
    // A list that belongs to no group does not bring a selection back.
    qn_label_select_list(&a, "vg_listview_explorer");
    EXPECT_EQ(current(), "(unchanged)");
}

TEST_F(LabelGroupsTest, Queries) {
    EXPECT_EQ(qn_label_is_tab_list(&a, "vg_listview_radio_item##2"), 1);
    EXPECT_EQ(qn_label_is_tab_list(&a, "vg_listview_explorer"), 0);
    EXPECT_EQ(qn_label_is_tab_list(nullptr, "vg_listview_all"), 0);
    EXPECT_EQ(current(), "vg_listview_all") << "a query selects nothing";

    char16_t key[8] = u"xxxxxxx";
    qn_label_list_key(&a, "vg_listview_tidal_record", key, 8);
    // The eight places are filled without a terminator, so the length is given here; reading up to
    // the end mark could run past the array.
    EXPECT_EQ(std::u16string(key, 7), u"search_");  // cut at the length, no room for the end
    qn_label_list_key(&a, "vg_listview_recent_add", key, 8);
    EXPECT_EQ(std::u16string(key), u"recent");

    char name[QN_LABEL_NAME_BYTES] = "";
    qn_label_tab_text_name(&a, "vg_listview_m3u", name);
    EXPECT_STREQ(name, "songlist_label_tv_music_list");
    EXPECT_EQ(qn_label_group_count(), 6);
    qn_label_group_view_name(5, name);
    EXPECT_STREQ(name, "vg_online_label_orlo");
    // With six groups the last index is 5, so 6 leaves the name from the call before.
    qn_label_group_view_name(6, name);
    EXPECT_STREQ(name, "vg_online_label_orlo") << "out of range copies nothing";
}

TEST_F(LabelGroupsTest, ModuleOfAListGoesToTheModuleBar) {
    // Static, because the sink is a plain function pointer and its lambda cannot capture a local
    // variable.
    static std::string stored;
    qn_label_set_module_sink([](qn_activity*, const char* view_group, int32_t code) {
        stored = std::string(view_group) + " " + std::to_string(code);
    });
    const struct {
        const char* list;
        const char* stored;
    } rows[] = {{"vg_listview_album", "vg_module_label_orlo 1"},
                {"vg_listview_qobuz_collect", "vg_module_label_orlo 7"},
                {"vg_listview_online_home_t", "vg_module_label_orlo 6"},
                {"vg_listview_explorer", ""}};
    for (const auto& r : rows) {
        // The sink writes at least a space, so an empty string afterwards proves that it was not
        // called for a list without a module.
        stored.clear();
        qn_label_set_module_of_list(&a, r.list);
        EXPECT_EQ(stored, r.stored) << r.list;
    }
    qn_label_set_module_sink(nullptr);
    // Handing over a module does not change the selected group or list.
    EXPECT_EQ(current(), "vg_listview_all");
}

}  // namespace
