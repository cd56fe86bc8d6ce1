// The reader's progress dialog (where a released bar starts the page, a book with nowhere to
// jump), its settings dialog (swatches from the theme recolour at once, a size change reopens
// the reader on close, the key switch) and book removal while the player plays from a folder
// whose name begins like the book's.
#include <filesystem>
#include <iterator>

#include "app/music/music.h"
#include "musicdb/list_tables.h"
#include "musicdb/media_record.h"
#include "quarn/activity/activity_record.h"
#include "quarn/guiservices/theme.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/progress_bar.h"
#include "tests/app/book/book_fixture.h"

namespace book_test {
namespace {

// Drives the reader's two dialogs through their own views and callbacks and checks the outcome in
// the reader's fields, the stored settings and the drawn rows. A progress test opens a book, draws
// it once to anchor its rows, then calls the bar's change and release callbacks. The settings
// tests click views and read back colours, sizes and switches. The removal test puts a fake player
// behind the book code, with its state in file-level variables that are set anew for each case.
// The line length below turns byte offsets into line numbers and holds for UTF-8 books from
// numbered_lines.
constexpr int32_t kLineBytes = 23;  // "NNN Line of the book.\r\n"

// The helpers look views up by name in the page's layout, so the dialog has to be open before its
// texts or colours are read.
class Dialogs : public BookBench {
protected:
    // The share sets the text shown at first, while the bar takes its start from the reader. The
    // answer is null if the bar is not found.
    qn_progress_bar* percent(float share) {
        ::testing::internal::CaptureStdout();
        qn_book_percent_dialog_show(a, share);
        ::testing::internal::GetCapturedStdout();
        return reinterpret_cast<qn_progress_bar*>(
            view("book_percent_pb", QN_LAYOUT_KIND_PROGRESS_BAR));
    }
    std::string percent_text() {
        auto* tv = reinterpret_cast<qn_textview*>(view("book_percent_tv_val", QN_LAYOUT_KIND_TEXTVIEW));
        return tv && tv->get_text(tv) ? narrow(tv->get_text(tv)) : "";
    }
    void settings() {
        ::testing::internal::CaptureStdout();
        qn_book_setting_dialog_show(a);
        ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(shown("book_setting"));
    }
    // settle(false) closes nothing itself, so the final check proves that the back click closed
    // the dialog.
    void close_settings() {
        click("book_setting", "book_setting_vg_back", QN_LAYOUT_KIND_VIEWGROUP);
        settle(false);
        EXPECT_FALSE(shown("book_setting"));
    }
    // Answers the text colour, not the background, and 0 when the view is missing.
    uint32_t colour_of(const char* name) {
        auto* tv = reinterpret_cast<qn_textview*>(view(name, QN_LAYOUT_KIND_TEXTVIEW));
        return tv ? tv->color : 0;
    }
};

TEST_F(Dialogs, ReleasedProgressStartsThePageAtTheLineFound) {
    qn_listview* lv = open_reader(write_book("long.txt", encode(numbered_lines(90), encoding::utf8)));
    ASSERT_NE(lv, nullptr);
    draw_screen(lv);
    const qn_book_reader_fields* f = qn_book_reader_fields_of(lv);
    ASSERT_GT(f->last_page_start, 0);
    const int32_t last_screen = f->last_page_start / kLineBytes + 1;
    ASSERT_EQ(last_screen, 90 - lv->visible_rows + 1) << "one line per row";

    struct jump {
        float value;
        int32_t top, above;  // the lines of the first row drawn and of the row above it
        // Null skips the check of the text.
        const char* shown;
    };
    const jump kJumps[] = {
        {1.0f, last_screen, last_screen - 1, "100.00%"},
        // The target lies in the first line: the page starts on the second.
        {0.0f, 2, 1, nullptr},
    };
    // Both jumps run on the same reader, so the second one starts from the last screen and has to
    // go all the way back.
    for (const jump& j : kJumps) {
        SCOPED_TRACE(j.value);
        qn_progress_bar* bar = percent(0.25f);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(a->pull.enabled, 0) << "the pull menus rest while the dialog is open";
        EXPECT_EQ(percent_text(), "25.00%");
        EXPECT_FLOAT_EQ(bar->get_value(bar), f->progress) << "the bar starts at the reader's progress";
        // A change only updates the percentage; the page moves on release.
        bar->on_change(bar, j.value);
        if (j.shown) {
            EXPECT_EQ(percent_text(), j.shown);
        }
        ::testing::internal::CaptureStdout();
        bar->on_release(bar, j.value);
        ::testing::internal::GetCapturedStdout();
        // This is checked before top_line, because drawing the screen sets the base row again.
        EXPECT_EQ(f->base_row, -1) << "the rows start again";
        EXPECT_EQ(top_line(lv), j.top);
        char16_t text[262] = {};
        // The row above is fetched once the top row is anchored. It shows that the text before the
        // target can still be reached by scrolling back.
        const int32_t top = qn_book_reader_scroll_y(lv) / lv->row_height;
        qn_book_reader_fetch_line(lv, top - 1, text);
        EXPECT_EQ(line_number(text), j.above);
        // The pull menus come back only when the dialog has really ended, so the closing has to be
        // waited for.
        settle();
        EXPECT_EQ(a->pull.enabled, 1);
    }
}

TEST_F(Dialogs, ProgressOfABookThatFitsOneScreenChangesNothing) {
    // Nothing past the first screen: the last screen starts where the text ends.
    qn_listview* lv = open_reader(write_book("empty.txt", ""));
    ASSERT_NE(lv, nullptr);
    draw_screen(lv);
    qn_book_reader_fields* f = qn_book_reader_fields_of(lv);
    // Taken after draw_screen, when the base row is anchored. A jump would set it to -1 and so be
    // noticed even if the scroll position stayed the same.
    const int32_t base = f->base_row, y = qn_book_reader_scroll_y(lv);
    qn_progress_bar* bar = percent(1.0f);
    ASSERT_NE(bar, nullptr);
    // Halfway along the bar the text still reads 100.00%, as there is nowhere else to go in this
    // book.
    bar->on_change(bar, 0.5f);
    EXPECT_EQ(percent_text(), "100.00%");
    bar->on_release(bar, 0.5f);
    EXPECT_EQ(f->base_row, base);
    EXPECT_EQ(qn_book_reader_scroll_y(lv), y);
}

TEST_F(Dialogs, SwatchesRecolourTheReaderAtOnce) {
    qn_theme_config_load();
    qn_listview* lv = open_reader(write_book("colours.txt", encode(numbered_lines(40), encoding::utf8)));
    ASSERT_NE(lv, nullptr);
    settings();
    // Swatch i uses the i-th background and the i-th font colour of the theme, so both groups of
    // constants have to be consecutive.
    for (int32_t i : {0, 3}) {
        SCOPED_TRACE(i);
        const std::string swatch = "book_setting_tv_" + std::to_string(i);
        const auto bg = uint32_t(qn_theme_config_get(QN_THEME_BOOK_BG_COLOR_0 + i));
        const auto fg = uint32_t(qn_theme_config_get(QN_THEME_BOOK_FONT_COLOR_0 + i));
        // Were both colours the same, the checks below could not tell text from background.
        ASSERT_NE(bg, fg) << "the theme's colours are read";
        EXPECT_EQ(colour_of(swatch.c_str()), fg);
        click("book_setting", swatch.c_str(), QN_LAYOUT_KIND_TEXTVIEW);
        EXPECT_TRUE(shown("book_setting")) << "a swatch keeps the dialog";
        EXPECT_EQ(uint32_t(sys_data_get(SYS_DATA_BOOK_BG_COLOR)), bg);
        EXPECT_EQ(uint32_t(sys_data_get(SYS_DATA_BOOK_FONT_COLOR)), fg);
        EXPECT_EQ(lv->row_templates[0].color, fg);
        // Only the colour bytes are compared; the top byte may differ between the view and the
        // stored setting.
        EXPECT_EQ(lv->root->bg_color & 0xFFFFFFu, bg & 0xFFFFFFu);
        render();
        // Marks the list's view for drawing again, so that the picture is taken from a fresh frame
        // with the new colours.
        qn_activity_invalidate_view(a, lv->view, nullptr, 0);
        EXPECT_TRUE(shot("book_setting_swatch_" + std::to_string(i)));
    }
}

TEST_F(Dialogs, SwatchColoursFollowTheTheme) {
    // Another theme whose configuration paints the first swatch otherwise.
    std::filesystem::path config = tree.path("quarn/theme2/config.ini");
    if (!std::filesystem::exists(config)) config = tree.path("res/MIREL/quarn/theme2/config.ini");
    ASSERT_TRUE(std::filesystem::exists(config));
    // Staged texts are UTF-16LE.
    std::ifstream in(config, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Closed before the same file is opened again for writing.
    in.close();
    std::u16string text(bytes.size() / 2, u'\0');
    // The bytes are copied as they are, which needs a little-endian machine. An odd last byte
    // would be dropped by the halved size.
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    const std::u16string key = u"<book_bg_color_0>";
    const size_t at = text.find(key);
    ASSERT_NE(at, std::u16string::npos);
    const size_t from = at + key.size();
    // The old value runs from the end of the key to the next '<', so it is replaced whole whatever
    // its length.
    text.replace(from, text.find(u'<', from) - from, u"0x123456");
    std::ofstream(config, std::ios::binary)
        .write(reinterpret_cast<const char*>(text.data()), std::streamsize(text.size() * 2));

    uint32_t shown_bg[2] = {};
    // The theme has to be set before the configuration is loaded, and the dialog opened after
    // both, for its swatches to show that theme. Index 1 is the one that reads the edited file.
    for (int32_t theme : {0, 1}) {
        sys_data_set(SYS_DATA_THEME, theme);
        qn_theme_config_load();
        settings();
        auto* tv = reinterpret_cast<qn_textview*>(view("book_setting_tv_0", QN_LAYOUT_KIND_TEXTVIEW));
        ASSERT_NE(tv, nullptr);
        shown_bg[theme] = tv->base.bg_color & 0xFFFFFFu;
        // Closes the dialog, so that the next round builds a new one instead of finding this one
        // open.
        settle();
    }
    EXPECT_EQ(shown_bg[1], 0x123456u);
    EXPECT_NE(shown_bg[0], shown_bg[1]);
    // Puts the first theme back and loads it, so that the edited colour does not stay in use.
    sys_data_set(SYS_DATA_THEME, 0);
    qn_theme_config_load();
}

TEST_F(Dialogs, SizeChangeReopensTheReaderOnClose) {
    const std::u16string path = write_book("sizes.txt", encode(numbered_lines(60), encoding::utf8));
    struct pick {
        const char* what;
        // Clicked in this order within one opening of the dialog.
        std::vector<const char*> groups;
        bool reopened;
        int32_t size;
    };
    // The second case ends at the size it began with and still expects a new reader: a change made
    // on the way counts, not the difference at the end.
    const pick kPicks[] = {
        {"the same size again", {"book_setting_vg_small"}, false, 20},
        {"another size, then the first", {"book_setting_vg_big", "book_setting_vg_small"}, true, 20},
        {"a bigger size", {"book_setting_vg_middle"}, true, 22},
    };
    for (const pick& p : kPicks) {
        SCOPED_TRACE(p.what);
        // Set before the reader opens, since its rows are built with the stored size; the pick
        // before may have left another one.
        sys_data_set(SYS_DATA_BOOK_FONT_SIZE, 20);
        qn_listview* lv = open_reader(path);
        ASSERT_NE(lv, nullptr);
        draw_screen(lv);
        qn_book_reader_fields_of(lv)->loading_shown = 77;  // gone with a reopened reader
        settings();
        for (const char* group : p.groups) click("book_setting", group, QN_LAYOUT_KIND_VIEWGROUP);
        close_settings();
        // Looked up again because a reopened reader is a different list and the old pointer may be
        // gone.
        lv = list(QN_BOOK_READER);
        ASSERT_NE(lv, nullptr);
        EXPECT_EQ(qn_book_reader_fields_of(lv)->loading_shown != 77, p.reopened);
        EXPECT_EQ(int32_t(sys_data_get(SYS_DATA_BOOK_FONT_SIZE)), p.size);
        auto* tv = reinterpret_cast<qn_textview*>(lv->row_templates[0].view);
        EXPECT_EQ(tv->font_height, p.reopened ? p.size : 20);
        // The next pick needs a reader built from the size set at its start.
        close_reader();
    }
}

TEST_F(Dialogs, CurrentSizeAndKeySwitch) {
    // Starts the switch at off, so the two clicks below give 1 and then 0.
    sys_data_set(SYS_DATA_BOOK_KEY_PAGE, 0);
    settings();
    // Small is taken as the current size on opening, so its colour is the highlight and that of
    // middle the plain one. After the click on middle the two must have changed places.
    const uint32_t normal = colour_of("book_setting_tv_middle");
    const uint32_t focus = colour_of("book_setting_tv_small");
    EXPECT_NE(normal, focus) << "the current size stands out";
    click("book_setting", "book_setting_vg_middle", QN_LAYOUT_KIND_VIEWGROUP);
    EXPECT_EQ(colour_of("book_setting_tv_middle"), focus);
    EXPECT_EQ(colour_of("book_setting_tv_small"), normal);
    auto* key = reinterpret_cast<qn_imageview*>(view("book_setting_iv_key", QN_LAYOUT_KIND_IMAGEVIEW));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->get_state(key), 0);
    for (int32_t expected : {1, 0}) {
        click("book_setting", "book_setting_iv_key", QN_LAYOUT_KIND_IMAGEVIEW);
        EXPECT_EQ(sys_data_get(SYS_DATA_BOOK_KEY_PAGE), expected);
        EXPECT_EQ(key->get_state(key), expected);
    }
}

// The player as book removal sees it: a track open from `g_key`, its offsets recorded.
char16_t g_key[64];
// The fake's two offsets and the number of times they were written. The count shows a write even
// when it leaves the values as they were.
int32_t g_offsets[2];
int32_t g_sets;
const qn_book_player kFakePlayer = {
    [] { return 1; },
    [](int32_t number, void* out1, void* out2) {
        if (number == QN_PLAYER_PARAM_LIST_KEY) {
            // Copies all 64 units, so the caller's buffer must hold that many; the key ends at its
            // terminator and what follows may be left from a longer one.
            std::char_traits<char16_t>::copy(static_cast<char16_t*>(out1), g_key, 64);
        } else if (number == QN_PLAYER_PARAM_OFFSETS) {
            *static_cast<int32_t*>(out1) = g_offsets[0];
            *static_cast<int32_t*>(out2) = g_offsets[1];
        }
    },
    [](int32_t number, intptr_t v1, intptr_t v2) {
        // Other parameters are ignored, so g_sets counts writes of the offsets alone.
        if (number != QN_PLAYER_PARAM_OFFSETS) return;
        ++g_sets;
        g_offsets[0] = int32_t(v1);
        g_offsets[1] = int32_t(v2);
    },
};

// A book removed from the folder being played lowers the player's second offset by one, from 4 to
// 3, but not below 0, where the write still happens. The first offset stays at 7 in each case. For
// a:\books nothing is written, so the folder has to match as a whole name, not as the prefix
// a:\book.
TEST_F(Dialogs, RemovingABookWhileThePlayerPlaysFromAFolder) {
    struct playing {
        const char16_t* key;
        int32_t second;  // the player's second offset before
        int32_t sets, after;
    };
    const playing kCases[] = {
        {u"a:\\books\\song.flac", 4, 0, 4},  // a folder whose name merely begins alike
        {u"a:\\book\\song.flac", 4, 1, 3},   // the book's own folder
        {u"a:\\book\\song.flac", 0, 1, 0},   // not below the first
    };
    qn_book_set_player(&kFakePlayer);
    for (const playing& c : kCases) {
        SCOPED_TRACE(narrow(c.key));
        // The extra unit is the terminator, without which the end of a longer key from the case
        // before would show.
        std::char_traits<char16_t>::copy(g_key, c.key, std::char_traits<char16_t>::length(c.key) + 1);
        g_offsets[0] = 7;
        g_offsets[1] = c.second;
        g_sets = 0;
        const std::u16string path = write_book("played.txt", "text\r\n");
        add_book(path, u"played");
        qn_media_record r{};
        path.copy(r.path, 259);
        ::testing::internal::CaptureStdout();
        qn_book_remove_dialog_show(a, &r, 1);
        ::testing::internal::GetCapturedStdout();
        click("book_remove", "book_remove_tv_yes", QN_LAYOUT_KIND_TEXTVIEW);
        EXPECT_TRUE(shown("rm_success"));
        settle();
        EXPECT_FALSE(std::filesystem::exists(tree.path("sys/book/played.txt")));
        // Each case adds one row and has to remove it, so the table is empty again for the next.
        EXPECT_EQ(qn_get_table_record_count(u"book"), 0);
        EXPECT_EQ(g_sets, c.sets);
        EXPECT_EQ(g_offsets[0], 7);
        EXPECT_EQ(g_offsets[1], c.after);
    }
    // The fake is taken out again, so that later tests do not reach it through the book code.
    qn_book_set_player(nullptr);
}

}  // namespace
}  // namespace book_test
