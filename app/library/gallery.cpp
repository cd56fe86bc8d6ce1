// The picture gallery: the pictures of "a:\bitmap\" are listed once, at creation, and shown one
// at a time as the background of the full-screen view group. Every picture goes through the
// one screen bitmap, so whatever size a file has, nothing is ever written past 360 x 480.
#include "app/library/gallery.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/library/library_private.h"
#include "musicdb/pinyin_compare.h"
#include "quarn/fs/fs.h"
#include "quarn/graphics/draw_image.h"
#include "quarn/graphics/image_load.h"
#include "quarn/layout/layout.h"
#include "quarn/system/list.h"

namespace {

// Collects picture paths from a folder, then steps through them on touch, scaling each one into a
// bitmap the gallery owns. A press stores its x, the release compares against it and calls
// qn_gallery_step, and a long press schedules the close. The step finds the gallery through the
// user_data of the root view group, so it does nothing once that group is gone. The listing and
// fitting functions need no gallery and can be used alone.
constexpr const char* kTag = "qn_gallery_create";
constexpr const char* kFile = "orlo_gallery.view";
constexpr const char* kRoot = "vg_gallery_orlo";
constexpr const char16_t* kFolder = u"a:\\bitmap\\*";
constexpr const char16_t* kExtensions[] = {u"png", u"jpg", u"bmp", nullptr};
constexpr int32_t kListCapacity = 128;
constexpr uint32_t kBlack = 0xFF000000u;

// One gallery at a time: the x of the last touch down on it.
int32_t g_down_x = 0;

// Folds only the letters A to Z, so "PNG" equals "png" while any other character must match
// exactly. The size test also keeps b[i] within range.
bool same_fold(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char16_t x = a[i] >= u'A' && a[i] <= u'Z' ? char16_t(a[i] + 32) : a[i];
        const char16_t y = b[i] >= u'A' && b[i] <= u'Z' ? char16_t(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

// Looks only at what follows the last dot, so "x.old.JPG" counts as jpg. A dot in a folder name
// does no harm: "a:\p.png\file" yields "png\file", which matches nothing. The extension array must
// end with a null pointer, which stops the loop.
bool has_extension(const char16_t* path, const char16_t* const* extensions) {
    if (!path || !extensions) return false;
    const std::u16string_view p(path);
    const size_t dot = p.rfind(u'.');
    if (dot == std::u16string_view::npos) return false;
    for (const char16_t* const* e = extensions; *e; ++e)
        if (same_fold(p.substr(dot + 1), *e)) return true;
    return false;
}

// The list stores the paths themselves, not pointers to them, so each argument is already the text
// to compare.
int32_t by_pinyin(const void* a, const void* b) {
    return qn_pinyin_compare(static_cast<const char16_t*>(a), static_cast<const char16_t*>(b));
}

qn_gallery* gallery_of(qn_activity* a, const char* root_name) {
    if (!a || !a->layout || !root_name || std::strcmp(root_name, kRoot) != 0) return nullptr;
    qn_view* root = qn_layout_find_view(a->layout, kRoot, QN_LAYOUT_KIND_VIEWGROUP);
    return root ? static_cast<qn_gallery*>(root->user_data) : nullptr;
}

int32_t on_down(qn_view*, wmt_view*, wmt_event* event) {
    if (event) g_down_x = event->x;
    return 1;
}

// A release left of (or at) the press is a swipe to the left or a tap: forward.
int32_t on_up(qn_view*, wmt_view* layer, wmt_event* event) {
    if (!layer || !event) return 1;
    // Pressed at 200 and released at 120 goes forward; pressed at 120 and released at 200 goes
    // back.
    qn_gallery_step(qn_activity_of(layer), kRoot, g_down_x >= event->x ? 1 : 0);
    return 1;
}

// The activity destroys the gallery on a later turn, never inside its own handler.
int32_t on_long_press(qn_view*, wmt_view* layer, wmt_event*) {
    if (layer) qn_activity_schedule_close(qn_activity_of(layer), kRoot);
    return 1;
}

int32_t on_nothing(qn_view*, wmt_view*, wmt_event*) { return 1; }

// Drag and fling are answered without doing anything, because the direction is decided on release
// alone.
qn_view_gestures gestures() {
    qn_view_gestures g{};
    g.drag = on_nothing;
    g.fling = on_nothing;
    g.down = on_down;
    g.long_press = on_long_press;
    g.scroll_end = on_nothing;
    g.up = on_up;
    return g;
}

void destroy_live(void* instance) { qn_gallery_destroy(static_cast<qn_gallery*>(instance)); }

// Serves both the destroy function and the failure paths of the creation, where some parts may
// still be null. It leaves the layout and the layer alone, so these must be removed before it
// runs.
void free_parts(qn_gallery* g) {
    if (g->pictures) qn_list_destroy(g->pictures);
    qn_bitmap_release(g->screen_bitmap);
    qn_free(g->screen);
    qn_free(g);
}

}  // namespace

int32_t qn_gallery_is_picture(const char16_t* path) {
    return has_extension(path, kExtensions) ? 1 : 0;
}

// Answers 1 when an argument is null or the search finds no first entry, and 0 otherwise, even if
// no file qualified. A limit takes the first matches in the order the folder delivers them;
// sorting comes afterwards, so they need not be the first ones by name. The sort covers the whole
// list, including items it held before the call.
int32_t qn_picture_list_folder(const char16_t* pattern, qn_list* list,
                               const char16_t* const* extensions, int32_t limit, const char* tag) {
    if (!pattern || !list) return 1;
    qf_find f{};
    if (qffindfirst(pattern, &f, 0) != 0) {
        qn_log_error(tag, "Line:%d can not find \n", __LINE__);
        return 1;
    }
    const std::u16string_view p(pattern);
    // "a:\bitmap\*" gives the folder "a:\bitmap\" with its backslash kept; a pattern without a
    // backslash gives an empty folder.
    const size_t slash = p.rfind(u'\\');
    const std::u16string_view folder =
        slash == std::u16string_view::npos ? std::u16string_view() : p.substr(0, slash + 1);
    int32_t taken = 0;
    do {
        // In a do-while, continue jumps to the qffindnext test, so a skipped entry still moves the
        // search on.
        if (f.name[0] == u'.') continue;  // ".", ".." and hidden dot names
        if (f.attrib & (QF_ATTR_HIDDEN | QF_ATTR_SYSTEM | QF_ATTR_DIRECTORY)) continue;
        const std::u16string_view name(f.name);
        // A path that does not fit is passed over: cut short it would name another file.
        if (folder.size() + name.size() > size_t(QN_PICTURE_PATH_UNITS - 1)) continue;
        // Zeroed so that the path is terminated: the length test above leaves at least one unit
        // free.
        char16_t item[QN_PICTURE_PATH_UNITS] = {};
        std::copy(folder.begin(), folder.end(), item);
        std::copy(name.begin(), name.end(), item + folder.size());
        if (!has_extension(item, extensions)) continue;
        // A failed append ends the listing but keeps and sorts what was taken so far.
        if (qn_list_append(list, item) < 0) break;
        if (limit > 0 && ++taken >= limit) break;
    } while (qffindnext(&f) == 0);
    // Both breaks and the normal end pass through here, so a search that was opened is closed
    // again.
    qffindclose(&f);
    qn_list_sort(list, by_pinyin, 0, qn_list_get_count(list));
    return 0;
}

int32_t qn_gallery_list_pictures(const char16_t* pattern, qn_list* list) {
    return qn_picture_list_folder(pattern, list, kExtensions, 0, kTag);
}

// Both bitmaps are handled as 32-bit pixels, and a null, empty or unsuitable one returns before
// the screen is touched.
void qn_gallery_fit(qn_bitmap* screen, const qn_bitmap* picture) {
    if (!screen || !picture || screen->format > QN_FORMAT_XRGB8888 ||
        picture->format > QN_FORMAT_XRGB8888 || picture->width <= 0 || picture->height <= 0)
        return;
    const size_t screen_pixels = size_t(screen->width) * size_t(screen->height);
    auto* dst = static_cast<uint32_t*>(screen->pixels);
    if (picture->width == screen->width && picture->height == screen->height) {
        std::memcpy(dst, picture->pixels, screen_pixels * 4);
        return;
    }
    // Fit inside, aspect kept; the rest of the screen is black.
    int64_t w = screen->width;
    // The width is tried first. On a 360 x 480 screen an 800 x 600 picture becomes 360 x 270 with
    // 105 black rows above it. A 300 x 600 picture would need 720 rows, so it is held to 480 and
    // becomes 240 wide with 60 black columns on the left. The 64-bit products cannot overflow for
    // 32-bit sizes.
    int64_t h = int64_t(picture->height) * screen->width / picture->width;
    if (h > screen->height) {
        h = screen->height;
        w = int64_t(picture->width) * screen->height / picture->height;
    }
    // Integer division can reach zero for extreme shapes: 5000 x 10 gives a height of 0, raised
    // here to 1.
    w = std::max<int64_t>(w, 1);
    h = std::max<int64_t>(h, 1);
    // Filled before the scaled copy is made, so if that allocation fails the screen stays black.
    std::fill(dst, dst + screen_pixels, kBlack);
    qn_bitmap* scaled = qn_bitmap_create(int32_t(w), int32_t(h), picture->format);
    if (!scaled) return;
    qn_bitmap_scale(scaled, picture);
    const int64_t left = (screen->width - w) / 2, top = (screen->height - h) / 2;
    const auto* src = static_cast<const uint32_t*>(scaled->pixels);
    // Rows are taken as packed, with no padding between them. Since w and h never exceed the
    // screen, each row lands inside it.
    for (int64_t y = 0; y < h; ++y)
        std::memcpy(dst + (top + y) * screen->width + left, src + y * w, size_t(w) * 4);
    qn_bitmap_release(scaled);
}

void qn_gallery_step(qn_activity* a, const char* root_name, int32_t forward) {
    qn_gallery* g = gallery_of(a, root_name);
    if (!g || !g->pictures) return;
    const int32_t n = qn_list_get_count(g->pictures);
    if (n <= 0) return;
    // Wraps at both ends. With five pictures, forward from 4 gives 0, and back from 0 gives (0 + 5
    // - 1) % 5 = 4. The index moves before the picture is loaded, so a file that does not decode
    // is passed by the next step instead of blocking the way.
    g->index = forward == 1 ? (g->index + 1) % n : (g->index + n - 1) % n;
    const auto* path = static_cast<const char16_t*>(qn_list_get(g->pictures, g->index));
    // A picture that does not decode leaves the screen as it was.
    qn_bitmap* picture = path ? qn_bitmap_load_theme(path, QN_FORMAT_ARGB8888, 0) : nullptr;
    if (!picture) return;
    qn_gallery_fit(g->screen_bitmap, picture);
    // The pixels now live in the screen bitmap, so the loaded picture can go before anything is
    // drawn.
    qn_bitmap_release(picture);
    qn_view* root = qn_layout_find_view(a->layout, kRoot, QN_LAYOUT_KIND_VIEWGROUP);
    qn_view_set_background(root, g->screen_bitmap);
    // The background is the same bitmap on every step, so its pointer does not show that the
    // pixels have changed.
    qn_view_mark_dirty(root);
    qn_view_invalidate(g->view, root);
}

qn_gallery* qn_gallery_create(qn_activity* a, const char* name) {
    if (!a || !a->layout || !name) return nullptr;
    auto* g = static_cast<qn_gallery*>(qn_malloc(sizeof(qn_gallery)));
    if (!g) return nullptr;
    std::memset(g, 0, sizeof *g);
    // No picture is current yet: the first step forward turns -1 into 0.
    g->index = -1;
    g->activity = a;
    g->screen = qn_library_screen(kFile, kRoot, name, gestures());
    // The item size is in bytes, two per UTF-16 unit, and matches the path buffer that the listing
    // appends.
    g->pictures = qn_list_create_default(kListCapacity, QN_PICTURE_PATH_UNITS * 2);
    g->screen_bitmap = qn_bitmap_create(QN_GALLERY_WIDTH, QN_GALLERY_HEIGHT, QN_FORMAT_ARGB8888);
    // Checked before the layout is touched, so freeing the parts is all the undoing needed.
    if (!g->screen || !g->pictures || !g->screen_bitmap) {
        free_parts(g);
        return nullptr;
    }
    qn_layout_add_file(a->layout, g->screen->path, nullptr);
    // The result is not needed: without the folder the list stays empty and qn_gallery_step
    // returns early.
    qn_gallery_list_pictures(kFolder, g->pictures);
    qn_view* root = qn_layout_find_view(a->layout, kRoot, QN_LAYOUT_KIND_VIEWGROUP);
    g->view = root ? qn_activity_create_view(a, destroy_live, g) : nullptr;
    if (!g->view) {
        if (root) qn_layout_remove_viewgroup(a->layout, kRoot);
        free_parts(g);
        return nullptr;
    }
    // From here on the touch handlers can find the gallery. It is set only after the scene view
    // exists, so a failed creation leaves no pointer to a freed record.
    root->user_data = g;
    qn_activity_attach_view(a, g->view);
    qn_canvas_create(&a->canvases, g->view, 0, nullptr);
    qn_activity_bind_handlers(a, &g->screen->handler, 1);
    return g;
}

int32_t qn_gallery_destroy(qn_gallery* g) {
    if (!g) return -1;
    qn_activity* a = g->activity;
    char name[QN_VIEW_NAME_SIZE] = "";
    if (g->view && g->view->name) std::snprintf(name, sizeof name, "%s", g->view->name);
    // The screen bitmap is ours: the view must not hold it once it is released.
    if (qn_view* root = a && a->layout && name[0]
                            ? qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_VIEWGROUP)
                            : nullptr)
        root->background = nullptr;
    // Comes before the parts are freed, because the root view group still carries the pointer to
    // this gallery until its layer is gone.
    qn_activity_take_down_layer(a, name);
    free_parts(g);
    return 0;
}
