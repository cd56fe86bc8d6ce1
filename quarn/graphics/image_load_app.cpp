// Theme images by number for the application screens (the load view's frames, the keyboard's
// keys, the equaliser's knobs). It lives beside the loader rather than with the theme image
// table in the GUI services, which sit below the graphics engine and cannot call up into it.
#include "quarn/graphics/image_load.h"
#include "quarn/guiservices/guiservices.h"

qn_bitmap* qn_app_load_image_fmt(int32_t number, uint32_t format) {
    char path[QN_THEME_PATH_BYTES];
    if (qn_theme_image_path(number, path) == nullptr) return nullptr;
    return qn_bitmap_load_theme(path, format, 0);
}

qn_bitmap* qn_app_load_image(int32_t number) {
    return qn_app_load_image_fmt(number, QN_FORMAT_ARGB8888);
}
