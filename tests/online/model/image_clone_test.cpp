// Pictures (bytes, save, identity by class and size) and the deep copies and identity of lists
// and paged lists.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "online/model/model_private.h"
#include "tests/online/model/model_fixture.h"

using namespace qn_model_test;
namespace fs = std::filesystem;

namespace {

// The values start 3, 10, 17 and wrap modulo 256. The same n gives the same bytes, so a test can
// rebuild its expected content.
std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + 3);
    return v;
}

// A file that cannot be opened yields an empty vector rather than an error, so comparing with
// known bytes also proves that the file exists.
std::vector<uint8_t> file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The model's methods are called through the object and take it again as their first argument,
// which is why image.get() is repeated. The returned pointer owns the image and deletes it at the
// end of the test.
obj_ptr<tidal_image> make_image(const std::vector<uint8_t>& bytes, int w, int h, const char* uuid) {
    obj_ptr<tidal_image> image(static_cast<tidal_image*>(obj_new(&tidal_image_class)));
    EXPECT_EQ(image->set_data(image.get(), bytes.data(), int32_t(bytes.size())), 0);
    image->set_uuid(image.get(), uuid);
    image->set_size(image.get(), w, h);
    return image;
}

// The process id in the name keeps test programs running at the same time apart. The destructor
// removes the whole tree, also when an ASSERT leaves the test early.
struct TempDir {
    fs::path path = fs::temp_directory_path() / ("qn_model_" + std::to_string(getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

std::vector<size_t> g_pieces;
// Has the parameters and result of fwrite, and reports every piece as fully written. It ignores
// the stream, so the test can pass null for it.
size_t record_piece(const void*, size_t one, size_t count, FILE*) {
    g_pieces.push_back(one * count);
    return count;
}
// The piece is recorded before the length is checked, so the third call already sees a size of 3
// and answers 0. Calls one and two succeed.
size_t refuse_third(const void*, size_t, size_t count, FILE*) {
    g_pieces.push_back(count);
    return g_pieces.size() == 3 ? 0 : count;
}

TEST(ModelImage, WritesInPiecesOfAtMost1024) {
    const auto bytes = pattern(2500);
    g_pieces.clear();
    // 2500 bytes split into 1024 + 1024 + 452, and the answer is the total written.
    EXPECT_EQ(model_write_pieces(bytes.data(), bytes.size(), nullptr, record_piece), 2500u);
    EXPECT_EQ(g_pieces, (std::vector<size_t>{1024, 1024, 452}));
    g_pieces.clear();
    const auto many = pattern(4000);
    // 4000 bytes would need four pieces. The third is refused, so the answer counts only the two
    // that went through: 2 * 1024 = 2048.
    EXPECT_EQ(model_write_pieces(many.data(), many.size(), nullptr, refuse_third), 2048u);
    EXPECT_EQ(g_pieces.size(), 3u);  // nothing is tried after a refused piece
}

TEST(ModelImage, SaveAnswersAndFiles) {
    TempDir dir;
    const auto bytes = pattern(2500);
    auto image = make_image(bytes, 320, 320, "abc");
    EXPECT_EQ(image->dataSize, 2500);
    const fs::path cover = dir.path / "cover.jpg";
    // With overwrite 0 a path that does not exist yet is still written.
    EXPECT_EQ(image->save(image.get(), cover.c_str(), 0), 0);
    EXPECT_EQ(file_bytes(cover), bytes);

    // Overwrite 0 onto an existing file leaves it as it was.
    { std::ofstream(cover, std::ios::binary | std::ios::trunc) << "old"; }
    // The answer is 0 although nothing was written, so a caller cannot tell a kept file from a new
    // one by the result.
    EXPECT_EQ(image->save(image.get(), cover.c_str(), 0), 0);
    EXPECT_EQ(file_bytes(cover).size(), 3u);
    EXPECT_EQ(image->save(image.get(), cover.c_str(), 1), 0);
    EXPECT_EQ(file_bytes(cover), bytes);

    // A null path and an image without data both answer 14, while a path whose directory does not
    // exist answers 5. The image without data must not leave an empty file behind either.
    EXPECT_EQ(image->save(image.get(), nullptr, 1), 14);
    EXPECT_EQ(image->save(image.get(), (dir.path / "no/such/dir.jpg").c_str(), 1), 5);
    obj_ptr<qobuz_image> empty(static_cast<qobuz_image*>(obj_new(&qobuz_image_class)));
    EXPECT_EQ(empty->save(empty.get(), (dir.path / "none.jpg").c_str(), 1), 14);
    EXPECT_FALSE(fs::exists(dir.path / "none.jpg"));
}

// A disk that fills up mid-write: the child may write only 2000 bytes into any file.
TEST(ModelImage, StoppedWriteAnswers5AndLeavesNoFile) {
    TempDir dir;
    const fs::path cover = dir.path / "cut.jpg";
    // The file size limit holds for the whole process, so it is set in a child and the test
    // program itself stays unlimited.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going over the limit raises SIGXFSZ, which would end the child by default. Ignoring it
        // turns the event into an ordinary failed write that save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // 2000 lies below the 2500 bytes of the image, so the write begins normally and fails part
        // of the way through.
        rlimit limit{2000, 2000};
        setrlimit(RLIMIT_FSIZE, &limit);
        const auto bytes = pattern(2500);
        auto* image = static_cast<tidal_image*>(obj_new(&tidal_image_class));
        image->set_data(image, bytes.data(), int32_t(bytes.size()));
        const int32_t answer = image->save(image, cover.c_str(), 1);
        obj_delete(image);
        // The answer travels to the parent as the exit status. _exit also skips destructors and
        // exit handlers, so the child does not remove the directory that the parent still has to
        // inspect.
        _exit(answer);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit; a child killed by a signal has to fail
    // here first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
    EXPECT_FALSE(fs::exists(cover));
}

// Images are compared by class, width and height, while a clone must match in content and still
// own separate storage.
TEST(ModelImage, CloneDifferAndIsA) {
    const auto bytes = pattern(100);
    auto a = make_image(bytes, 160, 160, "one");
    obj_ptr<tidal_image> copy(static_cast<tidal_image*>(obj_clone(a.get())));
    ASSERT_NE(copy, nullptr);
    // Different addresses with equal bytes show that the picture was copied and not shared.
    EXPECT_NE(copy->data, a->data);
    EXPECT_EQ(std::vector<uint8_t>(copy->data, copy->data + copy->dataSize), bytes);
    EXPECT_EQ(text_or(copy->uuid), "one");
    EXPECT_EQ(copy->width, 160);
    EXPECT_EQ(copy->height, 160);

    auto other_uuid = make_image(pattern(5), 160, 160, "two");
    auto other_size = make_image(bytes, 160, 320, "one");
    // This image has the same 160 by 160 size as the first one, so only its class can make the two
    // differ.
    obj_ptr<qobuz_image> qobuz(static_cast<qobuz_image*>(obj_new(&qobuz_image_class)));
    qobuz->set_size(qobuz.get(), 160, 160);
    struct {
        const char* what;
        const void* other;
        int32_t differs;
    } cases[] = {
        {"itself", a.get(), 0},
        {"same class and size, other uuid and bytes", other_uuid.get(), 0},
        {"its clone", copy.get(), 0},
        {"other size", other_size.get(), 1},
        {"other family", qobuz.get(), 1},
        {"null", nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(obj_differ(a.get(), c.other), c.differs);
    }
    EXPECT_TRUE(obj_is_a(a.get(), &tidal_image_class));
    EXPECT_FALSE(obj_is_a(a.get(), &qobuz_image_class));

    // Replacing the uuid and the bytes keeps one owned copy of each.
    a->set_uuid(a.get(), nullptr);
    EXPECT_EQ(a->uuid, nullptr);
    EXPECT_EQ(a->set_data(a.get(), nullptr, 0), 0);
    EXPECT_EQ(a->dataSize, 0);
}

// Cloning goes all the way down: the page, its texts, its list and each element get new addresses,
// while the values and the item class stay equal.
TEST(ModelClone, ListsAndPagedListsAreDeepCopies) {
    auto page = read_paged<tidal_paged_list>(
        &tidal_paged_list_class, &tidal_artist_class,
        R"({"limit":2,"totalNumberOfItems":9,"source":"S","items":[{"id":1,"name":"a"},{"id":2}]})");
    obj_ptr<tidal_paged_list> copy(static_cast<tidal_paged_list*>(obj_clone(page.get())));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->item_class, &tidal_artist_class);
    EXPECT_EQ(copy->limit, 2);
    EXPECT_EQ(copy->totalNumberOfItems, 9);
    EXPECT_EQ(text_or(copy->source), "S");
    EXPECT_NE(copy->source, page->source);
    ASSERT_NE(copy->items, nullptr);
    // Checked before the elements, since two pages sharing one list would also agree on every
    // value below.
    ASSERT_NE(copy->items, page->items);
    ASSERT_EQ(copy->items->count, 2u);
    auto* first = element<tidal_artist>(copy->items, 0);
    EXPECT_NE(first, element<tidal_artist>(page->items, 0));
    EXPECT_EQ(first->id, 1);
    EXPECT_EQ(text_or(first->name), "a");
    EXPECT_TRUE(obj_is_a(first, &tidal_artist_class));

    // A paged list is the same only as itself. Its clone differs although the contents are equal,
    // unlike an image and its clone.
    EXPECT_EQ(obj_differ(page.get(), copy.get()), 1);
    EXPECT_EQ(obj_differ(page.get(), page.get()), 0);
    EXPECT_TRUE(obj_is_a(copy.get(), &tidal_paged_list_class));
    EXPECT_FALSE(obj_is_a(copy.get(), &qobuz_paged_list_class));
    // The elements sit in a plain list inside the page, and that list is not a paged list itself.
    EXPECT_FALSE(obj_is_a(copy->items, &tidal_paged_list_class));

    // Two objects read from one reply are still two.
    auto a = read<tidal_track>(&tidal_track_class, R"({"id":3})");
    auto b = read<tidal_track>(&tidal_track_class, R"({"id":3})");
    EXPECT_EQ(obj_differ(a.get(), b.get()), 1);

    // A track's clone carries the cover-cache copyright; a Qobuz track its own album.
    a->copyright = model_copy_text("(c) 2020");
    obj_ptr<tidal_track> ta(static_cast<tidal_track*>(obj_clone(a.get())));
    EXPECT_EQ(text_or(ta->copyright), "(c) 2020");
    // The reply is an album with its tracks nested inside. Each track read from it receives the
    // album's id and image, and the clone has to carry that nested album along as well.
    auto qpage = read_paged<qobuz_paged_list>(
        &qobuz_paged_list_class, &qobuz_track_class,
        R"({"id":"al","image":{"mega":"m"},"tracks":{"items":[{"id":1,"playlist_track_ids":77}]}})");
    obj_ptr<qobuz_paged_list> qcopy(static_cast<qobuz_paged_list*>(obj_clone(qpage.get())));
    auto* track = element<qobuz_track>(qcopy->items, 0);
    EXPECT_EQ(track->playlist_track_ids, 77);
    EXPECT_EQ(text_or(track->album->id), "al");
    EXPECT_EQ(text_or(track->album->image->mega), "m");
    // Equal ids are not enough: the cloned track must have an album object of its own.
    EXPECT_NE(track->album, element<qobuz_track>(qpage->items, 0)->album);
    // A playlist's track list names each entry by "playlist_track_id".
    auto entries = read_paged<qobuz_paged_list>(
        &qobuz_paged_list_class, &qobuz_track_class,
        R"({"tracks":{"items":[{"id":1,"playlist_track_id":4096},{"id":2,"playlist_track_id":1e12}]}})");
    // This key fills the same field as "playlist_track_ids" in the reply above.
    EXPECT_EQ(element<qobuz_track>(entries->items, 0)->playlist_track_ids, 4096);
    // 1e12 does not fit 32 bits and becomes 0 here, whereas a track's id is held at INT32_MAX for
    // the same number.
    EXPECT_EQ(element<qobuz_track>(entries->items, 1)->playlist_track_ids, 0);  // beyond the field
}

}  // namespace
