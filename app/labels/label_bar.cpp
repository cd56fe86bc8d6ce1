// The label bar screens: a bar is loaded from its theme layout beside the module tab bar, shows
// the tab of the current list in its focus colour and binds every tab to the same gesture
// handlers; the main pane moves the shown bar sideways with the library screens.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/labels/labels.h"
#include "app/labels/labels_private.h"
#include "quarn/activity/activity.h"
#include "quarn/graphics/graphics.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/widgets/textview.h"

namespace {

constexpr const char* kTag = "qn_songlist_label_instance";
constexpr const char* kModuleBar = "vg_module_label_orlo";
constexpr int32_t kExternalTheme = 2;
constexpr int32_t kIniText = 260;

// The layouts in lookup order; a name finds the first file that begins with it.
constexpr const char* kLayouts[] = {
    "orlo_songlist_label.view", "orlo_category_label.view", "orlo_tidal_label.view",
    "orlo_radio_label.view",    "orlo_online_label.view",   "orlo_qobuz_label.view",
};

// Qobuz names its pages in its own words, kept in the Tidal texts file.
struct ini_text {
    const char* view;
    const char* key;
    const char16_t* fallback;
};
constexpr ini_text kQobuzTexts[] = {
    {"qobuz_label_tv_home", "discover", u"Discover"},
    {"qobuz_label_tv_collect", "favorite", u"My favorites"},
};

bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

bool find_layout(const char* name, qn_screen_desc* out) {
    const size_t n = std::strlen(name);
    for (const char* file : kLayouts) {
        if (std::strncmp(file, name, n) != 0) continue;
        *out = {};
        return sys_data_layout_path(out->path, file) > 0;
    }
    return false;
}

// The view-group name of the group of that label bar, or false.
bool group_view_of(const char* bar, char* out) {
    for (int32_t g = 0; g < qn_label_group_count(); ++g)
        if (same(qn_label_group_bar_name(g), bar)) {
            qn_label_group_view_name(g, out);
            return true;
        }
    return false;
}

void destroy_live(void* instance) { qn_label_destroy(static_cast<qn_label_bar*>(instance)); }

// The tabs share the bar by their texts' widths: each cell holds its text and an equal share
// of the room left, so the gaps between texts are alike and both ends keep a margin; texts too
// wide together step down a size (not below kSmallestText).
constexpr int32_t kBarMargin = 12;
constexpr int32_t kLeastGap = 16;
constexpr int32_t kSmallestText = 12;

void fit_tabs(qn_activity* a, qn_view* group, qn_canvas* canvas) {
    qn_font* font = a && a->canvases.ops && a->canvases.ops->font
                        ? a->canvases.ops->font(a->canvases.owner)
                        : nullptr;
    if (!group || !canvas || !font) return;
    struct tab {
        qn_view* cell;
        qn_textview* text;
        int32_t width;
    };
    std::vector<tab> tabs;
    const int32_t count = qn_list_get_count(group->children);
    for (int32_t i = 0; i < count; ++i) {
        qn_view* cell = qn_viewgroup_get_child(group, i);
        if (!cell || !cell->group_flag || !cell->children || qn_list_get_count(cell->children) < 1)
            continue;
        qn_view* inner = qn_viewgroup_get_child(cell, 0);
        if (!inner || !same(inner->head.name, "qn_textview")) continue;
        tabs.push_back({cell, reinterpret_cast<qn_textview*>(inner), 0});
    }
    if (tabs.empty()) return;
    const int32_t room = group->rect.w - 2 * kBarMargin;
    int32_t size = tabs[0].text->font_height;
    font->ops.set_canvas(font, canvas);
    for (;; --size) {
        int32_t total = 0;
        for (tab& t : tabs) {
            const char16_t* text = t.text->get_text ? t.text->get_text(t.text) : nullptr;
            int32_t w = 0, h = 0;
            font->ops.set_size(font, size, size);
            if (text)
                font->ops.measure(font, text, int32_t(std::char_traits<char16_t>::length(text)), &w,
                                  &h);
            t.width = w;
            total += w;
        }
        if (total + kLeastGap * int32_t(tabs.size()) <= room || size <= kSmallestText) {
            const int32_t share = std::max(0, (room - total) / int32_t(tabs.size()));
            int32_t x = kBarMargin;
            for (tab& t : tabs) {
                if (t.text->font_height != size) t.text->set_font_size(t.text, size, size);
                const wmt_rect cell = {x, t.cell->rect.y, t.width + share, t.cell->rect.h};
                qn_view_set_rect(t.cell, &cell);
                const wmt_rect inner = {0, 0, cell.w, t.text->base.rect.h};
                qn_view_set_rect(&t.text->base, &inner);
                x += cell.w;
            }
            return;
        }
    }
}

struct mark_walk {
    qn_layout* layout;
    wmt_view* layer;
    const char* text_name;
};

void mark_text(qn_view* v, void* arg) {
    if (!same(v->head.name, "qn_textview")) return;
    const mark_walk& w = *static_cast<mark_walk*>(arg);
    auto* node = static_cast<qn_layout_textview_node*>(
        qn_layout_find_node(w.layout, v->name, QN_LAYOUT_KIND_TEXTVIEW));
    if (!node) return;
    auto* t = reinterpret_cast<qn_textview*>(v);
    t->set_font_color(t, same(v->name, w.text_name) ? node->focus_color : node->color);
    for (const ini_text& it : kQobuzTexts) {
        if (!same(v->name, it.view)) continue;
        char16_t text[kIniText] = {};
        if (qn_get_text_from_ini("tidal.ini", it.key, text, kIniText) != 0)
            std::memcpy(text, it.fallback, (std::char_traits<char16_t>::length(it.fallback) + 1) * 2);
        t->set_text(t, text);
    }
    qn_view_invalidate(w.layer, v);
}

}  // namespace

