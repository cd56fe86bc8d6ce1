// Attaching and detaching a status bar. Each bar is the layout "topbar.view" loaded once more
// with an instance suffix on every name, so several bars live side by side in one layout: the
// first plainly "vg_topbar" at z-order 800, later ones "vg_topbar##801", "##802" ..., and the
// pull-down menu's own bar "##" + the menu's z-order + 1. Bars at z-order 1200 or more (the
// screensaver's) do not take part in the numbering.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/topbar/topbar_private.h"
#include "quarn/input/input.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/sysdata.h"

namespace {

constexpr const char* kCreateTag = "qn_topbar_create";
constexpr const char* kPullDownMenu = "vg_pull_down_menu_orlo";
constexpr const char* kCodecExtra = "z:\\quarn\\theme2\\topbar\\bt_zel.png";
constexpr int32_t kExternalTheme = 2;
constexpr int32_t kPathBytes = 260;

constexpr const char* kItemNames[QN_TOPBAR_ITEMS] = {
    "topbar_nv_clock",     "topbar_iv_clock",  "topbar_iv_speaker",      "topbar_nv_speaker",
    "topbar_iv_play_status", "topbar_iv_bt",   "topbar_iv_ol",           "topbar_iv_net",
    "topbar_nv_battery",   "topbar_iv_battery", "topbar_iv_output",      "topbar_iv_bt_sink_type",
    "topbar_iv_playmode",
};

// The number after the last '#' of a bar's name; a plain "vg_topbar" counts as the first.
int32_t bar_number(const char* name) {
    const char* hash = std::strrchr(name, '#');
    return hash ? std::atoi(hash + 1) : QN_TOPBAR_FIRST_ZORDER;
}

int32_t zorder_of(const char* root) {
    const char* mark = std::strstr(root, "##");
    return mark ? std::atoi(mark + 2) : QN_TOPBAR_FIRST_ZORDER;
}

void close_live(void* instance) { qn_topbar_detach(static_cast<qn_topbar*>(instance)); }

// Finds the item views under the background view group; a missing one is logged once and its
// rule stays idle for the bar's life.
void find_items(qn_topbar* bar, qn_view* bg, const char* suffix) {
    for (int32_t i = 0; i < QN_TOPBAR_ITEMS; ++i) {
        char name[QN_TOPBAR_NAME_BYTES];
        std::snprintf(name, sizeof name, "%s%s", kItemNames[i], suffix);
        bar->items[i] = bg ? qn_viewgroup_find_child(bg, name) : nullptr;
        if (!bar->items[i]) qn_log_error(kCreateTag, "thiz->chid %s is NULL\n", name);
    }
    // The test input taps the battery figure: the newest bar decides where.
    if (qn_view* battery = bar->items[QN_TOPBAR_NV_BATTERY]) {
        const wmt_rect& r = battery->rect;
        qn_monkey_set_area(r.x, r.y, r.x + r.w, r.y + r.h);
    }
}

void install_hooks(qn_topbar* bar, qn_view* root, qn_view* bg) {
    if (bg) {
        bg->user_data = bar;
        bg->on_draw = [](wmt_view*, qn_view*, qn_canvas*) {};
        bg->on_draw_rect = qn_topbar_draw_bg_rect;
    }
    if (root) root->user_data = bar;
    if (qn_view* battery = bar->items[QN_TOPBAR_IV_BATTERY]) {
        battery->user_data = bar;
        battery->on_draw = qn_topbar_draw_battery;
        battery->on_draw_rect = qn_topbar_draw_battery_rect;
    }
}

// The external theme may lack the fourth codec picture; the first bar's element then takes
// the built-in one.
void add_codec_picture(qn_activity* a) {
    if (qn_topbar_src().setting(SYS_DATA_THEME) != kExternalTheme) return;
    auto* node = static_cast<qn_layout_imageview_node*>(
        qn_layout_find_node(a->layout, kItemNames[QN_TOPBAR_IV_BT_SINK_TYPE], "imageview"));
    if (!node || node->images[3]) return;
    node->images[3] = qn_bitmap_load_theme(kCodecExtra, 0, 0);
    if (auto* view = reinterpret_cast<qn_imageview*>(node->view)) view->pictures[3] = node->images[3];
}

}  // namespace

