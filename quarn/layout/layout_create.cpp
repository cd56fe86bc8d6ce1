// Creating the widget of each element kind from its record: the images named by the record are
// loaded into its image slots (a miss is retried on the theme 2 path, then left out), the widget
// is made through the class registry and set up through its own operations. Widgets point to
// the images; the records own them.
#include <string>

#include "quarn/fs/fs.h"
#include "quarn/guiservices/guiservices.h"
#include "quarn/layout/layout_private.h"
#include "quarn/widgets/widgets.h"

using namespace qn_layout_impl;

namespace {

// Counted in char16_t units with the terminator included, so a text view shows at most 127 units
// of a looked-up text.
constexpr int32_t kTextChars = 128;

// How a kind reports an image that did not load.
enum class miss_log { with_line, plain, focus };

// Called after each failed try, so a slot that fails twice logs two lines. The second shows the
// path as rewritten for theme 2, because the rewrite happens in the same buffer.
void log_miss(miss_log style, const char* path, int32_t line, bool second_try) {
    switch (style) {
    case miss_log::with_line:
        qn_log_debug(kTag, "line =%d load fail img_path=%s\n", line, path);
        break;
    case miss_log::focus:
        if (!second_try) {
            qn_log_debug(kTag, "load fail img_focus_path=%s\n", path);
            break;
        }
        // A focus image's second miss shares the plain wording, so its two lines differ: first
        // "img_focus_path", then "img_path".
        [[fallthrough]];
    case miss_log::plain:
        qn_log_debug(kTag, "load fail img_path=%s\n", path);
        break;
    }
}

// Loads the image of one path slot; on a miss the slot's path is rewritten for theme 2 and
// tried again. Null when the slot is empty or both tries failed.
qn_bitmap* load_image(qn_layout* layout, char* path, uint32_t color_mode, int32_t dither,
                      miss_log style, int32_t line) {
    // An empty slot is not a miss: nothing is logged and image_failure stays as it was.
    if (path[0] == '\0' || !layout->image_loader) return nullptr;
    if (qn_bitmap* image = layout->image_loader(path, color_mode, dither)) return image;
    log_miss(style, path, line, false);
    // Rewrites the record's own path, so after a fallback the record keeps the theme 2 path. The
    // buffer must have the full 260 bytes the rewrite expects.
    qn_layout_theme2_path(layout, path);
    if (qn_bitmap* image = layout->image_loader(path, color_mode, dither)) return image;
    // Set only when both tries failed; an image found on the theme 2 path leaves no mark here.
    layout->image_failure = 2;
    log_miss(style, path, line, true);
    return nullptr;
}

// T must begin with its qn_view, since the object is reinterpreted as one to set name and type.
// The type set here is a default that the view group creation replaces.
template <typename T = qn_view>
T* make_widget(const char* class_name, const char* name) {
    auto* object = static_cast<T*>(qn_class_create_object(QN_CLASS_VIEW, class_name));
    if (!object) return nullptr;
    auto* view = reinterpret_cast<qn_view*>(object);
    copy_text(view->name, sizeof view->name, name);
    qn_view_set_type(view, "qn_view");
    return object;
}

void hide_if_asked(qn_view* view, const char* visible) {
    // Only the word "hide" acts; any other value, an empty one included, leaves the widget's
    // visibility alone. The bound keeps the comparison inside the record's field.
    if (std::strncmp(visible, "hide", QN_LAYOUT_VISIBLE_SIZE) == 0) qn_view_set_hidden(view, 1);
}

}  // namespace

