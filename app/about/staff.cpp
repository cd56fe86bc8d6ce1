// The credits screen: a fire burns up from the bottom edge and the credit lines (the libraries
// and fonts the program uses, with their licences) rise over it, 2 pixels a frame. Timer 15
// runs a frame every 50 ms; a long press closes the screen.
//
//   heat map 360 x 482 ──(cool and lift 2x2 blocks by 2 rows)──> rows 0..479 through the
//   257-colour palette ──> frame 360 x 480 ──> drawn, then the lines over it
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/about/about.h"
#include "quarn/fs/fs.h"
#include "quarn/graphics/draw_image.h"
#include "quarn/graphics/font.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"

namespace {

// Opening builds the palette, an empty heat map, the frame bitmap and the list of lines, and burns
// one frame before the view is attached. After that each timer tick moves the heat and the scroll
// position on and marks the fire view dirty. Drawing is a separate step that only reads the bitmap
// and the scroll position, so an extra redraw does not speed the animation up. The draw hooks find
// the screen through the fire view's user data.
constexpr const char* kFile = "orlo_staff.view";
constexpr const char* kRoot = "vg_staff_orlo";
constexpr const char* kFire = "staff_iv_fire";
constexpr const char16_t* kCredits = u"z:\\credits.txt";
constexpr intptr_t kTimer = 15;
constexpr uint32_t kFrameMs = 50;
// The heat map has two rows more than the picture, so that averaging from row 478 can read row 480
// without leaving the map.
constexpr int32_t kW = 360, kH = 480, kHeatRows = 482, kSeedRow = 478;
constexpr int32_t kColours = 257;
constexpr int32_t kPitch = 18, kBlankPitch = 10, kRise = 2, kTextSize = 16;

struct rgb6 {
    uint8_t r, g, b;  // 0..63
};

// Black through deep red, orange and yellow to white: our own fire, as 6-bit triples.
std::array<rgb6, kColours> fire_table() {
    std::array<rgb6, kColours> t{};
    for (int32_t i = 0; i < kColours; ++i) {
        // Red is full at 96, green climbs from 64 to 176 and blue from 176 to 256. Heat 120 gives
        // 63, 31, 0, an orange; heat 256 gives 63, 63, 63, white.
        const int32_t r = std::min(63, i * 63 / 96);
        const int32_t g = i < 64 ? 0 : std::min(63, (i - 64) * 63 / 112);
        const int32_t b = i < 176 ? 0 : std::min(63, (i - 176) * 63 / 80);
        t[size_t(i)] = {uint8_t(r), uint8_t(g), uint8_t(b)};
    }
    return t;
}

}  // namespace

struct qn_staff {
    qn_activity* activity;
    wmt_view* view;
    qn_screen_desc screen;
    std::vector<uint16_t> heat16;  // kW x kHeatRows heat values, 0..256
    // Owned by the screen and released by hand, on the failure paths of creation as well as at
    // closing.
    qn_bitmap* frame;
    uint32_t palette[kColours];
    uint32_t random;
    int32_t scroll;  // how far the lines have risen
    std::vector<std::u16string> lines;
};

namespace {

uint32_t next_random(qn_staff* s) {
    // xorshift32: fast, and the same seed gives the same flames (reference pictures).
    uint32_t x = s->random;
    // Zero would stay zero through all three steps, so the state must start from another value; a
    // non-zero state never becomes zero.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return s->random = x;
}

}  // namespace

std::vector<std::u16string> qn_staff_read_lines(const char16_t* path) {
    std::vector<std::u16string> lines;
    qf_file* f = qfopenW(path, "rb");
    if (!f) return lines;
    char line[512];
    while (qfgets(line, sizeof line, f)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        std::u16string wide(text.size() + 1, u'\0');
        const int32_t n = qn_utf8_to_utf16(text.c_str(), wide.data(), int32_t(wide.size()));
        wide.resize(n > 0 ? size_t(n) : 0);
        while (!wide.empty() && wide.back() == u'\0') wide.pop_back();
        // Empty lines are kept, as they make the gaps between the blocks of text.
        lines.push_back(wide);
    }
    qfclose(f);
    return lines;
}

