// The reader's settings dialog "book_setting": four colour swatches taken from the theme (a pick
// recolours the open reader at once), three text sizes (a change reopens the reader at the new
// size when the dialog closes, from the same line) and the switch that lets the previous and
// next keys page the reader.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/book/book.h"
#include "app/book/book_private.h"
#include "quarn/activity/activity.h"
#include "quarn/dialog/dialog.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/guiservices/theme.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "lists/listview/listview.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"

namespace {

constexpr int32_t kSwatches = 4;
constexpr size_t kPathChars = 259;

// Set when the dialog changed the text size; the reader is laid out again when it closes.
int32_t g_size_changed = 0;

struct size_choice {
    const char* group;
    const char* text;
    int32_t size;
};
constexpr size_choice kSizes[] = {
    {"book_setting_vg_small", "book_setting_tv_small", QN_BOOK_SIZE_SMALL},
    {"book_setting_vg_middle", "book_setting_tv_middle", QN_BOOK_SIZE_MIDDLE},
    {"book_setting_vg_big", "book_setting_tv_big", QN_BOOK_SIZE_BIG},
};

qn_touch_dialog* dialog_of(qn_view* view) {
    return view ? static_cast<qn_touch_dialog*>(view->user_data) : nullptr;
}

qn_view* find(qn_touch_dialog* d, const char* name, const char* kind) {
    qn_activity* a = d ? d->activity : nullptr;
    return a && a->layout ? qn_layout_find_view(a->layout, name, kind) : nullptr;
}

// The current size in its focus colour, the others in their normal one.
void show_size(qn_touch_dialog* d, bool invalidate) {
    if (!d->activity || !d->activity->layout) return;
    const auto size = int32_t(sys_data_get(SYS_DATA_BOOK_FONT_SIZE));
    const char* current = size == QN_BOOK_SIZE_SMALL    ? kSizes[0].text
                          : size == QN_BOOK_SIZE_MIDDLE ? kSizes[1].text
                                                        : kSizes[2].text;
    for (const size_choice& c : kSizes) {
        auto* node = static_cast<qn_layout_textview_node*>(
            qn_layout_find_node(d->activity->layout, c.text, QN_LAYOUT_KIND_TEXTVIEW));
        auto* tv = node ? reinterpret_cast<qn_textview*>(node->view) : nullptr;
        if (!tv) continue;
        tv->set_font_color(tv, std::strcmp(c.text, current) == 0 ? node->focus_color : node->color);
        if (invalidate && d->scene_view) qn_view_invalidate(d->scene_view, &tv->base);
    }
}

int32_t pick_color(wmt_view* layer, qn_view* view, wmt_event* event) {
    qn_touch_dialog* d = dialog_of(view);
    if (!qn_touch_dialog_row_press(layer, view, event) || !d) return 1;
    int32_t i = 0;
    if (std::sscanf(view->name, "book_setting_tv_%d", &i) != 1 || i < 0 || i >= kSwatches) i = 0;
    sys_data_set(SYS_DATA_BOOK_BG_COLOR, qn_theme_config_get(QN_THEME_BOOK_BG_COLOR_0 + i));
    sys_data_set(SYS_DATA_BOOK_FONT_COLOR, qn_theme_config_get(QN_THEME_BOOK_FONT_COLOR_0 + i));
    qn_book_reader_apply_colors(d->activity);
    return 1;
}

int32_t pick_size(wmt_view* layer, qn_view* view, wmt_event* event) {
    qn_touch_dialog* d = dialog_of(view);
    if (!qn_touch_dialog_row_press(layer, view, event) || !d) return 1;
    if (std::strcmp(view->name, "book_setting_vg_back") == 0) {
        qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
        return 1;
    }
    for (const size_choice& c : kSizes) {
        if (std::strcmp(view->name, c.group) != 0) continue;
        if (int32_t(sys_data_get(SYS_DATA_BOOK_FONT_SIZE)) != c.size) g_size_changed = 1;
        sys_data_set(SYS_DATA_BOOK_FONT_SIZE, c.size);
        show_size(d, true);
    }
    return 1;
}

int32_t toggle_key(wmt_view* layer, qn_view* view, wmt_event* event) {
    qn_touch_dialog* d = dialog_of(view);
    if (!qn_touch_dialog_row_press(layer, view, event) || !d) return 1;
    const int32_t on = sys_data_get(SYS_DATA_BOOK_KEY_PAGE) == 0 ? 1 : 0;
    sys_data_set(SYS_DATA_BOOK_KEY_PAGE, on);
    auto* iv = reinterpret_cast<qn_imageview*>(view);
    iv->select(iv, on);
    if (d->scene_view) qn_view_invalidate(d->scene_view, view);
    return 1;
}

void bind(qn_touch_dialog* d, qn_view* view, qn_book_touch_fn fn) {
    if (!view) return;
    qn_view_set_user_data(view, d);
    qn_view_set_on_touch(view, fn);
}

void on_create(qn_touch_dialog* d, void*) {
    qn_activity* a = d->activity;
    if (!a || !a->layout) return;
    show_size(d, false);
    for (int32_t i = 0; i < kSwatches; ++i) {
        const std::string name = "book_setting_tv_" + std::to_string(i);
        auto* tv = reinterpret_cast<qn_textview*>(find(d, name.c_str(), QN_LAYOUT_KIND_TEXTVIEW));
        if (!tv) continue;
        const uint32_t fill = qn_book_fill_colour(qn_theme_config_get(QN_THEME_BOOK_BG_COLOR_0 + i));
        qn_view_set_bg_color(&tv->base, fill);
        // A text view drawn whole paints no fill: its plate shows the colour.
        const std::string plate = "book_setting_vg_swatch_" + std::to_string(i);
        if (qn_view* group = find(d, plate.c_str(), QN_LAYOUT_KIND_VIEWGROUP)) {
            qn_view_set_bg_color(group, fill);
            if (d->scene_view) qn_view_invalidate(d->scene_view, group);
        }
        tv->set_font_color(tv, uint32_t(qn_theme_config_get(QN_THEME_BOOK_FONT_COLOR_0 + i)));
        tv->set_text(tv, u"Aa");
        // The layer was drawn before the dialog painted its swatches.
        if (d->scene_view) qn_view_invalidate(d->scene_view, &tv->base);
        bind(d, &tv->base, pick_color);
    }
    for (const char* group : {kSizes[0].group, kSizes[1].group, kSizes[2].group,
                              "book_setting_vg_back"})
        bind(d, find(d, group, QN_LAYOUT_KIND_VIEWGROUP), pick_size);
    if (auto* iv = reinterpret_cast<qn_imageview*>(
            find(d, "book_setting_iv_key", QN_LAYOUT_KIND_IMAGEVIEW))) {
        iv->select(iv, sys_data_get(SYS_DATA_BOOK_KEY_PAGE) != 0 ? 1 : 0);
        bind(d, &iv->base, toggle_key);
    }
}

void on_close(qn_touch_dialog* d, void*) {
    qn_listview* reader = g_size_changed ? qn_book_reader_find(d->activity) : nullptr;
    if (!reader) return;
    // Reopening closes the reader through its title bar, which stores its top line first.
    const std::u16string path = std::u16string(reader->key).substr(0, kPathChars);
    qn_book_reader_open(d->activity, path.c_str());
}

}  // namespace

qn_touch_dialog* qn_book_setting_dialog_show(qn_activity* a) {
    g_size_changed = 0;
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = on_create;
    callbacks.on_close = on_close;
    return qn_touch_dialog_show_ex("book_setting", 0, a, 0, &callbacks);
}
