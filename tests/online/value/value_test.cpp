// The value objects: list, map and scalar semantics as tables of cases, with the ownership rules
// checked under the sanitizers (a leak or double free fails the run).
#include "online/value/value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Objects from obj_new must be released through obj_delete, so the default deleter of unique_ptr
// would be wrong here.
struct obj_deleter {
    void operator()(void* p) const { obj_delete(p); }
};
// Frees the object at the end of the scope, also when a failed ASSERT leaves the test early.
template <typename T>
using owned = std::unique_ptr<T, obj_deleter>;

// Returns a raw pointer on purpose: the usual next step is to hand it to a list or map, which then
// owns it. Anyone who keeps it must delete it or wrap it in owned.
obj_integer* integer(int32_t v) {
    return static_cast<obj_integer*>(obj_new(&obj_integer_class, v));
}
// Gives null for a null text, but a valid object of length 0 for an empty one.
obj_string* string(const char* t) {
    return static_cast<obj_string*>(obj_new(&obj_string_class, t));
}

owned<obj_list> list_of(std::initializer_list<int32_t> values) {
    owned<obj_list> list(static_cast<obj_list*>(obj_new(&obj_list_class)));
    // A 0 from append means the list has taken the integer over, so nothing here deletes it.
    for (int32_t v : values) EXPECT_EQ(list->append(list.get(), integer(v)), 0);
    return list;
}

// The integers of a list, walked forwards through the links and checked backwards too, so a
// broken prev link shows.
std::vector<int32_t> contents(const obj_list* list) {
    std::vector<int32_t> out;
    // Starts as null, so the first comparison also demands that the head has no previous node.
    const obj_list_node* last = nullptr;
    for (const obj_list_node* n = list->head; n != nullptr; n = n->next) {
        EXPECT_EQ(n->prev, last);
        // The cast is unchecked: this helper is only for lists that hold nothing but integers.
        out.push_back(static_cast<obj_integer*>(n->element)->value);
        last = n;
    }
    // Catches a count that has drifted from the number of linked nodes.
    EXPECT_EQ(out.size(), list->count);
    return out;
}

// A class with nothing but a size: no clone, no differ, no is_a.
const obj_class bare_class = {.size = 2 * sizeof(void*),
                              .construct = nullptr,
                              .destruct = nullptr,
                              .clone = nullptr,
                              .differ = nullptr,
                              .is_a = nullptr};

TEST(Value, GenericCallsFollowTheirNullRules) {
    void* bare = obj_new(&bare_class);
    ASSERT_NE(bare, nullptr);
    // The first word of an object is its class pointer. The size of two pointers leaves exactly
    // one more word, which the next check reads.
    EXPECT_EQ(*static_cast<const obj_class**>(bare), &bare_class);
    EXPECT_EQ(static_cast<void**>(bare)[1], nullptr);  // zero-filled
    EXPECT_EQ(obj_clone(bare), nullptr);
    // Without a differ function, an object counts as different even from itself. In the same way,
    // the next call denies membership of its own class when there is no is_a.
    EXPECT_EQ(obj_differ(bare, bare), 1);
    EXPECT_EQ(obj_is_a(bare, &bare_class), 0);
    EXPECT_EQ(obj_size_of(bare), 2 * sizeof(void*));
    obj_delete(bare);

    EXPECT_EQ(obj_clone(nullptr), nullptr);
    // Two nulls count as different, so a result of 0 implies two real objects.
    EXPECT_EQ(obj_differ(nullptr, nullptr), 1);
    EXPECT_EQ(obj_size_of(nullptr), 0u);
    EXPECT_EQ(obj_is_a(nullptr, &obj_list_class), 0);
    obj_delete(nullptr);

    EXPECT_EQ(obj_new(&obj_string_class, static_cast<const char*>(nullptr)), nullptr);
    owned<obj_string> empty(string(""));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->length, 0u);
    // A pair needs a key; null is refused at construction.
    EXPECT_EQ(obj_new(&obj_pair_class, static_cast<const char*>(nullptr), nullptr), nullptr);
    EXPECT_EQ(obj_new(&obj_iterator_class, nullptr), nullptr);
    owned<obj_list> none = list_of({});
    // An iterator needs an element to stand on, so an empty list gives none.
    EXPECT_EQ(obj_new(&obj_iterator_class, none.get()), nullptr);
    // An iterator can start from a list or a list node. An object of another class is refused,
    // even though it is valid in itself.
    owned<obj_integer> not_a_node(integer(1));
    EXPECT_EQ(obj_new(&obj_iterator_class, not_a_node.get()), nullptr);
}

