// The reading rules every model class shares: how each field kind takes what a reply holds,
// whatever its kind, and the list readers.
#include <climits>
#include <cmath>

#include "tests/online/model/model_fixture.h"

using namespace qn_model_test;

namespace {

// Has to differ from 0, because an empty list with a count of 0 is a result of its own.
constexpr int kAbsent = -1;

// One reply read as a tidal_track, with the values four of its fields must then have. Between them
// these fields cover the integer, text, floating-point and list kinds.
struct ReadCase {
    const char* what;
    const char* json;
    int32_t id;
    // Null and "" are different expectations: the first means no text was read, the second that an
    // empty text was.
    const char* title;  // null: absent
    double replay_gain;
    int artists;  // element count, kAbsent: no list
};

// A value of the wrong kind reads like a missing one, so "5" gives id 0 and 5 gives no title.
// Booleans count as integers but not as floating-point numbers: true gives id 1 yet leaves
// replayGain at 0.0. Fractions are cut toward zero, and numbers outside 32 bits stop at the
// nearest limit, so 1e12 becomes INT32_MAX.
const ReadCase kReadCases[] = {
    {"empty object", "{}", 0, nullptr, 0.0, kAbsent},
    {"null members read as missing", R"({"id":null,"title":null,"replayGain":null,"artists":null})",
     0, nullptr, 0.0, kAbsent},
    {"text for a number, number for a text", R"({"id":"5","title":5,"replayGain":"2.5"})", 0,
     nullptr, 0.0, kAbsent},
    {"objects and arrays for scalars", R"({"id":{},"title":[],"replayGain":[1]})", 0, nullptr, 0.0,
     kAbsent},
    {"names in capitals", R"({"ID":7,"TITLE":"Song","REPLAYGAIN":-1.5})", 7, "Song", -1.5, kAbsent},
    {"true reads 1", R"({"id":true})", 1, nullptr, 0.0, kAbsent},
    {"false reads 0", R"({"id":false,"replayGain":true})", 0, nullptr, 0.0, kAbsent},
    {"3.9 truncates", R"({"id":3.9})", 3, nullptr, 0.0, kAbsent},
    {"-3.9 truncates toward zero", R"({"id":-3.9})", -3, nullptr, 0.0, kAbsent},
    {"1e12 holds at the top", R"({"id":1e12})", INT32_MAX, nullptr, 0.0, kAbsent},
    {"-1e12 holds at the bottom", R"({"id":-1e12})", INT32_MIN, nullptr, 0.0, kAbsent},
    {"empty text stays a text", R"({"title":""})", 0, "", 0.0, kAbsent},
    {"empty array gives an empty list", R"({"artists":[]})", 0, nullptr, 0.0, 0},
    {"mixed list elements", R"({"artists":[{"id":1},2,"x"]})", 0, nullptr, 0.0, 3},
};

TEST(ModelReading, FieldKindsTakeOnlyTheirOwnKind) {
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.what);
        auto track = read<tidal_track>(&tidal_track_class, c.json);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->id, c.id);
        // Both sides go through text_or, so two nulls compare equal while a null and an empty text
        // do not.
        EXPECT_EQ(text_or(track->title), text_or(c.title));
        EXPECT_EQ(track->replayGain, c.replay_gain);
        if (c.artists == kAbsent) {
            EXPECT_EQ(track->artists, nullptr);
        } else {
            ASSERT_NE(track->artists, nullptr);
            // For the mixed row, [{"id":1},2,"x"] must give 3: the number and the text still
            // produce an element each.
            EXPECT_EQ(int(track->artists->count), c.artists);
        }
        // The album reference is made whatever the reply holds; nothing else nests.
        ASSERT_NE(track->album, nullptr);
        EXPECT_EQ(track->created, nullptr);
        EXPECT_EQ(track->copyright, nullptr);
    }
}

