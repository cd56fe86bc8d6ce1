// Canvases: at most two per name, found by the rows they cover, freed by a take while marked
// for release and by name, no canvas without its pixels, the owner's lock around every
// operation (and not around the view group's on_canvas), and the row copy into a surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "quarn/graphics/graphics.h"

// Lets an impossible allocation answer null under the address sanitizer, as it does without it.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// A font that remembers the canvas it was last given.
struct recording_font {
    // Must stay the first member: set_canvas receives only the qn_font pointer and casts it back
    // to the whole recording_font, which works because both start at the same address.
    qn_font base{};
    qn_canvas* target = nullptr;
    recording_font() {
        base.ops.set_canvas = [](qn_font* f, qn_canvas* c) {
            reinterpret_cast<recording_font*>(f)->target = c;
            return 0;
        };
    }
};

// The list keeps a pointer to this object in list.owner, so an owner must stay where it was built
// and is never copied in the tests.
struct owner {
    qn_canvas_list list{};
    qn_mutex mutex = qn_mutex_create(1);
    // True only between a lock and its unlock; the dropped callback reads it to learn whether it
    // was called under the lock.
    bool held = false;
    // Grows with each lock taken and never falls, so a test can tell that a refused call returned
    // before it reached the lock.
    int32_t locks = 0;
    std::map<std::string, std::pair<int32_t, int32_t>> groups;  // layer name -> view group size
    std::vector<std::string> dropped;                           // groups told by on_canvas
    // Never reset, so a single call made under the lock is still visible at the end of a test.
    bool dropped_while_held = false;
    recording_font font;
    std::function<void()> on_drop;

    owner();
    // The canvases go before the mutex, because the list's operations lock through kOps, which
    // uses this mutex.
    ~owner() {
        qn_canvas_free_all(&list);
        qn_mutex_destroy(mutex);
    }
    // Walks the ring until it is back at the head, which is a bare link and is not counted. An
    // empty ring has head.next pointing at the head itself and gives 0. No lock is taken.
    int32_t size() const {
        int32_t n = 0;
        for (const qn_canvas_link* l = list.head.next; l != &list.head; l = l->next) ++n;
        return n;
    }
    qn_canvas* font_target() const { return font.target; }
};

owner* of(void* o) { return static_cast<owner*>(o); }

const qn_canvas_owner_ops kOps = {
    .lock =
        [](void* o) {
            const int32_t r = qn_mutex_lock(of(o)->mutex, QN_WAIT_FOREVER);
            of(o)->held = true;
            ++of(o)->locks;
            return r;
        },
    .unlock =
        [](void* o) {
            // Cleared while the mutex is still owned; after the unlock another holder could
            // already have set it.
            of(o)->held = false;
            return qn_mutex_unlock(of(o)->mutex);
        },
    .find_group =
        [](void* o, const char* name, void** group, int32_t* w, int32_t* h) {
            // A name that is not in the map answers -1 and leaves all three outputs as they were.
            auto it = of(o)->groups.find(name);
            if (it == of(o)->groups.end()) return -1;
            *group = &it->second;
            *w = it->second.first;
            *h = it->second.second;
            return 0;
        },
    .dropped =
        [](void* o, void* group) {
            for (auto& [name, size] : of(o)->groups) {
                // Compares addresses, not sizes, so two groups of equal size are still told apart.
                if (&size == group) of(o)->dropped.push_back(name);
            }
            if (of(o)->held) of(o)->dropped_while_held = true;
            // Runs after both records are made, so a callback that uses the list again cannot
            // disturb them.
            if (of(o)->on_drop) of(o)->on_drop();
        },
    .font = [](void* o) { return &of(o)->font.base; },
};

owner::owner() {
    list.owner = this;
    list.ops = &kOps;
    qn_canvas_list_init(&list);
    // A canvas of this group made at row r covers r to r + 479; the row numbers in the tests rest
    // on this height.
    groups["vg_list"] = {360, 480};
    groups["vg_other"] = {100, 50};
}