qn_label_bar* qn_label_create(qn_activity* a, const char* name) {
    if (!name) return nullptr;
    qn_log_debug(kTag, "qn_label_create %s\n", name);
    char group_view[QN_LABEL_NAME_BYTES] = "";
    if (!a || !a->layout || !group_view_of(name, group_view)) return nullptr;
    auto* bar = static_cast<qn_label_bar*>(qn_malloc(sizeof(qn_label_bar)));
    if (!bar) return nullptr;
    std::memset(bar, 0, sizeof *bar);
    bar->name = "songlist_label";
    if (!find_layout(name, &bar->desc)) {
        qn_free(bar);
        return nullptr;
    }
    qn_layout_add_file(a->layout, bar->desc.path, nullptr);
    auto* node = static_cast<qn_layout_viewgroup_node*>(
        qn_layout_find_node(a->layout, group_view, QN_LAYOUT_KIND_VIEWGROUP));
    if (!node || !node->view) {
        qn_free(bar);
        return nullptr;
    }
    node->view->user_data = bar;
    qn_label_current_list(a, bar->current);
    qn_view_geometry g{node->name,         node->zorder,         node->layer_rect.x,
                       node->layer_rect.y, node->layer_rect.w,   node->layer_rect.h,
                       node->content_rect.x, node->content_rect.y, node->content_rect.w,
                       node->content_rect.h};
    // The bar starts where the module tab bar stands, which may be shifted with the main pane.
    if (wmt_view* module_bar = qn_activity_find_view(a, kModuleBar)) g.x = module_bar->x;
    bar->view = qn_activity_create_view_named(a, &g, destroy_live, bar);
    if (!bar->view) {
        qn_layout_remove_viewgroup(a->layout, group_view);
        qn_free(bar);
        return nullptr;
    }
    qn_label_mark_tab(bar->view, bar->current);
    if (sys_data_get(SYS_DATA_THEME) == kExternalTheme) {
        bar->background =
            qn_bitmap_load_theme("v0:\\theme\\module_label\\category_label_bg.png", 0, 0);
        if (bar->background) qn_view_set_background(node->view, bar->background);
    }
    qn_activity_attach_view(a, bar->view);
    qn_canvas* canvas = nullptr;
    qn_canvas_create(&a->canvases, bar->view, 0, &canvas);
    fit_tabs(a, node->view, canvas);
    // The bar's root binds no gestures of its own: only its tabs take touches.
    qn_label_bind_tabs(a, name);
    return bar;
}

int32_t qn_label_destroy(qn_label_bar* bar) {
    if (!bar) return -1;
    qn_bar_take_down(bar->view, bar->background);
    qn_free(bar);
    return 0;
}

int32_t qn_label_move(qn_activity* a, const wmt_rect* rect, int32_t value, uint32_t flags) {
    if (!a || !rect) return 0;
    char name[QN_LABEL_NAME_BYTES];
    for (int32_t g = 0; g < qn_label_group_count(); ++g) {
        qn_label_group_view_name(g, name);
        if (wmt_view* view = qn_activity_find_view(a, name)) {
            wmt_view_set_geometry(view, rect, value, flags);
            return 1;
        }
    }
    return 0;
}

void qn_label_mark_tab(wmt_view* bar_view, const char* list) {
    qn_activity* a = bar_view ? qn_activity_of(bar_view) : nullptr;
    if (!a || !a->layout || !bar_view->name) return;
    qn_view* group = qn_layout_find_view(a->layout, bar_view->name, QN_LAYOUT_KIND_VIEWGROUP);
    if (!group) return;
    char text_name[QN_LABEL_NAME_BYTES] = "";
    if (list) qn_label_tab_text_name(a, list, text_name);
    mark_walk walk{a->layout, bar_view, text_name};
    const int32_t count = qn_list_get_count(group->children);
    for (int32_t i = 0; i < count; ++i) {
        qn_view* child = qn_viewgroup_get_child(group, i);
        if (!child) continue;
        qn_viewgroup_walk(child, &walk, mark_text);
    }
}
