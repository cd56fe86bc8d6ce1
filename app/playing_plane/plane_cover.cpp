// The now-playing cover: the album cover loader behind the cover view, the blurred and darkened
// upside-down copy of the cover behind the keys, and the default covers.
//
// The loader calls back on its own thread while the GUI thread may be drawing, so the callback
// only prepares bitmaps that no view shows (the stage) and leaves a note; the GUI timer puts
// the result on screen.
#include <cstring>
#include <mutex>

#include "app/music/covers.h"
#include "app/music/music.h"
#include "app/playing_plane/plane_private.h"
#include "app/playing_plane/plane_texts.h"
#include "quarn/graphics/bitmap.h"
#include "quarn/graphics/image_ops.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/widgets/imageview.h"

namespace {

constexpr float kPanelDim = 0.618f;
constexpr float kPanelBlur = 40.0f;
constexpr uint32_t kPanelWashShare = 72;  // percent of the page colour in a light panel
constexpr uint32_t kLightPage = 128;       // a page at least this bright (0..255) is light

qn_bitmap* copy_shape(const qn_bitmap* like, uint32_t format) {
    return like ? qn_bitmap_create(like->width, like->height, format) : nullptr;
}

void copy_pixels(qn_bitmap* to, const qn_bitmap* from) {
    if (to && from && to->size == from->size) std::memcpy(to->pixels, from->pixels, size_t(to->size));
}

qn_imageview* image_of(qn_playing_plane* p, int32_t index) {
    return reinterpret_cast<qn_imageview*>(p->views[index]);
}

void show(qn_playing_plane* p, int32_t index, bool on) {
    if (p->views[index]) qn_view_set_hidden(p->views[index], on ? 0 : 1);
}

bool page_open(const qn_playing_plane* p) {
    for (int32_t page : {QN_PLANE_LRC, QN_PLANE_SONG_INFO})
        if (p->views[page] && !p->views[page]->hidden) return true;
    return false;
}

// An RGB565 picture mixed towards a colour (0xRRGGBB).
void wash(qn_bitmap* bitmap, uint32_t colour) {
    if (bitmap->format != QN_FORMAT_RGB565) return;
    const uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    const uint32_t keep = 100 - kPanelWashShare;
    auto* px = static_cast<uint16_t*>(bitmap->pixels);
    for (int32_t i = 0; i < bitmap->width * bitmap->height; ++i) {
        const qn_rgb c = qn_rgb565_unpack(px[i]);
        px[i] = qn_rgb565_pack((c.r * keep + r * kPanelWashShare) / 100,
                               (c.g * keep + g * kPanelWashShare) / 100,
                               (c.b * keep + b * kPanelWashShare) / 100);
    }
}

bool light(uint32_t colour) {
    const uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    return (r * 2126 + g * 7152 + b * 722) / 10000 >= kLightPage;
}

// The panel background from the cover: upside down (the panel mirrors the cover above it),
// darkened (washed towards the page in a light theme), then blurred. Each mirrored row is
// stretched across the panel's whole width: a cover narrower than the panel copied as it is would
// leave the panel's right part black, a dark plate behind the keys and the heart there. Runs on
// the loader's thread into the stage.
void make_panel(qn_playing_plane* p) {
    const qn_bitmap* cover = p->cover;
    qn_bitmap* work = copy_shape(p->panel_stage, cover->format);
    if (!work || cover->width <= 0) {
        qn_bitmap_free(work);
        return;
    }
    std::memset(work->pixels, 0, size_t(work->size));
    const int32_t bpp = qn_bitmap_bytes_per_pixel(cover->format);
    const int32_t rows = work->height < cover->height ? work->height : cover->height;
    for (int32_t i = 0; i < rows; ++i) {
        auto* to = static_cast<uint8_t*>(work->pixels) + size_t(i) * size_t(work->width * bpp);
        const auto* from = static_cast<const uint8_t*>(cover->pixels) +
                           size_t(cover->height - 1 - i) * size_t(cover->width * bpp);
        for (int32_t x = 0; x < work->width; ++x)
            std::memcpy(to + size_t(x) * size_t(bpp),
                        from + size_t(int64_t(x) * cover->width / work->width) * size_t(bpp),
                        size_t(bpp));
    }
    if (p->panel_wash)
        wash(work, p->panel_wash);
    else
        qn_bitmap_scale_brightness(work, kPanelDim);
    qn_bitmap_blur(p->panel_stage, work, kPanelBlur, 1.0f, 0);
    qn_bitmap_free(work);
}

}  // namespace

void qn_playing_plane_on_cover(qn_album_cover*, const char16_t* path, int32_t found, int32_t,
                               void* plane) {
    auto* p = static_cast<qn_playing_plane*>(plane);
    if (!p) return;
    std::lock_guard<std::mutex> hold(p->lock);
    p->cover_found = found && p->cover && p->cover_stage ? 1 : 0;
    if (p->cover_found) {
        copy_pixels(p->cover_stage, p->cover);
        if (p->panel_stage) make_panel(p);
    }
    size_t n = 0;
    for (; path && path[n] && n + 1 < 260; ++n) p->cover_result[n] = path[n];
    p->cover_result[n] = 0;
    p->cover_ready = true;
}