struct layer {
    wmt_view view{};
    explicit layer(const char* name) { view.name = name; }
};

TEST(Canvas, ANewCanvasIsZeroedAndNamedAfterTheLayer) {
    owner o;
    layer vg("vg_list");
    // A non-null start value, only ever compared, shows that the call itself wrote the result.
    qn_canvas* c = reinterpret_cast<qn_canvas*>(1);
    ASSERT_EQ(qn_canvas_create(&o.list, &vg.view, 480, &c), 0);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->name, "canvas_vg_list");
    EXPECT_EQ(c->width, 360);
    EXPECT_EQ(c->height, 480);
    // Counted in pixels, not bytes: it equals the width although each pixel takes four bytes.
    EXPECT_EQ(c->stride, 360);
    EXPECT_EQ(c->first_row, 480);
    EXPECT_EQ(c->format, 0u);
    EXPECT_EQ(c->release_mark, 0);
    EXPECT_EQ(c->origin_x, 0);
    EXPECT_EQ(c->origin_y, 0);
    EXPECT_TRUE(std::all_of(c->pixels, c->pixels + 360 * 480, [](uint32_t p) { return p == 0; }));
    EXPECT_EQ(o.font_target(), c);
    EXPECT_EQ(c->font, reinterpret_cast<qn_object*>(&o.font.base));
    EXPECT_EQ(o.locks, 1);
    EXPECT_FALSE(o.held);
}

TEST(Canvas, AThirdCanvasOfOneNameDropsTheOldest) {
    owner o;
    layer vg("vg_list"), other("vg_other");
    qn_canvas* made[3] = {};
    // Gives canvases for rows 0 to 479, 480 to 959 and 960 to 1439. The third is one too many for
    // the name, so the first goes.
    for (int i = 0; i < 3; ++i) qn_canvas_create(&o.list, &vg.view, i * 480, &made[i]);
    // Has a name of its own, so it neither counts towards the two of vg_list nor pushes one out: 2
    // + 1 = 3 remain.
    qn_canvas_create(&o.list, &other.view, 0, nullptr);
    EXPECT_EQ(o.size(), 3);
    EXPECT_EQ(o.dropped, (std::vector<std::string>{"vg_list"}));
    EXPECT_FALSE(o.dropped_while_held);
    struct row {
        int32_t row;
        qn_canvas* found;
    } rows[] = {{0, nullptr}, {479, nullptr}, {480, made[1]}, {960, made[2]}, {1439, made[2]}};
    for (const row& r : rows) {
        qn_canvas* out = made[0];
        // The result is -1 for a hit as well as for a miss; only the pointer tells them apart.
        EXPECT_EQ(qn_canvas_get(&o.list, "canvas_vg_list", r.row, &out), -1);
        EXPECT_EQ(out, r.found) << r.row;
    }
}

TEST(Canvas, GetAndTakeMatchTheRowsTheCanvasCovers) {
    owner o;
    layer vg("vg_list");
    qn_canvas* c = nullptr;
    qn_canvas_create(&o.list, &vg.view, 480, &c);
    struct row {
        int32_t first, last;
        bool found;
    } rows[] = {{480, 959, true}, {479, 959, false}, {480, 960, false}, {600, 700, true}};
    // The canvas covers 480 to 959, and both ends of the asked range must lie inside: 479 fails at
    // the start, 960 at the end. A take of an unmarked canvas leaves it in the list, so later rows
    // find it again.
    for (const row& r : rows) {
        qn_canvas* out = nullptr;
        EXPECT_EQ(qn_canvas_take(&o.list, "canvas_vg_list", r.first, r.last, &out), -1);
        EXPECT_EQ(out, r.found ? c : nullptr) << r.first << ".." << r.last;
    }
    // Forgets the target set by the creation, so that only the get below can set it again.
    o.font.target = nullptr;
    qn_canvas* out = nullptr;
    qn_canvas_get(&o.list, "canvas_vg_list", 959, &out);
    EXPECT_EQ(out, c);
    EXPECT_EQ(o.font_target(), c);  // the font draws into what was found
    qn_canvas_get(&o.list, "canvas_vg_list", 960, &out);
    EXPECT_EQ(out, nullptr);
    // The name must match as a whole; a leading part of it finds nothing.
    qn_canvas_get(&o.list, "canvas_vg", 480, &out);
    EXPECT_EQ(out, nullptr);
}

