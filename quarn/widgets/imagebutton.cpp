// The image button class: an image view and a centred text view as its two children, both made
// and ended with the button, and a background drawn under them. A touch down shows the focus
// picture, a touch up the normal one.
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"
#include "quarn/widgets/viewgroup.h"
#include "quarn/widgets/widgets_private.h"

namespace {

constexpr const char* kTag = "qn_imagebutton";

int32_t g_live = 0;

int32_t construct(void* object);
int32_t destruct(void* object);

const qn_class_desc kClass = {
    .name = "qn_imagebutton",
    .parent = "qn_view",
    .kind = QN_CLASS_VIEW,
    .size = int32_t(sizeof(qn_imagebutton)),
    .live = &g_live,
    .reserved = 0,
    .construct = construct,
    .destruct = destruct,
};

void set_images(qn_imagebutton* b, qn_bitmap* image, qn_bitmap* focus_image) {
    if (!b || !b->image_view) return;
    b->image_view->set_image(b->image_view, image);
    b->image_view->set_focus_image(b->image_view, focus_image);
    qn_view_set_rect_xywh(&b->image_view->base, 0, 0, b->base.rect.w, b->base.rect.h);
}

void set_focus(qn_imagebutton* b, int32_t focus) {
    if (!b || !b->image_view) return;
    b->image_view->set_focus(b->image_view, focus);
}

void set_text(qn_imagebutton* b, const char16_t* text) {
    if (!b || !b->text_view) return;
    b->text_view->set_text(b->text_view, text);
    qn_view_set_rect_xywh(&b->text_view->base, 0, 0, b->base.rect.w, b->base.rect.h);
}

void draw(wmt_view*, qn_view* view, qn_canvas* canvas) {
    if (view && canvas && view->background) qn_draw_image_origin(canvas, view->background);
}

constexpr auto draw_rect = qn_widgets::draw_background_rect_slot;

// Press and release arrive as the gesture events of the touch road: down shows the focus
// picture, up the normal one.
int32_t on_touch(wmt_view*, qn_view* view, wmt_event* event) {
    auto* b = reinterpret_cast<qn_imagebutton*>(view);
    if (!b || !event) return 0;
    if (event->type == WMT_EV_ACTION_DOWN) b->set_focus(b, 1);
    if (event->type == WMT_EV_ACTION_UP) b->set_focus(b, 0);
    return 0;
}

int32_t construct(void* object) {
    auto* b = static_cast<qn_imagebutton*>(object);
    b->base.on_draw = draw;
    b->base.on_draw_rect = draw_rect;
    b->base.on_key = qn_view_key_ignore;
    b->base.on_touch = on_touch;
    b->base.children = qn_list_create(2, int32_t(sizeof(qn_view*)), 2);
    if (!b->base.children) {
        qn_log_error(kTag, "create list fail\n");
        return -1;
    }
    b->set_images = set_images;
    b->set_focus = set_focus;
    b->set_text = set_text;
    b->image_view =
        static_cast<qn_imageview*>(qn_class_create_object(QN_CLASS_VIEW, "qn_imageview"));
    b->text_view = static_cast<qn_textview*>(qn_class_create_object(QN_CLASS_VIEW, "qn_textview"));
    if (b->image_view) view_add_view(&b->base, &b->image_view->base);
    if (b->text_view) view_add_view(&b->base, &b->text_view->base);
    if (!b->image_view || !b->text_view) {
        // The registry frees the button; what was made must not outlive it.
        qn_class_destroy_object(b->image_view);
        qn_class_destroy_object(b->text_view);
        qn_list_destroy(b->base.children);
        return -1;
    }
    b->text_view->set_type(b->text_view, QN_TEXT_STATIC | QN_TEXT_CENTER | QN_TEXT_VCENTER);
    return 0;
}

int32_t destruct(void* object) {
    auto* b = static_cast<qn_imagebutton*>(object);
    qn_list_destroy(b->base.children);
    b->base.children = nullptr;
    qn_class_destroy_object(b->image_view);
    qn_class_destroy_object(b->text_view);
    return 0;
}

}  // namespace

int32_t qn_imagebutton_register(void) {
    qn_class_register(&kClass);
    return 0;
}

int32_t qn_imagebutton_unregister(void) { return qn_class_module_unregister(&kClass, kTag); }