qn_view* qn_layout_create_imageview(qn_layout* layout, qn_layout_imageview_node* r) {
    if (!layout || !r) return nullptr;
    qn_bitmap** images = r->images;
    // One array holds both sets: the focus image of slot i sits at index QN_LAYOUT_IMAGES + i.
    qn_bitmap** focus = r->images + QN_LAYOUT_IMAGES;
    for (int32_t i = 0; i < QN_LAYOUT_IMAGES; ++i) {
        images[i] = load_image(layout, r->image_paths[i], uint32_t(r->color_mode), r->dither,
                               miss_log::with_line, __LINE__);
        focus[i] = load_image(layout, r->focus_paths[i], uint32_t(r->color_mode), r->dither,
                              miss_log::with_line, __LINE__);
    }
    auto* v = make_widget<qn_imageview>("qn_imageview", r->name);
    // Stored before the null test, so when creation fails the record holds a null view and still
    // owns the images loaded above.
    r->view = reinterpret_cast<qn_view*>(v);
    if (!v) return nullptr;
    if (images[0]) v->set_image(v, images[0]);
    if (focus[0]) v->set_focus_image(v, focus[0]);
    v->set_pictures(v, images, focus, QN_LAYOUT_IMAGES);
    // The image gives the default size and the record's rect overrides it when its width is not 0.
    // With x 10, y 20, w 0 and a 32 by 16 image the view gets 10, 20, 32, 16; with w 100 the whole
    // record rect applies, height included.
    if (images[0])
        qn_view_set_rect_xywh(&v->base, r->rect.x, r->rect.y, images[0]->width, images[0]->height);
    if (r->rect.w != 0) qn_view_set_rect(&v->base, &r->rect);
    qn_view_set_touch_rect(&v->base, &r->touch_rect);
    hide_if_asked(&v->base, r->visible);
    return &v->base;
}

qn_view* qn_layout_create_textview(qn_layout* layout, qn_layout_textview_node* r) {
    if (!layout || !r) return nullptr;
    for (int32_t i = 0; i < QN_LAYOUT_IMAGES; ++i) {
        r->images[i] = load_image(layout, r->image_paths[i], 0, r->dither, miss_log::plain, 0);
    }
    auto* v = make_widget<qn_textview>("qn_textview", r->name);
    r->view = reinterpret_cast<qn_view*>(v);
    if (!v) return nullptr;
    v->set_font_color(v, r->color);
    v->set_font_size_plain(v, r->size, r->size);
    v->set_type(v, r->type);
    if (r->measure != 0) v->set_multi_line(v, r->measure);
    // Without a first text key no lookup is made and the widget's text is not touched.
    if (r->text_keys[0][0] != '\0') {
        char16_t text[kTextChars] = {};
        qn_get_text_from_ini(r->text_file, r->text_keys[0], text, kTextChars);
        // Guarantees a terminated string even if the lookup fills the whole buffer.
        text[kTextChars - 1] = u'\0';
        v->set_text(v, text);
    }
    qn_view_set_rect(&v->base, &r->rect);
    hide_if_asked(&v->base, r->visible);
    // For both colours 0 means "not given", so the widget keeps its own.
    if (r->highlight_color != 0) qn_view_set_focus_color(&v->base, r->highlight_color);
    if (r->bg_color != 0) qn_view_set_bg_color(&v->base, r->bg_color);
    if (r->images[0]) qn_view_set_background(&v->base, r->images[0]);
    qn_view_set_touch_rect(&v->base, &r->touch_rect);
    return &v->base;
}

qn_view* qn_layout_create_progress_bar(qn_layout* layout, qn_layout_progress_node* r) {
    if (!layout || !r) return nullptr;
    qn_bitmap** images = r->images;
    qn_bitmap** focus = r->images + QN_LAYOUT_IMAGES;
    for (int32_t i = 0; i < QN_LAYOUT_IMAGES; ++i) {
        images[i] = load_image(layout, r->image_paths[i], 0, r->dither, miss_log::plain, 0);
        focus[i] = load_image(layout, r->focus_paths[i], 0, r->dither, miss_log::focus, 0);
    }
    auto* v = make_widget<qn_progress_bar>("qn_progress_bar", r->name);
    r->view = reinterpret_cast<qn_view*>(v);
    if (!v) return nullptr;
    qn_view_set_touch_rect(&v->base, &r->touch_rect);
    qn_view_set_rect(&v->base, &r->rect);
    // The slots have fixed roles here instead of forming normal and focus pairs: the first focus
    // path is the filled part of the bar, and only slot 1 pairs a cursor with its focused look.
    if (images[0]) v->set_track_image(v, images[0]);
    if (focus[0]) v->set_progress_image(v, focus[0]);
    if (images[1]) v->set_cursor_image(v, images[1]);
    if (focus[1]) v->set_cursor_focus_image(v, focus[1]);
    if (images[2]) v->set_overlay_image(v, images[2]);
    v->set_bar_style(v, r->style);
    v->move_cb = r->move_cb;
    // Since 0 already means "not given", black needs the substitute value 1; other values pass
    // through unchanged.
    if (r->color != 0) v->label_color = r->color == 1 ? 0 : r->color;  // 1 stands for black
    hide_if_asked(&v->base, r->visible);
    return &v->base;
}