TEST(Canvas, ACanvasMarkedForReleaseIsFreedByTheTakeThatCoversIt) {
    owner o;
    layer vg("vg_list");
    // The last argument is the release mark, so this canvas is marked from the start.
    ASSERT_EQ(qn_canvas_create_with_row(&o.list, &vg.view, 0, 1), 0);
    qn_canvas* out = reinterpret_cast<qn_canvas*>(1);
    qn_canvas_take(&o.list, "canvas_vg_list", 0, 479, &out);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(o.size(), 0);

    // With another canvas of the name covering the rows, the take answers that one.
    qn_canvas* keep = nullptr;
    qn_canvas_create(&o.list, &vg.view, 0, &keep);
    qn_canvas_create_with_row(&o.list, &vg.view, 0, 1);
    // Both canvases cover rows 10 to 20: the marked one is freed on the way and the unmarked one
    // is the answer.
    qn_canvas_take(&o.list, "canvas_vg_list", 10, 20, &out);
    EXPECT_EQ(out, keep);
    EXPECT_EQ(o.size(), 1);

    EXPECT_EQ(qn_canvas_mark_release(&o.list, "canvas_vg_list", 0, 479), -1);
    EXPECT_EQ(keep->release_mark, 1);
    // Frees keep, so the pointer must not be followed after this call.
    qn_canvas_take(&o.list, "canvas_vg_list", 0, 479, &out);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(o.size(), 0);
}

TEST(Canvas, DestroyFreesEveryCanvasOfTheGroup) {
    owner o;
    layer vg("vg_list"), other("vg_other");
    qn_canvas_create(&o.list, &vg.view, 0, nullptr);
    qn_canvas_create(&o.list, &vg.view, 480, nullptr);
    qn_canvas_create(&o.list, &other.view, 0, nullptr);
    // A null name matches no group and frees nothing.
    qn_canvas_destroy(&o.list, nullptr);
    EXPECT_EQ(o.size(), 3);
    // Takes the layer's name, without the "canvas_" that get, take and mark_release expect.
    qn_canvas_destroy(&o.list, "vg_list");
    EXPECT_EQ(o.size(), 1);
    qn_canvas* out = nullptr;
    qn_canvas_get(&o.list, "canvas_vg_other", 0, &out);
    EXPECT_NE(out, nullptr);
    qn_canvas_free_all(&o.list);
    EXPECT_EQ(o.size(), 0);
    EXPECT_EQ(o.list.head.next, &o.list.head);
    EXPECT_EQ(o.list.head.prev, &o.list.head);
}

TEST(Canvas, NoCanvasWithoutItsViewGroupOrItsPixels) {
    owner o;
    layer unknown("vg_unknown"), huge("vg_huge");
    // About 4.6e18 pixels of four bytes each, which no allocation can satisfy.
    o.groups["vg_huge"] = {INT32_MAX, INT32_MAX};
    for (layer* l : {&unknown, &huge}) {
        qn_canvas* out = reinterpret_cast<qn_canvas*>(1);
        // Still answers 0 when no canvas could be made, so callers have to check the pointer.
        EXPECT_EQ(qn_canvas_create(&o.list, &l->view, 0, &out), 0);
        EXPECT_EQ(out, nullptr) << l->view.name;
        // Takes no lock itself; the count of 2 at the end of the test depends on that.
        EXPECT_EQ(qn_canvas_new(&o.list, &l->view, 0), nullptr);
    }
    EXPECT_EQ(o.size(), 0);
    EXPECT_EQ(o.font_target(), nullptr);

    layer vg("vg_list");
    qn_canvas* out = nullptr;
    EXPECT_EQ(qn_canvas_create(nullptr, &vg.view, 0, &out), -1);
    EXPECT_EQ(qn_canvas_create(&o.list, nullptr, 0, &out), -1);
    EXPECT_EQ(qn_canvas_create_with_row(nullptr, &vg.view, 0, 1), -1);
    EXPECT_EQ(qn_canvas_get(&o.list, nullptr, 0, &out), -1);
    EXPECT_EQ(qn_canvas_list_init(nullptr), -1);
    qn_canvas_free_all(nullptr);
    EXPECT_EQ(o.locks, 2);  // only the two creations reached the lock
}

