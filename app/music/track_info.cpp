// Track information: read from a file's tags through the engine's meta items (the normal and the
// multi-track reader), from a streaming record or from a CUE sheet, and copied into a record.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/music/music.h"
#include "app/music/music_private.h"
#include "musicdb/musicdb.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/host/host.h"

namespace {

constexpr const char* kTag = "qn_music_player";

// Indexed by codec kind, so the order must stay in step with the QN_CODEC_ values, and the size
// with the bound of 15 tested in qn_track_info_codec_name. That function answers the WAV and AAC
// kinds from the container before it reaches this table.
const char* const kCodecNames[15] = {"",    "MP3", "WMA",  "WAV",    "APE", "FLAC", "VOROIS", "AAC",
                                     "M4A", "AIFF", "DSD", "DTS", "AMR", "MP4",  "OPUS"};

// "any": variants 4, 2 and 0, the first found.
const sa_meta_item* meta_any(intptr_t meta, int32_t key) {
    for (int32_t variant : {4, 2, 0})
        if (const sa_meta_item* item = sa_meta_get(meta, key, variant)) return item;
    return nullptr;
}

// Returns a fresh copy the caller must free, or null when the item is missing, is not text or has
// no value. max_units counts UTF-16 units without the terminator, and 0 means no limit.
char16_t* copy_item_text(const sa_meta_item* item, size_t max_units = 0) {
    if (!item || item->type != SA_ITEM_TEXT || !item->value) return nullptr;
    const auto* text = reinterpret_cast<const char16_t*>(item->value);
    size_t n = 0;
    while (text[n] && (max_units == 0 || n < max_units)) ++n;
    // calloc clears the extra unit, which serves as the terminator: the memcpy below copies only
    // the n text units, and a text cut at max_units has no zero there to copy.
    auto* copy = static_cast<char16_t*>(std::calloc(n + 1, sizeof(char16_t)));
    if (copy) std::memcpy(copy, text, n * sizeof(char16_t));
    return copy;
}

char16_t* dup_text(const char16_t* text) {
    if (!text) return nullptr;
    size_t n = 0;
    while (text[n]) ++n;
    auto* copy = static_cast<char16_t*>(std::calloc(n + 1, sizeof(char16_t)));
    if (copy) std::memcpy(copy, text, n * sizeof(char16_t));
    return copy;
}

// A tag text. Where the tag fixes no encoding the engine gives its bytes, decoded as the library
// scan decodes them (so a title reads the same in the library and in now playing); else the
// engine's text.
char16_t* copy_tag_text(intptr_t meta, int32_t key, size_t max_units = 0) {
    std::u16string decoded;
    if (!qn_tag_bytes_decode(sa_meta_get(meta, key, SA_META_TAG_BYTES), &decoded))
        return copy_item_text(meta_any(meta, key), max_units);
    // The min lets the resize only shorten the text: a title of 300 units with a limit of 259 is
    // cut to 259, while one of 20 keeps its length.
    if (max_units) decoded.resize(std::min(decoded.size(), max_units));
    return dup_text(decoded.c_str());
}

// The old text is freed before the new one is duplicated, so text must not point into *field. A
// null text leaves the field null.
void replace_text(char16_t** field, const char16_t* text) {
    std::free(*field);
    *field = dup_text(text);
}

// Needs info->container to be set already, because the codec name of some kinds depends on it.
// Without a format item the fields keep the zeros of qn_track_info_read and QN_TRACK_HAS_FORMAT
// stays unset.
void read_format(intptr_t meta, qn_track_info* info, bool with_channels) {
    const sa_meta_item* item = sa_meta_get(meta, SA_IMETA_FORMAT, 0);
    if (!item || !item->value) return;
    const auto* f = reinterpret_cast<const sa_format_record*>(item->value);
    info->format_code = f->format;
    if (with_channels) info->channels = f->channels;
    // The kind comes before the name because the next line looks the name up by it.
    info->codec_kind = uint16_t(qn_track_codec_kind(f->format));
    info->codec_name = qn_track_info_codec_name(info->codec_kind, info->container);
    info->sample_rate = int32_t(f->sample_rate);
    info->bit_rate = int32_t(f->bit_rate);
    info->bits = f->bits;
    info->flags |= QN_TRACK_HAS_FORMAT;
    info->quality = qn_track_info_quality(f->format, info->sample_rate);
}

void normal_reader(intptr_t meta, qn_track_info* info) {
    info->flags = 0;
    if (const sa_meta_item* item = sa_meta_get(meta, SA_IMETA_DURATION, 0)) {
        // A numeric item carries its number in value itself, whereas a text item carries a pointer
        // there; hence the type checks wherever an item can be either.
        info->duration = int32_t(item->value);
        info->flags |= QN_TRACK_HAS_DURATION;
    }
    read_format(meta, info, true);
    if (const sa_meta_item* item = sa_meta_get(meta, SA_IMETA_YEAR, 0)) {
        // The year is kept as text whichever form the tag has: the number 2004 becomes u"2004".
        // Both branches allocate, so qn_track_info_free can release the result the same way.
        if (item->type == SA_ITEM_NUMBER) {
            char16_t text[32];
            qn_app_itow(int32_t(item->value), text, 10, 32);
            info->year = dup_text(text);
        } else {
            info->year = copy_item_text(item);
        }
    }
    if (const sa_meta_item* item = sa_meta_get(meta, SA_IMETA_LEVEL, 0))
        info->level = uint16_t(item->value);
    if (const sa_meta_item* item = sa_meta_get(meta, SA_IMETA_CONTAINER, 0))
        info->container = uint16_t(item->value);
    info->artist = copy_tag_text(meta, SA_IMETA_ARTIST);
    info->album = copy_tag_text(meta, SA_IMETA_ALBUM);
    info->genre = copy_tag_text(meta, SA_IMETA_GENRE);
    info->title = copy_tag_text(meta, SA_IMETA_TITLE);
    if (const sa_meta_item* item = meta_any(meta, SA_IMETA_FILE_SIZE))
        if (item->value) info->file_size = uint32_t(item->value);
}

// Reads one track of an ISO container. The artist is the album artist, and channels and year are
// not filled in, so they stay 0 and null.
void multi_track_reader(intptr_t meta, qn_track_info* info, int32_t track) {
    info->flags = 0;
    read_format(meta, info, false);
    info->artist = copy_tag_text(meta, SA_IMETA_ALBUM_ARTIST);
    info->album = copy_tag_text(meta, SA_IMETA_ALBUM);
    info->genre = copy_tag_text(meta, SA_IMETA_GENRE);
    // The order matters: the format and the album-wide texts are read before the track is
    // selected, the duration and the title after it. Moving a read across this call changes which
    // selection it is made under.
    sa_meta_select_track(meta, 1, track);
    if (const sa_meta_item* item = meta_any(meta, SA_IMETA_DURATION)) {
        info->duration = int32_t(item->value);
        info->flags |= QN_TRACK_HAS_DURATION;
    }
    // 259 units plus the terminator fill the 260 units that the record's name is copied with.
    info->title = copy_tag_text(meta, SA_IMETA_TITLE, 259);
}

// The gains stop at the first missing item; a present 0.0 keeps the field at 0.0.
void read_gains(intptr_t meta, qn_track_info* info) {
    info->track_gain = info->track_peak = info->album_gain = info->album_peak = 0.0f;
    const struct {
        int32_t key;
        float* field;
    } gains[] = {{SA_IMETA_TRACK_GAIN, &info->track_gain},
                 {SA_IMETA_TRACK_PEAK, &info->track_peak},
                 {SA_IMETA_ALBUM_GAIN, &info->album_gain},
                 {SA_IMETA_ALBUM_PEAK, &info->album_peak}};
    for (const auto& g : gains) {
        const sa_meta_item* item = meta_any(meta, g.key);
        // With a track gain but no track peak, for instance, the loop ends at the second entry and
        // both album values stay 0.0, even if the file has them.
        if (!item) break;
        const float value = sa_meta_item_float(item);
        if (value != 0.0f) *g.field = value;
    }
}

// The file name without folder and extension, or the localised "unknown" text.
void name_from_path(const char16_t* path, char16_t* name) {
    const char16_t* slash = nullptr;
    for (const char16_t* c = path; *c; ++c)
        if (*c == u'\\') slash = c;
    // Only a backslash counts as a folder separator, so a path without one, such as a web address,
    // gets the localised text. Otherwise the part after the last backslash is kept: from
    // \Music\song.flac the name is "song".
    if (!path[0] || !slash) {
        qn_get_text_from_ini("exception.ini", "unknow_text", name, 260);
        return;
    }
    qn_music_copy_text(name, slash + 1, 260);
    qn_app_cut_ext(name, 1);
}

// Both branches are bounded to 128 units, so field must have room for that many; a longer tag is
// cut to 127 units and a terminator.
void text_or_unknown(char16_t* field, const char16_t* text, const char* key) {
    if (text && text[0])
        qn_music_copy_text(field, text, 128);
    else
        qn_get_text_from_ini("exception.ini", key, field, 128);
}

}  // namespace