namespace {

void burn(qn_staff* s) {
    std::vector<uint16_t>& h = s->heat16;
    auto at = [&](int32_t x, int32_t y) -> uint16_t& { return h[size_t(y) * kW + size_t(x)]; };
    // Only even columns are seeded, because the averaging below samples only those. The remainder
    // by 257 gives 0 to 256, the palette's range.
    for (int32_t x = 0; x < kW; x += 2) at(x, kSeedRow) = uint16_t(next_random(s) % kColours);
    // Going from the top down, each step reads rows not yet rewritten in this frame, so heat
    // climbs one block of two rows a frame. From the bottom up, one pass would carry it all the
    // way.
    for (int32_t y = 2; y + 2 < kHeatRows; y += 2) {
        for (int32_t x = 0; x + 2 < kW; x += 2) {
            // Heats 100, 60, 40 and 20 add up to 220, average 55 and cool to 54.
            uint32_t v = (at(x, y) + at(x + 2, y) + at(x, y + 2) + at(x + 2, y + 2)) / 4;
            // The test keeps the unsigned value from wrapping round at zero.
            if (v) --v;
            at(x, y - 2) = at(x + 1, y - 2) = at(x, y - 1) = at(x + 1, y - 1) = uint16_t(v);
        }
    }
    auto* px = static_cast<uint32_t*>(s->frame->pixels);
    // One index serves both buffers because they are equally wide; this relies on a bitmap without
    // padding between rows. The map's last two rows are not shown.
    for (int32_t i = 0; i < kW * kH; ++i)
        px[i] = s->palette[std::min<uint32_t>(h[size_t(i)], kColours - 1)];
}

// The lines' height as drawn: 18 px a line, 10 for an empty one.
int32_t lines_height(const qn_staff* s) {
    // Must add up the same steps as the drawing loop, or the lines would restart too early or too
    // late.
    int32_t total = 0;
    for (const auto& l : s->lines) total += l.empty() ? kBlankPitch : kPitch;
    return total;
}

void draw_fire(wmt_view*, qn_view* view, qn_canvas* canvas) {
    auto* s = view ? static_cast<qn_staff*>(view->user_data) : nullptr;
    if (!s || !canvas) return;
    qn_draw_image_opaque_at(canvas, s->frame, canvas->origin_x, canvas->origin_y);
    auto* font = reinterpret_cast<qn_font*>(canvas->font);
    if (!font) return;
    font->ops.set_size(font, kTextSize, kTextSize);
    font->ops.set_color(font, 0xFFFFFFFFu);
    font->ops.set_clip(font, 0, 0, canvas->width, canvas->height);
    // At scroll 0 the first line sits just below the picture, and every 2 added lifts it by 2
    // pixels.
    int32_t y = canvas->origin_y + kH - s->scroll;
    for (const auto& l : s->lines) {
        // A line partly above the top is still drawn. One out of sight skips the font calls, but
        // its height is still added below to place the next.
        if (!l.empty() && y > -kPitch && y < canvas->height) {
            int32_t w = 0, h = 0;
            font->ops.measure(font, l.c_str(), int32_t(l.size()), &w, &h);
            int32_t ex = 0, ey = 0;
            font->ops.draw(font, canvas->origin_x + (kW - w) / 2, y, l.c_str(), int32_t(l.size()),
                           &ex, &ey);
        }
        y += l.empty() ? kBlankPitch : kPitch;
    }
}

int32_t draw_fire_rect(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect*) {
    draw_fire(layer, view, canvas);
    return 0;
}

void on_frame(intptr_t, void* user) { qn_staff_frame(static_cast<qn_staff*>(user)); }

int32_t on_long_press(qn_view*, wmt_view* layer, wmt_event*) {
    // Closing is only scheduled, because this handler is still running on the layer that is to go.
    if (layer) qn_activity_schedule_close(qn_activity_of(layer), kRoot);
    return 1;
}

void destroy_live(void* instance) { qn_staff_destroy(static_cast<qn_staff*>(instance)); }

}  // namespace

