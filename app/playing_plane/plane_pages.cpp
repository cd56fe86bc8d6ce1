// The now-playing screen's overlay pages (lyrics, song information), the song information texts
// and the lyric file lookup. GUI thread only.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/music/lyrics.h"
#include "app/music/music.h"
#include "app/playing_plane/plane_private.h"
#include "app/playing_plane/plane_texts.h"
#include "audio/audio.h"
#include "musicdb/media_record.h"
#include "quarn/fs/fs.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/layout/layout.h"
#include "quarn/unicode/unicode.h"
#include "quarn/widgets/textview.h"
#include "quarn/widgets/viewgroup.h"

namespace {

// A null view counts as not visible, so a page the layout lacks reads the same as a closed one.
bool visible(const qn_view* v) { return v && !v->hidden; }

// Turns "shown" into the view's hidden flag and skips null entries, which lets the callers pass
// slots of `views` unchecked.
void show(qn_view* v, bool on) {
    if (v) qn_view_set_hidden(v, on ? 0 : 1);
}

// The collect key shows with a non-empty list outside streaming lists (DLNA shows its own look).
bool collect_shown(const qn_playing_plane* p) {
    // The DLNA test overrides the streaming one: a key that begins "dlna" passes even if it also
    // holds "tidal_".
    const char16_t* key = p->shown.key;
    return p->shown.count != 0 && (!qn_plane_key_is_streaming(key) || qn_plane_key_is_dlna(key));
}

// Reads the hidden flags of the two pages, so callers must switch the pages first. An open page
// always hides the shadow; with both closed it returns only if a cover is present, and without a
// cover its state is left as it was.
void shadow_rule(qn_playing_plane* p) {
    qn_view* shadow = p->views[QN_PLANE_TOPBAR_SHADOW];
    if (visible(p->views[QN_PLANE_LRC]) || visible(p->views[QN_PLANE_SONG_INFO])) show(shadow, false);
    else if (p->cover_present) show(shadow, true);
}

// The collect key needs its own condition on top of `on`: closing a page must not bring it back
// for an empty or streaming list.
void set_main_texts(qn_playing_plane* p, bool on) {
    for (int32_t v : {QN_PLANE_TITLE, QN_PLANE_ARTIST, QN_PLANE_FORMAT}) show(p->views[v], on);
    show(p->views[QN_PLANE_COLLECT], on && collect_shown(p));
}

void set_text(qn_view* group, const char* name, const char* utf8) {
    qn_view* v = group ? qn_viewgroup_find_child(group, name) : nullptr;
    if (!v) return;  // a missing line is skipped
    char16_t text[260];
    // The conversion is bounded by the 260 units of `text`.
    qn_utf8_to_ucs2(utf8, text, 260);
    auto* t = reinterpret_cast<qn_textview*>(v);
    t->set_text(t, text);
}

void set_text16(qn_view* group, const char* name, const char16_t* text) {
    qn_view* v = group ? qn_viewgroup_find_child(group, name) : nullptr;
    if (!v) return;
    auto* t = reinterpret_cast<qn_textview*>(v);
    t->set_text(t, text);
}

}  // namespace

// Swaps the lyric view with the title, artist, format and collect views. The shadow comes last
// because its rule looks at the page visibility set here.
void qn_plane_show_lyric_page(qn_playing_plane* p, bool on) {
    show(p->views[QN_PLANE_LRC], on);
    set_main_texts(p, !on);
    shadow_rule(p);
}

void qn_plane_show_info_page(qn_playing_plane* p, bool on) {
    show(p->views[QN_PLANE_SONG_INFO], on);
    // The two pages exclude each other. Closing the information page does not reopen the lyrics;
    // the main texts come back instead.
    if (on) show(p->views[QN_PLANE_LRC], false);
    set_main_texts(p, !on);
    show(p->views[QN_PLANE_ALBUM_SHADOW], !on && p->cover_present);
    shadow_rule(p);
}

void qn_playing_plane_toggle_pages(void* plane) {
    auto* p = static_cast<qn_playing_plane*>(plane);
    if (!p) return;
    // An open information page takes precedence: the toggle only closes it. Otherwise it flips
    // between the lyrics and the main texts.
    if (!visible(p->views[QN_PLANE_SONG_INFO]))
        qn_plane_show_lyric_page(p, !visible(p->views[QN_PLANE_LRC]));
    else qn_plane_show_info_page(p, false);
    if (p->root) qn_view_invalidate_self(p->root);
}