struct list_case {
    const char* what;
    // Return codes and element values share this one number, so a single comparison serves all
    // rows.
    std::function<int64_t(obj_list*)> op;  // the operation's result; elements as their value
    int64_t result;
    // What the list must hold afterwards. For refused operations this is the unchanged 1, 2, 3.
    std::vector<int32_t> after;
};

int64_t value_of(void* element) {
    // Null is reported as -100, which differs from the refusal code -1 and from every value stored
    // in the table.
    if (element == nullptr) return -100;
    int64_t v = static_cast<obj_integer*>(element)->value;
    return v;
}
int64_t taken(void* element) {  // a taken element is the caller's to delete
    // The value has to be read before the delete. For a null element this gives -100, and
    // obj_delete then does nothing.
    int64_t v = value_of(element);
    obj_delete(element);
    return v;
}
// Ownership follows the return code: on 0 the list has the new integer, otherwise it is freed
// here, so refused rows do not leak.
int64_t insert(obj_list* l, uint32_t index, int32_t v) {
    obj_integer* element = integer(v);
    int32_t r = l->insert_at(l, index, element);
    if (r != 0) obj_delete(element);  // refused: still ours
    return r;
}
// Same ownership rule as insert. The element that was displaced is not freed here, so releasing it
// falls to the list.
int64_t replace(obj_list* l, uint32_t index, int32_t v) {
    obj_integer* element = integer(v);
    int32_t r = l->replace(l, index, element);
    if (r != 0) obj_delete(element);
    return r;
}

TEST(Value, ListOperationsOnThreeElements) {
    // This is 4294967295, the largest index. A bounds check that added 1 to it would wrap around
    // to 0 and wrongly accept it.
    const uint32_t minus_one = uint32_t(-1);
    const list_case cases[] = {
        {"insert at count appends", [](obj_list* l) { return insert(l, 3, 4); }, 0, {1, 2, 3, 4}},
        {"insert at 0 becomes head", [](obj_list* l) { return insert(l, 0, 0); }, 0, {0, 1, 2, 3}},
        {"insert in the middle", [](obj_list* l) { return insert(l, 1, 9); }, 0, {1, 9, 2, 3}},
        {"insert past count", [](obj_list* l) { return insert(l, 4, 9); }, -1, {1, 2, 3}},
        {"insert at -1", [&](obj_list* l) { return insert(l, minus_one, 9); }, -1, {1, 2, 3}},
        {"get 1", [](obj_list* l) { return value_of(l->get(l, 1)); }, 2, {1, 2, 3}},
        {"get count", [](obj_list* l) { return value_of(l->get(l, 3)); }, -100, {1, 2, 3}},
        {"get -1", [&](obj_list* l) { return value_of(l->get(l, minus_one)); }, -100, {1, 2, 3}},
        {"take head", [](obj_list* l) { return taken(l->take(l, 0)); }, 1, {2, 3}},
        {"take middle", [](obj_list* l) { return taken(l->take(l, 1)); }, 2, {1, 3}},
        {"take -1", [&](obj_list* l) { return taken(l->take(l, minus_one)); }, -100, {1, 2, 3}},
        {"take_last", [](obj_list* l) { return taken(l->take_last(l)); }, 3, {1, 2}},
        {"remove head", [](obj_list* l) { return l->remove(l, 0); }, 0, {2, 3}},
        {"remove last", [](obj_list* l) { return l->remove(l, 2); }, 0, {1, 2}},
        {"remove -1", [&](obj_list* l) { return l->remove(l, minus_one); }, -1, {1, 2, 3}},
        {"replace head", [](obj_list* l) { return replace(l, 0, 7); }, 0, {7, 2, 3}},
        {"replace last", [](obj_list* l) { return replace(l, 2, 7); }, 0, {1, 2, 7}},
        {"replace at count", [](obj_list* l) { return replace(l, 3, 7); }, -1, {1, 2, 3}},
        {"replace -1", [&](obj_list* l) { return replace(l, minus_one, 7); }, -1, {1, 2, 3}},
        {"clear",
         [](obj_list* l) {
             // clear returns nothing, so the lambda makes its own result: 1 when the head is null
             // afterwards. The emptied list is still a valid object, which owned deletes later.
             l->clear(l);
             return int64_t(l->head == nullptr);
         },
         1,
         {}},
    };
    // The upper limit depends on the operation. With three elements, insert accepts index 3 and
    // appends there, while get and replace stop at 2. For example, inserting 9 at 1 returns 0 and
    // leaves 1, 9, 2, 3, whereas inserting it at 4 returns -1 and changes nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a fresh 1, 2, 3, so rows can be added or reordered freely.
        owned<obj_list> list = list_of({1, 2, 3});
        EXPECT_EQ(c.op(list.get()), c.result);
        EXPECT_EQ(contents(list.get()), c.after);
    }
}