void qn_staff_frame(qn_staff* s) {
    if (!s) return;
    burn(s);
    // The lines start again from below once the last one has left the top.
    s->scroll += kRise;
    // With ten text lines and two empty ones the height is 200, so scroll 680 is still shown and
    // 682 starts again at 0.
    if (s->scroll > kH + lines_height(s)) s->scroll = 0;
    qn_view* fire = qn_layout_find_view(s->activity->layout, kFire, QN_LAYOUT_KIND_IMAGEVIEW);
    if (fire && s->view) qn_view_invalidate(s->view, qn_view_mark_dirty(fire));
}

qn_staff* qn_staff_create(qn_activity* a, const char* name, uint32_t seed) {
    if (!a || !a->layout || !name || std::strncmp(kFile, name, std::strlen(name)) != 0)
        return nullptr;
    auto* s = new (std::nothrow) qn_staff{};
    if (!s) return nullptr;
    s->activity = a;
    // The lowest bit is forced on, so a seed from the clock is never zero.
    s->random = seed ? seed : uint32_t(std::time(nullptr)) | 1u;
    const auto table = fire_table();
    for (int32_t i = 0; i < kColours; ++i) {
        const rgb6& c = table[size_t(i)];
        // Shifting by two more bits widens 6-bit colour to 8-bit: 63 becomes 252. Alpha is set to
        // opaque.
        s->palette[i] =
            0xFF000000u | uint32_t(c.r) << 18 | uint32_t(c.g) << 10 | uint32_t(c.b) << 2;
    }
    s->heat16.assign(size_t(kW) * kHeatRows, 0);
    s->frame = qn_bitmap_create(kW, kH, QN_FORMAT_ARGB8888);
    if (!s->frame || !sys_data_layout_path(s->screen.path, kFile)) {
        qn_bitmap_release(s->frame);
        delete s;
        return nullptr;
    }
    s->lines = qn_staff_read_lines(kCredits);
    qn_layout_add_file(a->layout, s->screen.path, nullptr);
    qn_view* root = qn_layout_find_view(a->layout, kRoot, QN_LAYOUT_KIND_VIEWGROUP);
    qn_view* fire = qn_layout_find_view(a->layout, kFire, QN_LAYOUT_KIND_IMAGEVIEW);
    // Both views are needed: the root for the block itself and the fire view for drawing.
    s->view = root && fire ? qn_activity_create_view(a, destroy_live, s) : nullptr;
    if (!s->view) {
        if (root) qn_layout_remove_viewgroup(a->layout, kRoot);
        qn_bitmap_release(s->frame);
        delete s;
        return nullptr;
    }
    root->user_data = s;
    fire->user_data = s;
    qn_view_set_on_draw(fire, draw_fire);
    qn_view_set_on_draw_rect(fire, draw_fire_rect);
    // Fills the new bitmap, so the first drawing does not depend on what it held when created.
    burn(s);
    qn_activity_attach_view(a, s->view);
    qn_canvas_create(&a->canvases, s->view, 0, nullptr);
    std::snprintf(s->screen.handler.name, sizeof s->screen.handler.name, "%s", kRoot);
    s->screen.handler.handlers.long_press = on_long_press;
    qn_activity_bind_handlers(a, &s->screen.handler, 1);
    // The number is fixed, so this timer can serve one credits screen at a time.
    qn_timer_set(kTimer, kFrameMs, on_frame, s);
    return s;
}

int32_t qn_staff_destroy(qn_staff* s) {
    if (!s) return -1;
    // Stopped first, since a tick would write into the bitmap and heat map freed below.
    qn_timer_kill(kTimer);
    char name[QN_VIEW_NAME_SIZE] = "";
    if (s->view && s->view->name) std::snprintf(name, sizeof name, "%s", s->view->name);
    qn_activity_take_down_layer(s->activity, name);
    qn_bitmap_release(s->frame);
    delete s;
    return 0;
}
