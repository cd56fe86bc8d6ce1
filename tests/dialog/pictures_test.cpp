// The dialogs as a person sees them: "power_low", "volume" and "music_update" opened from the
// committed layouts, texts, icons and fonts (the staged data tree), in English and in Chinese,
// compared with reference pictures.
#include <cstring>

#include "quarn/dialog/dialog.h"
#include "quarn/guifonts/guifonts.h"
#include "tests/activity/activity_fixture.h"
#include "tests/support/refimage.h"
#include "tests/support/stage.h"

namespace {

using namespace activity_test;

::testing::AssertionResult screen_matches(const std::string& name) {
    // Compares the presented 360 by 480 frame, so the caller has to render the scene first. The
    // pixels are copied because the front buffer is const and the alpha has to be changed.
    const uint32_t* px = qn_window_get_front_buffer();
    std::vector<uint32_t> opaque(px, px + 360 * 480);
    // Sets the top byte of each pixel, so 0x00111317 becomes 0xFF111317 and only colour can make a
    // difference to the reference.
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    return qn_test::matches_reference(name, opaque.data(), 360, 480, 360, 2, 0);
}

// Finds the text view through the dialog's own activity, reached from the root view's user_data,
// and not through the page's activity. A failed ASSERT here returns from this helper alone; the
// calling test is marked failed but goes on.
void set_text(qn_view* root, const char* name, const char16_t* text) {
    qn_activity* a = qn_activity_of(static_cast<qn_touch_dialog*>(root->user_data)->scene_view);
    auto* tv = reinterpret_cast<qn_textview*>(
        qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_TEXTVIEW));
    ASSERT_NE(tv, nullptr) << name;
    tv->set_text(tv, text);
}

class DialogPictures : public ActivityTest {
protected:
    // The base fixture comes first because the staging needs its tree. A fatal failure here skips
    // the test body, but TearDown still runs.
    void SetUp() override {
        ActivityTest::SetUp();
        ASSERT_TRUE(qn_test::stage_data(tree.path("").string()));
        qn_font_log_register();
        qn_font_ft2_register();
        // A page in the dark theme's background colour under the dialogs.
        tree.write("layout/theme1/backdrop.view",
                   R"({"viewgroup": {"name": "vg_backdrop", "type": "wmt_view", "wmtview_w": 360,
                       "wmtview_h": 480, "w": 360, "h": 480, "color": "0x111317",
                       "viewgroup": true}, "add_layout": true})");
        ASSERT_EQ(qn_touch_dialog_list_create(), 0);
        qn_dialog_fill_hooks(&hooks);
        qn_activity_set_hooks(&hooks);
    }
    void TearDown() override {
        qn_touch_dialog_list_destroy();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
        ActivityTest::TearDown();
    }
    // A member and not a local of SetUp, so the address given to qn_activity_set_hooks stays valid
    // through the test body.
    qn_activity_hooks hooks{};
};

TEST_F(DialogPictures, PowerLowVolumeAndLibraryUpdateInEnglishAndChinese) {
    struct {
        const char* language;
        int32_t code;  // the language setting
    } const languages[] = {{"en", 2}, {"zh", 0}};
    for (const auto& l : languages) {
        // The language is written before the fonts and the activity are made, and both are freed
        // at the end of the round, so the Chinese pass builds everything anew.
        tree.set_word(data_tree::SYS_DATA_WORD_LANGUAGE, l.code);
        ::testing::internal::CaptureStdout();
        qn_guimain_init_fonts();
        ::testing::internal::GetCapturedStdout();
        qn_activity* a = make_activity();
        ::testing::internal::CaptureStdout();
        qn_layout_add_file(a->layout, "z:\\layout\\theme1\\backdrop.view", nullptr);
        wmt_view* page = qn_activity_create_view(a, nullptr, nullptr);
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(page, nullptr);
        qn_layout_find_view(a->layout, "vg_backdrop", QN_LAYOUT_KIND_VIEWGROUP)->tag = 1;
        qn_activity_attach_view(a, page);
        for (const char* name : {"power_low", "volume", "music_update"}) {
            SCOPED_TRACE(std::string(name) + " " + l.language);
            ::testing::internal::CaptureStdout();
            qn_touch_dialog* d = qn_touch_dialog_show_ex(name, 0, a, 0, nullptr);
            ::testing::internal::GetCapturedStdout();
            // Stops before d->root is read below.
            ASSERT_NE(d, nullptr);
            // What the owners write once open.
            if (std::strcmp(name, "volume") == 0) set_text(d->root, "volume_tv_vol", u"24");
            if (std::strcmp(name, "music_update") == 0) {
                set_text(d->root, "tv_music_update_count", u"128");
            }
            ::testing::internal::CaptureStdout();
            // This render has its own capture, so the log searched for "lost path" holds only what
            // drawing this dialog printed.
            wmt_scene_render(system.scene, 1);
            const std::string log = ::testing::internal::GetCapturedStdout();
            EXPECT_EQ(log.find("lost path"), std::string::npos) << log;
            // Three dialogs in two languages give six references, such as "dialog_power_low_en".
            EXPECT_TRUE(screen_matches(std::string("dialog_") + name + "_" + l.language));
            ::testing::internal::CaptureStdout();
            qn_touch_dialog_remove(name);
            // Draws once more after the removal, before the next dialog opens over the same page.
            wmt_scene_render(system.scene, 1);
            ::testing::internal::GetCapturedStdout();
        }
        free_activity(a);
        qn_guimain_free_fonts();
    }
}

}  // namespace
