// The pieces every entry screen and the keyboard element share.
#include <cstdio>
#include <cstring>

#include "app/text_entry/text_entry_private.h"
#include "quarn/activity/activity_record.h"
#include "quarn/activity/canvas_fill.h"
#include "quarn/activity/view_walks.h"
#include "quarn/graphics/canvas.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/ui_frame.h"

namespace qn_text_entry {

// Finds views by name in the activity's layout, writes their text or picture and redraws them
// through the live layer of their group. It also builds and removes whole entry screens:
// open_screen allocates a record and a layout block, open_layer parses the layout and ties the
// record to a new view, and close_screen undoes both. The record sits in the root group's user
// data, where group_record finds it again. A missing activity, layout or view makes the lookups
// answer null, and the writers then do nothing.
qn_textview* text_view(qn_activity* a, const char* name) {
    if (!a || !a->layout || !name) return nullptr;
    return reinterpret_cast<qn_textview*>(qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_TEXTVIEW));
}

qn_imageview* image_view(qn_activity* a, const char* name) {
    if (!a || !a->layout || !name) return nullptr;
    return reinterpret_cast<qn_imageview*>(qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_IMAGEVIEW));
}

void* group_record(qn_activity* a, const char* group) {
    if (!a || !a->layout || !group) return nullptr;
    qn_view* g = qn_layout_find_view(a->layout, group, QN_LAYOUT_KIND_VIEWGROUP);
    return g ? g->user_data : nullptr;
}

// The layer is looked up by group name at each call; when it is not shown, the view keeps its new
// value and nothing is invalidated.
void redraw(qn_activity* a, const char* group, qn_view* view) {
    if (!a || !view) return;
    if (wmt_view* layer = qn_activity_find_view(a, group)) qn_view_invalidate(layer, view);
}

void set_text(qn_activity* a, const char* group, const char* name, const char16_t* text) {
    qn_textview* tv = text_view(a, name);
    if (!tv) return;
    tv->set_text(tv, text ? text : u"");
    redraw(a, group, &tv->base);
}

// The comparison takes in the terminator, so only the exact text counts: for a placeholder of 3
// characters it compares 4, and a typed text that merely starts with it does not match. A text
// that cannot be read from the file answers false.
bool shows_placeholder(qn_activity* a, const char* name, const char* file, const char* key) {
    qn_textview* tv = text_view(a, name);
    const char16_t* shown = tv ? tv->get_text(tv) : nullptr;
    if (!shown) return false;
    char16_t placeholder[QN_TEXT_ENTRY_CHARS] = {};
    if (qn_get_text_from_ini(file, key, placeholder, QN_TEXT_ENTRY_CHARS) != 0) return false;
    return std::char_traits<char16_t>::compare(shown, placeholder,
                                               std::char_traits<char16_t>::length(placeholder) + 1) == 0;
}

void clear_placeholder(qn_activity* a, const char* group, const char* name, const char* key) {
    if (shows_placeholder(a, name, kWifiTexts, key)) set_text(a, group, name, u"");
}

// Writes one star per UTF-16 unit, so "abc" gives "***" and a surrogate pair gives two. `out`
// needs QN_TEXT_ENTRY_CHARS units: the loop stops one short to leave room for the terminator. Null
// gives an empty text.
void mask(const char16_t* text, char16_t* out) {
    int32_t n = 0;
    while (text && text[n] && n < QN_TEXT_ENTRY_CHARS - 1) {
        out[n] = u'*';
        ++n;
    }
    out[n] = 0;
}

// Terminated before the conversion, so a null text leaves an empty string; `out` must hold
// QN_TEXT_ENTRY_UTF8 bytes.
void to_utf8(const char16_t* text, char* out) {
    out[0] = 0;
    if (text) qn_utf16_to_utf8(text, out, QN_TEXT_ENTRY_UTF8);
}

bool is_empty(const char16_t* text) { return !text || text[0] == 0; }

void notice(qn_activity* a, const char* name, int32_t ms) { qn_touch_dialog_show(name, a, ms, nullptr); }

// Both states are pictures of the same view: zero selects picture 0, anything else picture 1. The
// view itself is not hidden.
void show_icon(qn_activity* a, const char* group, const char* name, int32_t shown) {
    qn_imageview* icon = image_view(a, name);
    if (!icon) return;
    icon->select(icon, shown ? 1 : 0);
    redraw(a, group, &icon->base);
}

int32_t fill_canvas(qn_view* group, wmt_view* layer, qn_canvas* canvas) {
    qn_activity_fill_ready_canvas(layer, canvas, group ? group->bg_color : 0);
    return 0;
}