TEST(Canvas, TheViewGroupIsToldOutsideTheLockAndMayUseTheList) {
    owner o;
    layer vg("vg_list");
    qn_canvas* seen = reinterpret_cast<qn_canvas*>(1);
    o.on_drop = [&] { qn_canvas_get(&o.list, "canvas_vg_list", 0, &seen); };
    // The first two creations fill the name's two places and the third one triggers on_drop, whose
    // get takes the lock again.
    for (int i = 0; i < 3; ++i) qn_canvas_create(&o.list, &vg.view, 0, nullptr);
    EXPECT_EQ(o.dropped.size(), 1u);
    EXPECT_FALSE(o.dropped_while_held);
    EXPECT_NE(seen, reinterpret_cast<qn_canvas*>(1));  // the get ran: no deadlock
    EXPECT_EQ(o.size(), 2);
}

TEST(Canvas, SurfaceCopyMovesRowsAndStaysInsideTheSurface) {
    std::vector<uint32_t> source(6 * 4);
    // Each pixel holds 100 plus its index, so a copied value tells which source pixel it came
    // from.
    for (size_t i = 0; i < source.size(); ++i) source[i] = 100 + uint32_t(i);
    // The surface lives in a buffer of exactly its size, so a stray write would be caught.
    std::vector<uint32_t> pixels(8 * 8, 0);
    wmt_surface surface{};
    surface.pixels = pixels.data();
    surface.width = 8;
    surface.height = 8;
    // In bytes, unlike a canvas's stride.
    surface.stride = 8 * 4;

    const wmt_rect dst = {2, 3, 3, 2};
    const qn_point src = {1, 1};
    // Source pixel (1, 1) has index 1 * 6 + 1 = 7 and lands at (2, 3); the next row starts at 2 *
    // 6 + 1 = 13.
    ASSERT_EQ(qn_surface_copy_rect(&surface, &dst, &src, source.data(), 6 * 4 + 2), 0);
    // A stride of 26 bytes steps like 24: rows are whole pixels.
    EXPECT_EQ(pixels[3 * 8 + 2], 100u + 7);
    EXPECT_EQ(pixels[3 * 8 + 4], 100u + 9);
    EXPECT_EQ(pixels[4 * 8 + 2], 100u + 13);
    EXPECT_EQ(pixels[2 * 8 + 2], 0u);
    EXPECT_EQ(pixels[3 * 8 + 5], 0u);

    std::fill(pixels.begin(), pixels.end(), 0);
    const wmt_rect corner = {6, -1, 4, 3};  // hangs over the top and the right edge
    ASSERT_EQ(qn_surface_copy_rect(&surface, &corner, &src, source.data(), 6 * 4), 0);
    EXPECT_EQ(pixels[0 * 8 + 6], 100u + 2 * 6 + 1);  // source row 2: row -1 was left out
    EXPECT_EQ(pixels[0 * 8 + 7], 100u + 2 * 6 + 2);
    EXPECT_EQ(pixels[1 * 8 + 6], 100u + 3 * 6 + 1);
    // The rectangle covers rows -1, 0 and 1, so row 2 is already outside it.
    EXPECT_EQ(pixels[2 * 8 + 6], 0u);
    EXPECT_EQ(qn_surface_copy_rect(nullptr, &dst, &src, source.data(), 24), -1);
}

}  // namespace