int32_t qn_topbar_suffix(qn_activity* a, wmt_view* host, char* out) {
    out[0] = 0;
    if (host && host->name && std::strcmp(host->name, kPullDownMenu) == 0) {
        std::snprintf(out, 16, "##%d", host->z + 1);
        return host->z + 1;
    }
    bool counted = false;
    int32_t highest = QN_TOPBAR_FIRST_ZORDER;
    qn_topbar_walk_live(a, [&](qn_live_view& live) {
        const char* name = live.view->name;
        if (!std::strstr(name, "vg_topbar") || live.view->z >= QN_TOPBAR_UNCOUNTED_ZORDER)
            return false;
        counted = true;
        if (bar_number(name) > highest) highest = bar_number(name);
        return false;
    });
    if (!counted) return QN_TOPBAR_FIRST_ZORDER;
    std::snprintf(out, 16, "##%d", highest + 1);
    return highest + 1;
}

qn_topbar* qn_topbar_attach(qn_activity* a, const char* name, wmt_view* host) {
    if (!a || !a->layout || !name) return nullptr;
    auto* bar = static_cast<qn_topbar*>(qn_malloc(sizeof(qn_topbar)));
    if (!bar) return nullptr;
    std::memset(bar, 0, sizeof *bar);
    for (int32_t& slot : bar->cache) slot = -1;
    bar->activity = a;
    bar->host = host;
    char path[kPathBytes];
    if (!sys_data_layout_path(path, "topbar.view") || !(bar->path = strdup(path))) {
        qn_free(bar);
        return nullptr;
    }
    char suffix[16];
    qn_topbar_suffix(a, host, suffix);
    char root_name[QN_TOPBAR_NAME_BYTES];
    std::snprintf(root_name, sizeof root_name, "vg_topbar%s", suffix);
    qn_layout_add_file(a->layout, path, suffix[0] ? suffix : nullptr);
    auto* node = static_cast<qn_layout_viewgroup_node*>(
        qn_layout_find_node(a->layout, root_name, QN_LAYOUT_KIND_VIEWGROUP));
    if (!node) {
        std::free(bar->path);
        qn_free(bar);
        return nullptr;
    }
    qn_view_geometry g{};
    g.name = root_name;
    g.zorder = zorder_of(root_name);
    g.x = node->layer_rect.x;
    g.y = host ? host->y : 0;
    g.w = g.content_w = node->layer_rect.w;
    g.h = g.content_h = node->layer_rect.h;
    bar->view = qn_activity_create_view_named(a, &g, close_live, bar);
    if (!bar->view) {
        qn_layout_remove_viewgroup(a->layout, root_name);
        std::free(bar->path);
        qn_free(bar);
        return nullptr;
    }
    std::snprintf(bar->name, sizeof bar->name, "vg_topbar_bg%s", suffix);
    qn_view* bg = qn_layout_find_view(a->layout, bar->name, QN_LAYOUT_KIND_VIEWGROUP);
    find_items(bar, bg, suffix);
    qn_activity_attach_view(a, bar->view);
    qn_canvas_create(&a->canvases, bar->view, 0, nullptr);
    install_hooks(bar, node->view, bg);
    add_codec_picture(a);
    // The bar's root handler record is empty: touches at the top belong to the pull-menu
    // tracking, so nothing is bound.
    qn_topbar_refresh(bar);
    return bar;
}

int32_t qn_topbar_detach(qn_topbar* bar) {
    if (!bar) return -1;
    qn_activity* a = bar->activity;
    if (a && bar->view) {
        char name[QN_TOPBAR_NAME_BYTES];
        std::snprintf(name, sizeof name, "%s", bar->view->name);
        qn_activity_take_down_layer(a, name);
    }
    std::free(bar->path);
    qn_free(bar);
    return 0;
}
