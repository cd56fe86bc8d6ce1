// The book screens as a person sees them, rendered on the null host and compared with their
// reference pictures: the main book menu, the books in pinyin order, and a page of English and
// of Chinese text under the reader's title bar with its progress.
#include "musicdb/music_db.h"
#include "tests/app/book/book_fixture.h"

namespace book_test {
namespace {

class Pictures : public BookBench {
protected:
    void SetUp() override {
        BookBench::SetUp();
        txt_set_width_measure(nullptr);  // the real font's widths, as the pictures show
    }
    qn_listview* open_list(const char* name, const char16_t* key) {
        ::testing::internal::CaptureStdout();
        qn_listview* lv = qn_listview_create(a, name, key);
        ::testing::internal::GetCapturedStdout();
        return lv;
    }
    // The reader's page once its list is ready (the first draw may only say "Loading...").
    ::testing::AssertionResult page_shot(const std::u16string& path, const std::string& name) {
        qn_listview* lv = open_reader(path);
        if (!lv) return ::testing::AssertionFailure() << "no reader";
        render();
        qn_activity_invalidate_view(a, lv->view, nullptr, 0);
        return shot(name);
    }
};

TEST_F(Pictures, MainMenuAndBookList) {
    ASSERT_NE(open_list("vg_listview_main_book", u"book"), nullptr);
    EXPECT_TRUE(shot("book_main_menu"));
    for (const auto& [path, name] : std::vector<std::pair<std::u16string, std::u16string>>{
             {u"a:\\book\\b.txt", u"\u897F\u6E38\u8BB0"},  // xi you ji
             {u"a:\\book\\a.txt", u"Alice in Wonderland"},
             {u"a:\\book\\c.txt", u"\u7EA2\u697C\u68A6"},  // hong lou meng
             {u"a:\\book\\d.txt", u"Moby Dick"}})
        add_book(path, name);
    ASSERT_NE(open_list("vg_listview_book_list", u"book"), nullptr);
    EXPECT_TRUE(shot("book_list_pinyin"));
}

TEST_F(Pictures, PagesOfEnglishAndChineseText) {
    const std::u16string english =
        u"Chapter One\r\n\r\nThe river ran slow and brown under the old stone bridge, and on its "
        u"banks the willows leaned so far over the water that their leaves drew long lines on "
        u"the surface. Nobody in the village could remember when the bridge was built.\r\n\r\n"
        u"Every morning the baker's daughter crossed it with a basket of bread for the mill.\r\n";
    std::u16string text;
    for (int i = 0; i < 6; ++i) text += english;
    EXPECT_TRUE(
        page_shot(write_book("english.txt", encode(text, encoding::utf8)), "book_page_english"));
    close_reader();
    const std::u16string chinese =
        u"\u7B2C\u4E00\u7AE0\r\n\r\n\u6CB3\u6C34\u5728\u53E4\u8001\u7684\u77F3\u6865\u4E0B"
        u"\u7F13\u7F13\u6D41\u8FC7\uFF0C\u5CB8\u8FB9\u7684\u67F3\u6811\u5782\u5411\u6C34\u9762"
        u"\uFF0C\u67F3\u53F6\u5728\u6C34\u4E0A\u753B\u51FA\u957F\u957F\u7684\u7EBF\u6761\u3002"
        u"\u6751\u91CC\u6CA1\u6709\u4EBA\u8BB0\u5F97\u8FD9\u5EA7\u6865\u662F\u4EC0\u4E48\u65F6"
        u"\u5019\u5EFA\u7684\u3002\r\n\r\n";
    text.clear();
    for (int i = 0; i < 8; ++i) text += chinese;
    EXPECT_TRUE(
        page_shot(write_book("chinese.txt", encode(text, encoding::gbk)), "book_page_chinese"));
}

TEST_F(Pictures, BookmarkMenuOverTheReader) {
    std::u16string text;
    for (int i = 0; i < 30; ++i) text += u"The river ran slow and brown under the old stone bridge.\r\n";
    qn_listview* lv = open_reader(write_book("menu.txt", encode(text, encoding::utf8)));
    ASSERT_NE(lv, nullptr);
    render();
    qn_activity_invalidate_view(a, lv->view, nullptr, 0);
    ::testing::internal::CaptureStdout();
    qn_bookmark_menu_dialog_show(a);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(shot("book_bookmark_menu"));
}

}  // namespace
}  // namespace book_test
