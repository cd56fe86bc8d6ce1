// The mini play bar: a small page with a track's title and artist and play and pause keys. A
// tap on the bar brings the now-playing screen up from below; the keys only log their use. No
// screen makes one yet: it is a component ready for a screen that wants it.
#include <cstdio>
#include <cstring>

#include "app/playing_plane/playing_plane.h"
#include "musicdb/media_record.h"
#include "quarn/dialog/dialog.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/widgets/textview.h"
#include "quarn/widgets/viewgroup.h"

// Builds a small bar as its own layer of an activity, fills its two texts from a media record and
// takes it down again. Creation runs in a fixed order: the layout file is loaded, the scene is
// made, the root group is found, and only then are the handlers bound. The root's user data points
// back to the bar, and the key handlers climb from the tapped view to reach it. Later records
// arrive through the update pointer. The bar owns itself and its description, and destruction
// clears the root's pointer before freeing them.
struct qn_playbar {
    char name[64];
    wmt_view* scene;
    qn_view* root;
    qn_media_record* record;  // the record last shown; not owned
    qn_screen_desc* desc;
    int32_t (*update)(qn_playbar* bar, qn_media_record* record);
};

namespace {

constexpr char kTag[] = "qn_playbar_instance";
constexpr char kRoot[] = "vg_playbar_orlo";
constexpr char kFile[] = "orlo_playbar.view";

qn_playbar* bar_of(qn_view* view) {
    // The keys sit under the bar's root group, which carries the bar.
    for (qn_view* v = view; v; v = v->parent)
        if (std::strcmp(v->name, kRoot) == 0) return static_cast<qn_playbar*>(v->user_data);
    // No ancestor has the root's name. A root whose user data is already cleared gives null as
    // well, so callers test the result.
    return nullptr;
}

void set_text(qn_view* root, const char* name, const char16_t* text) {
    // The child is taken for a text view by its name alone, so the layout must give these names to
    // text views only.
    auto* tv = reinterpret_cast<qn_textview*>(qn_viewgroup_find_child(root, name));
    // A text the layout leaves out is skipped without an error.
    if (!tv || !tv->set_text) return;
    tv->set_text(tv, text);
    qn_view_mark_dirty(&tv->base);
}

int32_t show_record(qn_playbar* bar, qn_media_record* record) {
    // Only the pointer is kept, so the record has to outlive its time on the bar.
    bar->record = record;
    set_text(bar->root, "tv_playbar_title", record->name);
    set_text(bar->root, "tv_playbar_artist", record->artist);
    // The area takes x, width and height from the root but starts at y 0: a root at x 10, y 20,
    // sized 300 by 60, gives {10, 0, 300, 60}.
    const wmt_rect area = {bar->root->rect.x, 0, bar->root->rect.w, bar->root->rect.h};
    qn_view_invalidate_rect(bar->scene, &area, 0);
    return 0;
}

// What the keys would do to the player; nothing yet.
int32_t play_action(qn_playbar*) { return 0; }

int32_t on_bar_click(qn_view* view, wmt_view* layer, wmt_event* event) {
    // Of the three arguments only the event's time is used there. Without a now-playing screen the
    // call just sends its reload broadcast.
    qn_playing_plane_on_show(view, layer, event);
    return 1;
}
int32_t consumed(qn_view*, wmt_view*, wmt_event*) { return 1; }
int32_t nothing(qn_view*, wmt_view*, wmt_event*) { return 0; }

// Handed to the activity with the scene, so a layer closed from that side goes through the same
// steps as an explicit destroy.
void destroy_layer(void* bar) { qn_playbar_destroy(static_cast<qn_playbar*>(bar)); }

// Fills the description from the bar's one screen: its path and its root row.
bool describe(qn_screen_desc* desc, const char* name) {
    // The answer serves as the length of the folder text in desc->path: the file name is written
    // from that offset on, and zero or less counts as failure.
    const int32_t folder = sys_data_layout_path(desc->path, "");
    // The given name has to be a beginning of the file name: "orlo_playbar" passes,
    // "orlo_playbar2" does not.
    if (folder <= 0 || std::strncmp(kFile, name, std::strlen(name)) != 0) return false;
    std::snprintf(desc->path + folder, sizeof desc->path - size_t(folder), "%s", kFile);
    std::snprintf(desc->handler.name, sizeof desc->handler.name, "%s", kRoot);
    desc->handler.handlers.click = on_bar_click;
    desc->handler.handlers.drag = consumed;
    desc->handler.handlers.up = consumed;
    desc->handler.handlers.scroll_end = nothing;
    return true;
}

// Frees the two allocations only. A scene or view group already made must be taken down by the
// caller first.
void free_bar(qn_playbar* bar) {
    qn_free(bar->desc);
    qn_free(bar);
}

}  // namespace

