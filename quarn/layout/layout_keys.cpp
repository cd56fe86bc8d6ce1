// The keys of each element kind: one table row per key, tested in table order (exact names, or
// names that contain the row's text), storing the value into the kind's scratch record. Keys
// and kinds without a row, and values of the other JSON type, are ignored.
#include <cjson/cJSON.h>

#include <cstdlib>
#include <iterator>

#include "quarn/layout/layout_private.h"
#include "quarn/widgets/widgets.h"

using namespace qn_layout_impl;

namespace {

using VG = qn_layout_viewgroup_node;
using IV = qn_layout_imageview_node;
using TV = qn_layout_textview_node;
using PB = qn_layout_progress_node;
using NV = qn_layout_numview_node;

// ---- numbers --------------------------------------------------------------------------------

struct number_row {
    const char* key;
    size_t offset;  // of an int32_t field
};

// Pairs a JSON key with the byte offset of its int32_t field in record type T. Member may reach
// into a nested rectangle, as rect.x does. qn_layout_set_number writes an int32_t at that offset
// without checking the field's type, so a field of another width must not be listed.
#define N(T, key, member) \
    { key, offsetof(T, member) }

// Number keys are compared whole, so "x" doesn't catch "touch_x" or "wmtview_x" and the order of
// these rows has no effect. The "wmtview_" keys fill layer_rect, a rectangle separate from the
// group's own rect.
const number_row kViewgroupNumbers[] = {
    N(VG, "x", rect.x),
    N(VG, "y", rect.y),
    N(VG, "w", rect.w),
    N(VG, "h", rect.h),
    N(VG, "wmtview_x", layer_rect.x),
    N(VG, "wmtview_y", layer_rect.y),
    N(VG, "wmtview_w", layer_rect.w),
    N(VG, "wmtview_h", layer_rect.h),
    N(VG, "zorder", zorder),
    N(VG, "content_x", content_rect.x),
    N(VG, "content_y", content_rect.y),
    N(VG, "content_w", content_rect.w),
    N(VG, "content_h", content_rect.h),
    N(VG, "scroll_min_x", scroll_min_x),
    N(VG, "scroll_max_x", scroll_max_x),
    N(VG, "scroll_min_y", scroll_min_y),
    N(VG, "scroll_max_y", scroll_max_y),
    N(VG, "bd_max_x", bd_max_x),
    N(VG, "bd_min_x", bd_min_x),
    N(VG, "touch_x", touch_rect.x),
    N(VG, "touch_y", touch_rect.y),
    N(VG, "touch_w", touch_rect.w),
    N(VG, "touch_h", touch_rect.h),
    N(VG, "part", part),
    N(VG, "not_create", not_create),
    N(VG, "dither", dither),
};

const number_row kImageviewNumbers[] = {
    N(IV, "x", rect.x),
    N(IV, "y", rect.y),
    N(IV, "w", rect.w),
    N(IV, "h", rect.h),
    N(IV, "touch_x", touch_rect.x),
    N(IV, "touch_y", touch_rect.y),
    N(IV, "touch_w", touch_rect.w),
    N(IV, "touch_h", touch_rect.h),
    N(IV, "dither", dither),
};

const number_row kTextviewNumbers[] = {
    N(TV, "x", rect.x),
    N(TV, "y", rect.y),
    N(TV, "w", rect.w),
    N(TV, "h", rect.h),
    N(TV, "size", size),
    N(TV, "touch_x", touch_rect.x),
    N(TV, "touch_y", touch_rect.y),
    N(TV, "touch_w", touch_rect.w),
    N(TV, "touch_h", touch_rect.h),
    N(TV, "dither", dither),
    N(TV, "measure", measure),
};

const number_row kProgressNumbers[] = {
    N(PB, "x", rect.x),
    N(PB, "y", rect.y),
    N(PB, "w", rect.w),
    N(PB, "h", rect.h),
    N(PB, "touch_x", touch_rect.x),
    N(PB, "touch_y", touch_rect.y),
    N(PB, "touch_w", touch_rect.w),
    N(PB, "touch_h", touch_rect.h),
    N(PB, "move_cb", move_cb),
    N(PB, "dither", dither),
};

// There are no touch rows for this kind, so a "touch_x" given to a numview matches nothing and is
// dropped without a message.
const number_row kNumviewNumbers[] = {
    N(NV, "x", rect.x), N(NV, "y", rect.y),      N(NV, "w", rect.w),
    N(NV, "h", rect.h), N(NV, "dither", dither),
};

#undef N

// ---- strings --------------------------------------------------------------------------------

// How a string value is stored.
typedef void (*string_fn)(qn_layout* layout, void* record, size_t offset, size_t size,
                          const char* value);

// One string key and how its value is stored. Rows are tried from the top and the first match ends
// the search, so where a partial row could also match a longer key, the row for that longer key
// has to stand above it.
struct string_row {
    const char* key;
    bool part;  // the key only has to contain this text
    // The function alone decides how the bytes at offset are read. Nothing compares that with the
    // field's declared type, so function and member must be paired with care in the tables below.
    string_fn store;
    size_t offset;
    size_t size;  // of the field (text fields)
};

// Element names carry the name suffix of the file being read.
void store_name(qn_layout* layout, void* record, size_t offset, size_t size, const char* value) {
    // With suffix "_2" the value "title" is stored as "title_2", and qn_layout_find_node has to be
    // given that full name. A result longer than the field is cut at its end, so the suffix is
    // what goes first.
    std::snprintf(&field<char>(record, offset), size, "%s%s", value, layout->name_suffix);
}

void store_text(qn_layout*, void* record, size_t offset, size_t size, const char* value) {
    copy_text(&field<char>(record, offset), size, value);
}

// Hexadecimal, with or without "0x".
void store_color(qn_layout*, void* record, size_t offset, size_t, const char* value) {
    // Parsing stops at the first character that is not a hex digit: "0x10" and "10" both store 16,
    // and text with no leading hex digits stores 0.
    field<uint32_t>(record, offset) = uint32_t(std::strtoul(value, nullptr, 16));
}

// Builds the full image path for whichever theme source is in force when the key is read. Paths
// already stored don't change if layout->external is switched later. The out buffer must hold
// QN_LAYOUT_PATH_SIZE bytes; longer paths are cut to fit.
void format_image_path(qn_layout* layout, char* out, const char* value) {
    if (layout->external == 1) {
        std::snprintf(out, QN_LAYOUT_PATH_SIZE, QN_LAYOUT_IMAGE_FORMAT_EXTERNAL, value);
    } else {
        // layout->theme counts from zero while the number put in the path counts from one, so
        // theme 2 yields 3, matching the "theme3" folder that qn_layout_read_file deals with.
        std::snprintf(out, QN_LAYOUT_PATH_SIZE, QN_LAYOUT_IMAGE_FORMAT_BUILTIN, layout->theme + 1,
                      value);
    }
}

// Into the first empty of the 8 path slots; a ninth path is ignored.
void store_image_path(qn_layout* layout, void* record, size_t offset, size_t, const char* value) {
    auto* slots = &field<qn_layout_path>(record, offset);
    for (int32_t i = 0; i < QN_LAYOUT_IMAGES; ++i) {
        // A slot counts as empty by its first byte. Nothing here clears old paths, so the scratch
        // record has to be blank when an element starts, or its images would queue up behind those
        // of the element before.
        if (slots[i][0] == '\0') {
            format_image_path(layout, slots[i], value);
            return;
        }
    }
}

// Unlike the slot version this overwrites, so the last value read wins. The size argument is
// ignored, and the field must therefore be a full QN_LAYOUT_PATH_SIZE buffer.
void store_single_path(qn_layout* layout, void* record, size_t offset, size_t, const char* value) {
    format_image_path(layout, &field<char>(record, offset), value);
}

// Into the first empty of the 4 text-key slots.
void store_text_key(qn_layout*, void* record, size_t offset, size_t, const char* value) {
    auto* keys = &field<char[QN_LAYOUT_NAME_SIZE]>(record, offset);
    // Keys are kept in the order they are read, not by any number in their names: "text2" read
    // before "text1" takes slot 0. Once the slots are full, further values are dropped.
    for (int32_t i = 0; i < QN_LAYOUT_TEXT_KEYS; ++i) {
        if (keys[i][0] == '\0') {
            copy_text(keys[i], QN_LAYOUT_NAME_SIZE, value);
            return;
        }
    }
}

struct word_bit {
    const char* word;
    uint32_t bit;
};
// Words are looked for anywhere in the value, so no separator is prescribed. A new word must not
// be contained in another one, or the longer word would set both bits.
constexpr word_bit kLayerFlags[] = {
    {"h_scroll", 0x1},
    {"v_scroll", 0x2},
    {"static", 0x4},
    {"range", 0x8},
    {"resident", 0x10},
    {"dirty", 0x40000000u},
    {"invisible", 0x80000000u},
};

void store_flags(qn_layout*, void* record, size_t offset, size_t, const char* value) {
    uint32_t bits = 0;
    for (const word_bit& w : kLayerFlags) {
        if (std::strstr(value, w.word)) bits |= w.bit;
    }
    // The finished set replaces the field instead of being merged into it. "h_scroll|range" gives
    // 0x1 | 0x8 = 0x9, and a value with no known word clears the field to 0.
    field<uint32_t>(record, offset) = bits;
}

// The whole value must equal "color_565" to store 2; any other text stores 0.
void store_color_mode(qn_layout*, void* record, size_t offset, size_t, const char* value) {
    field<int32_t>(record, offset) = std::strcmp(value, "color_565") == 0 ? 2 : 0;
}

void store_style(qn_layout*, void* record, size_t offset, size_t, const char* value) {
    // 1 is the style for any word other than the two tested below, so an unknown style still
    // stores a usable number.
    int32_t style = 1;
    if (std::strcmp(value, "circle") == 0) style = 2;
    if (std::strcmp(value, "horizon") == 0) style = 0;
    field<int32_t>(record, offset) = style;
}

// Makes one horizontal and one vertical choice from words found anywhere in the value. "right_top"
// gives QN_TEXT_RIGHT | QN_TEXT_TOP; a value naming neither direction gives left and vertically
// centred.
uint32_t alignment_bits(const char* value) {
    uint32_t bits = 0;
    // "center" is tested first and concerns the horizontal direction only, so "left_center" is
    // centred horizontally and the word "left" has no effect.
    if (std::strstr(value, "center"))
        bits |= QN_TEXT_CENTER;
    else if (std::strstr(value, "left"))
        bits |= QN_TEXT_LEFT;
    else if (std::strstr(value, "right"))
        bits |= QN_TEXT_RIGHT;
    else
        bits |= QN_TEXT_LEFT;
    // There is no word for the vertical centre: it is what remains when neither "top" nor "bottom"
    // appears.
    if (std::strstr(value, "top"))
        bits |= QN_TEXT_TOP;
    else if (std::strstr(value, "bottom"))
        bits |= QN_TEXT_BOTTOM;
    else
        bits |= QN_TEXT_VCENTER;
    return bits;
}

// One value carries both the text kind and its alignment: "roll_left" becomes QN_TEXT_ROLL |
// QN_TEXT_LEFT | QN_TEXT_VCENTER. Without "roll" the text is static.
void store_text_type(qn_layout*, void* record, size_t offset, size_t, const char* value) {
    const uint32_t kind = std::strstr(value, "roll") ? QN_TEXT_ROLL : QN_TEXT_STATIC;
    field<uint32_t>(record, offset) = kind | alignment_bits(value);
}

void store_alignment(qn_layout*, void* record, size_t offset, size_t, const char* value) {
    field<uint32_t>(record, offset) = alignment_bits(value);
}

// Offset and size both come from the member, so they follow a change of the record. For slot
// arrays the size is that of the whole array, which is why the slot functions use the size of one
// slot instead.
#define S(T, key, part, fn, member) \
    { key, part, fn, offsetof(T, member), sizeof(T::member) }

// "img_path" is a partial row, so numbered keys such as "img_path1" and "img_path2" all reach it
// and fill successive slots. "background_path" doesn't contain that text and keeps its own field.
const string_row kViewgroupStrings[] = {
    S(VG, "name", false, store_name, name),
    S(VG, "type", false, store_text, type),
    S(VG, "flag", false, store_flags, layer_flags),
    S(VG, "color_mode", false, store_color_mode, color_mode),
    S(VG, "color", false, store_color, color),
    S(VG, "focus_color", false, store_color, focus_color),
    S(VG, "img_path", true, store_image_path, image_paths),
    S(VG, "background_path", false, store_single_path, background_path),
    S(VG, "visible", false, store_text, visible),
};

// "img_focus_path" doesn't contain "img_path", as "focus_" stands in between, so the two partial
// rows don't take each other's keys.
const string_row kImageviewStrings[] = {
    S(IV, "name", false, store_name, name),
    S(IV, "color_mode", false, store_color_mode, color_mode),
    S(IV, "img_path", true, store_image_path, image_paths),
    S(IV, "img_focus_path", true, store_image_path, focus_paths),
    S(IV, "visible", false, store_text, visible),
};

// The "text" row takes any key containing that word that reaches it. A new exact key such as
// "text_size" would have to go above it, or its value would end up among the text keys. Here
// "type" becomes flag bits, whereas a view group keeps its "type" as text.
const string_row kTextviewStrings[] = {
    S(TV, "name", false, store_name, name),
    S(TV, "ini", false, store_text, text_file),
    S(TV, "img_path", true, store_image_path, image_paths),
    S(TV, "text", true, store_text_key, text_keys),
    S(TV, "type", false, store_text_type, type),
    S(TV, "color", false, store_color, color),
    S(TV, "focus_color", false, store_color, focus_color),
    S(TV, "bg_focus_color", false, store_color, highlight_color),
    S(TV, "bg_color", false, store_color, bg_color),
    S(TV, "visible", false, store_text, visible),
};

const string_row kProgressStrings[] = {
    S(PB, "name", false, store_name, name),
    S(PB, "img_path", true, store_image_path, image_paths),
    S(PB, "img_focus_path", true, store_image_path, focus_paths),
    S(PB, "style", true, store_style, style),
    S(PB, "visible", false, store_text, visible),
    S(PB, "color", false, store_color, color),
};

const string_row kNumviewStrings[] = {
    S(NV, "name", false, store_name, name),
    S(NV, "img_path", true, store_image_path, image_paths),
    S(NV, "img_focus_path", true, store_image_path, focus_paths),
    S(NV, "align_type", false, store_alignment, align),
    S(NV, "visible", false, store_text, visible),
};

#undef S

// ---- per kind -------------------------------------------------------------------------------

struct key_table {
    const char* kind;
    const number_row* numbers;
    size_t number_count;
    const string_row* strings;
    size_t string_count;
};

// std::size accepts arrays but not pointers, so the counts follow the tables when rows are added
// or removed.
#define T(kind, numbers, strings) \
    { kind, numbers, std::size(numbers), strings, std::size(strings) }
// The "layout" kind has no entry because both setters handle it before they search here.
const key_table kTables[] = {
    T(QN_LAYOUT_KIND_VIEWGROUP, kViewgroupNumbers, kViewgroupStrings),
    T(QN_LAYOUT_KIND_IMAGEVIEW, kImageviewNumbers, kImageviewStrings),
    T(QN_LAYOUT_KIND_TEXTVIEW, kTextviewNumbers, kTextviewStrings),
    T(QN_LAYOUT_KIND_PROGRESS_BAR, kProgressNumbers, kProgressStrings),
    T(QN_LAYOUT_KIND_NUMVIEW, kNumviewNumbers, kNumviewStrings),
};
#undef T

const key_table* table_of(const char* kind) {
    for (const key_table& t : kTables) {
        if (std::strcmp(t.kind, kind) == 0) return &t;
    }
    return nullptr;
}

bool key_matches(const char* key, const char* row_key, bool part) {
    return part ? std::strstr(key, row_key) != nullptr : std::strcmp(key, row_key) == 0;
}

// ---- the "layout" element: the layout's head and the root view group ------------------------

void layout_number(qn_layout* layout, const char* key, int32_t value) {
    struct row {
        const char* key;
        // A pointer to member lets one row address the same side of two different rectangles.
        int32_t wmt_rect::*member;
    };
    static constexpr row kRows[] = {
        {"x", &wmt_rect::x}, {"y", &wmt_rect::y}, {"w", &wmt_rect::w}, {"h", &wmt_rect::h}};
    for (const row& r : kRows) {
        if (std::strcmp(key, r.key) != 0) continue;
        layout->root.*r.member = value;
        // The root rectangle is kept twice, in the layout and in the scratch view root, and both
        // copies must get the same value.
        layout->scratch_viewroot.rect.*r.member = value;
    }
}

// View-file names come from files that a theme package may supply: a name is only a file name
// in the main file's folder, never a way into another folder or drive.
bool view_file_name_safe(const char* name) {
    // The test runs on the bare value before the suffix is added. "page.json" passes,
    // "sub\page.json" fails on the separator, and "a..b" fails too because two dots are refused
    // anywhere.
    return name[0] != '\0' && !std::strpbrk(name, "\\/:") && !std::strstr(name, "..");
}

void layout_string(qn_layout* layout, const char* key, const char* value) {
    if (std::strcmp(key, "name") == 0) {
        // The layout's own name is stored as given, without the name suffix that elements receive.
        copy_text(layout->name, sizeof layout->name, value);
        copy_text(layout->scratch_viewroot.name, sizeof layout->scratch_viewroot.name, value);
        return;
    }
    if (std::strcmp(key, "wmtview") != 0) return;
    if (!view_file_name_safe(value)) {
        qn_log_error(kTag, "wmtview name refused: %s\n", value);
        return;
    }
    // The count is tested before appending, so this function adds nothing once the limit is
    // reached. The key may appear repeatedly, each accepted value adding one file.
    if (qn_list_get_count(layout->view_files) >= QN_LAYOUT_MAX_VIEW_FILES) {
        qn_log_error(kTag, "more than %d wmtview files; %s ignored\n", QN_LAYOUT_MAX_VIEW_FILES,
                     value);
        return;
    }
    // The buffer has the element size that qn_layout_init gave the view_files list; the two must
    // change together.
    char name[QN_LAYOUT_NAME_SIZE];
    std::snprintf(name, sizeof name, "%s%s", value, layout->name_suffix);
    qn_list_append(layout->view_files, name);
}

}  // namespace

