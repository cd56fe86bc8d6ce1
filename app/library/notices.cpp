// The notices laid over an empty list: the empty-state view (an image and "no music" or "no radio
// station") and the where-songs view (where songs come from, with a row that starts the library
// update). Both are page-sized and slide sideways with the module tab bar like the lists beneath.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/labels/labels.h"
#include "app/library/library.h"
#include "app/library/library_private.h"
#include "app/main/main_activity.h"
#include "app/music_update/music_update.h"
#include "app/settings/settings.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "quarn/fs/fs.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "quarn/layout/scroll.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"

namespace {

// Each root name serves twice: create_notice looks the view group up by it in the layout, and the
// layer takes its name from that node. is_exception relies on this to tell the two notices apart,
// so the constant and the layout file must change together.
constexpr const char* kExceptionRoot = "vg_exception_orlo";
constexpr const char* kWhereRoot = "vg_where_songs_orlo";
constexpr const char* kRadioScreen = "vg_radio_orlo";
constexpr float kAxisRatio = 0.55f;
// Sideways fling speed that parts coasting from snapping. The test is strict: 199 coasts, 200
// snaps.
constexpr float kCoastBelow = 200.0f;
constexpr int32_t kReleaseThreshold = 391;
constexpr int32_t kSnapMs = 180;
constexpr int32_t kNoCardMs = 2000;
constexpr int32_t kTextUnits = 260;

// Drag and release of the empty-state notice ask this: while the radio screen is up, the notice
// stays where it is.
bool radio_shown(qn_activity* a) { return qn_activity_find_view(a, kRadioScreen) != nullptr; }
bool is_exception(const wmt_view* layer) {
    return layer && layer->name && std::strcmp(layer->name, kExceptionRoot) == 0;
}

// Handles the sideways drag by passing it to the tab bar, which does the moving; the notice does
// not change its own position here. Drags with another axis, or with none chosen yet, are taken
// and dropped.
int32_t notice_drag(qn_view* view, wmt_view* layer, wmt_event* event) {
    qn_activity* a = qn_activity_of(layer);
    if (!a || !event) return 1;
    int32_t dx = event->x, dy = event->y;
    qn_scroll_axis_lock(a, event, &dx, &dy, kAxisRatio);
    if (a->drag_axis != 1) return 1;
    // The axis is settled before this test on purpose: notice_release reads drag_axis later, even
    // when the notice did not move.
    if (is_exception(layer) && radio_shown(a)) return 1;
    // The tab bar moves the module pages, the lists and these notices together.
    wmt_event moved = *event;
    // The event is copied because its x and y are replaced by the locked distances. A drag that
    // leaves the lock with dx -12 and dy 3 goes on as x -12, y 0, so no vertical part reaches the
    // tab bar.
    moved.x = dx;
    moved.y = 0;
    qn_module_label_on_scroll(view, layer, &moved);
    return 1;
}

// Over the side menu the notices are let go as the lists are: they stay or snap to a side.
bool over_side_menu(qn_activity* a, const wmt_view* layer) {
    // A layer at x 0 or further left is not over the menu, whatever the settings screen says.
    return layer->x > 0 && qn_settings_side_menu_shown(a);
}

// Picks one of three endings, in this order: the shared main fling over the side menu, a free
// coast for a slow fling, a snap for a faster one. The side menu has to be tested first, since the
// other two would treat the layer as an ordinary page.
int32_t notice_fling(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_activity* a = qn_activity_of(layer);
    if (!a || !event) return 1;
    // The speed travels in the event as raw bits and has to be read back as a float; its sign
    // gives the direction, hence the fabs below.
    const float vx = wmt_event_float(event->v[0]);
    if (over_side_menu(a, layer)) {
        const wmt_fling_params fling = {event->time, 0, 0, 0, 0, 0, 0, vx, 0.0f};
        qn_activity_main_fling(a, layer, event, &fling);
        return 1;
    }
    if (std::fabs(vx) < kCoastBelow) {
        // The coast is limited to the layer's horizontal range. Both vertical limits are the
        // current y and the vertical speed is 0, so the layer cannot drift up or down.
        int32_t min = 0, max = 0;
        qn_scroll_get_range_x(a, layer, &min, &max);
        const wmt_fling_params coast = {event->time, layer->x, layer->y, min, max,
                                        layer->y,    layer->y, vx,       0.0f};
        wmt_scene_fling(a->scene, layer, &coast);
        return 1;
    }
    // The fling passes 1 where a plain release passes kReleaseThreshold; the other arguments are
    // the same in both.
    qn_scroll_snap3(layer, event, 1, 1, 0, kSnapMs);
    return 1;
}

// Ends a drag without a fling. A vertical drag (axis 2) leaves before anything else happens, so it
// neither closes the keyboard nor snaps the page.
int32_t notice_release(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_activity* a = qn_activity_of(layer);
    if (!a || !event || a->drag_axis == 2) return 1;
    if (is_exception(layer)) {
        if (radio_shown(a)) return 1;
        const qn_bar_services& s = qn_bar_services_get();
        // The keyboard hook is optional and may be unset, so it is tested before the call.
        if (s.keyboard_close) s.keyboard_close(a);
    }
    if (over_side_menu(a, layer)) return 1;
    qn_scroll_snap3(layer, event, kReleaseThreshold, 1, 0, kSnapMs);
    return 1;
}

// Gestures of the root view group, shared by both notices. The update row gets its own handlers in
// open_where_songs. Handlers not set here stay null through the value initialisation.
qn_view_gestures notice_gestures() {
    qn_view_gestures g{};
    g.drag = notice_drag;
    g.fling = notice_fling;
    g.scroll_end = notice_release;
    g.up = qn_library_answer_0;
    return g;
}

int32_t update_down(qn_view* view, wmt_view* layer, wmt_event*) {
    qn_library_press(view, layer, 1);
    return 1;
}

int32_t update_up(qn_view* view, wmt_view* layer, wmt_event*) {
    // The row is redrawn only if it still looks pressed, which saves a repaint for a release
    // without a matching press.
    if (view && view->highlight) qn_library_press(view, layer, 0);
    return 1;
}

// The library update needs drive a:. When its root cannot be reached, a short message is shown in
// place of the update dialog.
int32_t update_click(qn_view*, wmt_view* layer, wmt_event*) {
    qn_activity* a = qn_activity_of(layer);
    if (!a) return 1;
    if (qfaccessW(u"a:\\", 0) != 0)
        qn_touch_dialog_show("no_tf", a, kNoCardMs, nullptr);
    else
        qn_music_update_dialog_show(nullptr, a, 1);
    return 1;
}


// Destroy function handed over with the layer. It gets an untyped pointer, so the layer's name
// decides which notice it is; a null pointer ends in the second branch, which answers -1.
void destroy_live(void* instance) {
    auto* notice = static_cast<qn_library_notice*>(instance);
    if (notice && is_exception(notice->view))
        qn_exception_destroy(notice);
    else
        qn_where_songs_destroy(notice);
}

// Steps shared by both notices: the layout, the root view group as view and as node, the scene
// view placed by `place`, its canvas and handlers.
qn_library_notice* create_notice(qn_activity* a, const char* name, const char* file,
                                 const char* root, void (*place)(qn_activity*, qn_view_geometry*,
                                                                 void*),
                                 void* place_data) {
    if (!a || !a->layout || !name) return nullptr;
    // The screen row is made first because it also checks the name: an unsuitable name ends here,
    // before the layout is touched. From here on, every failing path has to free it.
    qn_screen_desc* screen = qn_library_screen(file, root, name, notice_gestures());
    if (!screen) return nullptr;
    auto* notice = static_cast<qn_library_notice*>(qn_malloc(sizeof(qn_library_notice)));
    if (!notice) {
        qn_free(screen);
        return nullptr;
    }
    std::memset(notice, 0, sizeof *notice);
    notice->screen = screen;
    // The file must be in the layout before the two lookups below can find its root.
    qn_layout_add_file(a->layout, screen->path, nullptr);
    // The same root is fetched in two forms: the view, which takes children and user data, and the
    // node, which holds the name, order and rectangles the layer is built from.
    notice->group = qn_layout_find_view(a->layout, root, QN_LAYOUT_KIND_VIEWGROUP);
    auto* node = static_cast<qn_layout_viewgroup_node*>(
        qn_layout_find_node(a->layout, root, QN_LAYOUT_KIND_VIEWGROUP));
    if (!notice->group || !node) {
        // If one of the two was found, the layout did take the file in, so its view group is
        // removed again before giving up.
        if (notice->group || node) qn_layout_remove_viewgroup(a->layout, root);
        qn_free(screen);
        qn_free(notice);
        return nullptr;
    }
    qn_view_geometry g{};
    g.name = node->name;
    g.zorder = node->zorder;
    g.x = node->layer_rect.x;
    g.y = node->layer_rect.y;
    g.w = node->layer_rect.w;
    g.h = node->layer_rect.h;
    g.content_w = node->content_rect.w;
    g.content_h = node->content_rect.h;
    // Runs after the layout's rectangle has been copied, so a placer changes only the coordinates
    // it cares about and the rest keep their layout values.
    place(a, &g, place_data);
    // The notice goes along as the layer's instance, and destroy_live gets it back. Once this
    // succeeds, the notice and its screen row are freed through destroy_notice.
    notice->view = qn_activity_create_view_named(a, &g, destroy_live, notice);
    if (!notice->view) {
        qn_layout_remove_viewgroup(a->layout, root);
        qn_free(screen);
        qn_free(notice);
        return nullptr;
    }
    qn_activity_attach_view(a, notice->view);
    qn_canvas_create(&a->canvases, notice->view, 0, nullptr);
    qn_activity_bind_handlers(a, &screen->handler, 1);
    return notice;
}

// Frees the notice and its screen row, so the pointer is dead for the caller afterwards.
void destroy_notice(qn_library_notice* notice) {
    char name[QN_VIEW_NAME_SIZE] = "";
    qn_activity* a = nullptr;
    if (notice->view) {
        // Name and activity are read before the layer is taken down, because the view they come
        // from goes away with it.
        std::snprintf(name, sizeof name, "%s", notice->view->name ? notice->view->name : "");
        a = qn_activity_of(notice->view);
    }
    qn_activity_take_down_layer(a, name);
    qn_free(notice->screen);
    qn_free(notice);
}

// The empty-state notice sits in the module page on screen: the tab bar's x.
void place_on_bar(qn_activity* a, qn_view_geometry* g, void*) {
    // Without a tab bar the x from the layout stands. With the bar at x 360 the notice opens at
    // 360 too, in line with the page it covers.
    if (wmt_view* bar = qn_activity_find_view(a, "vg_module_label_orlo")) g->x = bar->x;
}

// The where-songs view stands where its list stands.
void place_on_list(qn_activity*, qn_view_geometry* g, void* data) {
    // The data is the list the notice covers. It may be null, and then the layout's position is
    // kept.
    auto* lv = static_cast<qn_listview*>(data);
    if (lv && lv->view) {
        g->x = lv->view->x;
        g->y = lv->view->y;
    }
}

}  // namespace