// Copies at most units - 1 units and then terminates: with units 4, "abcdef" becomes "abc". A null
// source gives an empty text. units must be at least 1, as the terminator is written in every
// case.
void qn_music_copy_text(char16_t* to, const char16_t* from, size_t units) {
    size_t n = 0;
    while (from && n + 1 < units && from[n]) {
        to[n] = from[n];
        ++n;
    }
    to[n] = 0;
}

// Releases what the struct owns and clears the pointers, so a second call does no harm. codec_name
// is left alone because the functions here point it at constant strings.
int32_t qn_track_info_free(qn_track_info* info) {
    if (!info) return -1;
    for (char16_t** text : {&info->artist, &info->album, &info->genre, &info->title, &info->year}) {
        std::free(*text);
        *text = nullptr;
    }
    std::free(info->embedded);
    info->embedded = nullptr;
    info->embedded_size = 0;
    return 0;
}

namespace {

// The terminator is copied along with the text, so plain malloc is enough here, unlike in
// dup_text, which relies on calloc for it.
char16_t* copy_owned_text(const char16_t* text) {
    if (!text) return nullptr;
    size_t n = 0;
    while (text[n]) ++n;
    auto* copy = static_cast<char16_t*>(std::malloc((n + 1) * sizeof(char16_t)));
    if (copy) std::memcpy(copy, text, (n + 1) * sizeof(char16_t));
    return copy;
}

}  // namespace