void qn_playing_plane_show_song_info(qn_activity* activity) {
    qn_view* group = activity && activity->layout
                         ? qn_layout_find_view(activity->layout, "song_info_vg_bg", "viewgroup")
                         : nullptr;
    // The activity holds no direct link used here; the plane is reached through the `user_data` of
    // the information group, so nothing happens until that is set.
    auto* p = group ? static_cast<qn_playing_plane*>(group->user_data) : nullptr;
    if (!p) return;
    qn_plane_show_info_page(p, true);
    qn_view_invalidate_self(group);
}

void qn_plane_fill_labels(qn_playing_plane* p) {
    qn_view* g = p->views[QN_PLANE_SONG_INFO];
    if (!g) return;
    // A value longer than its line ends in "..." (the path wraps onto its two lines).
    for (const char* key : {"album", "year", "genre", "size", "duration", "format", "bit",
                            "bit_rate", "channel", "sample_rate"}) {
        // The longest name, "song_info_tv_sample_rate_val", has 28 characters and fits the 64
        // bytes.
        char name[64];
        std::snprintf(name, sizeof name, "song_info_tv_%s_val", key);
        if (auto* tv = reinterpret_cast<qn_textview*>(qn_viewgroup_find_child(g, name)))
            tv->set_ellipsis(tv, 1);
    }
    // "sample_rate" is absent on purpose: its label depends on the stream and is written by
    // qn_plane_fill_song_info on each fill.
    for (const char* key : {"album", "year", "genre", "size", "duration", "format", "bit",
                            "bit_rate", "channel", "path"}) {
        char name[64];
        std::snprintf(name, sizeof name, "song_info_tv_%s", key);
        char16_t label[64] = {};
        qn_get_text_from_ini("music.ini", key, label, 64);
        set_text16(g, name, label);
    }
}