TEST(Value, EmptyAndOneElementLists) {
    owned<obj_list> list = list_of({});
    // Taking from an empty list gives null, not an error code.
    EXPECT_EQ(list->take_last(list.get()), nullptr);
    EXPECT_EQ(insert(list.get(), 0, 5), 0);  // insert into an empty list appends
    EXPECT_EQ(contents(list.get()), std::vector<int32_t>{5});
    // Taking the only element must also reset the head. The checks below show that the list is
    // then like one that was never filled, down to refusing an iterator.
    EXPECT_EQ(taken(list->take_last(list.get())), 5);
    EXPECT_EQ(list->count, 0u);
    EXPECT_EQ(list->head, nullptr);
    EXPECT_EQ(obj_new(&obj_iterator_class, list.get()), nullptr);
}

TEST(Value, IteratorsWalkBothWays) {
    owned<obj_list> list = list_of({1, 2, 3});
    // Built from a list, the iterator starts at the head. next returns the current element and
    // then moves on, so the calls give 1, 2, 3 and then null.
    owned<obj_iterator> forward(
        static_cast<obj_iterator*>(obj_new(&obj_iterator_class, list.get())));
    std::vector<int64_t> seen;
    for (void* e = forward->next(forward.get()); e != nullptr; e = forward->next(forward.get()))
        seen.push_back(value_of(e));
    EXPECT_EQ(seen, (std::vector<int64_t>{1, 2, 3}));
    // Once the iterator has run past the end it has no current node, and cloning it gives null.
    EXPECT_EQ(obj_clone(forward.get()), nullptr);  // run past the end

    // Built from a node, the iterator starts right there, here at the element 2.
    owned<obj_iterator> back(
        static_cast<obj_iterator*>(obj_new(&obj_iterator_class, list->head->next)));
    owned<obj_iterator> copy(static_cast<obj_iterator*>(obj_clone(back.get())));
    ASSERT_NE(copy, nullptr);
    // The clone stands on the same node of the same list. This must be compared before the calls
    // below move the original.
    EXPECT_EQ(copy->current, back->current);
    // previous also returns the current element before it moves, so the first call gives 2, not 1.
    EXPECT_EQ(value_of(back->previous(back.get())), 2);
    EXPECT_EQ(value_of(back->previous(back.get())), 1);
    EXPECT_EQ(back->previous(back.get()), nullptr);
    // Having left the list at the front, the iterator does not come back: next gives null too.
    EXPECT_EQ(back->next(back.get()), nullptr);
}

TEST(Value, ClonesAreDeepAndEmptyOnesAreNull) {
    owned<obj_list> list = list_of({1, 2});
    owned<obj_list> copy(static_cast<obj_list*>(obj_clone(list.get())));
    ASSERT_NE(copy, nullptr);
    // Different element addresses with equal contents show that the elements were cloned and not
    // shared.
    EXPECT_NE(copy->head->element, list->head->element);
    EXPECT_EQ(contents(copy.get()), (std::vector<int32_t>{1, 2}));
    EXPECT_NE(obj_differ(copy.get(), list.get()), 0);  // lists differ by identity

    owned<obj_list> empty = list_of({});
    owned<obj_map> empty_map(static_cast<obj_map*>(obj_new(&obj_map_class)));
    owned<obj_bytes> empty_bytes(static_cast<obj_bytes*>(obj_new(&obj_bytes_class)));
    // An empty container has a null clone, so callers can't take null alone as a sign that copying
    // failed.
    EXPECT_EQ(obj_clone(empty.get()), nullptr);
    EXPECT_EQ(obj_clone(empty_map.get()), nullptr);
    EXPECT_EQ(obj_clone(empty_bytes.get()), nullptr);

    // One element without a clone fails the whole copy, and nothing of it is left behind.
    owned<obj_list> mixed = list_of({1});
    // The integer comes first, so the copy has already started when it reaches the element that
    // can't be cloned.
    ASSERT_EQ(mixed->append(mixed.get(), obj_new(&bare_class)), 0);
    EXPECT_EQ(obj_clone(mixed.get()), nullptr);
    owned<obj_map> map(static_cast<obj_map*>(obj_new(&obj_map_class)));
    ASSERT_EQ(map->put(map.get(), "a", integer(1)), 0);
    ASSERT_EQ(map->put(map.get(), "b", obj_new(&bare_class)), 0);
    EXPECT_EQ(obj_clone(map.get()), nullptr);
    // Removing "b" makes the same map cloneable, which shows that this one value was the cause.
    map->remove(map.get(), "b");
    owned<obj_map> map_copy(static_cast<obj_map*>(obj_clone(map.get())));
    ASSERT_NE(map_copy, nullptr);
    EXPECT_EQ(map_copy->count, 1);
    EXPECT_EQ(static_cast<obj_integer*>(map_copy->get(map_copy.get(), "a"))->value, 1);
    // The copy of the map holds its own integer, not a second pointer to the first one.
    EXPECT_NE(map_copy->get(map_copy.get(), "a"), map->get(map.get(), "a"));
}

