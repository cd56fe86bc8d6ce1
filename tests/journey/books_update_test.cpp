// The book update from the side menu's Books: the dialog counts the books of the card, one for
// each text file of the user's (the device's own answer files on the card are none), says "book"
// for one, and once it has finished its spinner gives way to a resting mark (the picture is
// taken when the dialog has logged the finished state, once the screen rests).
#include <fstream>

#include "tests/journey/journey.h"

namespace {

constexpr int kBooksEntryY = 380;  // the side menu at its end
constexpr int kUpdateRowY = 108;   // the book menu's first row: the update
constexpr int kDialog[] = {24, 140, 312, 200};

bool matches(const qn_test::image& shot, const std::string& reference) {
    std::vector<uint32_t> part(size_t(kDialog[2]) * size_t(kDialog[3]));
    for (int y = 0; y < kDialog[3]; ++y)
        for (int x = 0; x < kDialog[2]; ++x)
            part[size_t(y) * size_t(kDialog[2]) + size_t(x)] =
                shot.pixels[size_t(kDialog[1] + y) * size_t(shot.width) + size_t(kDialog[0] + x)];
    return qn_test::matches_reference(reference, part.data(), kDialog[2], kDialog[3], kDialog[2]);
}

// From the side menu at its end: Books, its update, the dialog at rest once it has finished.
qn_test::image update_books(qn_journey::player& p, const std::string& name) {
    qn_journey::open_side_menu_at_end(p);
    p.tap(150, kBooksEntryY);
    if (!p.wait_log("create wmtview=vg_listview_main_book")) return {};
    p.shot("book_menu");  // at rest: a tap while it slides in is taken by the slide
    p.tap(150, kUpdateRowY);
    if (!p.wait_log("create wmtview=vg_dialog_music_update")) return {};
    // Taken once the dialog shows the update finished (the spinner's frames alone could run
    // past the shot's guard on a busy machine).
    if (!p.wait_log("qn_music_update: update finished shown")) return {};
    return p.shot(name);
}

}  // namespace

TEST(Journey, BooksUpdate) {
    qn_journey::tree tree("books_update");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music());  // one book, "book/Harbour Tales.txt"
    // The staged card holds the device's "result/wifi_result.txt" as well.
    ASSERT_TRUE(std::filesystem::exists(tree.data("sys/result/wifi_result.txt")));
    const std::vector<std::string> more = {"book/Second.txt", "book/Third.txt",
                                           "Notes/Field notes.txt"};
    for (const std::string& name : more) {
        const auto path = tree.data("sys/" + name);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "A few lines of a book.\nAnd one more.\n";
    }
    {
        qn_journey::player p(tree, "four");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(qn_journey::choose_english(p));
        const qn_test::image done = update_books(p, "done");
        ASSERT_FALSE(done.pixels.empty()) << "the dialog never rests";
        EXPECT_TRUE(matches(done, "journey_books_update_four"));  // "4 books added"
        ASSERT_TRUE(p.wait_log("remove wmtview=vg_dialog_music_update"));
        EXPECT_EQ(p.quit(), 0);
    }
    for (const std::string& name : more) std::filesystem::remove(tree.data("sys/" + name));
    qn_journey::player p(tree, "one");
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_log("qn_listview_create"));
    const qn_test::image done = update_books(p, "done");
    ASSERT_FALSE(done.pixels.empty()) << "the dialog never rests";
    EXPECT_TRUE(matches(done, "journey_books_update_one"));  // "1 book added"
    EXPECT_EQ(p.quit(), 0);
}
