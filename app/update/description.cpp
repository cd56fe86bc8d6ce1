// The version description as the info page lays it out: each line drawn whole when it fits the
// width, else broken where the measured prefix still fits; one drawn line every 30 pixels from
// y 20, and no further description line once the next would pass the page's content height.
#include "app/update/update.h"

namespace {

constexpr int32_t kFirstY = 20;
constexpr int32_t kPitch = 30;

int32_t length_of(const char16_t* text) {
    int32_t n = 0;
    while (text && text[n]) ++n;
    // A line keeps its line end from the service's text; it is not drawn.
    while (n > 0 && (text[n - 1] == u'\n' || text[n - 1] == u'\r')) --n;
    return n;
}

// Characters of `text` (count of them, `width` pixels wide in all) that fit `room`: the
// estimate from the average width, then one less until the prefix fits. At least one, so a
// single glyph wider than the room cannot stop the page.
int32_t fitting(const char16_t* text, int32_t count, int32_t width, int32_t room,
                qn_upgrade_measure_fn measure, void* user) {
    int32_t n = int32_t(double(room) / double(width) * double(count) + 0.5) + 1;
    if (n > count) n = count;
    while (n > 1 && measure(user, text, n) > room) --n;
    return n < 1 ? 1 : n;
}

}  // namespace

int32_t qn_upgrade_layout_description(const char16_t* const* lines, int32_t line_count,
                                      int32_t width, int32_t content_h,
                                      qn_upgrade_measure_fn measure, qn_upgrade_draw_fn draw,
                                      void* user) {
    int32_t y = kFirstY;
    int32_t end = kFirstY;
    if (!lines || !measure || !draw) return end;
    for (int32_t i = 0; i < line_count; ++i) {
        const char16_t* rest = lines[i];
        int32_t count = length_of(rest);
        while (count > 0) {
            const int32_t w = measure(user, rest, count);
            if (w <= width) {
                draw(user, rest, count, y);
                y += kPitch;
                break;
            }
            const int32_t n = fitting(rest, count, w, width, measure, user);
            draw(user, rest, n, y);
            y += kPitch;
            rest += n;
            count -= n;
        }
        if (end + kPitch > content_h) break;
        end = y + kPitch;
    }
    return end;
}