// The getters of the two families share their signatures, so one loop can run both through the
// same checks.
TEST(ModelReading, GettersOfBothFamiliesAgree) {
    auto j = parse(R"({"n":2.5,"t":"x","b":true})");
    for (auto get_int : {tidal_json_get_int, qobuz_json_get_int}) {
        // Asking for "N" finds the member "n", because names match without regard to case; 2.5 is
        // then cut to 2.
        EXPECT_EQ(get_int(j.get(), "N"), 2);
        EXPECT_EQ(get_int(j.get(), "b"), 1);
        EXPECT_EQ(get_int(j.get(), "t"), 0);
        // A null object reads like one without the member.
        EXPECT_EQ(get_int(nullptr, "n"), 0);
    }
    for (auto get_double : {tidal_json_get_double, qobuz_json_get_double}) {
        EXPECT_EQ(get_double(j.get(), "n"), 2.5);
        // A boolean is no number for this getter, although the integer getter above reads the same
        // member as 1.
        EXPECT_EQ(get_double(j.get(), "b"), 0.0);
    }
    for (auto get_string : {tidal_json_get_string, qobuz_json_get_string}) {
        // The getter returns a text that belongs to the caller, hence the free below. Where it
        // returns null there is nothing to free.
        char* t = get_string(j.get(), "T");
        EXPECT_EQ(text_or(t), "x");
        std::free(t);
        EXPECT_EQ(get_string(j.get(), "n"), nullptr);
        EXPECT_EQ(get_string(j.get(), "missing"), nullptr);
    }
}

// String lists drop what does not fit, object lists keep a place for every element, and a class
// that may not be an element gives no list at all.
TEST(ModelReading, ListReaders) {
    auto mixed = parse(R"(["a",1,"b",null,{"s":"c"}])");
    for (auto string_list : {tidal_json_string_list, qobuz_json_string_list}) {
        obj_ptr<obj_list> list(string_list(mixed.get()));
        ASSERT_NE(list, nullptr);
        // Only the two texts survive. Positions therefore shift: "b" is element 2 of the reply but
        // element 1 of the list.
        EXPECT_EQ(strings_of(list.get()), (std::vector<std::string>{"a", "b"}));
        // A null array gives null, not an empty list.
        EXPECT_EQ(string_list(nullptr), nullptr);
    }

    // An element of the wrong kind still gives an object, with every field empty.
    auto objects = parse(R"([{"id":4,"name":"A"},9])");
    // The 9 is not dropped as it would be from a string list. It becomes a reference with id 0 and
    // no name, so the count stays at 2.
    obj_ptr<obj_list> refs(tidal_json_object_list(&tidal_artist_ref_class, objects.get()));
    ASSERT_NE(refs, nullptr);
    ASSERT_EQ(refs->count, 2u);
    EXPECT_EQ(element<tidal_artist_ref>(refs.get(), 0)->id, 4);
    EXPECT_EQ(element<tidal_artist_ref>(refs.get(), 1)->id, 0);
    EXPECT_EQ(element<tidal_artist_ref>(refs.get(), 1)->name, nullptr);
    obj_ptr<obj_list> qrefs(
        qobuz_json_object_list(&qobuz_artist_ref_class, objects.get(), nullptr));
    ASSERT_NE(qrefs, nullptr);
    EXPECT_EQ(qrefs->count, 2u);

    // The members of an object count as its elements; a scalar has none.
    auto members = parse(R"({"x":{"id":1},"y":{"id":2}})");
    obj_ptr<obj_list> from_object(tidal_json_object_list(&tidal_name_class, members.get()));
    ASSERT_NE(from_object, nullptr);
    EXPECT_EQ(from_object->count, 2u);
    auto scalar = parse("12");
    // The scalar 12 gives a list with no elements, whereas the null pointer at the end of this
    // test gives no list.
    obj_ptr<obj_list> from_scalar(tidal_json_object_list(&tidal_name_class, scalar.get()));
    ASSERT_NE(from_scalar, nullptr);
    EXPECT_EQ(from_scalar->count, 0u);

    // Classes never read as list elements, and the other family's classes, give no list.
    const obj_class* refused_tidal[] = {&tidal_image_class,
                                        &tidal_error_class,
                                        &tidal_session_class,
                                        &tidal_subscription_class,
                                        &tidal_paged_list_class,
                                        &qobuz_track_class,
                                        nullptr};
    // The array passed here is the one that was read successfully above, so the null result comes
    // from the class alone.
    for (const obj_class* cls : refused_tidal)
        EXPECT_EQ(tidal_json_object_list(cls, objects.get()), nullptr);
    const obj_class* refused_qobuz[] = {&qobuz_image_class,      &qobuz_image_links_class,
                                        &qobuz_error_class,      &qobuz_session_class,
                                        &qobuz_paged_list_class, &tidal_track_class};
    for (const obj_class* cls : refused_qobuz)
        EXPECT_EQ(qobuz_json_object_list(cls, objects.get(), nullptr), nullptr);
    EXPECT_EQ(tidal_json_object_list(&tidal_track_class, nullptr), nullptr);
}

