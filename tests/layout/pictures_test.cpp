// Reference pictures of screens built from JSON layouts: a page with every widget kind drawn
// into its view group's canvas, and a horizontally paged view group on the null host's display
// before and after a swipe, through the scene, the scroll helpers, the canvases and the render
// pass. The canvas owner here is what an activity lends its canvas list.
#include <string>

#include "quarn/activity/activity.h"
#include "tests/layout/layout_fixture.h"

namespace {

using namespace layout_test;

// An activity's side of the canvas list: its lock, its layout's view groups, the GUI font.
struct canvas_owner {
    qn_canvas_list list{};
    // Created before the constructor body runs, so the lock exists by the time the list is
    // initialised.
    qn_mutex mutex = qn_mutex_create(1);
    // The layout and the font are borrowed and must outlive this object.
    qn_layout* layout = nullptr;
    qn_font* font = nullptr;

    // The list keeps the address of this object, so it must not be copied or moved afterwards. The
    // callbacks capture nothing, which lets them be plain function pointers in one table shared by
    // all owners; each finds its own instance through the pointer it is passed.
    canvas_owner(qn_layout* l, qn_font* f) : layout(l), font(f) {
        static const qn_canvas_owner_ops kOps = {
            .lock = [](void* o) { return qn_mutex_lock(self(o)->mutex, QN_WAIT_FOREVER); },
            .unlock = [](void* o) { return qn_mutex_unlock(self(o)->mutex); },
            .find_group =
                [](void* o, const char* name, void** group, int32_t* w, int32_t* h) {
                    qn_view* v = qn_layout_find_view(self(o)->layout, name, "viewgroup");
                    // On a miss the three outputs are left as they were, and only the result tells
                    // the caller.
                    if (!v) return -1;
                    *group = v;
                    *w = v->rect.w;
                    *h = v->rect.h;
                    return 0;
                },
            .dropped =
                [](void*, void* group) {
                    auto* v = static_cast<qn_view*>(group);
                    // The hook is optional, so a group without one is simply skipped.
                    if (v->on_canvas) v->on_canvas(v, 1);
                },
            .font = [](void* o) { return self(o)->font; },
        };
        list.owner = this;
        list.ops = &kOps;
        // Comes last, when the owner and the callbacks are already in place.
        qn_canvas_list_init(&list);
    }
    // The canvases are freed while the mutex still exists, because the list's lock callbacks use
    // it.
    ~canvas_owner() {
        qn_canvas_free_all(&list);
        qn_mutex_destroy(mutex);
    }
    static canvas_owner* self(void* o) { return static_cast<canvas_owner*>(o); }
};

::testing::AssertionResult matches(const std::string& name, const uint32_t* pixels, int w, int h,
                                   int stride) {
    // Copies the rows tightly packed and forces the top byte to FF, so 0x00123456 becomes
    // 0xFF123456 and leftover alpha can't make a picture differ. The stride is counted in pixels,
    // not bytes.
    std::vector<uint32_t> opaque(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            opaque[size_t(y) * w + x] = pixels[size_t(y) * stride + x] | 0xFF000000u;
    return qn_test::matches_reference(name, opaque.data(), w, h, w, 2, 0);
}

class LayoutPictures : public ::testing::Test {
protected:
    void SetUp() override {
        register_classes();
        tree.copy_layouts();
        tree.link_font();
        make_theme_files(tree);
        font = std::make_unique<real_font>();
        ::testing::internal::CaptureStdout();
        layout = make_layout();
        ::testing::internal::GetCapturedStdout();
    }
    void add(const char* file) {
        const std::string path = std::string("z:\\layout\\theme1\\") + file;
        ::testing::internal::CaptureStdout();
        // The result is kept and checked only after the capture has ended: a failed assertion
        // returns at once and would leave the capture open.
        const int32_t r = qn_layout_add_file(layout.get(), path.c_str(), nullptr);
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(r, 0);
    }

    // Destruction runs from the bottom up: layout, then font, then the tree with their files.
    data_tree tree;
    std::unique_ptr<real_font> font;
    layout_ptr layout;
};

TEST_F(LayoutPictures, PageWithEveryWidgetKind) {
    add("page.view");
    qn_view* page = qn_layout_find_view(layout.get(), "vg_page", "viewgroup");
    ASSERT_NE(page, nullptr);
    // What the screen sets after building its page.
    struct value {
        const char* bar;
        float value;
    } values[] = {{"pb_track", 40}, {"pb_ring", 65}, {"pb_volume", 30}};
    for (const value& v : values) {
        auto* bar = reinterpret_cast<qn_progress_bar*>(
            qn_layout_find_view(layout.get(), v.bar, "progress_bar"));
        ASSERT_NE(bar, nullptr) << v.bar;
        // The range is set before the value, so the values in the table are out of 100.
        bar->set_range(bar, 100);
        bar->set_value(bar, v.value);
    }
    auto* time =
        reinterpret_cast<qn_numview*>(qn_layout_find_view(layout.get(), "nv_time", "numview"));
    ASSERT_NE(time, nullptr);
    time->set_text(time, u"1:52");

    // Declared after the fixture's layout exists and destroyed at the end of the test, before that
    // layout.
    canvas_owner owner(layout.get(), font->get());
    wmt_view_desc d{};
    // The layer carries the view group's name, since a name is all that find_group receives to
    // find the group.
    d.name = "vg_page";
    d.w = 360;
    d.h = 480;
    wmt_view* layer = wmt_view_create(&d);
    qn_canvas* canvas = nullptr;
    // The 0 is the content row at which the canvas starts.
    ASSERT_EQ(qn_canvas_create(&owner.list, layer, 0, &canvas), 0);
    ASSERT_NE(canvas, nullptr);
    qn_draw_piece piece = {1, 0, 0, 360, 480, 0, 0, 0, 479};
    qn_activity_draw_tree(layer, &piece, nullptr, page, canvas);
    // The canvas's own stride is passed, because its rows may be longer than the 360 pixels
    // compared.
    EXPECT_TRUE(matches("layout_page", canvas->pixels, 360, 480, canvas->stride));
    wmt_view_destroy(layer);
}

// ---- the paged view group on the display ------------------------------------------------------

uint32_t g_now = 1000;
// Time moves only when the test changes g_now, so the snap's animation runs the same way each
// time.
uint32_t fake_tick() { return g_now; }

struct paged_screen {
    qn_activity activity{};
    canvas_owner* owner = nullptr;
    int32_t scroll_ends = 0;
};
// The layer callbacks read this without a null check, so it has to be set before the first render
// or event. It points to a local of the test and is cleared at its end.
paged_screen* g_screen = nullptr;

// The layer's on_draw as an activity does it: the page's canvas (made and drawn on first use),
// then the part of the area it covers copied into the layer's surface.
int32_t draw_layer(wmt_view* layer, qn_clip_ctx* ctx) {
    qn_view* group = qn_layout_find_view(g_screen->activity.layout, layer->name, "viewgroup");
    if (!group || !layer->surface) return -1;
    const wmt_rect& src = *ctx->source;
    char name[64];
    // For the layer "vg_pages" this gives "canvas_vg_pages", the key under which the canvas is
    // looked for.
    std::snprintf(name, sizeof name, "canvas_%s", layer->name);
    qn_canvas* canvas = nullptr;
    // Asks for a canvas covering the wanted rows, both ends inclusive. The pointer stays null when
    // there is none yet.
    qn_canvas_take(&g_screen->owner->list, name, src.y, src.y + src.h - 1, &canvas);
    if (!canvas) {
        // The division rounds down to a whole page: in a group 480 high, row 500 is on page 1,
        // whose canvas starts at row 480. A group without height uses page 0 and avoids a division
        // by zero.
        const int32_t page = group->rect.h > 0 ? src.y / group->rect.h : 0;
        qn_canvas_create(&g_screen->owner->list, layer, page * group->rect.h, &canvas);
        if (!canvas) return -1;
        qn_draw_piece piece = {1,
                               0,
                               0,
                               canvas->width,
                               canvas->height,
                               0,
                               0,
                               canvas->first_row,
                               canvas->first_row + canvas->height - 1};
        // Only a new canvas is drawn. One taken from the list already has its pixels and is just
        // copied below.
        qn_activity_draw_tree(layer, &piece, &g_screen->activity, group, canvas);
    }
    // The surface may reach beyond the group's content; only the canvas's part is copied.
    const wmt_rect content = {0, canvas->first_row, canvas->width, canvas->height};
    wmt_rect part;
    // No overlap is not an error; there is nothing to copy.
    if (!wmt_rect_intersect(&part, &src, &content)) return 0;
    // The target moves by as much as the source was clipped: if the source starts at row -20 and
    // the content at 0, copying starts 20 rows lower.
    const wmt_rect dst = {ctx->destination->x + part.x - src.x,
                          ctx->destination->y + part.y - src.y, part.w, part.h};
    // Content rows become canvas rows: row 500 is row 20 of a canvas that starts at row 480.
    const qn_point from = {part.x, part.y - canvas->first_row};
    // This pitch is in bytes, four for each pixel.
    return qn_surface_copy_rect(layer->surface, &dst, &from, canvas->pixels, canvas->width * 4);
}

// The gesture handlers of a paged screen.
int32_t layer_event(wmt_view* layer, wmt_event* e) {
    qn_activity* a = &g_screen->activity;
    switch (e->type) {
    case WMT_EV_ACTION_DOWN:
        // Notes where the gesture began, which the snap helpers can compare with later.
        qn_activity_touch_ref(a, layer);
        break;
    case WMT_EV_GESTURE_DRAG:
        qn_scroll_drag_x(nullptr, layer, e);
        break;
    case WMT_EV_GESTURE_FLING:
        qn_scroll_snap2(layer, e, 512, 1, 300);
        break;
    case WMT_EV_ACTION_UP:
        // The overscroll side holds for one gesture, so it is cleared for the next one to choose
        // again.
        a->overscroll = 0;
        break;
    case WMT_EV_SCROLL_END:
        ++g_screen->scroll_ends;
        break;
    }
    return 0;
}

TEST_F(LayoutPictures, PagedViewGroupBeforeAndAfterASwipe) {
    add("pages.view");
    // The record is needed here, not the widget, as it holds the layer's rectangle and flags.
    auto* record = node<qn_layout_viewgroup_node>(layout.get(), "vg_pages", "viewgroup");
    ASSERT_NE(record, nullptr);

    qn_set_tick_source(fake_tick);
    qn_null_host_clear();
    ASSERT_EQ(qn_window_init(360, 480), 0);
    wmt_init(0);
    wmt_scene* scene = wmt_scene_create("main_scene");
    canvas_owner owner(layout.get(), font->get());
    paged_screen screen_state;
    screen_state.owner = &owner;
    screen_state.activity.layout = layout.get();
    screen_state.activity.scene = scene;
    g_screen = &screen_state;

    // The layer as an activity makes it from the group's record.
    wmt_view_desc d{};
    d.name = record->name;
    d.x = record->layer_rect.x;
    d.y = record->layer_rect.y;
    d.w = record->layer_rect.w;
    d.h = record->layer_rect.h;
    d.flags = record->layer_flags;
    d.on_draw = draw_layer;
    d.on_event = layer_event;
    // The scroll helpers are called without an activity and reach it, and through it the ranges,
    // by this pointer.
    d.user = &screen_state.activity;
    wmt_view* layer = wmt_view_create(&d);
    wmt_screen* screen = wmt_screen_create(layout->name, &layout->root);
    wmt_screen_add_view(screen, layer);
    wmt_scene_set_screen(scene, screen);

    ASSERT_EQ(wmt_scene_render(scene, 1), 0);
    EXPECT_TRUE(matches("layout_pages_before", qn_window_get_front_buffer(), 360, 480, 360));

    // A swipe to the left past the middle of the page, then the snap's animation.
    auto raw = [&](int32_t type, int32_t x) {
        wmt_event e{};
        e.type = type;
        // Each event is stamped with the current fake time, then the clock moves on by 16.
        e.time = g_now;
        e.x = x;
        e.y = 240;
        wmt_scene_dispatch_event(scene, &e);
        g_now += 16;
    };
    // Six touches at 300, 260, 220, 180, 140 and 100. The layer follows by 100 - 300 = -200, which
    // is past half of the 360 wide page, so the snap goes on to -360.
    for (int32_t x = 300; x >= 100; x -= 40) raw(WMT_EV_TOUCH, x);
    raw(WMT_EV_TOUCH_END, 100);
    EXPECT_EQ(layer->x, -200);
    // Stops at the scroll's end. The limit of 40 ticks keeps a scroll that never ends from hanging
    // the test.
    for (int i = 0; i < 40 && screen_state.scroll_ends == 0; ++i) raw(WMT_EV_TICK, 0);
    EXPECT_EQ(screen_state.scroll_ends, 1);
    EXPECT_EQ(layer->x, -360);

    ASSERT_EQ(wmt_scene_render(scene, 1), 0);
    EXPECT_TRUE(matches("layout_pages_after", qn_window_get_front_buffer(), 360, 480, 360));

    // Taken apart from the outside in: the scene lets go of the screen and the screen of the layer
    // before either is destroyed.
    wmt_scene_set_screen(scene, nullptr);
    wmt_screen_clear_views(screen);
    wmt_view_destroy(layer);
    wmt_screen_destroy(screen);
    wmt_scene_destroy(scene);
    wmt_deinit(0);
    qn_window_done();
    qn_set_tick_source(nullptr);
    // Cleared last, when the layer that could call back is gone.
    g_screen = nullptr;
}

}  // namespace
