// The number view's pictures: the character table, the theme's shared set of sixteen pictures
// (loaded once for the theme current at start-up) and the loading of a view's own set from a
// file-name prefix.
#include <cstdio>

#include "quarn/guiservices/guiservices.h"
#include "quarn/widgets/numview.h"

namespace {

constexpr const char* kTag = "qn_numview";

struct char_row {
    char16_t c;
    const char* shared_name;
    const char* own_name;
};

// Index = picture slot.
constexpr char_row kChars[QN_NUMVIEW_IMAGES] = {
    {u'0', "number\\0.png", "0.png"},         {u'1', "number\\1.png", "1.png"},
    {u'2', "number\\2.png", "2.png"},         {u'3', "number\\3.png", "3.png"},
    {u'4', "number\\4.png", "4.png"},         {u'5', "number\\5.png", "5.png"},
    {u'6', "number\\6.png", "6.png"},         {u'7', "number\\7.png", "7.png"},
    {u'8', "number\\8.png", "8.png"},         {u'9', "number\\9.png", "9.png"},
    {u'L', "number\\L.png", "L.png"},         {u'R', "number\\R.png", "R.png"},
    {u':', "number\\colon.png", "colon.png"}, {u'/', "number\\slash.png", "slash.png"},
    {u'-', "number\\-.png", "-.png"},         {u'%', "number\\percent.png", "percent.png"},
};

qn_bitmap* g_shared[QN_NUMVIEW_IMAGES] = {};
bool g_shared_loaded = false;

int32_t slot_of(char16_t c) {
    for (int32_t i = 0; i < QN_NUMVIEW_IMAGES; ++i) {
        if (kChars[i].c == c) return i;
    }
    return -1;
}

qn_bitmap* load_or_log(const char* path, const char* name) {
    qn_bitmap* b = path[0] ? qn_bitmap_load_theme(path, QN_FORMAT_ARGB8888, 0) : nullptr;
    if (!b) qn_log_error(kTag, "%s load error.\n", name);
    return b;
}

}  // namespace

void qn_numview_load_digits(void) {
    if (g_shared_loaded) return;
    for (int32_t i = 0; i < QN_NUMVIEW_IMAGES; ++i) {
        char path[QN_THEME_PATH_BYTES] = {};
        qn_theme_root(path, kChars[i].shared_name);
        g_shared[i] = load_or_log(path, kChars[i].shared_name);
    }
    g_shared_loaded = true;
}

void qn_numview_free_digits(void) {
    if (!g_shared_loaded) return;
    for (qn_bitmap*& b : g_shared) {
        qn_bitmap_release(b);
        b = nullptr;
    }
    g_shared_loaded = false;
}

// The view's own set: prefix + name. A path too long for the buffer is not loaded at all, since
// a cut path could name another file.
void qn_numview_load_own(qn_numview* view, const char* prefix) {
    for (int32_t i = 0; i < QN_NUMVIEW_IMAGES; ++i) {
        char path[QN_THEME_PATH_BYTES];
        int n = std::snprintf(path, sizeof path, "%s%s", prefix, kChars[i].own_name);
        if (n < 0 || n >= int(sizeof path)) path[0] = '\0';
        view->images[i] = load_or_log(path, kChars[i].own_name);
    }
}

const qn_bitmap* qn_numview_image_of(const qn_numview* view, char16_t c) {
    const int32_t slot = slot_of(c);
    if (!view || slot < 0) return nullptr;
    if (view->source == QN_NUMVIEW_SHARED) return g_shared[slot];
    if (view->source == QN_NUMVIEW_OWN) return view->images[slot];
    return nullptr;
}