qn_library_notice* qn_exception_create(qn_activity* a, const char* name, const char* key) {
    qn_library_notice* notice =
        create_notice(a, name, "orlo_exception.view", kExceptionRoot, place_on_bar, nullptr);
    if (!notice) return nullptr;
    // Here the group points to its layer, while open_where_songs stores the notice itself; code
    // reading user_data must know which notice it has.
    notice->group->user_data = notice->view;
    auto* image = reinterpret_cast<qn_imageview*>(
        qn_viewgroup_find_child(notice->group, "exception_iv_no_music"));
    // The image keeps its first look unless the key is "noradio" and the layout supplies a second
    // picture.
    if (image && key && std::strcmp(key, "noradio") == 0 && image->pictures[1])
        image->set_image(image, image->pictures[1]);
    qn_exception_set_text(a, key);
    return notice;
}

// Finds the text view through the layout and not through a notice, so the text can be changed
// again while the notice is open. Without that view it does nothing.
void qn_exception_set_text(qn_activity* a, const char* key) {
    if (!a || !a->layout) return;
    auto* text = reinterpret_cast<qn_textview*>(
        qn_layout_find_view(a->layout, "exception_tv_no_music", QN_LAYOUT_KIND_TEXTVIEW));
    if (!text) return;
    // Zeroed, with one unit more than the text for the terminator. A null or empty key skips the
    // lookup, and the text view is then set to an empty text, which clears an earlier message.
    char16_t buffer[kTextUnits + 1] = {};
    if (key && key[0]) qn_get_text_from_ini("exception.ini", key, buffer, kTextUnits + 1);
    text->set_text(text, buffer);
}

