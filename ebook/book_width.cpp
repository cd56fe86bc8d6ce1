// The width of a book character as the reader shows it: GUI font 0 at the e-book font size
// setting. The font is shared with every screen, so its lock is held from setting the size to
// the measurement.
#include "ebook/ebook.h"
#include "quarn/graphics/font.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/guiservices/sys_data.h"

int32_t book_char_width(const char16_t* character) {
    qn_font* font = qn_guimain_get_font(0);
    if (!font || !character) return 0;
    const int32_t size = int32_t(sys_data_get(SYS_DATA_BOOK_FONT_SIZE));
    if (font->ops.lock) font->ops.lock(font);
    font->ops.set_size(font, size, size);
    int32_t width = 0, height = 0;
    font->ops.measure(font, character, 1, &width, &height);
    if (font->ops.unlock) font->ops.unlock(font);
    return width;
}
