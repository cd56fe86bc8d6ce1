// The texts of a row: title, second line, number, duration and date written through the row
// template's text views into the list's canvas; the message an empty list shows in row 0; which
// row is the one the player plays; and the genre labels (pictures and words) of the genre list.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "quarn/graphics/image_load.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "lists/listthread/listthread.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/listview.h"
#include "lists/listview/operations.h"
#include "lists/listview/rows.h"
#include "musicdb/musicdb.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"

namespace {

constexpr int32_t kArtistDrop = 15;  // artist rows of streaming lists sit lower

// A null string becomes an empty view, so a missing key simply matches none of the searches below.
std::u16string_view view_of(const char16_t* s) { return s ? std::u16string_view(s) : std::u16string_view(); }

// The key's part from its first "_", or empty.
std::u16string_view key_tail(const char16_t* key) {
    // The underscore stays in the result: "tidal_home_albums" gives "_home_albums". The literals
    // compared with a tail therefore start with "_" too.
    const std::u16string_view k = view_of(key);
    const size_t at = k.find(u'_');
    return at == std::u16string_view::npos ? std::u16string_view() : k.substr(at);
}

void set_text8(qn_textview* tv, const char* text) {
    char16_t wide[64] = {};
    qn_utf8_to_utf16(text, wide, 64);
    tv->set_text(tv, wide);
}

// Draws the text view at `r` (inside the rows view) into the canvas.
void draw_text_view(qn_view* v, wmt_view* layer, qn_canvas* canvas, const wmt_rect& r) {
    // The canvas is copied before its origin moves, so the caller's canvas keeps its origin for
    // the next text view drawn with it.
    qn_view_set_rect(v, &r);
    qn_canvas moved = *canvas;
    moved.origin_x += r.x;
    moved.origin_y += r.y;
    if (v->on_draw) v->on_draw(layer, v, &moved);
}

// substr clamps the length, so a string shorter than the prefix just compares unequal.
bool starts(std::u16string_view s, std::u16string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

int32_t qn_listview_is_streaming_key(const char16_t* key) {
    const std::u16string_view k = view_of(key);
    return k.find(u"tidal_") != std::u16string_view::npos || k.find(u"qobuz_") != std::u16string_view::npos;
}

int32_t qn_listview_row_length(const qn_media_record* r) {
    // An end that is zero or not after the begin counts as unknown and yields 0. A track from
    // 60000 to 245000 ms yields 185000.
    if (!r || r->end_time <= 0 || r->end_time <= r->begin_time) return 0;
    return r->end_time - r->begin_time;
}

void qn_listview_format_duration(uint32_t ms, char16_t* out, int32_t chars) {
    if (!out || chars <= 0) return;
    char text[32];
    qn_song_length_text(ms, 1, text, sizeof text);
    qn_utf8_to_utf16(text, out, chars);
}

int32_t qn_listview_is_artist_rows(qn_listview* lv) {
    if (!lv || !qn_listview_is_streaming_key(lv->key)) return 0;
    const std::u16string_view t = key_tail(lv->key);
    // These are whole-tail comparisons on purpose: the same tail followed by "##" is not a list of
    // artists, and qn_listview_stream_text_x treats it as albums.
    if (t == u"_collect_artists" || t == u"_collect_artist_albums" || t == u"_home_artist_albums" ||
        t == u"_home_artists")
        return 1;
    // Any other search tail may hold artists, and the number of backslashes in the key decides:
    // exactly one means artist rows, none or two do not.
    if (!starts(t, u"_search") || starts(t, u"_search_tracks") || starts(t, u"_search_albums") ||
        starts(t, u"_search_playlist"))
        return 0;
    return std::count(view_of(lv->key).begin(), view_of(lv->key).end(), u'\\') == 1 ? 1 : 0;
}

int32_t qn_listview_stream_text_x(qn_listview* lv, int32_t entry, int32_t shift, int32_t* x) {
    // Entry 0 is refused because the template before `entry` is read below. The upper bound is the
    // caller's to keep; qn_listview_bind_text checks it.
    if (!lv || !x || entry <= 0 || !qn_listview_is_streaming_key(lv->key)) return 0;
    const std::u16string_view t = key_tail(lv->key);
    const int32_t before = lv->row_templates[entry - 1].rect.x;
    if (t == u"_home_albums" || t == u"_home_playlist" || t == u"_collect_albums" || t == u"_collect_playlist" ||
        t.find(u"_home_artist_albums##") != std::u16string_view::npos ||
        t.find(u"_collect_artist_albums##") != std::u16string_view::npos) {
        *x = before;
        // 1 means `*x` was set and is final, with the shift already settled. On 0 `*x` is
        // untouched and the caller works out its own position.
        return 1;
    }
    if (!starts(t, u"_search")) return 0;
    // Track results, and any search key with more than one backslash, keep the entry's own x plus
    // the shift. Other search results line up with the preceding template and ignore the shift.
    const auto slashes = std::count(view_of(lv->key).begin(), view_of(lv->key).end(), u'\\');
    *x = starts(t, u"_search_tracks") || slashes > 1 ? lv->row_templates[entry].rect.x + shift : before;
    return 1;
}

int32_t qn_listview_row_is_current(qn_listview* lv, const qn_media_record* r) {
    const qn_listview_row_services& s = qn_listview_row_services_get();
    // With the player closed no row is current, whatever it played last.
    if (!lv || !r || !s.player_open || !s.player_open() || !s.player_list) return 0;
    char16_t key[260] = {};
    qn_media_record cur{};
    s.player_list(key, nullptr, &cur);
    if (!cur.path[0]) return 0;
    const std::u16string_view cp = cur.path, rp = r->path, name = r->name;
    // The kind decides what a row stands for. Grouping rows hold the group's name in `name`, so
    // they are matched with the playing song's artist, album or genre instead of its path.
    switch (lv->kind) {
    // Only the first character, the drive letter, is compared: a song "b:\x.flac" marks the row
    // whose path starts with "b". `cp` is not empty here, as an empty path returned above.
    case 1: return rp.size() && cp[0] == rp[0];
    case 3: return view_of(cur.artist) == name;
    case 4:
    case 12:
    case 17: return view_of(cur.album) == name;
    case 5: return view_of(cur.genre) == name;
    case 64: return cp == rp;
    default: break;
    }
    const bool streaming = qn_listview_is_streaming_key(lv->key) != 0;
    if (streaming) return cp == rp;
    // This row's path is matched with the key of the list being played, not with the song's path.
    if (r->cue_id == -3) return view_of(key) == rp;
    // Tracks cut from one file share its path, so the cue id must agree as well or all of them
    // would light up together.
    if (s.is_audio_file && s.is_audio_file(r->path)) return starts(cp, rp) && cur.cue_id == r->cue_id;
    // An empty path must stop here: its prefix would be empty too, and every playing song would
    // match it.
    if (rp.empty() || qn_listview_is_streaming_key(key)) return 0;
    // Dropping the last character turns "a:\music\*" into "a:\music\", so songs at any depth below
    // match. The backslash that remains keeps "a:\music2\x.flac" from matching.
    return starts(cp, rp.substr(0, rp.size() - 1)) ? 1 : 0;
}

int32_t qn_listview_empty_text_key(qn_listview* lv, const char** file, const char** key) {
    if (!lv || !file || !key) return 0;
    const std::u16string_view k = view_of(lv->key);
    // A list whose touch view does not exist yet counts as having no rows.
    const bool rows = lv->touch && lv->touch->row_count > 0;
    // Search keys are tested first because they can be streaming keys as well, and the streaming
    // test below would leave an empty search without a message.
    if (k.find(u"_search_") != std::u16string_view::npos) {
        if (rows) return 0;
        *file = "search.ini";
        *key = "no_result";
        return 1;
    }
    if (qn_listview_is_streaming_key(lv->key) || rows) return 0;
    *file = "exception.ini";
    *key = "nomusic";
    if (k == u"a:\\record_operation\\*") {
        const qn_listview_row_services& s = qn_listview_row_services_get();
        const bool no_storage = s.recorder_no_storage && s.recorder_no_storage();
        *file = no_storage ? "exception.ini" : "record.ini";
        *key = no_storage ? "no_tf" : "no_record";
    }
    return 1;
}

void qn_listview_measure_text(qn_view* v, qn_canvas* canvas, const char16_t* text, int32_t* width,
                              int32_t* height) {
    // Both results are zeroed before any early return, so callers can use them without checking
    // for failure.
    if (width) *width = 0;
    if (height) *height = 0;
    auto* tv = reinterpret_cast<qn_textview*>(v);
    auto* font = canvas ? reinterpret_cast<qn_font*>(canvas->font) : nullptr;
    if (!tv || !font || !text) return;
    // The font measures with whatever canvas and size it was last given, so it is set up from this
    // text view before measuring.
    font->ops.set_canvas(font, canvas);
    font->ops.set_size(font, tv->font_width, tv->font_height);
    font->ops.set_color(font, tv->color);
    int32_t w = 0, h = 0;
    font->ops.measure(font, text, int32_t(std::char_traits<char16_t>::length(text)), &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

void qn_listview_draw_empty_text(qn_listview* lv, wmt_view* layer, qn_canvas* canvas, qn_view* v,
                                 const char* file, const char* key) {
    if (!lv || !canvas || !v || !file || !key) return;
    char16_t text[260] = {};
    if (qn_get_text_from_ini(file, key, text, 260) != 0) return;
    auto* tv = reinterpret_cast<qn_textview*>(v);
    int32_t w = 0, h = 0;
    qn_listview_measure_text(v, canvas, text, &w, &h);
    const int32_t height = layer ? layer->h : canvas->height;
    const int32_t half = (height - tv->font_height) / 2;
    // The text sits 50 above the middle, but never above the top. With height 360 and font height
    // 24, half is 168 and y is 118; with height 100, half is 38 and y is 0.
    const int32_t y = half < 50 ? 0 : half - 50;
    tv->set_text(tv, text);
    // Centred on a width of 360: a text 120 wide starts at x 120.
    draw_text_view(v, layer, canvas, {(360 - w) / 2, y, 360, std::max(h, tv->font_height) + 4});
}

// A row's text in the current language where the scan stored a stand-in ("Unknown artist",
// "Unknown album", "Unknown genre") in the language of its day.
void set_row_text(qn_textview* tv, const char16_t* text) {
    char16_t shown[260] = {};
    // At most 259 units are copied into the zeroed buffer, so it stays terminated. Working on a
    // copy leaves the record's own text as it was stored.
    std::char_traits<char16_t>::copy(
        shown, text, std::min<size_t>(std::char_traits<char16_t>::length(text), 259));
    for (const char* key : {"unknow_artist", "unknow_album", "unknow_genre"})
        if (qn_text_follow_language("exception.ini", key, shown, 260)) break;
    tv->set_text(tv, shown);
}

// How far a title drops to stand in the middle of a two-line row whose second line is empty (an
// album, a playlist without artist): half the room the second line would take below it.
int32_t lone_title_drop(const qn_listview* lv, const qn_row_template& title, const qn_media_record* r) {
    // A row with a second line, or no record at all, keeps the title where the template puts it.
    if (!r || r->artist[0]) return 0;
    for (const qn_row_template& t : lv->row_templates) {
        // An empty kind marks the end of the templates in use.
        if (!t.kind[0]) break;
        // An artist text that starts above the title's bottom edge stands beside the title, not
        // below it, and leaves no gap to share out.
        if (t.binding != QN_BIND_ARTIST || t.rect.y < title.rect.y + title.rect.h) continue;
        // With a title at y 10, height 30, and an artist at y 45, height 25, the bottoms are 40
        // and 70, so the title drops by 15.
        return std::max(0, (t.rect.y + t.rect.h - title.rect.y - title.rect.h) / 2);
    }
    return 0;
}

int32_t qn_listview_bind_text(qn_listview* lv, wmt_view* layer, qn_canvas* canvas, const qn_media_record* r,
                              int32_t a, int32_t entry, int32_t shift) {
    if (!lv || !canvas || entry < 0 || entry >= QN_ROW_TEMPLATES) return 0;
    const qn_row_template& t = lv->row_templates[entry];
    auto* tv = reinterpret_cast<qn_textview*>(t.view);
    // Entries that are not text views return 0 before anything is set or drawn.
    if (!tv || std::strcmp(t.kind, "textview") != 0) return 0;
    // Template positions are relative to the row: with row height 60 and a template y of 8, row 2
    // draws at y 128.
    wmt_rect rect = {t.rect.x, a * lv->row_height + t.rect.y, t.rect.w, t.rect.h};
    if (r && r->mqa) {
        if (t.binding == QN_BIND_TITLE && lv->kind == 2) {
            // Moving right by 24 and narrowing by 24 keeps the right edge in place.
            rect.x += 24;
            rect.w -= 24;
        } else if (t.binding == QN_BIND_ARTIST) {
            // Only the width shrinks; the artist case below replaces x but leaves this width
            // alone.
            rect.w -= 64;
        }
    }
    // The colour is set for each draw because one text view serves all rows, and would otherwise
    // keep the colour of the row drawn before. A null record is never current.
    tv->set_font_color(tv, qn_listview_row_is_current(lv, r) ? t.focus_color : t.color);
    const int32_t drop = qn_listview_is_artist_rows(lv) ? kArtistDrop : 0;
    switch (t.binding) {
    case QN_BIND_TITLE: {
        const char* file = nullptr;
        const char* key = nullptr;
        // The message needs a list that is ready, so one still loading is not announced as empty.
        // It places and draws itself, hence the return past the common drawing below.
        if (!r && a == 0 && qn_list_is_ready(lv->root) && qn_listview_empty_text_key(lv, &file, &key)) {
            qn_listview_draw_empty_text(lv, layer, canvas, t.view, file, key);
            return 1;
        }
        if (!r) return 0;
        set_row_text(tv, r->name);
        // The fixed drop of artist rows wins; centring a lone title applies only where that drop
        // is 0.
        rect.y += drop ? drop : lone_title_drop(lv, t, r);
        break;
    }
    case QN_BIND_ARTIST: {
        if (!r) return 0;
        int32_t x = 0;
        rect.x = qn_listview_stream_text_x(lv, entry, shift, &x) ? x : t.rect.x + shift;
        set_row_text(tv, r->artist);
        break;
    }
    case QN_BIND_INDEX: {
        // No record is needed here: the number comes from the row's position, so row 0 shows 1.
        char text[16];
        std::snprintf(text, sizeof text, "%d", a + 1);
        set_text8(tv, text);
        break;
    }
    case QN_BIND_DURATION: {
        if (!r) return 0;
        // The song's length within its file; a song whose end is not known shows none rather
        // than a made-up time.
        char16_t text[32] = {};
        const int32_t length = qn_listview_row_length(r);
        if (length > 0) qn_listview_format_duration(uint32_t(length), text, 32);
        tv->set_text(tv, text);
        rect.y += drop;
        break;
    }
    case QN_BIND_TIME: {
        if (!r) return 0;
        const time_t when = time_t(r->mtime);
        struct tm local{};
        localtime_r(&when, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
        set_text8(tv, text);
        rect.y += drop;
        break;
    }
    default:
        return 0;
    }
    // Added last because the artist case assigns x outright and would discard an earlier shift.
    if (lv->multi_select_mode) rect.x += QN_MULTI_SELECT_SHIFT;
    draw_text_view(t.view, layer, canvas, rect);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Genre labels.

int32_t genre_load_bmp(qn_listview* lv) {
    if (!lv) return -1;
    // All pictures are loaded before the slots are touched, so a failure releases those already
    // loaded and leaves the list's old pictures in place.
    qn_bitmap* loaded[QN_COVER_SLOTS] = {};
    for (int32_t i = 0; i < QN_COVER_SLOTS; ++i) {
        loaded[i] = qn_app_load_image(25 + i);
        if (loaded[i]) continue;
        qn_log_error("qn_category_label_create", "%s, i=%d\n", "genre_load_bmp", i);
        for (int32_t k = 0; k < i; ++k) qn_bitmap_release(loaded[k]);
        return -1;
    }
    // The swap happens under the slot lock, so another holder of that lock never sees half of the
    // set replaced. The slow loading stays outside it.
    std::lock_guard<qn_slot_lock> guard(lv->slot_lock);
    for (int32_t i = 0; i < QN_COVER_SLOTS; ++i) {
        qn_bitmap_release(lv->cover_slots[i].picture);
        lv->cover_slots[i].picture = loaded[i];
        lv->cover_slots[i].valid = 0;
    }
    lv->genre_pictures = 1;
    return 0;
}

int32_t genre_str_init(qn_listview* lv) {
    if (!lv) return -1;
    // The order matters: the second eight keys repeat the genres of the first eight in the same
    // order, and qn_listview_genre_index folds both halves with a remainder of 8.
    static const char* const kKeys[] = {"pop_en", "blues_en", "classic_en", "jazz_en", "rock_en", "dance_en",
                                        "metal_en", "voice_en", "pop_sc", "blues_sc", "classic_sc", "jazz_sc",
                                        "rock_sc", "dance_sc", "metal_sc", "voice_sc"};
    // The list is created once and reused. Each element is 520 bytes, room for 260 UTF-16 units.
    if (!lv->genre_words) lv->genre_words = qn_list_create(16, 520, 16);
    if (!lv->genre_words) {
        qn_log_error("qn_category_label_create", "%s\n", "genre_str_init");
        return -1;
    }
    qn_list_clear(lv->genre_words);
    qn_get_text_list_from_ini("z:\\song_genre.ini", kKeys, 16, lv->genre_words);
    return qn_list_get_count(lv->genre_words);
}

int32_t qn_listview_genre_labels_init(qn_listview* lv) {
    // Pictures come first, and if they fail the words are not loaded. If only the words fail, the
    // new pictures stay in the slots.
    if (genre_load_bmp(lv) != 0) return -1;
    return genre_str_init(lv) < 0 ? -1 : 0;
}

int32_t qn_listview_genre_row_setup(qn_touch_listview* view) {
    if (!view || !view->listview) return -1;
    qn_listview_genre_labels_init(view->listview);  // a genre list without labels still shows
    return qn_listview_default_row_setup(view);
}

int32_t qn_listview_genre_index(qn_listview* lv, const char16_t* name) {
    if (!lv || !name || !lv->genre_words) return -1;
    std::u16string lower(name);
    // Only ASCII is lowered, since tolower is undefined for values beyond an unsigned char; other
    // characters must match exactly.
    for (char16_t& c : lower)
        if (c < 128) c = char16_t(std::tolower(int(c)));
    const int32_t n = qn_list_get_count(lv->genre_words);
    for (int32_t i = 0; i < n; ++i) {
        auto* word = static_cast<const char16_t*>(qn_list_get(lv->genre_words, i));
        // An empty word would be found in every name and claim them all for its genre.
        if (!word || !word[0]) continue;
        std::u16string w(word);
        for (char16_t& c : w)
            if (c < 128) c = char16_t(std::tolower(int(c)));
        // The word may stand anywhere in the name, and the first hit in list order wins. Word 12
        // returns 4, the same label as word 4.
        if (lower.find(w) != std::u16string::npos) return i % 8;
    }
    return -1;
}
