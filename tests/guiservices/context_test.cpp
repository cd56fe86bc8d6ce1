// The shared context: truncation of kept texts, list marks replaced in place or appended, the
// radio list copied or only its values set, bounds of the radio items, keys without a case.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quarn/guiservices/guiservices.h"
#include "quarn/system/list.h"

namespace {

// Checks the shared context by setting a value under a key and reading it back through the system
// that points to it. The fixture creates a context, publishes it with qn_system_set and undoes
// both afterwards; the set and get calls find the context only through that published system.
// Texts are cut to their limit, while list marks and radio records go into lists the context owns.
class ContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        system.context = qn_context_create();
        ASSERT_NE(system.context, nullptr);
        qn_system_set(&system);
    }
    void TearDown() override {
        // Unpublishing comes before freeing, so the published system never points to a freed
        // context.
        qn_system_set(nullptr);
        qn_context_free(system.context);
    }
    qn_list* marks() {
        qn_list* list = nullptr;
        qn_context_get(QN_CONTEXT_LIST_MARKS, &list);
        return list;
    }
    qn_system system{};
};

// One list mark as a full fixed-size record whose start is the key text. The array is zeroed,
// which supplies the terminator that the copy of the characters leaves out.
struct mark {
    // The constant counts bytes and a char16_t takes two, hence the division.
    char16_t key[QN_CONTEXT_LIST_MARK_BYTES / 2] = {};
    explicit mark(const char16_t* k, char16_t tag) {
        std::u16string s(k);
        std::copy(s.begin(), s.end(), key);
        // Lies far behind the key's terminator, so it arrives only if the whole record is copied
        // and not just the text.
        key[1000] = tag;  // stands for the list's own position data
    }
};

TEST_F(ContextTest, StartModeKeepsAtMost63Characters) {
    char out[QN_CONTEXT_START_MODE_BYTES];
    ASSERT_EQ(qn_context_set(QN_CONTEXT_START_MODE, "launcher"), 0);
    ASSERT_EQ(qn_context_get(QN_CONTEXT_START_MODE, out, int32_t(sizeof out)), 0);
    EXPECT_STREQ(out, "launcher");
    // Seventy characters exceed the limit by seven, so the text read back must hold exactly 63.
    const std::string long_mode(70, 'x');
    qn_context_set(QN_CONTEXT_START_MODE, long_mode.c_str());
    qn_context_get(QN_CONTEXT_START_MODE, out, int32_t(sizeof out));
    EXPECT_EQ(std::string(out), std::string(63, 'x'));
}

// Setting album, all, album leaves two records, the first now tagged c. Empty keys do not match
// each other, so two of them raise the count to four. Each mark is a temporary that ends with its
// statement, so the context has to copy it.
TEST_F(ContextTest, ListMarksReplaceInPlaceButEmptyKeysAppend) {
    qn_context_set(QN_CONTEXT_LIST_MARKS, mark(u"album", 'a').key);
    qn_context_set(QN_CONTEXT_LIST_MARKS, mark(u"all", 'b').key);
    qn_context_set(QN_CONTEXT_LIST_MARKS, mark(u"album", 'c').key);
    ASSERT_EQ(qn_list_get_count(marks()), 2);
    auto* first = static_cast<const char16_t*>(qn_list_get(marks(), 0));
    EXPECT_EQ(std::u16string(first), u"album");
    EXPECT_EQ(first[1000], u'c');
    qn_context_set(QN_CONTEXT_LIST_MARKS, mark(u"", 'd').key);
    qn_context_set(QN_CONTEXT_LIST_MARKS, mark(u"", 'e').key);
    EXPECT_EQ(qn_list_get_count(marks()), 4);
}