void qn_plane_show_default_cover(qn_playing_plane* p) {
    char16_t key[260] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    if (qn_imageview* cover = image_of(p, QN_PLANE_COVER)) {
        qn_bitmap* picture = qn_plane_key_is_radio(key) && cover->pictures[1] ? cover->pictures[1]
                                                                              : p->default_cover;
        if (picture) cover->set_image(cover, picture);
        qn_view_invalidate_self(&cover->base);
    }
    show(p, QN_PLANE_ALBUM_SHADOW, false);
    show(p, QN_PLANE_TOPBAR_SHADOW, false);
    if (qn_imageview* panel = image_of(p, QN_PLANE_PANEL); panel && panel->pictures[0])
        panel->set_image(panel, panel->pictures[0]);
    p->cover_present = 0;
}

void qn_plane_apply_cover(qn_playing_plane* p) {
    int32_t found = 0;
    char16_t path[260];
    {
        std::lock_guard<std::mutex> hold(p->lock);
        if (!p->cover_ready) return;
        p->cover_ready = false;
        found = p->cover_found;
        if (found) {
            copy_pixels(p->cover_display, p->cover_stage);
            copy_pixels(p->panel, p->panel_stage);
        }
        std::memcpy(path, p->cover_result, sizeof path);
    }
    if (!found) {
        qn_plane_show_default_cover(p);
    } else {
        if (qn_imageview* cover = image_of(p, QN_PLANE_COVER)) {
            cover->set_image(cover, p->cover_display);
            qn_view_invalidate_self(&cover->base);
        }
        show(p, QN_PLANE_TOPBAR_SHADOW, !page_open(p));
        show(p, QN_PLANE_ALBUM_SHADOW, true);
        if (qn_imageview* panel = image_of(p, QN_PLANE_PANEL); panel && p->panel)
            panel->set_image(panel, p->panel);
    }
    if (p->scene_x < p->on_display_below && p->root) qn_view_invalidate_self(p->root);
    qn_music_player_set_param(QN_PLAYER_PARAM_COVER_PATH, reinterpret_cast<intptr_t>(path), 0);
    std::memcpy(p->cover_path, path, sizeof path);
    p->cover_present = found;
    // For whoever watches the screen: the song's cover (or the default one) is up now.
    qn_log_debug("qn_playing_plane", "cover shown: %s\n", found ? "picture" : "default");
}

void qn_plane_cover_create(qn_playing_plane* p) {
    qn_layout* layout = p->activity->layout;
    if (auto* node = static_cast<qn_layout_imageview_node*>(
            qn_layout_find_node(layout, "playing_plane_iv_cover", QN_LAYOUT_KIND_IMAGEVIEW))) {
        // The default cover's size, in the cover decoder's RGB565.
        p->default_cover = node->images[0];
        p->cover = copy_shape(node->images[0], QN_FORMAT_RGB565);
        p->cover_display = copy_shape(node->images[0], QN_FORMAT_RGB565);
        p->cover_stage = copy_shape(node->images[0], QN_FORMAT_RGB565);
    }
    if (auto* node = static_cast<qn_layout_imageview_node*>(qn_layout_find_node(
            layout, "playing_plane_iv_control_panel", QN_LAYOUT_KIND_IMAGEVIEW))) {
        p->panel = copy_shape(node->images[0], QN_FORMAT_RGB565);
        p->panel_stage = copy_shape(node->images[0], QN_FORMAT_RGB565);
    }
    if (auto* page = static_cast<qn_layout_viewgroup_node*>(
            qn_layout_find_node(layout, "vg_playing_plane_orlo", QN_LAYOUT_KIND_VIEWGROUP));
        page && light(page->color))
        p->panel_wash = page->color & 0xFFFFFFu;
    p->cover_parser = qn_album_cover_init();
}

void qn_plane_cover_free(qn_playing_plane* p) {
    // The loader's thread ends first: its callback writes the stage.
    qn_album_cover_free(p->cover_parser);
    p->cover_parser = nullptr;
    if (qn_imageview* cover = image_of(p, QN_PLANE_COVER); cover && p->default_cover)
        cover->set_image(cover, p->default_cover);
    if (qn_imageview* panel = image_of(p, QN_PLANE_PANEL); panel && panel->pictures[0])
        panel->set_image(panel, panel->pictures[0]);
    for (qn_bitmap** b : {&p->cover, &p->cover_display, &p->cover_stage, &p->panel, &p->panel_stage}) {
        qn_bitmap_free(*b);
        *b = nullptr;
    }
}

void qn_plane_request_cover(qn_playing_plane* p, const qn_media_record& record, bool wait) {
    if (!p->cover_parser) return;
    qn_album_cover_request(p->cover_parser, record.album_pic_path, record.path, p->cover,
                           qn_playing_plane_on_cover, p);
    p->cover_signalled = wait ? 0 : 1;
    if (!wait) qn_album_cover_signal(p->cover_parser, 0);
}
