// The QR code dialogs: "qrcode" draws a serial number as a QR code into its picture view as the
// view is drawn (libqrencode: 8-bit data, smallest version, level H, three white modules of
// border); "url_qrcode" shows one of two fixed pictures made from our own addresses.
#include <qrencode.h>

#include <memory>

#include "app/about/about.h"
#include "quarn/device/device.h"
#include "quarn/layout/layout.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"

namespace {

// The dialog functions pass their choice as a number inside the creation data pointer, and the
// creation callback hands it on to the picture view. For a serial number, the view's draw hooks
// fetch the text and encode it anew on each drawing, so no code or bitmap is kept between
// drawings. The pixels are written straight into the canvas, light square first and dark modules
// over it. The address dialog only selects one of its view's pictures.
constexpr const char* kTag = "qn_qrcodeview";
constexpr int32_t kBorder = 3;
constexpr int32_t kWholeModule = 5;
constexpr int32_t kRegionModule = 4;
constexpr uint32_t kDark = 0x000000u;
constexpr uint32_t kLight = 0xFFFFFFu;

// Lets a unique_ptr own the code, so the early return for a small area frees it too.
struct qr_free {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

// Fills canvas pixels, clipped to the canvas, in its own pixel format.
void fill(qn_canvas* c, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rgb) {
    // Clipping by corners: x = -4 with w = 10 fills columns 0 to 5. A rectangle wholly outside
    // leaves an empty range, and nothing is written.
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int32_t x1 = std::min(x + w, c->width), y1 = std::min(y + h, c->height);
    for (int32_t row = y0; row < y1; ++row) {
        if (c->format == 0) {
            // The stride is added to a typed pointer, so it counts pixels, not bytes, in both
            // formats.
            uint32_t* p = c->pixels + size_t(row) * c->stride;
            for (int32_t col = x0; col < x1; ++col) p[col] = 0xFF000000u | rgb;
        } else {
            auto* p = reinterpret_cast<uint16_t*>(c->pixels) + size_t(row) * c->stride;
            // Keeps the top 5, 6 and 5 bits of red, green and blue; white becomes 0xFFFF.
            const auto v =
                uint16_t(((rgb >> 19) & 31) << 11 | ((rgb >> 10) & 63) << 5 | ((rgb >> 3) & 31));
            for (int32_t col = x0; col < x1; ++col) p[col] = v;
        }
    }
}

// The text each drawing encodes.
std::string machine_number() {
    char text[65] = "";
    system_if_get_machine_nb("MIREL", text, 64, 0);
    return text;
}
std::string device_serial() {
    char text[65] = "";
    system_if_get_dev_sn(text);
    return text;
}

void draw_whole(wmt_view*, qn_view* view, qn_canvas* canvas) {
    if (!view || !canvas) return;
    qn_qrcode_draw(canvas, canvas->origin_x, canvas->origin_y, view->rect.w, view->rect.h,
                   device_serial().c_str(), kWholeModule, 0);
}

int32_t draw_region(wmt_view*, qn_view* view, qn_canvas* canvas, const wmt_rect*) {
    if (!view || !canvas) return 0;
    const int32_t which = int32_t(reinterpret_cast<intptr_t>(view->user_data) & 1);
    const std::string text = which == 1 ? device_serial() : machine_number();
    qn_qrcode_draw(canvas, canvas->origin_x, canvas->origin_y, view->rect.w, view->rect.h,
                   text.c_str(), kRegionModule, 1);
    return 0;
}

void qrcode_created(qn_touch_dialog* dialog, void* data) {
    if (!dialog || !dialog->activity) return;
    qn_layout* layout = dialog->activity->layout;
    if (qn_view* root = qn_layout_find_view(layout, "vg_dialog_qrcode", QN_LAYOUT_KIND_VIEWGROUP))
        root->user_data = dialog;
    // The picture view carries the choice in its user word: the dialog is reached through the root.
    if (qn_view* iv = qn_layout_find_view(layout, "qrcode_iv_qrcode", QN_LAYOUT_KIND_IMAGEVIEW)) {
        // Only the lowest bit is kept, so the draw hook sees 0 or 1. It is stored before the hooks
        // are set, ready for the first drawing.
        iv->user_data = reinterpret_cast<void*>(intptr_t(reinterpret_cast<intptr_t>(data) & 1));
        qn_view_set_on_draw(iv, draw_whole);
        qn_view_set_on_draw_rect(iv, draw_region);
        qn_view_mark_dirty(iv);
    }
}

void url_created(qn_touch_dialog* dialog, void* data) {
    if (!dialog || !dialog->activity) return;
    auto* iv = reinterpret_cast<qn_imageview*>(qn_layout_find_view(
        dialog->activity->layout, "url_qrcode_iv_qrcode", QN_LAYOUT_KIND_IMAGEVIEW));
    // The order is turned round: 0 selects picture 1, and any other number picture 0.
    if (iv) iv->select(iv, reinterpret_cast<intptr_t>(data) == 0 ? 1 : 0);
}

}  // namespace

int32_t qn_qrcode_draw(qn_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h,
                       const char* text, int32_t module, int32_t centred) {
    if (!canvas || !text || module <= 0) return -2;
    // Version 0 lets the library take the smallest that fits. A null result, for example for a
    // text too long for a QR code, ends in -2 below.
    std::unique_ptr<QRcode, qr_free> code(QRcode_encodeString8bit(text, 0, QR_ECLEVEL_H));
    if (!code) return -2;
    // The border counts on both sides: a 20-byte text at level H needs version 3, 29 modules wide,
    // so with 4-pixel modules the side is (29 + 6) * 4 = 140.
    const int32_t side = (code->width + 2 * kBorder) * module;
    if (w < side || h < side) {
        qn_log_warn(kTag, "the view size to min.\n");
        return -1;
    }
    // In an area 200 wide, a side of 140 leaves 30 pixels to the left. The size check above keeps
    // the difference from going negative.
    const int32_t left = centred ? x + (w - side) / 2 : x;
    const int32_t top = centred ? y + (h - side) / 2 : y;
    // Paints border and light modules in one go, so it must come before the dark ones.
    fill(canvas, left, top, side, side, kLight);
    const int32_t n = code->width;
    // The library stores one byte a module, row by row, with the lowest bit set for dark; the
    // other bits are masked off. At 4 pixels a module, the first one starts 12 pixels inside the
    // square.
    for (int32_t row = 0; row < n; ++row)
        for (int32_t col = 0; col < n; ++col)
            if (code->data[row * n + col] & 1)
                fill(canvas, left + (kBorder + col) * module, top + (kBorder + row) * module,
                     module, module, kDark);
    return 0;
}

qn_touch_dialog* qn_qrcode_dialog_show(qn_activity* activity, int32_t which) {
    qn_touch_dialog_callbacks cb{};
    cb.on_create = qrcode_created;
    // The number itself travels in the pointer, so there is nothing to keep alive or free.
    cb.create_data = reinterpret_cast<void*>(intptr_t(which));
    return qn_touch_dialog_show_ex("qrcode", 0, activity, 0, &cb);
}

qn_touch_dialog* qn_url_qrcode_dialog_show(qn_activity* activity, int32_t which) {
    qn_touch_dialog_callbacks cb{};
    cb.on_create = url_created;
    cb.create_data = reinterpret_cast<void*>(intptr_t(which));
    return qn_touch_dialog_show_ex("url_qrcode", 0, activity, 0, &cb);
}