// Makes a deep copy that must be freed on its own. The old texts of out are overwritten without
// being freed, so release them first, and out must be a different struct from in. A failed
// allocation leaves that text null and the result is still 0.
int32_t qn_track_info_copy(qn_track_info* out, const qn_track_info* in) {
    if (!out || !in) return -1;
    *out = *in;
    // The struct assignment above left both structs pointing at the same texts. Each owned pointer
    // is replaced here, or freeing one struct would leave the other with dangling pointers.
    out->artist = copy_owned_text(in->artist);
    out->album = copy_owned_text(in->album);
    out->genre = copy_owned_text(in->genre);
    out->title = copy_owned_text(in->title);
    out->year = copy_owned_text(in->year);
    // Cleared before the allocation, so that a failure leaves a null pointer with size 0 rather
    // than a size without data.
    out->embedded = nullptr;
    out->embedded_size = 0;
    if (in->embedded && in->embedded_size > 0) {
        out->embedded = static_cast<uint8_t*>(std::malloc(in->embedded_size));
        if (out->embedded) {
            std::memcpy(out->embedded, in->embedded, in->embedded_size);
            out->embedded_size = in->embedded_size;
        }
    }
    return 0;
}

// Maps the engine's format code to a codec kind; an unlisted code gives QN_CODEC_NONE. Codes are
// written partly in decimal and partly in hex: 354 and 355 here are the 0x162 and 0x163 of
// qn_track_info_quality.
int32_t qn_track_codec_kind(uint16_t code) {
    switch (code) {
    case 80: case 85: return QN_CODEC_MP3;
    case 352: case 353: case 354: case 355: case 356: return QN_CODEC_WMA;
    case 1: case 2: case 3: case 10: case 11: case 17: return QN_CODEC_WAV;
    case 0xAFE0: return QN_CODEC_APE;
    case 0xF1AC: return QN_CODEC_FLAC;
    case 0x566F: case 0x674F: case 0x6750: case 0x6751: case 0x676F: case 0x6770: case 0x6771:
        return QN_CODEC_VORBIS;
    case 278: case 0x1601: case 0x1602: case 0x4143: case 0x706D: case 0xA106: return QN_CODEC_AAC;
    case 0xA1AC: return QN_CODEC_M4A;
    case 0xD570: case 0xD5D0: return QN_CODEC_DSD;
    case 0x2001: return QN_CODEC_DTS;
    case 87: case 88: return QN_CODEC_AMR;
    case 0x945: return QN_CODEC_OPUS;
    default: return QN_CODEC_NONE;
    }
}