void qn_layout_set_number(qn_layout* layout, const cJSON* item, const char* kind) {
    // An item without a key, such as an array element, is skipped. A quoted number like "12" is a
    // JSON string and isn't converted.
    if (!layout || !item || !item->string || !kind || !cJSON_IsNumber(item)) return;
    if (std::strcmp(kind, QN_LAYOUT_KIND_LAYOUT) == 0) {
        layout_number(layout, item->string, item->valueint);
        return;
    }
    const key_table* table = table_of(kind);
    if (!table) return;
    // The result of kind_by_name is dereferenced without a test, so each kind in kTables must be
    // known there as well.
    void* scratch = scratch_of(layout, *kind_by_name(kind));
    for (size_t i = 0; i < table->number_count; ++i) {
        if (std::strcmp(item->string, table->numbers[i].key) != 0) continue;
        // valueint is cJSON's integer form of the number, so a fraction is lost: 12.9 is stored as
        // 12.
        field<int32_t>(scratch, table->numbers[i].offset) = item->valueint;
        return;
    }
}

void qn_layout_set_string(qn_layout* layout, const cJSON* item, const char* kind) {
    if (!layout || !item || !item->string || !kind || !cJSON_IsString(item)) return;
    // The store functions search and copy the value without testing it, so a null must be replaced
    // before any of them is called.
    const char* value = item->valuestring ? item->valuestring : "";
    if (std::strcmp(kind, QN_LAYOUT_KIND_LAYOUT) == 0) {
        layout_string(layout, item->string, value);
        return;
    }
    const key_table* table = table_of(kind);
    if (!table) return;
    void* scratch = scratch_of(layout, *kind_by_name(kind));
    for (size_t i = 0; i < table->string_count; ++i) {
        const string_row& row = table->strings[i];
        if (!key_matches(item->string, row.key, row.part)) continue;
        row.store(layout, scratch, row.offset, row.size, value);
        // Stopping here keeps a key that fits several rows from being stored more than once.
        return;
    }
}