int32_t qn_exception_destroy(qn_library_notice* notice) {
    if (!notice) return -1;
    destroy_notice(notice);
    return 0;
}

namespace {

// The where-songs view over the list, or where its layout puts it when the list is gone already
// (the list framework opens the notice for a list that failed to fill and is being freed).
qn_library_notice* open_where_songs(qn_activity* a, const char* name, qn_listview* lv) {
    // One where-songs view at a time: a second request gets null and the open view stays as it is.
    if (!a || !name || qn_activity_find_view(a, kWhereRoot)) return nullptr;
    qn_library_notice* notice =
        create_notice(a, name, "orlo_where_songs.view", kWhereRoot, place_on_list, lv);
    if (!notice) return nullptr;
    notice->group->user_data = notice;
    qn_view_handler row{};
    std::snprintf(row.name, sizeof row.name, "%s", "where_songs_vg_update");
    row.handlers.click = update_click;
    row.handlers.down = update_down;
    row.handlers.up = update_up;
    // This is a second binding, for the update row alone; create_notice has already bound the
    // root's gestures.
    qn_activity_bind_handlers(a, &row, 1);
    return notice;
}

}  // namespace

// Callers of this entry must have a list. The route without one goes through
// qn_library_open_notice, which calls open_where_songs directly.
qn_library_notice* qn_where_songs_create(qn_activity* a, const char* name, qn_listview* lv) {
    return lv ? open_where_songs(a, name, lv) : nullptr;
}

int32_t qn_where_songs_destroy(qn_library_notice* notice) {
    if (!notice) return -1;
    destroy_notice(notice);
    return 0;
}

// Returns the view group and not the notice, which stays reachable through its layer. A name other
// than "orlo_where_songs" is passed to qn_exception_create, where it still has to match the start
// of that notice's layout file. The key matters only for that second kind.
qn_view* qn_library_open_notice(qn_activity* a, const char* name, const char* key) {
    if (!name) return nullptr;
    if (std::strcmp(name, "orlo_where_songs") == 0) {
        qn_library_notice* notice = open_where_songs(a, name, nullptr);
        return notice ? notice->group : nullptr;
    }
    qn_library_notice* notice = qn_exception_create(a, name, key);
    return notice ? notice->group : nullptr;
}