wmt_view* open_layer(qn_activity* a, const layer_request& r) {
    if (!a || !a->layout || !r.layout) return nullptr;
    const size_t n = std::strlen(r.layout);
    bool parsed = false;
    // Remembered before parsing: if the last view group is still this one afterwards, the file
    // added none, and a group of that name found below would be an older one.
    void* newest = qn_layout_last_node(a->layout, QN_LAYOUT_KIND_VIEWGROUP);
    for (int32_t i = 0; i < r.file_count && !parsed; ++i) {
        // r.layout is a prefix of the file name, and the first file that matches is the one
        // parsed.
        if (std::strncmp(r.files[i], r.layout, n) != 0) continue;
        if (sys_data_layout_path(r.path, r.files[i]) <= 0) return nullptr;
        qn_layout_add_file(a->layout, r.path, nullptr);
        parsed = true;
    }
    qn_view* root = qn_layout_find_view(a->layout, r.group, QN_LAYOUT_KIND_VIEWGROUP);
    if (!parsed || !root || qn_layout_last_node(a->layout, QN_LAYOUT_KIND_VIEWGROUP) == newest)
        return nullptr;
    wmt_view* view = qn_activity_create_view(a, r.destroy, r.record);
    if (!view) {
        qn_layout_remove_viewgroup(a->layout, r.group);
        return nullptr;
    }
    root->user_data = r.record;
    qn_view_set_on_refresh(root, fill_canvas);
    qn_activity_attach_view(a, view);
    qn_canvas_create(&a->canvases, view, 0, nullptr);
    std::snprintf(r.root->name, sizeof r.root->name, "%s", r.group);
    qn_activity_bind_handlers(a, r.root, 1);
    qn_activity_bind_handlers(a, r.children, r.child_count);
    return view;
}

void take_down(qn_activity* a, wmt_view* view) {
    // The layer is taken down by name, so the name is copied first and stays readable while the
    // view goes.
    char name[QN_VIEW_NAME_SIZE] = "";
    if (view && view->name) std::snprintf(name, sizeof name, "%s", view->name);
    qn_activity_take_down_layer(a, name);
}

// The descriptor copies the three names, cut to its field sizes, but takes only the address of
// `buffer`.
qn_keyboard* open_keyboard(qn_activity* a, const char* group, const char* field, const char* cursor,
                           char16_t* buffer, void (*done)(int32_t), int32_t page, int32_t locks,
                           int32_t max_length) {
    qn_keyboard_desc d{};
    std::snprintf(d.text_view, sizeof d.text_view, "%s", field);
    std::snprintf(d.view_group, sizeof d.view_group, "%s", group);
    std::snprintf(d.cursor, sizeof d.cursor, "%s", cursor);
    d.text = buffer;
    d.done = done;
    d.page = page;
    d.flags = locks;
    d.max_length = max_length;
    return qn_keyboard_create(a, kKeyboardLayout, &d);
}

int32_t press_down(qn_view* view, wmt_view* layer, wmt_event*) {
    if (!view) return 1;
    view->highlight = 1;
    qn_view_invalidate(layer, view);
    return 1;
}

// Clearing the mark here also cancels the press: after down, move, up, press_up finds no highlight
// and answers 0, while down followed by up answers 1.
int32_t press_move(qn_view* view, wmt_view* layer, wmt_event*) {
    if (view && view->highlight) {
        view->highlight = 0;
        qn_view_invalidate(layer, view);
    }
    return 0;
}

int32_t press_up(qn_view* view, wmt_view* layer, wmt_event*) {
    if (!view || !view->highlight) return 0;
    view->highlight = 0;
    qn_view_invalidate(layer, view);
    return 1;
}

}  // namespace qn_text_entry

namespace qn_text_entry {

// `size` is that of the screen's own record, which must begin with a screen_head. The memory is
// only zeroed and no constructor runs, so its fields must be valid as zeros.
void* open_screen(qn_activity* a, const char* layout, const screen_def& def, size_t size) {
    if (!a || !a->layout || !layout) return nullptr;
    auto* head = static_cast<screen_head*>(qn_malloc(size));
    auto* block = static_cast<qn_entry_layout*>(qn_malloc(sizeof(qn_entry_layout)));
    if (!head || !block) {
        qn_free(head);
        qn_free(block);
        return nullptr;
    }
    std::memset(static_cast<void*>(head), 0, size);
    std::memset(block, 0, sizeof *block);
    head->layout = block;
    head->activity = a;
    // Room for eight click rows.
    qn_view_handler children[8];
    const int32_t n = make_bindings(def.clicks, def.click_count, children);
    layer_request r{};
    r.files = &def.file;
    r.file_count = 1;
    r.layout = layout;
    r.group = def.group;
    r.destroy = def.destroy;
    r.record = head;
    // The path and the root row live in the heap block, which stays until close_screen frees it.
    r.path = block->path;
    r.root = &block->root;
    r.children = children;
    r.child_count = n;
    head->view = open_layer(a, r);
    if (!head->view) {
        qn_free(block);
        qn_free(head);
        return nullptr;
    }
    // Done only once the layer is open, so no element is left with a record that the failure
    // branch has freed.
    give_record(a, def.elements, def.element_count, head);
    return head;
}

// The order matters: the keyboard and the layer go while the head can still be read, and the
// memory goes last because the root group's user data points to it.
int32_t close_screen(void* record) {
    auto* head = static_cast<screen_head*>(record);
    if (!head) return -1;
    qn_keyboard_close(head->activity);
    take_down(head->activity, head->view);
    qn_free(head->layout);
    qn_free(head);
    return 0;
}

}  // namespace qn_text_entry
