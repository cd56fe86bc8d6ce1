// The argument codecs of every service method, driven by one table: each row gives the method's
// request arguments, reply results and signal arguments as a short code string, and the same
// three walkers read or write any row. Adding a method is adding a row.
//
// Codes: y q u i s are single values in one slot each; A is `ay` and U is `au` (data pointer,
// then count); S is `a(s)` (array of text pointers, then count; nothing is sent for 0); T is one
// track record a(sssssssuuuuqyyy); I, P and R are lists (a sentinel) of playlist items a(sssuuyy),
// playlists a(ssuu) and track-information rows a(ssq), nothing being sent for an empty list.
#include <cstddef>

#include "quarn/orlolink/message_private.h"
#include "quarn/orlolink/session_private.h"

using namespace orlolink_detail;

namespace {

// clang-format off
constexpr method_codes rows[] = {
    {.service = 0xC500, .method = 0x0003, .request = "ssi"},
    {.service = 0xC500, .method = 0x0004, .request = "", .signal = ""},
    {.service = 0xC500, .method = 0x0005, .request = ""},
    {.service = 0xC500, .method = 0x0006, .request = "q"},
    {.service = 0xC500, .method = 0x0007, .request = "U"},

    {.service = 0xC501, .method = 0x1001, .request = "", .reply = "s"},
    {.service = 0xC501, .method = 0x1002, .request = "", .reply = "s"},
    {.service = 0xC501, .method = 0x1003, .request = "", .reply = "s"},
    {.service = 0xC501, .method = 0x1004, .request = "", .reply = "s"},
    {.service = 0xC501, .method = 0x1005, .request = "", .reply = "s"},
    {.service = 0xC501, .method = 0x1006, .request = "", .reply = "s"},
    {.service = 0xC501, .method = 0x1007, .request = "", .reply = "s"},
    {.service = 0xC501, .method = 0x1008, .request = "", .signal = "y"},
    {.service = 0xC501, .method = 0x1009, .signal = "qqqy"},  // never taken as a request

    {.service = 0xC502, .method = 0x1101, .request = "", .signal = "y"},
    {.service = 0xC502, .method = 0x1102, .request = "", .signal = "y"},
    {.service = 0xC502, .method = 0x1103, .request = "", .signal = "u"},
    {.service = 0xC502, .method = 0x1104, .request = "", .reply = "A", .release = 0,
     .signal = "A", .count_from_result = true},
    {.service = 0xC502, .method = 0x1105, .request = "", .signal = "y"},
    {.service = 0xC502, .method = 0x1106, .request = "", .reply = "s", .release = 0, .signal = "s"},
    {.service = 0xC502, .method = 0x1107, .request = "", .reply = "s", .release = 0, .signal = "s"},
    {.service = 0xC502, .method = 0x1108, .request = "", .reply = "T", .release = 0, .signal = "T"},
    {.service = 0xC502, .method = 0x1109, .request = "", .signal = "s"},
    {.service = 0xC502, .method = 0x110A, .request = "", .signal = "i"},

    {.service = 0xC503, .method = 0x1201, .request = "y"},
    {.service = 0xC503, .method = 0x1202, .request = "y"},
    {.service = 0xC503, .method = 0x1203, .request = "y"},
    {.service = 0xC503, .method = 0x1204, .request = "ss"},
    {.service = 0xC503, .method = 0x1205, .request = ""},
    {.service = 0xC503, .method = 0x1206, .request = ""},
    {.service = 0xC503, .method = 0x1207, .request = "u"},
    {.service = 0xC503, .method = 0x1208, .request = "su", .signal = "su"},
    {.service = 0xC503, .method = 0x1209, .request = "A", .signal = "A"},
    {.service = 0xC503, .method = 0x120A, .request = "sss"},
    {.service = 0xC503, .method = 0x120B, .request = "ssS"},
    {.service = 0xC503, .method = 0x120C, .request = "sS", .reply = "S",
     .count_from_result = true, .count_limit = 2},
    {.service = 0xC503, .method = 0x120D, .request = "sS", .reply = "S",
     .count_from_result = true, .count_limit = 2},
    {.service = 0xC503, .method = 0x120E, .request = "s"},
    {.service = 0xC503, .method = 0x120F, .request = "S"},
    {.service = 0xC503, .method = 0x1210, .request = "ss"},
    {.service = 0xC503, .method = 0x1211, .request = "qq"},

    {.service = 0xC504, .method = 0x1301, .request = "s"},
    {.service = 0xC504, .method = 0x1302, .request = "suu", .reply = "I"},
    {.service = 0xC504, .method = 0x1303, .request = "suu", .reply = "P"},
    {.service = 0xC504, .method = 0x1304, .request = "ss", .reply = "T", .release = 0},
    {.service = 0xC504, .method = 0x1305, .request = "ss", .reply = "R"},

    {.service = 0xC505, .method = 0x1401, .request = "s", .reply = "s"},
    {.service = 0xC505, .method = 0x1402, .request = "ss"},

    {.service = 0xC506, .method = 0x1501, .request = "y", .reply = "s"},
    {.service = 0xC506, .method = 0x1502, .request = "s"},
    {.service = 0xC506, .method = 0x1503, .request = "s"},
    {.service = 0xC506, .method = 0x1504, .request = "", .reply = "us", .release = 1,
     .signal = "usy"},
};
// clang-format on

// Members of a structure kind and where its first member lies in memory.
struct struct_kind {
    // The letter used in the code strings of the table above; kind_of searches for it.
    char code;
    // Member codes in the order of the C structure's fields. append_members derives every offset
    // from this string, so a field added or moved in the structure must be changed here too.
    const char* members;
    // Offsets are aligned relative to this base, so it has to be a multiple of the largest
    // member's size, 8 for a pointer.
    size_t base;  // list elements start with their links
    bool list;
};
// Only `T` is a single record starting at offset 0; the other three are reached through a list
// sentinel, and their members follow the links.
constexpr struct_kind kinds[] = {
    {'T', "sssssssuuuuqyyy", 0, false},
    {'I', "sssuuyy", sizeof(orlolink_list_node), true},
    {'P', "ssuu", sizeof(orlolink_list_node), true},
    {'R', "ssq", sizeof(orlolink_list_node), true},
};

// Null means that the code is no structure, which encode_values uses as its branch test to go on
// to the single values.
const struct_kind* kind_of(char code) {
    for (const struct_kind& k : kinds)
        if (k.code == code) return &k;
    return nullptr;
}

// Members are laid out in memory as a C structure of them in order (natural alignment).
size_t member_size(char code) { return code == 's' ? sizeof(const char*) : basic_size(code); }
// These tie the member strings to the real structures, with 8-byte pointers. For `T`, seven texts
// fill 0 to 55, four `u` 56 to 71, `q` lies at 72 and the first `y` at 74. For `I`, 16 bytes of
// links and three texts reach 40, two `u` reach 48, where the first `y` lies.
static_assert(offsetof(orlolink_track_record, numbers) == 56);
static_assert(offsetof(orlolink_track_record, number16) == 72);
static_assert(offsetof(orlolink_track_record, bytes) == 74);
static_assert(offsetof(orlolink_playlist_item, quality) == 48);
static_assert(offsetof(orlolink_playlist_entry, count) == 36);
static_assert(offsetof(orlolink_track_info_entry, index) == 32);

// Appends one element's members; the first element also writes the member codes.
bool append_members(orlolink_message* m, const struct_kind& k, const void* element, bool first) {
    // `element` is the start of the record or list node; the links are skipped here, so the
    // offsets below count from the first member.
    const auto* base = static_cast<const uint8_t*>(element) + k.base;
    size_t at = 0;
    for (const char* c = k.members; *c; ++c) {
        const size_t size = member_size(*c);
        // Rounds up to a multiple of the member's own size, its natural alignment. In `R` the `q`
        // after two texts stays at 16; a `u` after a single `y` would move from 1 to 4.
        at = (at + size - 1) / size * size;
        const void* value = base + at;
        // A text is passed as the pointer stored in the field, every other member as the address
        // of the field.
        if (*c == 's') value = *static_cast<const char* const*>(value);
        // Later elements append bare values, because the codes written with the first element hold
        // for the whole array. All elements must therefore have the same members in the same
        // order.
        if (first ? !orlolink_message_append(m, int(*c), value, 0)
                  : !message_append_value(m, *c, value))
            return false;
        at += size;
    }
    return true;
}

// A single record is sent as an array of one element, and a null record is an error. A null or
// empty list is a success that leaves the message unchanged. After a failure the message may
// already hold part of the array.
bool append_struct(orlolink_message* m, const struct_kind& k, const void* value) {
    if (!k.list) {
        return value && orlolink_message_open_struct_array(m, 0) &&
               append_members(m, k, value, true) && orlolink_message_close_struct_array(m);
    }
    const auto* sentinel = static_cast<const orlolink_list_node*>(value);
    // An empty list is a sentinel linked to itself; a null link is taken as empty too, so a zeroed
    // sentinel also works.
    if (!sentinel || sentinel->next == sentinel || !sentinel->next) return true;  // nothing sent
    bool first = true;
    // The list is circular: the walk ends on coming back to the sentinel, which carries no data
    // and is not sent.
    for (const orlolink_list_node* n = sentinel->next; n && n != sentinel; n = n->next) {
        // The first node opens the array, each later one starts a new element inside it. Opening
        // is left to the loop because an empty list must not open an array.
        if (first ? !orlolink_message_open_struct_array(m, 0) : !orlolink_message_next_struct(m, 0))
            return false;
        if (!append_members(m, k, n, first)) return false;
        first = false;
    }
    return orlolink_message_close_struct_array(m);
}

// The first text travels with the opening call, so the loop starts at 1. For three texts there is
// one open, two next calls and one close. With a count of 0 `texts` is not looked at and may be
// null.
bool append_texts(orlolink_message* m, const char* const* texts, uint32_t count) {
    if (count == 0) return true;
    if (!texts || !orlolink_message_open_struct_array(m, int('s'), texts[0], 0)) return false;
    for (uint32_t i = 1; i < count; ++i)
        if (!orlolink_message_next_struct(m, int('s'), texts[i], 0)) return false;
    return orlolink_message_close_struct_array(m);
}

bool read_texts(orlolink_message* m, orlolink_slot* slots) {
    void* elements;
    uint32_t count;
    // Opening yields the element storage and the count together; with elements the size of a
    // pointer, the storage serves directly as the array of text pointers.
    if (!orlolink_message_open_struct_array_read(m, sizeof(const char*), &elements, &count))
        return false;
    auto* texts = static_cast<const char**>(elements);
    for (uint32_t i = 0; i < count; ++i)
        if (!orlolink_message_read_struct(m, int('s'), &texts[i], 0)) return false;
    if (!orlolink_message_close_struct_array_read(m)) return false;
    // The slots are filled only after the array has been closed, so a failed read leaves both as
    // they were.
    slots[0].p = texts;
    slots[1].u = count;
    return true;
}

}  // namespace