TEST(Value, MapPutKeepsTheFirstAndSetReplaces) {
    owned<obj_map> map(static_cast<obj_map*>(obj_new(&obj_map_class)));
    ASSERT_EQ(map->put(map.get(), "k", integer(1)), 0);
    ASSERT_EQ(map->put(map.get(), "z", integer(9)), 0);
    // put does not look for an existing key. The pairs are now k=1, z=9, k=2, and a lookup finds
    // the first match, so "k" still gives 1.
    ASSERT_EQ(map->put(map.get(), "k", integer(2)), 0);
    EXPECT_EQ(map->count, 3);
    EXPECT_EQ(static_cast<obj_integer*>(map->get(map.get(), "k"))->value, 1);

    // The first "k" goes and the new pair is added at the end, giving z=9, k=2, k=3. The lookup
    // therefore answers 2, not the value just set.
    ASSERT_EQ(map->set(map.get(), "k", integer(3)), 0);  // drops the first "k" only
    EXPECT_EQ(map->count, 3);
    EXPECT_EQ(static_cast<obj_integer*>(map->get(map.get(), "k"))->value, 2);
    // The order becomes k=2, k=3, z=8, so "z" is now at index 2.
    ASSERT_EQ(map->set(map.get(), "z", integer(8)), 0);  // set moves the pair to the end
    EXPECT_STREQ(static_cast<obj_pair*>(map->list->get(map->list, 2))->key, "z");
    // remove drops only the first match too: k=3, z=8 remain.
    ASSERT_EQ(map->remove(map.get(), "k"), 0);
    EXPECT_EQ(map->count, 2);
    EXPECT_EQ(static_cast<obj_integer*>(map->get(map.get(), "k"))->value, 3);

    EXPECT_EQ(map->remove(map.get(), "K"), -1);  // case-sensitive
    // A null key counts as not found in remove, contains_key and get, each with its usual answer
    // for that: -1, 0 or null.
    EXPECT_EQ(map->remove(map.get(), nullptr), -1);
    EXPECT_EQ(map->count, 2);
    EXPECT_EQ(map->contains_key(map.get(), "z"), 1);
    EXPECT_EQ(map->contains_key(map.get(), "zz"), 0);
    EXPECT_EQ(map->contains_key(map.get(), nullptr), 0);
    EXPECT_EQ(map->get(map.get(), nullptr), nullptr);

    // Kept in a variable because the refused put below does not take it over.
    obj_integer* refused = integer(5);
    EXPECT_EQ(map->put(map.get(), nullptr, refused), -1);
    EXPECT_EQ(map->put(map.get(), "n", nullptr), -1);
    obj_delete(refused);  // a refused put leaves the object with the caller

    // The map stays usable after clear; later lookups simply find nothing.
    map->clear(map.get());
    EXPECT_EQ(map->count, 0);
    EXPECT_EQ(map->remove(map.get(), "z"), -1);
    EXPECT_EQ(map->get(map.get(), "z"), nullptr);
}

TEST(Value, ContainsValueByContentOrIdentity) {
    owned<obj_map> map(static_cast<obj_map*>(obj_new(&obj_map_class)));
    // The probes belong to the test and are never put into the map, so any match must come from
    // comparing contents.
    owned<obj_string> probe_text(string("abc"));
    owned<obj_integer> probe_number(integer(7));
    owned<obj_list> probe_list = list_of({1});
    EXPECT_EQ(map->contains_value(map.get(), probe_text.get()), 0);  // empty map
    // release() gives up the test's ownership because the map takes it over below. The pointer is
    // kept for the identity check and is valid only while the map holds the list.
    obj_list* stored_list = list_of({1}).release();
    ASSERT_EQ(map->put(map.get(), "s", string("abc")), 0);
    ASSERT_EQ(map->put(map.get(), "i", integer(7)), 0);
    ASSERT_EQ(map->put(map.get(), "l", stored_list), 0);
    EXPECT_EQ(map->contains_value(map.get(), probe_text.get()), 1);
    EXPECT_EQ(map->contains_value(map.get(), probe_number.get()), 1);
    // Lists differ by identity, so a probe with the same single element is not found, while the
    // stored pointer itself is.
    EXPECT_EQ(map->contains_value(map.get(), probe_list.get()), 0);  // equal-looking, not the same
    EXPECT_EQ(map->contains_value(map.get(), stored_list), 1);
    EXPECT_EQ(map->contains_value(map.get(), nullptr), 0);
}

