// The keyboard element "vg_keyboard_orlo": a layer of its own below the entry screen's fields
// that hosts one keyboard widget bound to a field of that screen. Enter reaches the layer's
// click: the screen's done function, or, without one, the keyboard's close.
//
// A done function may close the keyboard (and its screen) from inside that click, and may open
// a new keyboard on another field. The layer and its elements go at once, so the new keyboard
// finds its names free; the record itself is freed only when the click has unwound, since the
// click still holds it.
#include <cstdio>
#include <cstring>

#include "app/text_entry/text_entry_private.h"
#include "quarn/activity/activity_record.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/widgets/ui_frame.h"
#include "quarn/widgets/viewgroup.h"

namespace {

using namespace qn_text_entry;

constexpr const char* kFiles[] = {"orlo_keyboard.view"};

// Fields whose placeholder counts as an empty text for the cursor.
struct placeholder {
    const char* name_part;
    const char* file;
    const char* key;
};
constexpr placeholder kPlaceholders[] = {
    {"playlist_name", "m3u.ini", "name_input"},
    {"vsef_name", "vsef.ini", "vsef_input"},
    {"record_new_name", "vsef.ini", "vsef_input"},
};

// The keyboard whose click is running, and whether its record waits to be freed.
qn_keyboard* g_clicking = nullptr;
bool g_parked = false;

void destroy_live(void* record) { qn_keyboard_destroy(static_cast<qn_keyboard*>(record)); }

int32_t length(const char16_t* text) {
    return text ? int32_t(std::char_traits<char16_t>::length(text)) : 0;
}

int32_t cursor_position(qn_activity* a, const char* field) {
    qn_textview* tv = text_view(a, field);
    const char16_t* shown = tv ? tv->get_text(tv) : nullptr;
    if (is_empty(shown)) return 0;
    for (const placeholder& p : kPlaceholders) {
        if (!std::strstr(field, p.name_part)) continue;
        char16_t text[QN_TEXT_ENTRY_CHARS] = {};
        if (qn_get_text_from_ini(p.file, p.key, text, QN_TEXT_ENTRY_CHARS) == 0 &&
            std::char_traits<char16_t>::compare(text, shown, length(text) + 1) == 0)
            return 0;
    }
    return length(shown);
}

// Binds a new widget to the field and puts it over the whole keyboard group.
void make_widget(qn_keyboard* kb, const qn_keyboard_desc* d, qn_view* group) {
    auto* w = static_cast<qn_keyboardview*>(qn_class_create_object(QN_CLASS_VIEW, "qn_keyboardview"));
    if (!w) return;  // the keyboard stays without keys
    kb->widget = w;
    qn_keyboard_binding b{};
    std::snprintf(b.text_view, sizeof b.text_view, "%s", kb->text_view);
    std::snprintf(b.view_group, sizeof b.view_group, "%s", kb->view_group);
    std::snprintf(b.cursor, sizeof b.cursor, "%s", kb->cursor);
    b.cursor_position = cursor_position(kb->activity, kb->text_view);
    b.write_back = kb->text;
    b.page = d->page;
    b.flags = d->flags;
    b.max_length = d->max_length;
    w->bind(w, &b, d->text);
    qn_view_set_rect_xywh(&w->base, 0, 0, group->rect.w, group->rect.h);
    view_add_view(group, &w->base);
}

void free_record(qn_keyboard* kb) {
    qn_free(kb->layout);
    qn_free(kb);
}

// Enter: the widget lets its tap through to the group.
int32_t on_click(qn_view* view, wmt_view*, wmt_event*) {
    auto* kb = static_cast<qn_keyboard*>(view ? view->user_data : nullptr);
    if (!kb) return 1;
    qn_keyboard* outer = g_clicking;
    const bool outer_parked = g_parked;
    g_clicking = kb;
    g_parked = false;
    if (kb->done)
        kb->done(0);
    else
        qn_keyboard_destroy(kb);
    if (g_parked) free_record(kb);
    g_clicking = outer;
    g_parked = outer_parked;
    return 1;
}

}  // namespace

namespace qn_text_entry {

qn_activity* current_activity(void) {
    if (g_clicking) return g_clicking->activity;
    return static_cast<qn_activity*>(qn_ui_current());
}

}  // namespace qn_text_entry

qn_keyboard* qn_keyboard_create(qn_activity* a, const char* layout, const qn_keyboard_desc* d) {
    if (!a || !a->layout || !layout || !d) return nullptr;
    auto* kb = static_cast<qn_keyboard*>(qn_malloc(sizeof(qn_keyboard)));
    auto* block = static_cast<qn_keyboard_layout*>(qn_malloc(sizeof(qn_keyboard_layout)));
    if (!kb || !block) {
        qn_free(kb);
        qn_free(block);
        return nullptr;
    }
    std::memset(kb, 0, sizeof *kb);
    std::memset(block, 0, sizeof *block);
    kb->layout = block;
    kb->activity = a;
    std::snprintf(kb->text_view, sizeof kb->text_view, "%.63s", d->text_view);
    std::snprintf(kb->view_group, sizeof kb->view_group, "%.63s", d->view_group);
    std::snprintf(kb->cursor, sizeof kb->cursor, "%.63s", d->cursor);
    kb->text = d->text;
    kb->done = d->done;
    block->root.handlers.click = on_click;
    layer_request r{};
    r.files = kFiles;
    r.file_count = 1;
    r.layout = layout;
    r.group = kKeyboardGroup;
    r.destroy = destroy_live;
    r.record = kb;
    r.path = block->path;
    r.root = &block->root;
    kb->view = open_layer(a, r);
    if (!kb->view) {
        free_record(kb);
        return nullptr;
    }
    qn_view* group = qn_layout_find_view(a->layout, kKeyboardGroup, QN_LAYOUT_KIND_VIEWGROUP);
    make_widget(kb, d, group);
    qn_view_invalidate(kb->view, group);
    return kb;
}

int32_t qn_keyboard_destroy(qn_keyboard* kb) {
    if (!kb) return -1;
    qn_activity* a = kb->activity;
    if (qn_view* group = a && a->layout ? qn_layout_find_view(a->layout, kKeyboardGroup, QN_LAYOUT_KIND_VIEWGROUP)
                                        : nullptr) {
        if (group->user_data == kb && kb->widget) qn_viewgroup_remove_child(group, &kb->widget->base);
    }
    take_down(a, kb->view);
    kb->view = nullptr;
    if (kb->widget) {
        // The widget gives an emptied field its placeholder back; the screen's buffer stays.
        kb->widget->write_back = nullptr;
        qn_class_destroy_object(kb->widget);
        kb->widget = nullptr;
    }
    if (kb == g_clicking)
        g_parked = true;
    else
        free_record(kb);
    return 0;
}

qn_keyboard* qn_keyboard_find(qn_activity* a) {
    return static_cast<qn_keyboard*>(group_record(a, kKeyboardGroup));
}

int32_t qn_keyboard_close(qn_activity* a) {
    qn_keyboard* kb = qn_keyboard_find(a);
    return kb ? qn_keyboard_destroy(kb) : 0;
}

int32_t qn_keyboard_get_show_password(const qn_keyboard* kb) {
    return kb && kb->widget ? kb->widget->show_password : 0;
}

void qn_keyboard_set_show_password(qn_keyboard* kb, int32_t value) {
    if (kb && kb->widget) kb->widget->set_show_password(kb->widget, value);
}