// The item class is fixed when the page is made and is not taken from the reply. Without one
// obj_new answers null, and because of that paged lists are made through read_paged.
TEST(ModelReading, PagedListNeedsItsItemClass) {
    EXPECT_EQ(obj_new(&tidal_paged_list_class, nullptr), nullptr);
    EXPECT_EQ(obj_new(&qobuz_paged_list_class, nullptr), nullptr);
    auto page = read_paged<tidal_paged_list>(&tidal_paged_list_class, &tidal_track_class,
                                             R"({"limit":5,"offset":10,"source":"s"})");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->limit, 5);
    EXPECT_EQ(page->offset, 10);
    EXPECT_EQ(text_or(page->source), "s");
    // A reply without "items" leaves the list null, while the item class is already set and stays.
    EXPECT_EQ(page->items, nullptr);
    EXPECT_EQ(page->item_class, &tidal_track_class);
}

// Every table-driven class reads an empty object to empty fields and survives a clone and a
// delete of what it read from a reply full of members of the wrong kind.
TEST(ModelReading, EveryClassReadsAnythingAndClones) {
    // Members that should be objects hold texts or numbers and the other way round. Some are wrong
    // only one level down, such as "tracks", which is an object whose "items" is a number.
    auto junk = parse(R"({"id":"x","title":1,"item":[],"video":3,"album":"a","artists":{},
        "creator":[],"subscription":1,"user":{"credential":7},"tracks":{"items":5},
        "topHit":{"type":1},"urls":{"a":"b"},"image_rectangle":{"a":"b"},"sources":"s"})");
    for (const char* text : {"{}", "[]", "null", "3"}) {
        auto j = parse(text);
        // The text "null" parses to a tree node of its own, which differs from the null pointer
        // given last; from_json has to take both.
        const cJSON* inputs[] = {j.get(), junk.get(), nullptr};
        for (const cJSON* json : inputs) {
// From one name the macro builds the struct type and, by token pasting, the matching class object.
// Each use is a block of its own, so the object and its clone are deleted before the next class is
// tried. The ASSERT lines leave the whole test on failure, which is why each message names the
// class.
#define TRY(name)                                                    \
    {                                                                \
        obj_ptr<name> o(static_cast<name*>(obj_new(&name##_class))); \
        ASSERT_NE(o, nullptr) << #name;                              \
        o->from_json(o.get(), json);                                 \
        obj_ptr<void> c(obj_clone(o.get()));                         \
        ASSERT_NE(c, nullptr) << #name;                              \
        EXPECT_TRUE(obj_is_a(c.get(), &name##_class)) << #name;      \
        EXPECT_EQ(obj_differ(o.get(), c.get()), 1) << #name;         \
        EXPECT_EQ(obj_differ(o.get(), o.get()), 0) << #name;         \
    }
            TRY(tidal_album_ref)
            TRY(tidal_track) TRY(tidal_contributor) TRY(tidal_track_sources) TRY(tidal_album)
                TRY(tidal_review) TRY(tidal_name) TRY(tidal_credits) TRY(tidal_playlist) TRY(
                    tidal_error) TRY(tidal_artist_ref) TRY(tidal_artist) TRY(tidal_artist_bio)
                    TRY(tidal_related_artist) TRY(tidal_subscription) TRY(tidal_search_result)
                        TRY(tidal_promote) TRY(tidal_playback) TRY(tidal_video) TRY(tidal_session)
                            TRY(qobuz_image_links) TRY(qobuz_contributor) TRY(qobuz_album_ref)
                                TRY(qobuz_artist_ref) TRY(qobuz_track_sources) TRY(qobuz_review)
                                    TRY(qobuz_name) TRY(qobuz_credits) TRY(qobuz_album)
                                        TRY(qobuz_playlist) TRY(qobuz_error) TRY(qobuz_artist)
                                            TRY(qobuz_artist_bio) TRY(qobuz_related_artist)
                                                TRY(qobuz_subscription) TRY(qobuz_search_result)
                                                    TRY(qobuz_promote) TRY(qobuz_video)
                                                        TRY(qobuz_file_url) TRY(qobuz_session)
#undef TRY
        }
    }
}

}  // namespace