// Writes each value line from the GUI thread's `shown` copy, not from `facts`, which belongs to
// the hand-over between threads. A null `mqa` is treated as state 0, an ordinary stream.
void qn_plane_fill_song_info(qn_playing_plane* p, const qn_mqa_info* mqa) {
    qn_view* g = p->views[QN_PLANE_SONG_INFO];
    if (!g) return;
    const qn_media_record& r = p->shown.record;
    char16_t unknown16[64] = {};
    qn_get_text_from_ini("music.ini", "unknown", unknown16, 64);
    char unknown[260] = {};
    // The text holds at most 63 units of up to 3 UTF-8 bytes each, 189 bytes and the end, so 260
    // are enough.
    qn_ucs2_to_utf8(unknown16, unknown);
    const int32_t state = mqa ? mqa->state : 0;
    char text[260];
    char16_t album[128] = {}, genre[128] = {};
    // Works on local copies because the record is const and the placeholder names may be replaced
    // in the buffer. Copying 127 units leaves the last zero of the initialised array as
    // terminator.
    std::char_traits<char16_t>::copy(album, r.album, 127);
    std::char_traits<char16_t>::copy(genre, r.genre, 127);
    qn_text_follow_language("exception.ini", "unknow_album", album, 128);
    qn_text_follow_language("exception.ini", "unknow_genre", genre, 128);
    set_text16(g, "song_info_tv_album_val", album);
    if (r.year < 1) std::snprintf(text, sizeof text, "%s", unknown);
    else std::snprintf(text, sizeof text, "%d", r.year);
    set_text(g, "song_info_tv_year_val", text);
    set_text16(g, "song_info_tv_genre_val", genre);
    // A library row may not know the file's size; the file on the card does.
    uint32_t size = uint32_t(r.size);
    const char16_t* key = p->shown.key;
    // Only a non-empty path outside streaming, DLNA and radio lists is looked up on the card.
    const bool local = !qn_plane_key_is_streaming(key) && !qn_plane_key_is_dlna(key) &&
                       !qn_plane_key_is_radio(key) && r.path[0];
    // A negative answer is raised to 0 before the cast; as an unsigned number -1 would show as
    // about 4 GB, whereas 0 shows the unknown text.
    if (size == 0 && local) size = uint32_t(std::max(0, qfsize(r.path)));
    qn_plane_size_text(text, sizeof text, size, unknown);
    set_text(g, "song_info_tv_size_val", text);
    // The length comes from the track's begin and end, in milliseconds, so 10000 to 70000 gives
    // one minute. An empty or reversed range shows the unknown text.
    const int32_t span = p->shown.end - p->shown.begin;
    if (span < 1) std::snprintf(text, sizeof text, "%s", unknown);
    else
        qn_plane_length_text(text, sizeof text, span);
    set_text(g, "song_info_tv_duration_val", text);
    // A library row may lack the stream facts; the cover page's own facts (read from the file)
    // fill them in.
    const char* codec = state == 2 ? "MQA Studio" : state == 1 ? "MQA" : sa_get_codec_name(r.format);
    // The MQA names are never empty, so this fallback applies only to a missing codec name. If
    // that is null too, the format line keeps its earlier text.
    if ((!codec || !codec[0]) && p->shown.codec) codec = p->shown.codec;
    if (codec) set_text(g, "song_info_tv_format_val", codec);
    // Zero or negative record fields count as not known, each on its own, so one line can come
    // from the record and the next from the cover page's facts.
    const int32_t rate = r.sample_rate > 0 ? r.sample_rate : p->shown.sample_rate;
    const int32_t bits = r.bit > 0 ? r.bit : p->shown.bits;
    const int32_t bit_rate = r.bit_rate > 0 ? r.bit_rate : p->shown.bit_rate;
    // For an MQA stream the ready text wins, then the source rate, then the record's rate. The
    // fallback in `rate` serves ordinary streams only.
    if (state < 1) qn_plane_rate_text(text, sizeof text, rate, unknown);
    else if (mqa->text[0]) std::snprintf(text, sizeof text, "%s", mqa->text);
    else qn_plane_rate_text(text, sizeof text, mqa->source_rate ? mqa->source_rate : r.sample_rate, unknown);
    set_text(g, "song_info_tv_sample_rate_val", text);
    // An MQA stream shows 16 bits only when its source rate is at most 48000 and the record says
    // 16: 44100 with 16 gives "16 bits", 96000 with 16 gives "24 bits".
    if (state < 1) qn_plane_bits_text(text, sizeof text, bits, unknown);
    else std::snprintf(text, sizeof text, "%d bits", mqa->source_rate <= 48000 && r.bit == 16 ? 16 : 24);
    set_text(g, "song_info_tv_bit_val", text);
    if (bit_rate < 1) std::snprintf(text, sizeof text, "%s", unknown);
    else std::snprintf(text, sizeof text, "%d kbps", bit_rate / 1000);
    set_text(g, "song_info_tv_bit_rate_val", text);
    if (r.channel < 1) std::snprintf(text, sizeof text, "%s", unknown);
    else std::snprintf(text, sizeof text, "%d", r.channel);
    set_text(g, "song_info_tv_channel_val", text);
    // The label is rewritten on every fill, since the previous track may have left the other one
    // in place.
    if (state < 1) {
        char16_t label[64] = {};
        qn_get_text_from_ini("music.ini", "sample_rate", label, 64);
        set_text16(g, "song_info_tv_sample_rate", label);
    } else {
        set_text(g, "song_info_tv_sample_rate", "ORFS: ");
    }
    // Radio is not excluded here, unlike in the size lookup, so a station's line shows the
    // record's path.
    if (!qn_plane_key_is_streaming(key) && !qn_plane_key_is_dlna(key))
        set_text16(g, "song_info_tv_path_val", r.path);
    else set_text(g, "song_info_tv_path_val", unknown);
}

// Answers 1 once a lyric file has loaded, else 0. The list key and the record are asked from the
// player here instead of being taken from `shown`, so the result follows the player's current
// track.
int32_t qn_playing_plane_load_lyric(void* plane) {
    auto* p = static_cast<qn_playing_plane*>(plane);
    if (!p) return 0;
    char16_t key[260] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    if (qn_plane_key_is_dlna(key) || qn_plane_key_is_streaming(key) || qn_plane_key_is_radio(key)) {
        // These lists have no lyric file lookup; unloading keeps an earlier track's lyric from
        // staying loaded.
        qn_lrc_unload();
        return 0;
    }
    qn_media_record r{};
    qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, &r, nullptr);
    char16_t paths[4][260];
    const int32_t n = qn_plane_lyric_paths(r.path, r.name, paths);
    // The candidates are tried in order and the first that loads ends the search, so a file named
    // after the track beats one named after its title.
    for (int32_t k = 0; k < n; ++k)
        if (qn_lrc_load(paths[k], 2, nullptr) == 0) return 1;
    return 0;
}