TEST_F(ContextTest, RadioListCopiesOrOnlySetsTheValues) {
    qn_list* source = qn_list_create(8, QN_CONTEXT_MEDIA_RECORD_BYTES, 8);
    // Each record must fill the item size completely, since the list takes that many bytes from
    // the pointer.
    std::string record(QN_CONTEXT_MEDIA_RECORD_BYTES, 'r');
    qn_list_append(source, record.data());
    qn_list_append(source, record.data());
    qn_context_set(QN_CONTEXT_RADIO_LIST, source, 1, 2, 3);

    qn_list* radio = nullptr;
    int32_t a = 0, b = 0, c = 0;
    qn_context_get(QN_CONTEXT_RADIO_LIST, &radio, &a, &b, &c);
    EXPECT_EQ(qn_list_get_count(radio), 2);
    EXPECT_NE(radio, source);

    // A null list means that the two copied records stay and only the three values change.
    qn_context_set(QN_CONTEXT_RADIO_LIST, static_cast<qn_list*>(nullptr), 4, 5, 6);
    qn_context_get(QN_CONTEXT_RADIO_LIST, &radio, &a, &b, &c);
    EXPECT_EQ(qn_list_get_count(radio), 2);
    // Packs the values into decimal digits, so 4, 5 and 6 must give 456 and a swapped pair would
    // show.
    EXPECT_EQ(a * 100 + b * 10 + c, 456);

    void* item = nullptr;
    // With two records the valid indexes are 0 and 1; these are the nearest ones outside.
    for (int32_t index : {-1, 2}) {
        // Starts from a non-null pointer, so the null seen afterwards must have been written by
        // the call.
        item = &a;
        qn_context_get(QN_CONTEXT_RADIO_ITEM, index, &item);
        EXPECT_EQ(item, nullptr) << index;
    }
    qn_context_get(QN_CONTEXT_RADIO_ITEM, 1, &item);
    EXPECT_NE(item, nullptr);

    // Unlike a null list, an empty one does replace the records. The pointer fetched earlier shows
    // the new count, so the context keeps the same list object.
    qn_list* empty = qn_list_create(8, QN_CONTEXT_MEDIA_RECORD_BYTES, 8);
    qn_context_set(QN_CONTEXT_RADIO_LIST, empty, 0, 0, 0);
    EXPECT_EQ(qn_list_get_count(radio), 0);
    qn_list_destroy(empty);
    qn_list_destroy(source);
}

TEST_F(ContextTest, KeysWithoutACaseAndNoSystem) {
    // For a key without a case the setter answers -1 but the getter answers 0, so a getter's 0
    // does not prove that a value was delivered.
    EXPECT_EQ(qn_context_set(QN_CONTEXT_RADIO_VALUE_A, 1), -1);
    EXPECT_EQ(qn_context_set(QN_CONTEXT_RADIO_ITEM, 1), -1);
    EXPECT_EQ(qn_context_get(QN_CONTEXT_RADIO_VALUE_B), 0);
    // The lock was released: the next call works.
    char out[QN_CONTEXT_START_MODE_BYTES] = "?";
    qn_context_set(QN_CONTEXT_START_MODE, "player");
    EXPECT_EQ(qn_context_get(QN_CONTEXT_START_MODE, out, int32_t(sizeof out)), 0);
    EXPECT_STREQ(out, "player");

    qn_system_set(nullptr);
    EXPECT_EQ(qn_context_set(QN_CONTEXT_START_MODE, "launcher"), -1);
    EXPECT_EQ(qn_context_get(QN_CONTEXT_START_MODE, out, int32_t(sizeof out)), -1);
}

TEST_F(ContextTest, ExplorerPathKeepsAtMost511Units) {
    const std::u16string path(600, u'p');
    qn_context_set(QN_CONTEXT_EXPLORER_PATH, path.c_str());
    // The buffer is larger than the limit, so the cut to 511 comes from the context. The question
    // marks would show up in the text if the terminator were missing.
    std::u16string out(QN_CONTEXT_EXPLORER_UNITS + 8, u'?');
    qn_context_get(QN_CONTEXT_EXPLORER_PATH, out.data(), int32_t(out.size()));
    EXPECT_EQ(std::u16string(out.c_str()), std::u16string(511, u'p'));
}

}  // namespace