TEST(Value, DifferAcrossClasses) {
    owned<obj_bytes> b1(static_cast<obj_bytes*>(obj_new(&obj_bytes_class)));
    owned<obj_bytes> b2(static_cast<obj_bytes*>(obj_new(&obj_bytes_class)));
    owned<obj_bytes> b3(static_cast<obj_bytes*>(obj_new(&obj_bytes_class)));
    // One buffer needs contents, because cloning an empty one gives null and b4 would then have
    // nothing to compare.
    b3->append(b3.get(), "ab", 2);
    owned<obj_bytes> b4(static_cast<obj_bytes*>(obj_clone(b3.get())));
    owned<obj_string> s1(string("abc")), s2(string("abc")), s3(string("abd"));
    owned<obj_integer> i1(integer(3)), i2(integer(3)), i3(integer(4));
    // The sign is an ordering only within strings. Objects of different classes give 1 in both
    // directions, and the integers 3 and 4 give 1 although 3 is smaller, so such results must not
    // be used for sorting. Two empty buffers differ, yet a buffer equals itself.
    const struct {
        const char* what;
        const void* a;
        const void* b;
        int32_t expected;  // sign only for the byte-wise comparisons
    } cases[] = {
        {"two empty buffers", b1.get(), b2.get(), -1},
        {"buffer and itself", b1.get(), b1.get(), 0},
        {"buffers of other sizes", b1.get(), b3.get(), 1},
        {"equal buffers", b3.get(), b4.get(), 0},
        {"equal strings", s1.get(), s2.get(), 0},
        {"ordered strings", s1.get(), s3.get(), -1},
        {"string and integer", s1.get(), i1.get(), 1},
        {"integer and string", i1.get(), s1.get(), 1},
        {"equal integers", i1.get(), i2.get(), 0},
        {"other integers", i1.get(), i3.get(), 1},
        {"integer and null", i1.get(), nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t d = obj_differ(c.a, c.b);
        // Reduces any result to -1, 0 or 1, since the size of a byte-wise difference is not fixed.
        // A result of -5, for example, becomes 0 - 1 = -1.
        EXPECT_EQ((d > 0) - (d < 0), c.expected);
    }
}

TEST(Value, StringAndBytesAppendCopies) {
    owned<obj_string> s(string("ab"));
    char mine[] = "cd";
    // On success append returns the object itself, and null means refusal.
    EXPECT_EQ(s->append(s.get(), mine), s.get());
    // Changing the source afterwards must not reach the string, which shows that append copied the
    // characters.
    mine[0] = 'x';
    EXPECT_STREQ(s->text, "abcd");
    EXPECT_EQ(s->length, 4u);
    EXPECT_EQ(s->append(s.get(), nullptr), nullptr);

    owned<obj_bytes> b(static_cast<obj_bytes*>(obj_new(&obj_bytes_class)));
    // A length of 0 and a null source are both refused. The size of 8 checked further down shows
    // that neither call added anything.
    EXPECT_EQ(b->append(b.get(), "x", 0), nullptr);
    EXPECT_EQ(b->append(b.get(), nullptr, 3), nullptr);
    EXPECT_EQ(b->append(b.get(), "HTTP", 4), b.get());
    EXPECT_EQ(b->append(b.get(), "/1.1", 4), b.get());
    // The size counts 4 + 4 bytes and leaves out the terminator that the next check relies on.
    EXPECT_EQ(b->size, 8u);
    EXPECT_STREQ(reinterpret_cast<const char*>(b->data), "HTTP/1.1");  // the hidden terminator
    // An operation called on an object of another class refuses.
    EXPECT_EQ(b->append(reinterpret_cast<obj_bytes*>(s.get()), "x", 1), nullptr);
    // The same refusal the other way round. Both objects keep their own class and are freed
    // normally by their owners.
    EXPECT_EQ(s->append(reinterpret_cast<obj_string*>(b.get()), "x"), nullptr);
}

}  // namespace