qn_playbar* qn_playbar_create(qn_activity* activity, const char* name) {
    if (!activity || !activity->layout || !name) return nullptr;
    auto* bar = static_cast<qn_playbar*>(qn_malloc(sizeof(qn_playbar)));
    if (!bar) return nullptr;
    // Zeroed, so a scene or root not yet made reads as null wherever it is tested.
    std::memset(bar, 0, sizeof *bar);
    std::snprintf(bar->name, sizeof bar->name, "%s", name);
    bar->update = show_record;
    bar->desc = static_cast<qn_screen_desc*>(qn_malloc(sizeof(qn_screen_desc)));
    // The comma clears the description before describe fills it, and the test before it keeps both
    // from running when the allocation failed.
    if (!bar->desc || (std::memset(bar->desc, 0, sizeof *bar->desc), !describe(bar->desc, name))) {
        free_bar(bar);
        return nullptr;
    }
    // Remembered to judge the load by its effect: if the newest view group is the same afterwards,
    // the file added none, and looking up the root by name could find an older group.
    void* newest = qn_layout_last_node(activity->layout, QN_LAYOUT_KIND_VIEWGROUP);
    qn_layout_add_file(activity->layout, bar->desc->path, nullptr);
    if (qn_layout_last_node(activity->layout, QN_LAYOUT_KIND_VIEWGROUP) == newest) {
        free_bar(bar);
        return nullptr;
    }
    bar->scene = qn_activity_create_view(activity, destroy_layer, bar);
    if (!bar->scene) {
        // The view group is in the layout but no layer has taken it over, so it is removed by name
        // here.
        qn_layout_remove_viewgroup(activity->layout, kRoot);
        free_bar(bar);
        return nullptr;
    }
    qn_activity_attach_view(activity, bar->scene);
    bar->root = qn_layout_find_view(activity->layout, kRoot, QN_LAYOUT_KIND_VIEWGROUP);
    if (!bar->root) {
        // From here on a scene exists, so the whole layer is taken down instead of the view group
        // alone.
        qn_activity_take_down_layer(activity, bar->scene->name);
        free_bar(bar);
        return nullptr;
    }
    // bar_of depends on this, so it comes before the keys are bound.
    qn_view_set_user_data(bar->root, bar);
    qn_canvas_create(&activity->canvases, bar->scene, 0, nullptr);
    qn_activity_bind_handlers(activity, &bar->desc->handler, 1);
    // Zeroed, so every gesture but the click stays null.
    qn_view_handler keys[2] = {};
    std::snprintf(keys[0].name, sizeof keys[0].name, "iv_playbar_play");
    keys[0].handlers.click = qn_orlo_playbar_iv_play_tap;
    std::snprintf(keys[1].name, sizeof keys[1].name, "iv_playbar_pause");
    keys[1].handlers.click = qn_orlo_playbar_iv_pause_tap;
    qn_activity_bind_handlers(activity, keys, 2);
    void* kept = nullptr;
    qn_context_get(QN_CONTEXT_RADIO_ITEM, 0, &kept);
    // A radio item kept in the context is shown at once; without one the layout's own texts stay.
    // The texts are set directly, so bar->record stays null until the first update.
    if (auto* record = static_cast<qn_media_record*>(kept)) {
        set_text(bar->root, "tv_playbar_title", record->name);
        set_text(bar->root, "tv_playbar_artist", record->artist);
    }
    qn_view_mark_dirty(bar->root);
    return bar;
}

int32_t qn_playbar_destroy(qn_playbar* bar) {
    if (!bar) return -1;
    qn_activity* a = bar->scene ? qn_activity_of(bar->scene) : nullptr;
    char name[QN_VIEW_NAME_SIZE] = {};
    // Copied first, because the name belongs to the scene that is about to be taken down.
    if (bar->scene && bar->scene->name) std::snprintf(name, sizeof name, "%s", bar->scene->name);
    // From now on a key tap finds no bar instead of one being freed.
    if (bar->root) qn_view_set_user_data(bar->root, nullptr);
    if (a && name[0]) qn_activity_take_down_layer(a, name);
    free_bar(bar);
    return 0;
}

// Answers -1 without touching the bar when bar, record or update is null, otherwise what
// show_record returns.
int32_t qn_playbar_update(qn_playbar* bar, qn_media_record* record) {
    if (!bar || !record || !bar->update) return -1;
    return bar->update(bar, record);
}

// Logs the tap whether or not a bar is found above the key.
int32_t qn_orlo_playbar_iv_play_tap(qn_view* view, wmt_view*, wmt_event*) {
    if (qn_playbar* bar = bar_of(view)) play_action(bar);
    qn_log_debug(kTag, "%d : %s : %s\n", __LINE__, "qn_orlo_playbar_iv_play_tap", "enter");
    return 0;
}

int32_t qn_orlo_playbar_iv_pause_tap(qn_view* view, wmt_view*, wmt_event*) {
    // Both keys lead to the same play_action; only the logged name tells them apart.
    if (qn_playbar* bar = bar_of(view)) play_action(bar);
    qn_log_debug(kTag, "%d : %s : %s\n", __LINE__, "qn_orlo_playbar_iv_pause_tap", "enter");
    return 0;
}
