// The text view class: construction and destruction (with the shared roll table), and the
// operations screens call through the record. Setters only store; set_text also marks the view
// changed; the owner asks for the redraw.
#include <algorithm>
#include <cstring>

#include "quarn/guifonts/guifonts.h"
#include "quarn/widgets/textview_private.h"

// External linkage is needed here: the bodies sit with the drawing code, and construct() stores
// their addresses in the base view's hooks.
void qn_textview_draw(wmt_view* layer, qn_view* view, qn_canvas* canvas);
int32_t qn_textview_draw_at(void* context, qn_view* view, qn_canvas* canvas, const wmt_rect* r);
int32_t qn_textview_draw_rect(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* r);

namespace {

constexpr const char* kTag = "qn_textview";
constexpr char16_t kEllipsis[] = u"...";

int32_t g_live = 0;

int32_t construct(void* object);
int32_t destruct(void* object);

// The size covers the whole qn_textview. Its base view is the first member, so a qn_view pointer
// to this object can be cast back to the text view, as the draw callbacks do.
const qn_class_desc kClass = {
    .name = "qn_textview",
    .parent = "qn_view",
    .kind = QN_CLASS_VIEW,
    .size = int32_t(sizeof(qn_textview)),
    .live = &g_live,
    .reserved = 0,
    .construct = construct,
    .destruct = destruct,
};

// Stores a private copy of the text, or drops it when given null. The roll position returns to the
// left edge even when the same text is set again or the allocation fails. Answers 0, or -1 for a
// null view or failed allocation.
int32_t set_text(qn_textview* v, const char16_t* text) {
    if (!v) return -1;
    v->roll_offset = 0;
    v->v_offset = 0;
    v->text_width = 0;
    v->text_height = 0;
    v->start = 0;
    if (!text) {
        qn_free(v->text);
        v->text = nullptr;
        v->length = 0;
        qn_view_mark_changed(&v->base);
        return 0;
    }
    const int32_t n = qn_text::length_of(text);
    // The lengths are compared first, so std::equal never reads past the stored text.
    const bool same = v->text && v->length == n && std::equal(text, text + n, v->text);
    if (!same) {
        // The buffer is reused unless the new text is longer than the current one: over 5
        // characters, a text of 3 is copied in place, while one of 7 gets a new buffer of 7 * 2 +
        // 2 = 16 bytes.
        if (!v->text || n > v->length) {
            // The new buffer is made before the old one goes, so a failure leaves the old text.
            auto* buffer = static_cast<char16_t*>(qn_malloc(size_t(n) * 2 + 2));
            if (!buffer) return -1;
            qn_free(v->text);
            v->text = buffer;
        }
        // The extra unit is the terminating 0.
        std::copy(text, text + n + 1, v->text);
    }
    v->start = 0;
    v->length = n;
    qn_view_mark_changed(&v->base);
    return 0;
}

void set_font_size(qn_textview* v, int32_t width, int32_t height) {
    if (!v) {
        qn_log_error(kTag, "set_font_size param error\n");
        return;
    }
    v->font_width = width;
    v->font_height = height;
    // The font must take the new size before "..." is measured. Without a font the old ellipsis
    // width stays; shortening falls back on it only when its own measurement gives 0.
    if (qn_font* font = qn_guimain_get_font(0)) {
        font->ops.set_size(font, width, height);
        v->ellipsis_width = qn_text::measure(font, kEllipsis, 3, nullptr);
    }
}

// Stores the size without touching the font or the ellipsis width; the next draw applies it.
qn_textview* set_font_size_plain(qn_textview* v, int32_t width, int32_t height) {
    if (!v) {
        qn_log_error(kTag, "set_font_size param error\n");
        return nullptr;
    }
    v->font_width = width;
    v->font_height = height;
    return v;
}

qn_textview* set_font_color(qn_textview* v, uint32_t color) {
    if (!v) {
        qn_log_error(kTag, "set_font_color param error\n");
        return nullptr;
    }
    v->color = color;
    return v;
}

qn_textview* set_focus_color(qn_textview* v, uint32_t color) {
    if (!v) {
        qn_log_error(kTag, "set_font_color param error\n");
        return nullptr;
    }
    v->focus_color = color;
    return v;
}

// Joins or leaves the shared roll table to match the type. With both bits set the view joins the
// table, yet draw_text() tests the static bit first and draws it unrolled.
qn_textview* set_type(qn_textview* v, uint32_t type) {
    if (!v) return nullptr;
    if (type & QN_TEXT_ROLL) {
        qn_text::roll_table_add(v);
    } else if (type & QN_TEXT_STATIC) {
        qn_text::roll_table_remove(v);
    }
    // The roll restarts from the left edge, with no direction chosen and its time counted from
    // now.
    v->roll_offset = 0;
    v->v_offset = 0;
    v->roll_step = 0;
    v->last_roll = qn_get_tick_count();
    v->type = type;
    return v;
}

// One instantiation per field gives each plain setter its own function pointer. A null view is
// passed back without a log entry.
template <typename T, T qn_textview::*Field>
qn_textview* store(qn_textview* v, T value) {
    if (v) v->*Field = value;
    return v;
}

// The line list is created on the first call, even for 0, and kept until destruction. If creation
// fails, rectangle draws go on unwrapped, since they need both the flag and the list.
qn_list* set_multi_line(qn_textview* v, int32_t multi_line) {
    if (!v) return nullptr;
    v->multi_line = multi_line;
    if (!v->lines) {
        v->lines = qn_list_create(QN_TEXTVIEW_MAX_LINES, int32_t(sizeof(qn_textview_line)),
                                  QN_TEXTVIEW_MAX_LINES);
    }
    return v->lines;
}

const char16_t* get_text(qn_textview* v) { return v ? v->text : nullptr; }

// Text, line list, length and offsets are not set here, so the object must arrive zeroed:
// set_text() and destruct() free whatever the text pointer holds.
int32_t construct(void* object) {
    auto* v = static_cast<qn_textview*>(object);
    v->base.on_draw = qn_textview_draw;
    v->base.on_draw_at = qn_textview_draw_at;
    v->base.on_draw_rect = qn_textview_draw_rect;
    v->base.on_key = qn_view_key_ignore;
    v->set_text = set_text;
    v->set_font_size = set_font_size;
    v->set_font_size_plain = set_font_size_plain;
    v->set_font_color = set_font_color;
    v->set_focus_color = set_focus_color;
    v->set_type = set_type;
    v->set_roll_mode = store<int32_t, &qn_textview::roll_mode>;
    v->set_roll_gap = store<int32_t, &qn_textview::roll_gap>;
    v->set_roll_period = store<uint32_t, &qn_textview::roll_period>;
    v->set_multi_line = set_multi_line;
    v->set_ellipsis = store<int32_t, &qn_textview::ellipsis>;
    v->set_roll_redraw = store<int32_t, &qn_textview::roll_redraw>;
    v->get_text = get_text;
    v->font_width = 16;
    v->font_height = 16;
    v->color = 0xFFFFFF;
    v->spacing = 0;
    v->roll_redraw = 1;
    v->focus_color = 0;
    v->type = QN_TEXT_STATIC | QN_TEXT_LEFT | QN_TEXT_TOP;
    v->roll_mode = 0;
    // Only a starting value: a loop draw lowers it for good to the width of a narrower text.
    v->roll_gap = 51;
    v->roll_period = 200;
    v->ellipsis = 1;
    v->last_roll = qn_get_tick_count();
    qn_text::roll_table_open();
    return 0;
}

int32_t destruct(void* object) {
    auto* v = static_cast<qn_textview*>(object);
    qn_list_destroy(v->lines);
    v->lines = nullptr;
    // The view leaves the table while its text still exists, and before the idle check that may
    // close the table opened in construct().
    qn_text::roll_table_remove(v);
    qn_text::roll_table_close_if_idle();
    qn_free(v->text);
    v->text = nullptr;
    return 0;
}

}  // namespace

int32_t qn_textview_register(void) {
    qn_class_register(&kClass);
    return 0;
}

int32_t qn_textview_unregister(void) { return qn_class_module_unregister(&kClass, kTag); }