namespace orlolink_detail {

// A linear search in which the first matching row wins, so a second row with the same pair would
// have no effect. Null means that the table does not know the method.
const method_codes* find_codes(uint16_t service, uint16_t method) {
    for (const method_codes& r : rows)
        if (r.service == service && r.method == method) return &r;
    return nullptr;
}

// Fills slots from left to right and stops at the first failure, with the earlier slots already
// written. `codes` must not be null; an empty string succeeds without reading. For "ssS" the texts
// go to slots 0 and 1, the array pointer to 2 and its count to 3, so the caller must provide four
// slots.
bool decode_arguments(orlolink_message* m, const char* codes, orlolink_slot* slots) {
    for (const char* c = codes; *c; ++c) {
        bool ok;
        switch (*c) {
        case 'A':
        case 'U':
            ok = orlolink_message_read_array(m, *c == 'A' ? 'y' : 'u', &slots[0].p, &slots[1].u);
            // Steps over the data pointer; the shared step at the end of the loop passes the
            // count.
            ++slots;
            break;
        case 'S':
            ok = read_texts(m, slots);
            ++slots;
            break;
        case 's':
            ok = orlolink_message_read(m, int('s'), &slots[0].s, 0);
            break;
        // Takes the single values. The structure codes T, I, P and R have no case of their own,
        // and no request string in the table uses them.
        default:
            ok = orlolink_message_read(m, int(*c), &slots[0].raw, 0);
            break;
        }
        if (!ok) return false;
        ++slots;
    }
    return true;
}

// The mirror of decode_arguments, with the same slot order: arrays take two slots, everything else
// one, including a whole record or list. For "usy" the number is in slot 0, the text in 1 and the
// byte in 2. `U` has no branch here; no reply or signal string contains it.
bool encode_values(orlolink_message* m, const char* codes, const orlolink_slot* slots) {
    for (const char* c = codes; *c; ++c) {
        bool ok;
        if (*c == 'A') {
            ok = orlolink_message_append_array(m, 'y', slots[1].u, slots[0].p);
            ++slots;
        } else if (*c == 'S') {
            // A count of 0 appends nothing but still uses up both slots, so the codes that follow
            // stay aligned with their slots.
            ok = append_texts(m, static_cast<const char* const*>(slots[0].p), slots[1].u);
            ++slots;
        } else if (const struct_kind* k = kind_of(*c)) {
            ok = append_struct(m, *k, slots[0].p);
        } else if (*c == 's') {
            ok = orlolink_message_append(m, int('s'), slots[0].s, 0);
        } else {
            ok = orlolink_message_append(m, int(*c), &slots[0].raw, 0);
        }
        if (!ok) return false;
        ++slots;
    }
    return true;
}

}  // namespace orlolink_detail
