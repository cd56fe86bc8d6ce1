// The book lists as the settings' e-book entry opens them: the menu rows from "book.ini", the
// books in pinyin order, favourites and recent books newest first, the menu's taps and the
// notices they end in (no card, no favourites, an empty or missing book folder, a book whose
// file has gone).
#include "app/settings/settings.h"
#include "quarn/device/device.h"
#include "musicdb/list_tables.h"
#include "musicdb/music_db.h"
#include "quarn/layout/layout.h"
#include "quarn/system/list.h"
#include "tests/app/book/book_fixture.h"

namespace book_test {
namespace {

class Lists : public BookBench {
protected:
    std::vector<std::string> names(qn_listview* lv) {
        std::vector<std::string> out;
        for (int32_t i = 0; lv && i < lv->touch->row_count; ++i) {
            qn_media_record r{};
            if (qn_listview_row_record(lv, i, &r) == 0) out.push_back(narrow(r.name));
        }
        return out;
    }
    qn_listview* open_list(const char* name, const char16_t* key) {
        ::testing::internal::CaptureStdout();
        qn_listview* lv = qn_listview_create(a, name, key);
        ::testing::internal::GetCapturedStdout();
        return lv;
    }
    void act(const std::function<void()>& f) {
        ::testing::internal::CaptureStdout();
        f();
        ::testing::internal::GetCapturedStdout();
    }
    // The open dialog's "tv_inexistence" text, or "" when the notice is not open.
    std::string notice_text() {
        qn_touch_dialog* d = nullptr;
        if (qn_touch_dialog_find("inexistence", &d) != 1) return "";
        auto* tv = reinterpret_cast<qn_textview*>(
            qn_layout_find_view(a->layout, "tv_inexistence", QN_LAYOUT_KIND_TEXTVIEW));
        const char16_t* t = tv && tv->get_text ? tv->get_text(tv) : nullptr;
        return t ? narrow(t) : "?";
    }
    // Closes the notices and waits until they are gone, so the next one opens afresh.
    void dismiss() {
        act([] { qn_touch_dialog_close_all(); });
        EXPECT_TRUE(wait_for([] {
            qn_touch_dialog_reap();
            return !shown("inexistence");
        }));
    }
    static bool shown(const char* dialog) {
        qn_touch_dialog* d = nullptr;
        return qn_touch_dialog_find(dialog, &d) == 1;
    }
    void collect(const std::u16string& path) {
        qn_media_record r{};
        path.copy(r.path, 259);
        path.substr(path.rfind(u'\\') + 1).copy(r.name, 259);
        r.id = qn_get_table_record_count(u"book_collect_max_id") + 1;
        qn_insert_record(30, nullptr, &r, 0);
    }
    void write_ini(const std::string& file, const std::u16string& text) {
        const auto path = tree.path("res/MIREL/str/english/" + file);
        std::ofstream out(path, std::ios::binary);
        out << "\xFF\xFE";
        for (char16_t c : text) out << char(c & 0xFF) << char(c >> 8);
    }
};

TEST_F(Lists, MenuRowsComeFromBookIniUntilTheFirstMissingKey) {
    qn_listview* menu = open_list("vg_listview_main_book", u"book");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(names(menu), (std::vector<std::string>{"Update the library", "Books", "Favourites",
                                                     "Book folder", "Recently read"}));
    close_lists();
    write_ini("book.ini",
              u"<search>Find</search>\n<ebook>All</ebook>\n<explorer>Folder</explorer>\n");
    menu = open_list("vg_listview_main_book", u"book");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(names(menu), (std::vector<std::string>{"Find", "All"}));
}

TEST_F(Lists, BooksInPinyinOrderFavouritesAndRecentNewestFirst) {
    for (const auto& [path, name] : std::vector<std::pair<std::u16string, std::u16string>>{
             {u"a:\\book\\z.txt", u"zebra"},
             {u"a:\\book\\p.txt", u"\u82F9\u679C"},  // ping guo
             {u"a:\\book\\a.txt", u"apple"},
             {u"a:\\book\\x.txt", u"\u9999\u8549"}})  // xiang jiao
        add_book(path, name);
    qn_listview* books = open_list("vg_listview_book_list", u"book");
    ASSERT_NE(books, nullptr);
    EXPECT_EQ(names(books), (std::vector<std::string>{"apple", "苹果", "香蕉", "zebra"}));
    close_lists();

    for (const char16_t* p : {u"a:\\book\\one.txt", u"a:\\book\\two.txt", u"a:\\book\\three.txt"})
        collect(p);
    for (const char16_t* p : {u"a:\\book\\one.txt", u"a:\\book\\two.txt", u"a:\\book\\one.txt"})
        act([&] { qn_book_recent_add(p); });
    qn_listview* favourites = open_list("vg_listview_book_collect", u"book_collect");
    ASSERT_NE(favourites, nullptr);
    EXPECT_EQ(names(favourites), (std::vector<std::string>{"three.txt", "two.txt", "one.txt"}));
    qn_listview* recent = open_list("vg_listview_book_recent", u"book_recent");
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(names(recent), (std::vector<std::string>{"one.txt", "two.txt"}));
}

TEST_F(Lists, MenuTapsOpenListsOrTellWhatIsMissing) {
    qn_listview* menu = open_list("vg_listview_main_book", u"book");
    ASSERT_NE(menu, nullptr);
    // No favourites: the notice, and no list.
    act([&] { qn_main_book_open_row(menu, 2); });
    EXPECT_EQ(notice_text(), "No songs found in this playlist");
    EXPECT_EQ(list("vg_listview_book_collect"), nullptr);
    dismiss();
    // An empty book folder: "no_file".
    act([&] { qn_main_book_open_row(menu, 3); });
    EXPECT_EQ(notice_text(), "No books in the book folder");
    EXPECT_EQ(list("vg_listview_explorer"), nullptr);
    dismiss();
    // A book in the folder: the explorer on "a:\book\*".
    write_book("story.txt", "Once upon a time.\r\n");
    act([&] { qn_main_book_open_row(menu, 3); });
    qn_listview* folder = list("vg_listview_explorer");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(std::u16string(folder->key), u"a:\\book\\*");
    close_lists();
    // A favourite now: its list opens.
    collect(u"a:\\book\\story.txt");
    menu = open_list("vg_listview_main_book", u"book");
    act([&] { qn_main_book_open_row(menu, 2); });
    EXPECT_NE(list("vg_listview_book_collect"), nullptr);
}

// Without the card (its folder gone, or the card taken out while its folder still answers) the
// book folder entry says so and nothing else: no folder list, no "nothing found" after it, no
// folder made; a book of the card tapped in the book list says so too and opens no reader.
TEST_F(Lists, WithoutACardTheFolderEntryAndTheCardsBooksTellNoCard) {
    const std::u16string book = write_book("story.txt", encode(numbered_lines(30), encoding::utf8));
    add_book(book, u"story");
    qn_listview* menu = open_list("vg_listview_main_book", u"book");
    qn_listview* books = open_list("vg_listview_book_list", u"book");
    ASSERT_TRUE(menu && books);
    for (const bool taken_out : {true, false}) {
        SCOPED_TRACE(taken_out ? "taken out" : "no folder");
        struct card_back {
            const std::filesystem::path out, in;
            ~card_back() {
                system_if_set_storage_present("sdcard0", 1);
                if (std::filesystem::exists(out)) std::filesystem::rename(out, in);
            }
        } put_back{tree.path("sys_out"), tree.path("sys")};
        if (taken_out)
            system_if_set_storage_present("sdcard0", 0);
        else
            std::filesystem::rename(tree.path("sys"), tree.path("sys_out"));
        // The card's notice goes before the next tap, so that tap's own notice is seen.
        auto card_notice_gone = [&] {
            act([] { qn_touch_dialog_close_all(); });
            return wait_for([] {
                qn_touch_dialog_reap();
                return !shown("no_tf");
            });
        };
        act([&] { qn_main_book_open_row(menu, 3); });
        EXPECT_TRUE(shown("no_tf"));
        EXPECT_EQ(notice_text(), "") << "more than the card's notice";
        EXPECT_EQ(list("vg_listview_explorer"), nullptr);
        EXPECT_TRUE(card_notice_gone());
        act([&] { qn_book_list_open_row(books, 0); });
        EXPECT_TRUE(shown("no_tf")) << "a book of the card tapped";
        EXPECT_EQ(list(QN_BOOK_READER), nullptr);
        EXPECT_TRUE(card_notice_gone());
    }
    // The card back in, the book folder lists its book.
    act([&] { qn_main_book_open_row(menu, 3); });
    EXPECT_NE(list("vg_listview_explorer"), nullptr);
}

TEST_F(Lists, ATappedBookOpensTheReaderUnlessItsFileHasGone) {
    const std::u16string here = write_book("here.txt", encode(numbered_lines(30), encoding::utf8));
    add_book(here, u"here");
    add_book(u"a:\\book\\gone.txt", u"gone");
    qn_listview* books = open_list("vg_listview_book_list", u"book");
    ASSERT_NE(books, nullptr);
    ASSERT_EQ(names(books), (std::vector<std::string>{"gone", "here"}));
    act([&] { qn_book_list_open_row(books, 0); });
    EXPECT_TRUE(shown("inexistence"));
    EXPECT_EQ(list(QN_BOOK_READER), nullptr);
    EXPECT_EQ(qn_get_table_record_count(u"book"), 2) << "the row stays";
    dismiss();

    act([&] { qn_book_list_open_row(books, 1); });
    qn_listview* reader = list(QN_BOOK_READER);
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(wait_for([&] { return qn_list_is_ready(reader->root) == 1; }));
    EXPECT_EQ(narrow(draw_screen(reader).front()).substr(0, 21), "001 Line of the book.");
    EXPECT_EQ(qn_get_table_record_count(u"book_recent"), 1) << "the book is recently read";
    ASSERT_NE(qn_settings_list_title_bar(reader), nullptr);
    // A second book replaces the open reader.
    act([&] { qn_book_list_open_row(books, 1); });
    EXPECT_NE(list(QN_BOOK_READER), nullptr);
    int32_t readers = 0;
    qn_activity_foreach_listview(
        a, [](qn_listview* lv, void* n) { *static_cast<int32_t*>(n) += lv->kind == 45; }, &readers);
    EXPECT_EQ(readers, 1);
    // A reader closed directly takes its title bar along.
    act([&] { qn_listview_destroy(list(QN_BOOK_READER)); });
    qn_listview probe{};
    probe.activity = a;
    std::snprintf(probe.name, sizeof probe.name, "%s", QN_BOOK_READER);
    EXPECT_EQ(qn_settings_list_title_bar(&probe), nullptr);
    EXPECT_EQ(list(QN_BOOK_READER), nullptr);
}

}  // namespace
}  // namespace book_test