// WAV and AAC kinds are named by their container, so an AAC kind in an MP4 container reads "M4A",
// and one in a container not listed reads "". The result is never null and must not be freed.
const char* qn_track_info_codec_name(int32_t kind, int32_t container) {
    if (kind == QN_CODEC_WAV)
        return container == SA_CONTAINER_WAV ? "WAV" : container == SA_CONTAINER_AIFF ? "AIFF" : "";
    if (kind == QN_CODEC_AAC)
        return container == SA_CONTAINER_MP4 ? "M4A" : container == SA_CONTAINER_AAC ? "AAC" : "";
    return kind >= 0 && kind < 15 ? kCodecNames[kind] : "";
}

// Grades a track from 1 to 3. Some codes have a fixed grade; an unlisted code gets 1.
int32_t qn_track_info_quality(uint16_t code, int32_t sample_rate) {
    switch (code) {
    case 0xD570: case 0xD5D0: return 3;
    case 0x162: case 0x2001: return 2;
    case 1: case 3: case 0x163: case 0xAFE0: case 0xA1AC: case 0xF1AC:
        // For these codes the rate decides, with both bounds inclusive: 32000 gives 1, 44100 and
        // 48000 give 2, 96000 gives 3. An unknown rate of 0 gives 1.
        return sample_rate <= 32000 ? 1 : sample_rate <= 48000 ? 2 : 3;
    default: return 1;
    }
}

// Fills info from the file at path; track matters only for an ISO container. Info is cleared
// without freeing, so a struct that already owns texts must go through qn_track_info_free first.
// After a failure it holds no allocations and can still be freed.
int32_t qn_track_info_read(const char16_t* path, qn_track_info* info, int32_t track) {
    std::memset(info, 0, sizeof *info);
    info->codec_name = "";
    const intptr_t meta = qn_meta_open(path, 0x80000000u);
    if (!meta) {
        qn_log_error(kTag, "line:%d sa_get_info meta star fail\n", __LINE__);
        return -1;
    }
    // Only the start of the encoder text has to match, so whatever follows the prefix makes no
    // difference.
    if (const sa_meta_item* item = sa_meta_get(meta, SA_IMETA_ENCODER, 0))
        if (item->type == SA_ITEM_TEXT && item->value &&
            std::u16string_view(reinterpret_cast<const char16_t*>(item->value)).starts_with(u"MQAEncode"))
            info->mqa_encoder = 1;
    if (const sa_meta_item* item = sa_meta_get(meta, SA_IMETA_MQA, 0)) {
        info->mqa_flag = (item->flags & 0x8000000) ? 1 : 0;
        info->mqa[0] = int32_t(item->size);
        info->mqa[2] = int32_t(item->value);
        info->mqa[3] = item->sixth;
    }
    const sa_meta_item* container = meta_any(meta, SA_IMETA_CONTAINER);
    // A missing container is logged but is not a failure: the result is 0, with the MQA fields as
    // the only ones that may be filled in.
    if (!container) {
        qn_log_error(kTag, "line:%d sa_get_info SA_IMETA_CONTAINER fail\n", __LINE__);
    } else {
        // Stored before either reader runs, because read_format passes it on to find the codec
        // name.
        info->container = uint16_t(container->value);
        if (container->value == SA_CONTAINER_ISO)
            multi_track_reader(meta, info, track);
        else
            normal_reader(meta, info);
        if (const sa_meta_item* item = meta_any(meta, SA_IMETA_LYRIC))
            if (item->value && item->size > 0) {
                // The lyric is copied as raw bytes with no terminator added, so users must go by
                // embedded_size, which is set only once the copy exists.
                info->embedded = static_cast<uint8_t*>(std::malloc(size_t(item->size)));
                if (info->embedded) {
                    std::memcpy(info->embedded, reinterpret_cast<const void*>(item->value),
                                size_t(item->size));
                    info->embedded_size = uint32_t(item->size);
                }
            }
        if (const sa_meta_item* item = meta_any(meta, SA_IMETA_PICTURE))
            if (item->value) {
                const auto* picture = reinterpret_cast<const sa_picture_record*>(item->value);
                // Only the picture's description, with its offset and size, is kept; the image
                // bytes are not copied.
                info->picture_offset = picture->offset;
                info->picture_size = picture->size;
                info->picture_container = picture->container;
                info->picture_flag = picture->flag;
            }
        read_gains(meta, info);
    }
    // Closes the handle on every path that opened it; an early return added above would have to do
    // the same. Texts and lyrics have been copied by now, so info does not depend on the handle
    // for them.
    sa_meta_end(meta);
    return 0;
}

