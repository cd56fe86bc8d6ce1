// The lyric view "qn_lyric_view": the line being sung in the focus colour and size in the middle
// of the lyric band, up to six following lines below it and four earlier ones above it, moving
// up smoothly by 30 pixels per row over the sung line's duration; the localised "no_lrc" text
// when there is no lyric. Every draw holds its own reference to the current lyric.
#include <algorithm>
#include <atomic>
#include <vector>

#include "app/music/lyrics.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/guiservices/theme.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/widgets/view_base.h"

namespace {

constexpr const char* kTag = "qn_lyric_view";
constexpr int32_t kBandInset = 40;     // the band keeps this far from both sides
constexpr int32_t kBandTop = 45;       // and from the top
constexpr int32_t kBandMargins = 100;  // top and bottom together

struct lyric_view {
    qn_view base;
    std::atomic<int32_t> position;  // ms; written by the now-playing refresh thread
    int32_t entry_count;
    int32_t current;
    void (*set_time)(qn_view* view, int32_t ms);
    int32_t row_step;
    int32_t size;
    std::vector<qn_lyric_segment>* segments;
};

int32_t g_live = 0;

int32_t construct(void* object);
int32_t destruct(void* object);

const qn_class_desc kClass = {
    .name = "qn_lyric_view",
    .parent = "qn_view",
    .kind = QN_CLASS_VIEW,
    .size = int32_t(sizeof(lyric_view)),
    .live = &g_live,
    .reserved = 0,
    .construct = construct,
    .destruct = destruct,
};

qn_font* font_of(qn_canvas* canvas) {
    return canvas ? reinterpret_cast<qn_font*>(canvas->font) : nullptr;
}

// Where a draw puts things: the canvas point of the view's top-left corner.
struct place {
    qn_canvas* canvas;
    qn_font* font;
    int32_t left;
    int32_t top;
};

// Draws entry `index` with its first row at y (in above mode, with its last row ending there):
// the y it was drawn at, y unchanged for an entry without text, 0 for no entry.
int32_t draw_entry(lyric_view* v, const qn_lrc_record& lrc, int32_t index, const place& at,
                   int32_t y, int32_t* segment_count, bool above) {
    *segment_count = 0;
    if (!v->segments) return 0;
    v->segments->clear();
    if (index < 0 || size_t(index) >= lrc.entries.size()) return 0;
    const qn_lrc_entry& entry = lrc.entries[size_t(index)];
    if (!entry.text) return y;
    const int32_t offset = sys_data_font_offset();
    const bool focus = index == v->current;
    const uint32_t color = uint32_t(qn_theme_config_get(focus ? QN_THEME_LRC_FOCUS_COLOR : QN_THEME_LRC_COLOR));
    const int32_t size = qn_theme_config_get(focus ? QN_THEME_LRC_FOCUS_SIZE : QN_THEME_LRC_SIZE) + offset;
    const int32_t row = qn_theme_config_get(QN_THEME_LRC_SIZE) + offset + 8;
    const qn_lrc_lines& lines = focus ? lrc.focus_lines[size_t(index)] : lrc.lines[size_t(index)];
    const int32_t text_length = int32_t(std::char_traits<char16_t>::length(entry.text));
    int32_t from = 0;
    for (int32_t k = 0; k < QN_LRC_MAX_SEGMENTS && lines.length[k] > 0; ++k) {
        qn_lyric_segment s{};
        s.length = std::clamp(lines.length[k], 0, std::min(text_length - from, QN_LYRIC_SEGMENT_UNITS - 1));
        std::copy(entry.text + from, entry.text + from + s.length, s.text);
        s.width = lines.width[k];
        from += s.length;
        v->segments->push_back(s);
    }
    const int32_t count = int32_t(v->segments->size());
    if (above) y -= (count - 1) * row + QN_LYRIC_ROW_STEP;
    if (at.font) {
        at.font->ops.set_size(at.font, size, size);
        at.font->ops.set_color(at.font, color);
        const int32_t band = v->base.rect.w - 2 * kBandInset;
        for (int32_t k = 0; k < count; ++k) {
            const qn_lyric_segment& s = (*v->segments)[size_t(k)];
            int32_t end_x = 0, end_y = 0;
            at.font->ops.draw(at.font, at.left + kBandInset + (band - s.width) / 2,
                              at.top + y + k * row, s.text, s.length, &end_x, &end_y);
        }
    }
    *segment_count = count;
    return y;
}

// The whole picture; `shift` moves every row down (the rectangle form draws 45 pixels lower).
void draw_lyric(lyric_view* v, const qn_lrc_record& lrc, const place& at, int32_t shift) {
    const int32_t position = v->position.load(std::memory_order_relaxed);
    qn_lrc_find_index_in(&lrc, position, &v->current);
    v->entry_count = int32_t(lrc.entries.size());
    if (at.font) at.font->ops.set_size(at.font, v->size, v->size);
    const int32_t n = v->entry_count, i0 = v->current;
    int32_t scroll = 0;
    if (i0 >= 0 && i0 + 1 < n && lrc.entries[size_t(i0) + 1].time > lrc.entries[size_t(i0)].time) {
        const int64_t start = lrc.entries[size_t(i0)].time;
        const int64_t span = lrc.entries[size_t(i0) + 1].time - start;
        int32_t segments = 0;
        while (segments < QN_LRC_MAX_SEGMENTS && lrc.lines[size_t(i0)].length[segments] > 0) ++segments;
        // Before the first entry the line waits in place instead of sliding below the band.
        const int64_t into = std::clamp<int64_t>(position - start, 0, span);
        scroll = int32_t(into * QN_LYRIC_ROW_STEP * segments / span);
    }
    const int32_t start_y = (v->base.rect.h - kBandMargins) / 2 + shift - scroll;
    int32_t segments = 0;
    int32_t y = draw_entry(v, lrc, i0, at, start_y, &segments, false);
    y += (segments - 1) * (qn_theme_config_get(QN_THEME_LRC_FOCUS_SIZE) + 8);
    for (int32_t i = 1; i <= QN_LYRIC_AFTER; ++i) {
        const int32_t k = i0 + i;
        if (k >= n || !lrc.entries[size_t(k)].text) continue;
        y += QN_LYRIC_ROW_STEP;
        draw_entry(v, lrc, k, at, y, &segments, false);
        y += (segments - 1) * (qn_theme_config_get(QN_THEME_LRC_SIZE) + 8);
    }
    y = start_y;
    for (int32_t i = 1; i <= QN_LYRIC_BEFORE; ++i) {
        const int32_t k = i0 - i;
        if (k < 0 || !lrc.entries[size_t(k)].text) continue;
        y = draw_entry(v, lrc, k, at, y, &segments, true);
    }
}

void clip_to_band(const lyric_view* v, const place& at) {
    if (!at.font) return;
    at.font->ops.set_clip(at.font, at.left + kBandInset, at.top + kBandTop,
                          v->base.rect.w - 2 * kBandInset, v->base.rect.h - kBandMargins);
}

void on_draw(wmt_view*, qn_view* view, qn_canvas* canvas) {
    if (!view || !canvas) return;
    auto* v = reinterpret_cast<lyric_view*>(view);
    const place at = {canvas, font_of(canvas), canvas->origin_x, canvas->origin_y};
    clip_to_band(v, at);
    const qn_lrc_ref lyric = qn_lrc_hold();  // kept for the whole draw
    if (!lyric) return;
    draw_lyric(v, *lyric, at, 0);
}

void draw_no_lyric(lyric_view* v, const place& at) {
    if (!at.font) return;
    char16_t text[64] = {};
    qn_get_text_from_ini("music.ini", "no_lrc", text, 64);
    text[63] = 0;
    const int32_t length = int32_t(std::char_traits<char16_t>::length(text));
    const int32_t size = qn_theme_config_get(QN_THEME_LRC_FOCUS_SIZE);
    at.font->ops.set_size(at.font, size, size);
    at.font->ops.set_color(at.font, uint32_t(qn_theme_config_get(QN_THEME_LRC_FOCUS_COLOR)));
    int32_t width = 0, height = 0;
    if (length > 0) at.font->ops.measure(at.font, text, length, &width, &height);
    int32_t end_x = 0, end_y = 0;
    at.font->ops.draw(at.font, at.left + kBandInset + (v->base.rect.w - 2 * kBandInset - width) / 2,
                      at.top + (v->base.rect.h - kBandMargins) / 2 + kBandTop, text, length, &end_x,
                      &end_y);
}

int32_t on_draw_rect(wmt_view*, qn_view* view, qn_canvas* canvas, const wmt_rect*) {
    if (!view || !canvas) return 0;
    auto* v = reinterpret_cast<lyric_view*>(view);
    const place at = {canvas, font_of(canvas), view->rect.x, view->rect.y};
    clip_to_band(v, at);
    const qn_lrc_ref lyric = qn_lrc_hold();
    if (!lyric || lyric->entries.empty() || !lyric->ready) {
        draw_no_lyric(v, at);
        return 0;
    }
    draw_lyric(v, *lyric, at, kBandTop);
    return 0;
}

void set_time(qn_view* view, int32_t ms) {
    if (!view) return;
    reinterpret_cast<lyric_view*>(view)->position.store(ms, std::memory_order_relaxed);
    // The changed word is the one flag the refresh thread raises for the GUI thread's next turn.
    __atomic_store_n(&view->changed, 1, __ATOMIC_RELAXED);
}

int32_t construct(void* object) {
    auto* v = static_cast<lyric_view*>(object);
    new (&v->position) std::atomic<int32_t>(0);
    v->base.on_draw = on_draw;
    v->base.on_draw_rect = on_draw_rect;
    v->base.on_touch = qn_view_touch_ignore;
    v->base.on_key = nullptr;
    v->set_time = set_time;
    v->row_step = QN_LYRIC_ROW_STEP;
    v->size = 0;
    v->segments = new (std::nothrow) std::vector<qn_lyric_segment>();
    if (!v->segments) {
        qn_log_error("app\\music\\qn_lyric_view", "calu_text_list fail\n");
    } else {
        v->segments->reserve(32);
    }
    return 0;
}

int32_t destruct(void* object) {
    auto* v = static_cast<lyric_view*>(object);
    delete v->segments;
    v->segments = nullptr;
    return 0;
}

}  // namespace

int32_t qn_lyric_view_register(void) { return qn_class_register(&kClass); }

int32_t qn_lyric_view_unregister(void) { return qn_class_module_unregister(&kClass, kTag); }

void qn_lyric_view_set_time(qn_view* view, int32_t ms) {
    if (view) reinterpret_cast<lyric_view*>(view)->set_time(view, ms);
}

int32_t qn_lyric_view_get_time(qn_view* view) {
    return view ? reinterpret_cast<lyric_view*>(view)->position.load() : 0;
}

int32_t qn_lyric_view_live(void) { return g_live; }
