// The plain canvas refresh that screens without a background picture share.
#include "quarn/activity/canvas_fill.h"

#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "quarn/graphics/bitmap.h"

void qn_activity_fill_ready_canvas(wmt_view* layer, qn_canvas* canvas, uint32_t rgb) {
    // Runs before the pixel check, so the activity is told even when there is nothing to fill; a
    // null layer skips only this notice.
    if (qn_activity* a = layer ? qn_activity_of(layer) : nullptr) qn_activity_canvas_ready(a, canvas);
    if (!canvas || !canvas->pixels) return;
    // Drops the top byte, so 0xFF101216 is filled as 0x101216.
    rgb &= 0xFFFFFFu;
    // Stride counts pixels in both formats, so any row padding is filled too.
    const size_t count = size_t(canvas->stride) * size_t(canvas->height);
    if (canvas->format != 0) {
        const uint16_t pixel = qn_color_to_rgb565(rgb);
        auto* p = reinterpret_cast<uint16_t*>(canvas->pixels);
        for (size_t i = 0; i < count; ++i) p[i] = pixel;
    } else {
        for (size_t i = 0; i < count; ++i) canvas->pixels[i] = rgb;
    }
}