// Builds the same struct without opening a file, with texts that qn_track_info_free must release.
// Both pointers must be valid, and anything info owned before is dropped unfreed. flags stays 0,
// so the HAS_ bits do not tell that format and duration are filled in.
void qn_track_info_from_record(qn_track_info* info, const qn_media_record* record) {
    std::memset(info, 0, sizeof *info);
    info->bits = uint8_t(record->bit);
    info->duration = record->end_time;
    info->channels = 2;
    info->codec_kind = record->format;
    info->codec_name = qn_track_info_codec_name(record->format, 0);
    info->bit_rate = record->bit_rate;
    info->sample_rate = record->sample_rate;
    info->quality = record->quality;
    info->file_size = uint32_t(record->size);
    info->track_gain = float(record->track_gain);
    info->track_peak = float(record->track_peak);
    info->mqa_encoder = record->mqa;
    char16_t year[32] = {};
    // A year of 0 leaves the buffer empty, so info->year becomes an empty text rather than "0" or
    // null.
    if (record->year != 0) qn_app_itow(record->year, year, 10, 32);
    info->year = dup_text(year);
    info->title = dup_text(record->name);
    info->artist = dup_text(record->artist);
    info->album = dup_text(record->album);
    info->genre = dup_text(record->genre);
}

// Each output must hold at least 128 units, the size passed on below in bytes. On -1 nothing has
// been written to them, so callers clear them beforehand.
int32_t qn_music_read_cue_texts(const qn_media_record* record, char16_t* title, char16_t* artist,
                                char16_t* album) {
    char16_t sheet_path[260] = {};
    // Two namings of the sheet are tried in turn: for song.flac, first song.cue and then
    // song.flac.cue.
    qn_app_replace_ext(record->path, u".cue", sheet_path);
    qn_cue_sheet* sheet = sheet_path[0] ? cue_sheet_open(sheet_path) : nullptr;
    if (!sheet) {
        // Cleared so that the path of the first try cannot be opened again should the next call
        // write nothing.
        std::memset(sheet_path, 0, sizeof sheet_path);
        qn_app_append_suffix(record->path, u".cue", sheet_path);
        sheet = sheet_path[0] ? cue_sheet_open(sheet_path) : nullptr;
    }
    if (!sheet) return -1;
    // The record's begin_time is what tells the sheet which of its tracks is meant.
    qn_cue_track_texts(sheet, title, artist, album, record->begin_time, 128 * sizeof(char16_t));
    cue_sheet_free(sheet);
    return 0;
}

// Lays the sheet's texts over those read from the tags. A text that the sheet leaves empty keeps
// the tag's value, as does every text when no sheet opens.
void qn_track_info_apply_cue(qn_track_info* info, const qn_media_record* record) {
    if (!info || !record || record->has_child_file != 1) return;
    char16_t title[260] = {}, artist[128] = {}, album[128] = {};
    if (qn_music_read_cue_texts(record, title, artist, album) != 0) return;
    if (title[0]) replace_text(&info->title, title);
    if (artist[0]) replace_text(&info->artist, artist);
    if (album[0]) replace_text(&info->album, album);
}

