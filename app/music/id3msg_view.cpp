// The ID3 block widget "qn_id3msg_view": three white tag lines (title, artist, album) and a
// fourth text, each line with an icon placed just before the end of its text. Nothing registers
// the class at start-up; it is kept for pages that show a track's tags in a block.
#include <vector>

#include "app/music/lyrics.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"
#include "quarn/widgets/view_base.h"

namespace {

// Builds a composite view from four text views and three image views, which it creates in
// construct and destroys in destruct. The exported setters reach a block through the function
// pointers that construct stores in it. Icons are painted by a draw callback that finds its block
// through the image view's user data, so an icon's place follows the text width at the time of
// drawing.
constexpr const char* kTag = "qn_id3msg_view";
constexpr int32_t kTexts = 4;
constexpr int32_t kImages = 3;

struct id3msg_view {
    // Must stay the first member: the setters cast a qn_view pointer straight to the whole block.
    qn_view base;
    std::vector<qn_view*>* children;  // the first two text views
    qn_textview* texts[kTexts];
    qn_imageview* images[kImages];
    void (*set_texts)(qn_view*, const char16_t*, const char16_t*, const char16_t*);
    void (*set_text4)(qn_view*, const char16_t*);
    void (*set_images)(qn_view*, qn_bitmap*, qn_bitmap*, qn_bitmap*);
};

int32_t g_live = 0;

int32_t construct(void* object);
int32_t destruct(void* object);

const qn_class_desc kClass = {
    .name = "qn_id3msg_view",
    .parent = "qn_view",
    .kind = QN_CLASS_VIEW,
    .size = int32_t(sizeof(id3msg_view)),
    .live = &g_live,
    .reserved = 0,
    .construct = construct,
    .destruct = destruct,
};

const wmt_rect kTextRects[kTexts] = {{0, 0, 243, 18}, {0, 22, 243, 18}, {0, 0, 243, 18}, {0, 0, 243, 18}};
const int32_t kImageY[kImages] = {0, 22, 0};

void free_parts(id3msg_view* v) {
    for (qn_textview*& t : v->texts) {
        qn_class_destroy_object(t);
        // Cleared so that a repeated call does not hand over a view that is already destroyed.
        t = nullptr;
    }
    for (qn_imageview*& i : v->images) {
        qn_class_destroy_object(i);
        i = nullptr;
    }
    // The list only borrows its pointers; the views themselves were destroyed through texts above.
    delete v->children;
    v->children = nullptr;
}

void set_texts(qn_view* view, const char16_t* a, const char16_t* b, const char16_t* c) {
    auto* v = reinterpret_cast<id3msg_view*>(view);
    const char16_t* texts[3] = {a, b, c};
    for (int32_t k = 0; k < 3; ++k) {
        // A null argument leaves that line's present text in place, while an empty string is still
        // passed on.
        if (v->texts[k] && texts[k]) v->texts[k]->set_text(v->texts[k], texts[k]);
    }
}

void set_text4(qn_view* view, const char16_t* text) {
    auto* v = reinterpret_cast<id3msg_view*>(view);
    if (v->texts[3] && text) v->texts[3]->set_text(v->texts[3], text);
}

// Where the icon of line k goes: just before the end of the line's text, or at 0 when that
// would leave the block.
int32_t icon_x(const id3msg_view* v, int32_t k, const qn_bitmap* bitmap) {
    // With a text width of 200 and a 16 wide bitmap, x is 200 - 16 - 6 = 178. A width of 20 gives
    // -2 and a width of 360 gives 338, which reaches the limit 354 - 16, so both fall back to 0.
    const int32_t x = v->texts[k] ? v->texts[k]->text_width - bitmap->width - 6 : 0;
    return x < 0 || x >= 354 - bitmap->width ? 0 : x;
}

void draw_icon(wmt_view*, qn_view* view, qn_canvas* canvas) {
    auto* image = reinterpret_cast<qn_imageview*>(view);
    auto* owner = static_cast<id3msg_view*>(view->user_data);
    if (!owner || !image->image || !canvas) return;
    int32_t k = 0;
    while (k < kImages && owner->images[k] != image) ++k;
    // The slot number selects both the text line and the y offset, so an image view the block does
    // not hold is not drawn.
    if (k == kImages) return;
    const wmt_rect at = {canvas->origin_x + icon_x(owner, k, image->image),
                         owner->base.rect.y + kImageY[k], image->image->width, image->image->height};
    qn_draw_image_at(canvas, image->image, &at);
}

void set_images(qn_view* view, qn_bitmap* a, qn_bitmap* b, qn_bitmap* c) {
    auto* v = reinterpret_cast<id3msg_view*>(view);
    qn_bitmap* bitmaps[kImages] = {a, b, c};
    for (int32_t k = 0; k < kImages; ++k) {
        qn_imageview* image = v->images[k];
        // A null bitmap skips the slot, which keeps whatever an earlier call gave it.
        if (!image || !bitmaps[k]) continue;
        image->set_image(image, bitmaps[k]);
        // draw_icon returns without painting when this is not set.
        qn_view_set_user_data(&image->base, v);
        // The x of 0 is not where the icon appears; draw_icon works that out from the text width.
        qn_view_set_rect_xywh(&image->base, 0, kImageY[k], bitmaps[k]->width, bitmaps[k]->height);
        qn_view_set_on_draw(&image->base, draw_icon);
    }
}

int32_t construct(void* object) {
    auto* v = static_cast<id3msg_view*>(object);
    v->children = new (std::nothrow) std::vector<qn_view*>();
    if (!v->children) {
        qn_log_error(kTag, "create list error.\n");
        return -1;
    }
    v->children->reserve(10);
    for (int32_t k = 0; k < kTexts; ++k) {
        v->texts[k] = static_cast<qn_textview*>(qn_class_create_object(QN_CLASS_VIEW, "qn_textview"));
        if (!v->texts[k]) {
            qn_log_error(kTag, "create textview error.\n");
            // Destroys the text views made so far and the list before the failure is reported.
            free_parts(v);
            return -1;
        }
        qn_textview* t = v->texts[k];
        t->set_font_color(t, 0xffffff);
        // The fourth text keeps the text view's own font size.
        if (k < 3) t->set_font_size(t, 16, 16);
        qn_view_set_rect(&t->base, &kTextRects[k]);
        if (k < 2) v->children->push_back(&t->base);
    }
    // Unlike a text view, an image view that cannot be created does not fail the construction: its
    // slot stays null and set_images passes over it.
    for (qn_imageview*& image : v->images)
        image = static_cast<qn_imageview*>(qn_class_create_object(QN_CLASS_VIEW, "qn_imageview"));
    // The exported setters call these pointers without checking them, so they must be set before
    // construct reports success.
    v->set_texts = set_texts;
    v->set_text4 = set_text4;
    v->set_images = set_images;
    v->base.on_touch = qn_view_touch_ignore;
    return 0;
}

int32_t destruct(void* object) {
    free_parts(static_cast<id3msg_view*>(object));
    return 0;
}

}  // namespace

int32_t qn_id3msg_view_register(void) { return qn_class_register(&kClass); }

int32_t qn_id3msg_view_unregister(void) { return qn_class_module_unregister(&kClass, kTag); }

void qn_id3msg_view_set_texts(qn_view* view, const char16_t* text1, const char16_t* text2,
                              const char16_t* text3) {
    // Only null is checked here; the view must really be a "qn_id3msg_view", since the cast cannot
    // tell.
    if (view) reinterpret_cast<id3msg_view*>(view)->set_texts(view, text1, text2, text3);
}

void qn_id3msg_view_set_text4(qn_view* view, const char16_t* text) {
    if (view) reinterpret_cast<id3msg_view*>(view)->set_text4(view, text);
}

void qn_id3msg_view_set_images(qn_view* view, qn_bitmap* bitmap1, qn_bitmap* bitmap2,
                               qn_bitmap* bitmap3) {
    if (view) reinterpret_cast<id3msg_view*>(view)->set_images(view, bitmap1, bitmap2, bitmap3);
}
