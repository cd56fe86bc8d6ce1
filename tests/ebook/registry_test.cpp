// The rules the four handler registries share, the virtual files' path and table limits, and
// the document-driver registry's extension choice and forwarding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ebook/ebook.h"
#include "tests/fs/data_tree.h"

namespace {

// One registry seen through its register and unregister calls, its size and a valid table.
struct registry_row {
    const char* what;
    // Bounds the loop that fills the table, so it has to be the registry's real capacity.
    int32_t slots;
    int32_t (*init)(void);
    // Takes an untyped table so that four different handler types fit one signature. Each row's
    // lambda casts the pointer back, so `ops` must point to the type that lambda expects.
    int32_t (*add)(const void* ops, const char* name);
    int32_t (*remove)(const char* name);
    const void* ops;
    // Has to match init exactly. With a value too high, a slot stays free and "one_more" is
    // accepted; with one too low, the filling loop runs out of room and its assertion fails.
    int32_t built_in;  // slots init fills
};

// The four tables are all zero. That is enough here, because registering asks for a non-null
// pointer and a valid name, and the registry test never opens anything through them.
const vfile_ops kVfileOps = {};
const codec_ops kCodecOps = {};
const fontdrv_ops kFontOps = {};
const docdrv_ops kDocOps = {};

const registry_row kRegistries[] = {
    {"virtual files", VFILE_BACKENDS, vfile_init,
     [](const void* o, const char* n) {
         return vfile_register(static_cast<const vfile_ops*>(o), n);
     },
     vfile_unregister, &kVfileOps, 1},
    {"codecs", CODEC_SLOTS, codec_init,
     [](const void* o, const char* n) {
         return codec_register(static_cast<const codec_ops*>(o), n);
     },
     codec_unregister, &kCodecOps, 20},
    {"font drivers", FONTDRV_SLOTS, fontdrv_init,
     [](const void* o, const char* n) {
         return fontdrv_register(static_cast<const fontdrv_ops*>(o), n);
     },
     fontdrv_unregister, &kFontOps, 1},
    {"document drivers", DOCDRV_SLOTS, docdrv_init,
     [](const void* o, const char* n) {
         return docdrv_register(static_cast<const docdrv_ops*>(o), n);
     },
     docdrv_unregister, &kDocOps, 1},
};

// Init runs first for each row so that the count starts from `built_in`. The add and remove of
// "ELEVENCHARS" cancel out, which leaves exactly slots minus built_in places for the loop.
TEST(Registries, ShareNameLengthNullFullAndAbsentRules) {
    for (const registry_row& r : kRegistries) {
        SCOPED_TRACE(r.what);
        r.init();
        // Twelve characters is one more than a name may have; the eleven of "ELEVENCHARS" below
        // are accepted.
        EXPECT_EQ(r.add(r.ops, "TWELVE_CHARS"), -2);
        EXPECT_EQ(r.add(nullptr, "X"), -1);
        EXPECT_EQ(r.add(r.ops, nullptr), -1);
        EXPECT_EQ(r.remove(nullptr), -1);
        // Length is judged before the lookup: this name is not registered either, yet the answer
        // is -2 and not -3.
        EXPECT_EQ(r.remove("TWELVE_CHARS"), -2);
        EXPECT_EQ(r.remove("absent"), -3);
        EXPECT_EQ(r.add(r.ops, "ELEVENCHARS"), 0);
        EXPECT_EQ(r.remove("elevenchars"), 0);  // case does not count
        EXPECT_EQ(r.remove("ELEVENCHARS"), -3);
        // Duplicates are allowed until the table is full; then -3.
        for (int32_t i = r.built_in; i < r.slots; ++i) ASSERT_EQ(r.add(r.ops, "dup"), 0) << i;
        // The name and table are valid, so -3 can here mean nothing but a full table.
        EXPECT_EQ(r.add(r.ops, "one_more"), -3);
        EXPECT_EQ(r.remove("DUP"), 0);
        EXPECT_EQ(r.add(r.ops, "one_more"), 0);  // the freed slot is taken again
    }
}

// A backend that records the paths handed to it and opens only paths holding a '+'.
std::vector<std::string> g_paths;
// Records the path before deciding, so refused opens show up in g_paths too. The returned handle
// is the path pointer itself; it merely has to be non-null, as record_close ignores it.
void* record_open(const char* path, const char*) {
    g_paths.push_back(path);
    return std::string(path).find('+') != std::string::npos ? const_cast<char*>(path) : nullptr;
}
int32_t record_close(void*) { return 0; }
vfile_ops recording_ops() {
    // The remaining handlers stay null, so tests may call nothing but open and close on a file of
    // this backend.
    vfile_ops ops{};
    ops.open = record_open;
    ops.close = record_close;
    return ops;
}
const vfile_ops kRecording = recording_ops();

TEST(VirtualFiles, PathsGoWholeToTheBackendNamedFile) {
    vfile_init();
    ASSERT_EQ(vfile_unregister("file"), 0);
    // The '+' would make the recording backend accept this path, but it is not registered yet and
    // the built-in one has just been removed.
    EXPECT_EQ(vfile_open("a:\\+.txt", "rb"), nullptr);  // "FILE" is gone
    ASSERT_EQ(vfile_register(&kRecording, "file"), 0);
    struct {
        const char* path;
        // Whether the path reached the backend. No row holds a '+', so vfile_open returns null for
        // all of them, and g_paths alone tells a refusal by the layer from a refusal by the
        // backend.
        bool handed;
    } const rows[] = {
        {"a:\\book.txt", true},           {"mem://x", true},
        {"z:\\fonts\\default.ttf", true}, {"elevenchars:x", true},  // ':' at position 11
        {"twelve_chars:x", false},        {"book.txt", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        g_paths.clear();
        EXPECT_EQ(vfile_open(row.path, "rb"), nullptr);
        EXPECT_EQ(g_paths,
                  row.handed ? std::vector<std::string>{row.path} : std::vector<std::string>{});
    }
    // A null path must be stopped before the backend, since record_open builds a std::string from
    // it.
    EXPECT_EQ(vfile_open(nullptr, "rb"), nullptr);
    // This path would be accepted for its '+', so the null result comes from the missing mode.
    EXPECT_EQ(vfile_open("a:\\+", nullptr), nullptr);
}

TEST(VirtualFiles, SixteenOpenFilesAndFailedOpensTakeNoRecord) {
    vfile_init();
    vfile_unregister("FILE");
    vfile_register(&kRecording, "File");
    // If a failed open kept its record, these would use up the table and the loop below could not
    // open VFILE_OPEN_MAX files.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(vfile_open("a:\\missing", "rb"), nullptr);
    std::vector<vfile*> open;
    for (int i = 0; i < VFILE_OPEN_MAX; ++i) {
        open.push_back(vfile_open("a:\\+", "rb"));
        ASSERT_NE(open.back(), nullptr) << i;
    }
    EXPECT_EQ(vfile_open("a:\\+", "rb"), nullptr);
    EXPECT_EQ(vfile_close(open[5]), 0);
    // The table was full, so record 5 is the one free place and the same pointer has to come back.
    EXPECT_EQ(vfile_open("a:\\+", "rb"), open[5]);  // lowest free record first
    // A null handle is tolerated everywhere.
    char byte = 0;
    EXPECT_EQ(vfile_close(nullptr), -1);
    EXPECT_EQ(vfile_read(nullptr, &byte, 1), 0);
    EXPECT_EQ(vfile_write(nullptr, &byte, 1), 0);
    EXPECT_EQ(vfile_seek(nullptr, 0, 0), -1);
    EXPECT_EQ(vfile_tell(nullptr), 0);
    EXPECT_EQ(vfile_control(nullptr, 0, 0), -1);
}

class FileBackend : public qf_test::DataTree {};

TEST_F(FileBackend, ReadsWritesAndSeeksThroughTheFileLayer) {
    write("sys/book/a.txt", "hello world");
    // Brings back the built-in file backend, which the tests above replace with the recording one.
    vfile_init();
    vfile* f = vfile_open("a:\\book\\a.txt", "rb");
    ASSERT_NE(f, nullptr);
    char buffer[16] = {};
    EXPECT_EQ(vfile_seek(f, 6, 0), 0);
    // The text has 11 bytes and the position is 6, so 5 of the 16 bytes asked for arrive. The
    // zeroed buffer supplies the terminator for the string comparison.
    EXPECT_EQ(vfile_read(f, buffer, 16), 5);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(vfile_tell(f), 11);
    EXPECT_EQ(vfile_control(f, 1, 2), -1);
    EXPECT_EQ(vfile_close(f), 0);
    EXPECT_EQ(vfile_open("a:\\book\\missing.txt", "rb"), nullptr);
    vfile* w = vfile_open("a:\\new.bin", "wb");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(vfile_write(w, "abc", 3), 3);
    // Closed before the host reads the file back, so that no written byte can still wait in a
    // buffer.
    vfile_close(w);
    EXPECT_EQ(read("sys/new.bin"), "abc");
}

// A document driver that opens anything.
void* doc_open(const char*, const char*, const char*, int32_t) {
    // A non-null marker that is never dereferenced; doc_close ignores it.
    return reinterpret_cast<void*>(1);
}
int32_t doc_close(void*) { return 0; }

TEST(DocumentDrivers, ChooseTheDriverByTheLastExtension) {
    docdrv_init();
    docdrv_ops ops{};
    ops.open = doc_open;
    ops.close = doc_close;
    // Ten characters, within the limit of eleven. The backslash is there to show that the
    // extension search does not stop at a folder separator.
    ASSERT_EQ(docdrv_register(&ops, "books\\file"), 0);
    ASSERT_EQ(docdrv_register(&ops, "ELEVENCHARS"), 0);
    struct {
        const char* path;
        bool opens;
    } const rows[] = {
        {"a:\\x.ElevenChars", true},  {"a:\\x.twelve_chars", false}, {"a:\\book", false},
        {"a:\\my.books\\file", true},  // the extension runs to the end: "books\file"
        {"a:\\book.", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        // The driver accepts anything, so null means that no driver was chosen: the extension was
        // too long, absent or empty.
        EXPECT_EQ(docdrv_open(row.path, "rb", "a:\\msyh.ttf", 16) != nullptr, row.opens);
    }
    EXPECT_EQ(docdrv_open(nullptr, "rb", nullptr, 16), nullptr);
}

TEST(DocumentDrivers, NullSlotAnswersWithoutCallingAnything) {
    doc_line_list list = {};
    glyph_info glyph = {};
    bmk_head heads[1];
    char buffer[BMK_RECORD];
    // Kept out of the array below because it answers a line count, 0, instead of -1.
    EXPECT_EQ(docdrv_get_lines(nullptr, &list, 1), 0);
    const int32_t minus_one[] = {
        docdrv_close(nullptr),
        docdrv_seek(nullptr, 1, 0),
        docdrv_tell(nullptr),
        docdrv_control(nullptr, 0, 0),
        docdrv_set_font(nullptr, "a:\\x.ttf", 16),
        docdrv_set_font_style(nullptr, 1),
        docdrv_get_font_style(nullptr),
        docdrv_set_text_size(nullptr, 1),
        docdrv_get_text_size(nullptr),
        docdrv_glyph_metrics(nullptr, u'A', &glyph),
        docdrv_set_param(nullptr, 1),
        docdrv_get_param(nullptr),
        docdrv_set_line_width(nullptr, 1),
        docdrv_get_text_length(nullptr),
        docdrv_set_codec(nullptr, 1),
        docdrv_get_codec(nullptr),
        docdrv_bmk_read(nullptr, buffer, 1),
        docdrv_bmk_write(nullptr, buffer, 1),
        docdrv_bmk_seek(nullptr, 0, 0),
        docdrv_bmk_tell(nullptr),
        docdrv_bmk_delete(nullptr, 1),
        docdrv_bmk_find(nullptr, -1, 0, heads, 0),
        docdrv_bmk_set_max(nullptr, 1),
        docdrv_bmk_get_max(nullptr),
    };
    // The index printed on failure is the position in the list, with docdrv_close as 0.
    for (size_t i = 0; i < std::size(minus_one); ++i) EXPECT_EQ(minus_one[i], -1) << i;
}

class TextDriver : public qf_test::DataTree {};

TEST_F(TextDriver, OpensTxtInAnyCaseAndNeedsInitAgainAfterClose) {
    write("sys/book.txt", "line\n");
    write("sys/BOOK2.TXT", "line\n");
    fontdrv_init();
    fontdrv_unregister("TTF");  // the reader's engine runs without font drivers
    vfile_init();
    codec_init();
    docdrv_init();
    // The font file does not exist in the data tree, and the open succeeds all the same.
    docdrv_slot* doc = docdrv_open("a:\\book.txt", "rb", "a:\\msyh.ttf", 16);
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->name, "TXT");
    // The bookmark operations answer as for a missing store.
    char record[BMK_RECORD] = {};
    EXPECT_EQ(docdrv_bmk_read(doc, record, 1), 0);
    EXPECT_EQ(docdrv_bmk_write(doc, record, 1), 0);
    EXPECT_EQ(docdrv_bmk_delete(doc, 1), 0);
    EXPECT_EQ(docdrv_bmk_find(doc, -1, 0, nullptr, 0), 0);
    EXPECT_EQ(docdrv_bmk_seek(doc, 0, 0), -1);
    EXPECT_EQ(docdrv_bmk_tell(doc), -1);
    EXPECT_EQ(docdrv_bmk_set_max(doc, 5), -1);
    EXPECT_EQ(docdrv_bmk_get_max(doc), -1);
    EXPECT_EQ(docdrv_control(doc, 0, 0), -1);
    EXPECT_EQ(docdrv_close(doc), 0);
    // The file was written above, so this failure comes from the state after the close. Running
    // the three inits again makes the same open succeed.
    EXPECT_EQ(docdrv_open("a:\\BOOK2.TXT", "rb", "a:\\msyh.ttf", 16), nullptr);
    vfile_init();
    codec_init();
    docdrv_init();
    doc = docdrv_open("a:\\BOOK2.TXT", "rb", "a:\\msyh.ttf", 16);
    ASSERT_NE(doc, nullptr);
    docdrv_close(doc);
}

}  // namespace