qn_view* qn_layout_create_numview(qn_layout* layout, qn_layout_numview_node* r) {
    if (!layout || !r) return nullptr;
    auto* v = make_widget<qn_numview>("qn_numview", r->name);
    r->view = reinterpret_cast<qn_view*>(v);
    if (!v) return nullptr;
    v->set_align(v, r->align);
    if (r->image_paths[0][0] != '\0') {
        // The path is the digits' common prefix ("...\digit_" for "digit_0.png"): a theme
        // lacking them is told by its first digit, not by the prefix, which is no file.
        const std::string first = std::string(r->image_paths[0]) + "0.png";
        // Only digit 0 is probed. If it is missing, the prefix is rewritten in the record and used
        // without a second probe, and image_failure is not set.
        if (qfaccess(first.c_str(), 0) == -1) qn_layout_theme2_path(layout, r->image_paths[0]);
        v->load_images(v, r->image_paths[0]);
    }
    qn_view_set_rect(&v->base, &r->rect);
    hide_if_asked(&v->base, r->visible);
    return &v->base;
}

qn_view* qn_layout_create_viewgroup(qn_layout* layout, qn_layout_viewgroup_node* r) {
    // A "not_create" group stops before any image is loaded. Its record is still committed with a
    // null view, so it can be found by name but adopts no children.
    if (!layout || !r || r->not_create != 0) return nullptr;
    if (r->part == 0) r->part = 1;
    for (int32_t i = 0; i < QN_LAYOUT_IMAGES; ++i) {
        r->images[i] = load_image(layout, r->image_paths[i], uint32_t(r->color_mode), r->dither,
                                  miss_log::with_line, __LINE__);
    }
    r->background_image = load_image(layout, r->background_path, uint32_t(r->color_mode), r->dither,
                                     miss_log::with_line, __LINE__);
    qn_view* v = make_widget("qn_viewgroup", r->name);
    r->view = v;
    if (!v) return nullptr;
    const bool layer = std::strncmp(r->type, "wmt_view", sizeof r->type) == 0;
    // Replaces the "qn_view" type that make_widget has just set.
    qn_view_set_type(v, layer ? "wmt_view" : "qn_view");
    // An image wins over a colour: the colour is applied only when the first image is absent or
    // failed to load.
    if (r->images[0]) {
        qn_view_set_background(v, r->images[0]);
    } else if (r->color != 0) {
        qn_view_set_bg_color(v, r->color);
    }
    if (r->focus_color != 0) qn_view_set_focus_color(v, r->focus_color);
    qn_view_set_content_rect(v, &r->content_rect);
    qn_view_set_rect(v, &r->rect);
    qn_view_set_touch_rect(v, &r->touch_rect);
    hide_if_asked(v, r->visible);
    return v;
}

qn_view* qn_layout_create_root(qn_layout* layout, qn_layout_viewgroup_node* r) {
    if (!layout || !r) return nullptr;
    // Elements without a frame below them keep parent depth and id 0, which is how attaching finds
    // this record as their parent. The root's own parent is -1, -1 because 0, 0 would match the
    // root itself.
    r->depth = 0;
    r->id = 0;
    r->parent_depth = -1;
    r->parent_id = -1;
    auto* v = static_cast<qn_view*>(qn_class_create_object(QN_CLASS_VIEW, "qn_viewgroup"));
    r->view = v;
    if (!v) return nullptr;
    copy_text(v->name, sizeof v->name, r->name);
    qn_view_set_rect(v, &r->rect);
    return v;
}

wmt_screen* qn_layout_create_screen(qn_layout* layout) {
    if (!layout) return nullptr;
    // The screen and root stored here are copied into the layout record by qn_layout_add_node, so
    // this must run before that record is added.
    layout->screen = wmt_screen_create(layout->name, &layout->root);
    return layout->screen;
}