// Overwrites the record's descriptive fields from info, putting localised "unknown" texts where a
// tag is empty. Path, cue_id and begin_time are only read.
void qn_track_info_to_record(qn_media_record* record, const qn_track_info* info) {
    if (!record || !info) return;
    char16_t key[260] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    // The test looks at the list the player has current, not at the record. For a radio list only
    // the stream's three figures are taken, so the station's name and other texts survive.
    if (std::u16string_view(key).starts_with(u"net_radio")) {
        record->sample_rate = info->sample_rate;
        record->bit = info->bits;
        record->bit_rate = info->bit_rate;
        return;
    }
    if (info->title && info->title[0])
        qn_music_copy_text(record->name, info->title, 260);
    else
        name_from_path(record->path, record->name);
    text_or_unknown(record->artist, info->artist, "unknow_artist");
    text_or_unknown(record->album, info->album, "unknow_album");
    text_or_unknown(record->genre, info->genre, "unknow_genre");
    record->year = info->year ? qn_app_wcstol(info->year, 10) : 0;
    record->quality = info->quality;
    record->mqa = info->mqa_encoder;
    record->sample_rate = info->sample_rate;
    record->bit = info->bits;
    record->format = info->codec_kind;
    record->bit_rate = info->bit_rate;
    record->size = int32_t(info->file_size);
    record->channel = info->channels;
    // A CUE track keeps its own end, since the duration read is that of the whole file: a track
    // ending at 240000 in a file of 3600000 would otherwise run to the end of the file.
    if (record->has_child_file != 1) record->end_time = info->duration;
    // Runs after the tag texts were written, so that a text from the sheet wins over the one from
    // the file's tags.
    if (record->cue_id != -1) {
        char16_t title[260] = {}, artist[128] = {}, album[128] = {};
        if (qn_music_read_cue_texts(record, title, artist, album) == 0) {
            if (title[0]) qn_music_copy_text(record->name, title, 128);
            if (artist[0]) qn_music_copy_text(record->artist, artist, 128);
            if (album[0]) qn_music_copy_text(record->album, album, 128);
        }
    }
}

// A record without a path is left as it is and gives 0. When the read fails, the cleared info is
// still applied: the name comes from the path, the texts become "unknown" and the figures 0. Pass
// a copy if the old values matter, as qn_music_player_add_history does.
int32_t qn_music_player_complete_record(qn_media_record* record) {
    if (!record || !record->path[0]) return 0;
    qn_track_info info;
    const int32_t result = qn_track_info_read(record->path, &info, record->ck_id);
    qn_track_info_to_record(record, &info);
    qn_track_info_free(&info);
    return result;
}

// Brings the playing record in line with the player's track_info. The name, year, format, size and
// times are not touched.
void qn_music_player_fill_record(void) {
    qn_music_player_state* p = qn_music_player_get_instance();
    if (!p->lock) return;
    // The localised texts are read before the lock is taken: the lookup reads a file.
    char16_t unknown[3][128] = {};
    // The slots are album, artist, genre, in the order used by the copies below.
    qn_get_text_from_ini("exception.ini", "unknow_album", unknown[0], 128);
    qn_get_text_from_ini("exception.ini", "unknow_artist", unknown[1], 128);
    qn_get_text_from_ini("exception.ini", "unknow_genre", unknown[2], 128);
    std::lock_guard<std::mutex> hold(*p->lock);
    // A reference into the shared state, not a copy, so its text pointers may be followed only
    // while the lock is held.
    const qn_track_info& t = p->track_info;
    qn_music_copy_text(p->record.album, t.album && t.album[0] ? t.album : unknown[0], 128);
    qn_music_copy_text(p->record.artist, t.artist && t.artist[0] ? t.artist : unknown[1], 128);
    qn_music_copy_text(p->record.genre, t.genre && t.genre[0] ? t.genre : unknown[2], 128);
    p->record.quality = t.quality;
    p->record.bit = t.bits;
    p->record.channel = t.channels;
    p->record.bit_rate = t.bit_rate;
    p->record.sample_rate = t.sample_rate;
    p->record.track_gain = t.track_gain;
    p->record.track_peak = t.track_peak;
}
