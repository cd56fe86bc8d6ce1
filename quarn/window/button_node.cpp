// The button node: a two-state touch button of the graphics layer. It keeps private copies of
// its two pictures, draws the current one into its owner view's surface through the clip
// context, and answers a touch down (and a push button's release) with event 101.
#include <cstring>

#include "quarn/window/window.h"

namespace {

// Keeps the state, rectangles and two pictures of a touch button and turns touch events into
// button events. A node starts zeroed in state 0, and the state is also the index of the picture
// that is drawn. Touch handling changes the state through the state setter, which asks the owner
// view for a redraw, and then fills in the outgoing event.
constexpr const char* kTypeName = "button";

bool valid_state(int32_t state) { return state == 0 || state == 1; }

// Clearing the record after the release keeps a later call from freeing the same pixels again. A
// state without a picture arrives here with null pixels, so qn_free has to accept null.
void free_image(qn_button_image* image) {
    qn_free(image->pixels);
    *image = {};
}

}  // namespace

qn_button_node* qn_button_node_create(int32_t id, wmt_view* owner, const wmt_rect* rect,
                                      const wmt_rect* touch_rect, int32_t flags) {
    auto* node = static_cast<qn_button_node*>(qn_malloc(sizeof(qn_button_node)));
    if (!node) return nullptr;
    std::memset(node, 0, sizeof *node);
    node->type = kTypeName;
    node->id = id;
    node->size = int32_t(sizeof(qn_button_node));
    node->owner = owner;
    if (rect) node->rect = *rect;
    // The touch area falls back to the node's rectangle, so this line must come after the
    // rectangle is stored.
    node->touch_rect = touch_rect ? *touch_rect : node->rect;
    node->flags = flags;
    return node;
}

int32_t qn_button_node_destroy(qn_button_node* node) {
    if (!node) return 0;
    free_image(&node->images[0]);
    free_image(&node->images[1]);
    qn_free(node);
    return 0;
}

int32_t qn_button_node_load_image(qn_button_node* node, const char* name, int32_t state) {
    if (!node || !valid_state(state)) return -1;
    char path[QN_THEME_PATH_BYTES];
    if (!name || qn_theme_root(path, name) != 0) return -2;
    qn_bitmap* bitmap = qn_bitmap_load_theme(path, QN_FORMAT_ARGB8888, 0);
    if (!bitmap) return -2;
    // Four bytes per pixel, widened before multiplying so that the product is not formed in 32-bit
    // integers. A 32 by 16 picture takes 2048 bytes and gets a stride of 128.
    const size_t bytes = size_t(bitmap->width) * size_t(bitmap->height) * 4;
    // An empty picture still asks for one byte, so a null result can be read as an allocation
    // failure.
    auto* pixels = static_cast<uint32_t*>(qn_malloc(bytes ? bytes : 1));
    if (!pixels) {
        qn_bitmap_release(bitmap);
        return -3;
    }
    std::memcpy(pixels, bitmap->pixels, bytes);
    qn_button_image& image = node->images[state];
    // The node owns its copies, so a picture loaded over another one replaces it.
    free_image(&image);
    // The old picture is given up only once the new copy is complete, so a load that fails earlier
    // leaves the button looking as before.
    image = {bitmap->width, bitmap->height, 4 * bitmap->width, pixels};
    qn_bitmap_release(bitmap);
    return 0;
}

int32_t qn_button_node_set_image(qn_button_node* node, const qn_button_image* image,
                                 int32_t state) {
    if (!node || !image || !valid_state(state)) return -1;
    // The pixels are not copied, and destroying the node passes them to qn_free, so they must come
    // from the matching allocator and not be freed by the caller.
    node->images[state] = *image;
    return 0;
}

int32_t qn_button_node_state(qn_button_node* node) { return node ? node->state : 0; }

qn_button_image* qn_button_node_image_of(qn_button_node* node, int32_t state) {
    return node && valid_state(state) ? &node->images[state] : nullptr;
}

int32_t qn_button_node_set_state(qn_button_node* node, int32_t state) {
    if (!node) return 0;
    const int32_t previous = node->state;
    node->state = state;
    // Setting the state it already has causes no redraw, and a node without an owner just stores
    // the value.
    if (previous != state && node->owner) wmt_view_invalidate(node->owner, &node->rect, 0);
    return previous;
}

int32_t qn_button_node_draw(qn_button_node* node, qn_clip_ctx* clip) {
    // The state setter stores any number, so the range is checked here before it is used as an
    // index.
    if (!node || !valid_state(node->state)) return -1;
    const qn_button_image& image = node->images[node->state];
    if (!image.pixels) return 0;
    const wmt_rect src = {0, 0, image.width, image.height};
    qn_clip_blit(clip, &node->rect, &src, image.pixels, image.stride);
    return 0;
}

int32_t qn_button_node_on_event(qn_button_node* node, qn_button_event* out, const wmt_event* in) {
    if (!node || !out || !in) return 0;
    const bool toggle = (node->flags & QN_BUTTON_TOGGLE) != 0;
    if (in->type == WMT_EV_ACTION_DOWN) {
        if (!wmt_rect_contains(&node->touch_rect, in->x, in->y)) return 0;
        // A toggle flips between 0 and 1 on each touch down, while a push button goes to 1 and
        // waits for the release. The event built next reads the state after this change.
        qn_button_node_set_state(node, toggle ? !node->state : 1);
        *out = {QN_BUTTON_EVENT, in->time, 1, node->state};
        return 1;
    }
    if (in->type == WMT_EV_ACTION_UP) {
        // A toggle has already answered on the way down. A push button releases only if it was
        // pressed, and the position is not tested, so lifting the finger outside the touch area
        // releases it too.
        if (toggle || node->state != 1) return 0;
        qn_button_node_set_state(node, 0);
        *out = {QN_BUTTON_EVENT, in->time, 1, 0};
        return 1;
    }
    return 0;
}
