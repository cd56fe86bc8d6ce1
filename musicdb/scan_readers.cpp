// The readers of the library scan: plain songs, CUE tracks of a long file with its sheet
// beside it, ISO tracks, playlist, text and folder rows; format facts, quality and MQA.
#include <sqlite3.h>

#include <cstring>
#include <string>

#include "musicdb/db_private.h"
#include "musicdb/library_scan.h"
#include "musicdb/musicdb.h"
#include "quarn/system/list.h"
#include "quarn/unicode/unicode.h"

// Turns what the folder walk finds into database rows. qn_scan_dispatch picks an adder by file
// kind; the adder fills a qn_scan_track from the shared qn_scan_state and a metadata handle or CUE
// sheet, then passes it to insert_into_music_db_by_kind. The state also carries the counters, and
// in walk mode 0 opened_files is the row id, so it must be raised before a row is built. A library
// scan reaches a sheet from its audio file, while folder lists start at the sheet and note the
// audio it covers, whose plain rows qn_scan_drop_cue_covered takes out afterwards.
const qn_scan_engine* qn_scan_engine_table();

namespace {

constexpr int32_t kNameChars = 128;
constexpr int32_t kMaxIsoTracks = 255;  // an image claiming more is hostile or broken

int32_t length16(const char16_t* s) {
    int32_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

// The terminator comes on top of max, so out needs max + 1 places; callers with a buffer of
// kNameChars pass kNameChars - 1. qn_scan_trim_copy differs: its limit is the whole buffer. A null
// text gives an empty string.
void copy16(char16_t* out, const char16_t* text, int32_t max) {
    int32_t i = 0;
    for (; text && text[i] && i < max; ++i) out[i] = text[i];
    out[i] = 0;
}

// The engine hands text over as an address held in the integer value. Nothing here checks the
// item's type, so the caller must know that the key holds text.
const char16_t* item_text(const sa_meta_item* item) {
    return item ? reinterpret_cast<const char16_t*>(item->value) : nullptr;
}

// The trimmed text of a tag item into out (kNameChars).
void tag_text(intptr_t meta, int32_t key, char16_t* out) {
    out[0] = 0;
    // The text found may point into this string, so it has to live until the copy is done.
    std::u16string decoded;
    if (meta) qn_scan_trim_copy(out, qn_scan_tag_text(meta, key, &decoded), kNameChars);
}

// Strict UTF-8: every sequence whole, of two to four bytes with its continuation bytes.
bool strict_utf8(const std::string& b) {
    for (size_t i = 0; i < b.size();) {
        const uint8_t c = uint8_t(b[i]);
        // The 9 marks a byte that cannot start a sequence: a stray continuation byte (80 to BF) or
        // F8 and above. C3 A9 gives extra = 1 and passes; a lone C3 at the end fails the next
        // test, since 0 + 1 >= 1.
        const size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
        if (extra == 9 || i + extra >= b.size()) return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((uint8_t(b[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

bool item_number(intptr_t meta, int32_t key, int32_t* out) {
    const sa_meta_item* item = meta ? qn_scan_meta_get(meta, key) : nullptr;
    // A value of 0 counts as missing and leaves out untouched, so the caller's preset stays: a
    // duration of 0 keeps an end_time of -1.
    if (!item || !item->value) return false;
    *out = int32_t(item->value);
    return true;
}

// An item asked with tag kind 0 only.
const sa_meta_item* plain_item(intptr_t meta, int32_t key) {
    return meta ? qn_scan_engine_table()->meta_get(meta, key, 0) : nullptr;
}

// The row's path and name point into the state's buffers, so a later change to s->name, such as
// cutting its extension, shows in the row too. has_child tells the rows apart: 0 song, 1 CUE
// track, 2 ISO track, 3 folder, 4 playlist, 5 text.
qn_scan_track start_track(qn_scan_state* s, int32_t has_child, int32_t cue_id, int32_t end_time) {
    qn_scan_track t{};
    t.path = s->path;
    t.name = s->name;
    t.has_child_file = has_child;
    t.cue_id = cue_id;
    t.end_time = end_time;
    t.ctime = s->entry_ctime;
    t.mtime = s->entry_mtime;
    return t;
}

// Next row id: walk mode 0 uses the opened-files count, folder passes their entry id.
int32_t next_id(qn_scan_state* s) { return s->walk_mode == 0 ? s->opened_files : s->entry_id++; }

int32_t store_song(qn_scan_state* s, const qn_scan_track& t) {
    // s->inserted is atomic because qn_get_scan_progress reads it during the scan, while the
    // insert counts through a plain pointer; hence the copy out and back.
    int32_t inserted = s->inserted;
    const int32_t r = insert_into_music_db_by_kind(&t, s->walk_mode == 2 ? 2 : 1, &inserted,
                                                   &s->song_limit, &s->limit_extra);
    s->inserted = inserted;
    return r;
}

void store_name_row(qn_scan_state* s, int32_t kind, const char16_t* text, int32_t id) {
    qn_scan_name_row row{};
    row.id = id;
    copy16(row.name, text, kNameChars - 1);
    row.ctime = s->entry_ctime;
    row.mtime = s->entry_mtime;
    // A kind other than 9 and 10 counts as genre; the callers pass 11 for it.
    int32_t* counter = kind == 9 ? &s->album_rows : kind == 10 ? &s->artist_rows : &s->genre_rows;
    insert_into_music_db_by_kind(&row, kind, counter, nullptr, nullptr);
}

// Finds ".mqa." or ".MQA." anywhere in the text, so "song.mqa.flac" matches, while "song.mqa" and
// ".Mqa." do not. The comparisons stop at the first mismatch, which keeps them from reading past
// the terminator.
bool has_mqa_marker(const char16_t* text) {
    for (int32_t i = 0; text && text[i]; ++i) {
        const char16_t* m = text + i;
        if (m[0] == u'.' && ((m[1] == u'm' && m[2] == u'q' && m[3] == u'a') ||
                             (m[1] == u'M' && m[2] == u'Q' && m[3] == u'A')) &&
            m[4] == u'.')
            return true;
    }
    return false;
}

// The class fills the low four bits of a track's quality. For the first group the rate decides:
// 32000 gives 1, 44100 gives 2 and 96000 gives 3. A format not listed gives 0.
int32_t quality_class(uint16_t format, uint32_t rate) {
    switch (format) {
    case 0x0001: case 0x0003: case 0x0163: case 0xA1AC: case 0xAFE0: case 0xF1AC:
        return rate <= 32000 ? 1 : rate <= 48000 ? 2 : 3;
    case 0xD570: case 0xD5D0:
        return 3;
    case 0x0055: case 0x0116: case 0x0160: case 0x0161: case 0x566F:
        return 1;
    case 0x0162: case 0x2001:
        return 2;
    default:
        return 0;
    }
}

template <typename T>
T* list_item(qn_list* list, int32_t i) {
    // These lists hold pointers and qn_list_get returns the address of the slot, hence the second
    // dereference. It does not suit cue_covered, whose items are the characters themselves.
    void* p = list ? qn_list_get(list, i) : nullptr;
    return p ? *static_cast<T**>(p) : nullptr;
}

int32_t list_count(qn_list* list) { return list ? qn_list_get_count(list) : 0; }

// Time of a track's last INDEX, or -1 when it has none.
int32_t last_index_time(qn_cue_track* track) {
    // With INDEX 00 at 178000 and INDEX 01 at 180000 the track starts at 180000. As the track
    // before ends at the same value, the gap between the two indexes is played as its tail.
    const int32_t n = track ? list_count(track->indexes) : 0;
    qn_cue_index* index = n > 0 ? list_item<qn_cue_index>(track->indexes, n - 1) : nullptr;
    return index ? index->time : -1;
}

// Begin and end of track j of a FILE; false when the track has no usable INDEX time, or its
// successor's is missing or not after the start of the file. With the audio's length known
// (`length_ms` > 0) the times are held within it, and a track that would end before it begins
// (a sheet of another, longer rip) is false too.
bool cue_track_times(qn_cue_file* file, int32_t j, int32_t tracks, int32_t* begin,
                     int32_t* end, int32_t length_ms = 0) {
    *begin = last_index_time(list_item<qn_cue_track>(file->tracks, j));
    if (*begin < 0) return false;
    *end = -1;
    // The last track has no successor and keeps -1, which stands for the end of the audio.
    if (j + 1 < tracks) {
        *end = last_index_time(list_item<qn_cue_track>(file->tracks, j + 1));
        if (*end <= 0) return false;
    }
    if (length_ms <= 0) return true;
    // With a length of 600000, a track from 500000 whose successor starts at 650000 gets the end
    // -1, and the successor itself is refused here.
    if (*begin >= length_ms) return false;
    if (*end > length_ms) *end = -1;  // to the end of the audio
    return *end == -1 || *end > *begin;
}

// A track's name into the state's name buffer: its TITLE, else the FILE's, else the FILE's
// name, else the disc's TITLE.
void cue_track_name(qn_scan_state* s, qn_cue_sheet* sheet, qn_cue_file* file,
                    qn_cue_track* track) {
    // Only a null moves on to the next choice; an empty TITLE is kept as the name.
    const char16_t* name = track && track->title ? track->title
                           : file->title          ? file->title
                           : file->name           ? file->name
                                                  : sheet->title;
    copy16(s->name, name ? name : u"", QN_SCAN_MAX_PATH);
}

// The FILE's PERFORMER, else the track's, else the disc's.
const char16_t* cue_performer(qn_cue_sheet* sheet, qn_cue_file* file, qn_cue_track* track) {
    return file->performer            ? file->performer
           : track && track->performer ? track->performer
                                       : sheet->performer;
}

// Folds A to Z in the text only, so tail must be given in lower case.
bool ends_with_fold(const std::u16string& text, const char16_t* tail) {
    const size_t n = std::char_traits<char16_t>::length(tail);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char16_t c = text[text.size() - n + i];
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        if (c != tail[i]) return false;
    }
    return true;
}

// Position of the last "." of a path's last component, or npos.
size_t extension_dot(const std::u16string& path) {
    // In "D:\a.b\song" the last dot belongs to the folder, so the answer is npos, and substr(0,
    // npos) then gives callers the whole path as the base.
    const size_t dot = path.rfind(u'.');
    const size_t slash = path.rfind(u'\\');
    return dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)
               ? dot
               : std::u16string::npos;
}

}  // namespace

void qn_scan_trim_copy(char16_t* out, const char16_t* text, int32_t limit) {
    out[0] = 0;
    if (!text || limit <= 0) return;
    int32_t skipped = 0;
    while (text[skipped] == u' ') ++skipped;
    int32_t n = 0;
    // Skipped spaces count against the limit as well. With limit 5, "  abcdef" takes "abc" and
    // then loses its last character, giving "ab"; "abcde" gives "abcd". Without leading spaces,
    // that dropped character is what makes room for the terminator.
    while (text[skipped + n] && skipped + n < limit) {
        out[n] = text[skipped + n];
        ++n;
    }
    if (skipped + n >= limit && n > 0) --n;  // the limit reached: the last one goes
    while (n > 0 && out[n - 1] == u' ') --n;
    out[n] = 0;
}

bool qn_tag_bytes_decode(const sa_meta_item* raw, std::u16string* out) {
    if (!raw || raw->type != SA_ITEM_DATA || !raw->value || raw->size <= 0) return false;
    // The decoders stop at a zero byte; the tag's bytes have none (a value ends at its first).
    const std::string bytes(reinterpret_cast<const char*>(raw->value), size_t(raw->size));
    // One place for each byte and one for the terminator: UTF-8 needs no more UTF-16 units than it
    // has bytes.
    out->assign(bytes.size() + 1, u'\0');
    const int32_t capacity = int32_t(out->size());
    // The strict check decides the encoding. The bytes E9 61 62 announce a three-byte sequence,
    // but 61 is no continuation byte, so they go through the default code page.
    const int32_t n = strict_utf8(bytes) ? qn_utf8_to_ucs2(bytes.c_str(), out->data(), capacity)
                                         : qn_mbcs_to_ucs2(QN_CP_DEFAULT, bytes.c_str(), out->data(), capacity);
    if (n < 0) return false;  // no code page to decode by
    out->resize(size_t(length16(out->c_str())));
    return true;
}

// Prefers the tag's raw bytes, decoded here, to the text the engine made of them. The result
// points either into keep or at the engine's own item, so use it while both keep and the metadata
// handle are alive.
const char16_t* qn_scan_tag_text(intptr_t meta, int32_t key, std::u16string* keep) {
    if (!meta) return nullptr;
    if (qn_tag_bytes_decode(qn_scan_engine_table()->meta_get(meta, key, SA_META_TAG_BYTES), keep))
        return keep->c_str();
    return item_text(qn_scan_meta_get(meta, key));
}

const sa_meta_item* qn_scan_meta_get(intptr_t meta, int32_t key) {
    if (!meta) return nullptr;
    const qn_scan_engine* e = qn_scan_engine_table();
    // The order is the preference: the first tag kind that has the item wins, and kind 0 is asked
    // last.
    for (int32_t variant : {4, 2, 0})
        if (const sa_meta_item* item = e->meta_get(meta, key, variant)) return item;
    return nullptr;
}

// Cuts at the last dot without looking for a folder separator, so it is for bare names: "a.b.flac"
// becomes "a.b", and a name whose one dot comes first becomes empty.
void qn_scan_cut_extension(char16_t* text) {
    if (!text) return;
    int32_t dot = -1;
    for (int32_t i = 0; text[i]; ++i)
        if (text[i] == u'.') dot = i;
    if (dot >= 0) text[dot] = 0;
}

void qn_scan_digit_char(int32_t value, char16_t* out) {
    if (out && value >= 0 && value <= 9) *out = char16_t(u'0' + value);
}

// Without metadata the name test still runs, so rows from folder lists and CUE sheets can get the
// MQA bit. Quality holds the class in bits 0 to 3 and MQA in bit 4: class 2 with MQA is 0x12.
void qn_scan_read_format(intptr_t meta, qn_scan_track* t, qn_scan_state* s) {
    if (!t || !s) return;
    int32_t mqa = 0;
    if (has_mqa_marker(t->path) || has_mqa_marker(t->name)) {
        mqa = 1;
        t->quality = (t->quality & 0xFF) | 0x10;
    }
    if (!meta) return;
    if (const sa_meta_item* f = qn_scan_meta_get(meta, SA_IMETA_FORMAT); f && f->value) {
        const auto* rec = reinterpret_cast<const sa_format_record*>(f->value);
        t->sample_rate = int32_t(rec->sample_rate);
        t->bit = int8_t(rec->bits);
        t->bit_rate = int32_t(rec->bit_rate);
        t->format = rec->format;
        t->channel = int8_t(rec->channels);
        t->quality = (t->quality & ~0xF) | quality_class(rec->format, rec->sample_rate);
    }
    if (s->walk_mode == 0 && !mqa) {
        const sa_meta_item* enc = plain_item(meta, SA_IMETA_ENCODER);
        // The type is checked first because the value of an item that is not text would be taken
        // for an address.
        const char16_t* text = enc && enc->type == SA_ITEM_TEXT ? item_text(enc) : nullptr;
        if (text && std::u16string_view(text).starts_with(u"MQAEncode")) mqa = 1;
        if (!mqa && s->deep_metadata) {
            const sa_meta_item* marker = plain_item(meta, SA_IMETA_MQA_MARKER);
            if (marker && marker->value) mqa = 1;
        }
    }
    t->quality = (t->quality & 0xFF) | (mqa * 16);
    item_number(meta, SA_IMETA_YEAR, &t->year);
    item_number(meta, SA_IMETA_FILE_SIZE, &t->size);
}

int32_t qn_scan_update_album_mqa(const char16_t* album, int32_t mqa) {
    if (!album) return -1;
    qn_musicdb::db_guard guard;
    sqlite3_stmt* select = qn_musicdb::stmt(QN_SQL_ALBUM2_MQA_SELECT);
    sqlite3_stmt* update = qn_musicdb::stmt(QN_SQL_ALBUM2_MQA_UPDATE);
    if (!select || !update) return -1;
    const int32_t bytes = length16(album) * 2 + 2;  // with its terminator, as the writers bind
    sqlite3_bind_text16(select, 1, album, bytes, SQLITE_STATIC);
    int32_t result = sqlite3_step(select);
    int32_t cn = 0, stored = 0;
    if (result == SQLITE_ROW) {
        cn = sqlite3_column_int(select, 0);
        stored = sqlite3_column_int(select, 1);
    }
    sqlite3_reset(select);
    // While the first column is at most 1, the song's own flag is written. Above that the flag can
    // only fall: a song without MQA clears a stored one, and a later MQA song does not set it
    // again. -1 means no update, and the select's result is returned.
    int32_t value = -1;
    if (cn <= 1) value = mqa;
    else if (mqa == 0 && stored != 0) value = 0;
    if (value >= 0) {
        sqlite3_bind_int(update, 1, value);
        sqlite3_bind_text16(update, 2, album, bytes, SQLITE_STATIC);
        result = sqlite3_step(update);
        sqlite3_reset(update);
    }
    // The album was bound with SQLITE_STATIC, so SQLite kept only its address. A reset leaves
    // bindings in place, and the caller's buffer may be gone by the statements' next use.
    sqlite3_clear_bindings(select);
    sqlite3_clear_bindings(update);
    return result;
}

int32_t qn_scan_add_song(intptr_t meta, qn_scan_state* s) {
    if (!s) return 1;
    qn_scan_track t = start_track(s, 0, -1, -1);
    // Taken before the name rows, since the album, artist and genre rows carry the song's id.
    t.id = next_id(s);
    if (s->keep_name == 0) qn_scan_cut_extension(s->name);
    if (meta) {
        tag_text(meta, SA_IMETA_ALBUM, t.album);
        store_name_row(s, 9, t.album, t.id);
        tag_text(meta, SA_IMETA_ARTIST, t.artist);
        store_name_row(s, 10, t.artist, t.id);
        tag_text(meta, SA_IMETA_GENRE, t.genre);
        store_name_row(s, 11, t.genre, t.id);
        item_number(meta, SA_IMETA_TRACK_NUMBER, &t.ck_id);
        item_number(meta, SA_IMETA_DISC_NUMBER, &t.dis_id);
    }
    qn_scan_read_format(meta, &t, s);
    {
        char16_t album[kNameChars];
        if (t.album[0]) {
            copy16(album, t.album, kNameChars - 1);
        } else {
            // The unknown texts are shared and are rewritten under this lock when a scan is
            // created or destroyed, so they are copied under it too.
            qn_musicdb::db_guard guard;
            copy16(album, qn_music_db_unknown_texts()->album, kNameChars - 1);
        }
        qn_scan_update_album_mqa(album, (t.quality >> 4) & 1);
    }
    if (s->read_duration && meta) item_number(meta, SA_IMETA_DURATION, &t.end_time);
    return store_song(s, t);
}

qn_cue_sheet* qn_scan_find_cue_sheet(qn_scan_state* s) {
    if (!s) return nullptr;
    const std::u16string path(s->path);
    // For "D:\m\song.flac" the order is song.flac.cue, song.cue, song.flac.CUE, song.CUE. The
    // first that opens is returned, and the caller must release it with cue_sheet_free.
    const std::u16string base = path.substr(0, extension_dot(path));
    for (const std::u16string& candidate :
         {path + u".cue", base + u".cue", path + u".CUE", base + u".CUE"}) {
        // A path that does not fit is not tried: a cut one would name another file.
        if (candidate.size() > QN_SCAN_MAX_PATH) continue;
        if (qn_cue_sheet* sheet = cue_sheet_open(candidate.c_str())) return sheet;
    }
    return nullptr;
}

// On any answer but 0, qn_scan_dispatch stores the file as a plain song. Each return of 1 must
// therefore come before s->name is overwritten or a row is stored.
int32_t qn_scan_add_cue_image(intptr_t meta, qn_scan_state* s) {
    if (!s) return 1;
    qn_cue_sheet* sheet = qn_scan_find_cue_sheet(s);
    if (!sheet) return 1;
    if (list_count(sheet->files) != 1) {
        cue_sheet_free(sheet);
        return 1;
    }
    qn_cue_file* file = list_item<qn_cue_file>(sheet->files, 0);
    const int32_t tracks = file ? list_count(file->tracks) : 0;
    // The file's tags are read once and serve every track as a fallback for what the sheet leaves
    // out.
    char16_t item_artist[kNameChars], item_genre[kNameChars], item_album[kNameChars];
    tag_text(meta, SA_IMETA_ARTIST, item_artist);
    tag_text(meta, SA_IMETA_GENRE, item_genre);
    tag_text(meta, SA_IMETA_ALBUM, item_album);
    int32_t length_ms = 0;
    item_number(meta, SA_IMETA_DURATION, &length_ms);
    for (int32_t j = 0; file && j < tracks; ++j) {
        qn_cue_track* track = list_item<qn_cue_track>(file->tracks, j);
        // Raised before next_id, which returns this count in walk mode 0, and lowered again for a
        // refused track so that ids have no gaps. From 8, the first track gets 9; if the second is
        // refused, the third gets 10.
        ++s->opened_files;
        cue_track_name(s, sheet, file, track);
        qn_scan_track t = start_track(s, 1, j, -1);
        t.ck_id = -1;
        const char16_t* performer = cue_performer(sheet, file, track);
        if (performer) qn_scan_trim_copy(t.artist, performer, kNameChars);
        else copy16(t.artist, item_artist, kNameChars - 1);
        copy16(t.genre, item_genre, kNameChars - 1);
        const char16_t* album = file->title ? file->title : sheet->title;
        if (album) {
            copy16(t.album, album, kNameChars - 1);
        } else if (item_album[0]) {
            copy16(t.album, item_album, kNameChars - 1);
        } else {
            qn_musicdb::db_guard guard;
            copy16(t.album, qn_music_db_unknown_texts()->album, kNameChars - 1);
        }
        qn_scan_read_format(meta, &t, s);
        if (!cue_track_times(file, j, tracks, &t.begin_time, &t.end_time, length_ms)) {
            --s->opened_files;
            continue;
        }
        t.id = next_id(s);
        const int32_t r = store_song(s, t);
        store_name_row(s, 10, t.artist, t.id);
        store_name_row(s, 11, t.genre, t.id);
        store_name_row(s, 9, t.album, t.id);
        if (r == 10) break;
    }
    cue_sheet_free(sheet);
    return 0;
}

// Answers 1 with both paths filled, 0 with only the sheet's path, or 6 on failure. After 0 the
// caller has to work out the audio path with qn_scan_swap_extension.
int32_t qn_scan_cue_audio_path(qn_scan_state* s, char16_t* sheet_path, char16_t* audio_path) {
    if (!s || !sheet_path || !audio_path) return 6;
    const std::u16string path(s->path);
    const std::u16string base = path.substr(0, extension_dot(path));
    for (const char16_t* audio_ext : {u".ape", u".flac", u".wav", u".m4a", u".mp3"}) {
        if (!ends_with_fold(base, audio_ext)) continue;
        // "song.flac.cue": the sheet names its audio file by its own name.
        if (base.size() > 255) return 6;
        // The base has at most 255 characters here, so with ".cue" it still fits the 259 that a
        // buffer of 260 can hold.
        copy16(audio_path, base.c_str(), 259);
        copy16(sheet_path, (base + u".cue").c_str(), 259);
        return 1;
    }
    copy16(sheet_path, s->path, 259);
    return 0;
}

// Keeps the sheet's own path and takes only the extension from the FILE name: the sheet
// "D:\m\disc.cue" with FILE "Track.wav" gives "D:\m\disc.wav". A FILE name without a dot gives the
// path without an extension.
int32_t qn_scan_swap_extension(const char16_t* name, qn_scan_state* s, char16_t* out) {
    if (!name || !s || !out) return 1;
    const std::u16string path(s->path);
    const size_t dot = path.rfind(u'.');
    const std::u16string base = path.substr(0, dot);
    if (base.size() > 260) return 1;
    const std::u16string file_name(name);
    const size_t ext_dot = file_name.rfind(u'.');
    const std::u16string ext =
        ext_dot == std::u16string::npos ? std::u16string() : file_name.substr(ext_dot);
    // The extension comes from the sheet: one that reaches into another folder would make
    // the rows name a file outside the sheet's own folder.
    if (ext.find_first_of(u"\\/:") != std::u16string::npos) return 1;
    if (base.size() + ext.size() > QN_SCAN_MAX_PATH) return 1;
    copy16(out, (base + ext).c_str(), QN_SCAN_MAX_PATH);
    return 0;
}

int32_t qn_scan_add_cue_sheet(intptr_t, qn_scan_state* s) {
    if (!s) return 1;
    char16_t sheet_path[260] = {};
    char16_t audio_path[260] = {};
    const int32_t found = qn_scan_cue_audio_path(s, sheet_path, audio_path);
    if (found == 6) return 6;
    qn_cue_sheet* sheet = cue_sheet_open(sheet_path);
    if (!sheet) return 1;
    qn_cue_file* file = list_count(sheet->files) == 1 ? list_item<qn_cue_file>(sheet->files, 0)
                                                      : nullptr;
    if (!file || (found == 0 && qn_scan_swap_extension(file->name ? file->name : u"", s,
                                                       audio_path) != 0)) {
        cue_sheet_free(sheet);
        return 6;
    }
    // The list was created with items of 260 characters, so audio_path must keep exactly that
    // size.
    if (s->cue_covered) qn_list_append(s->cue_covered, audio_path);
    const int32_t tracks = list_count(file->tracks);
    int32_t answer = 0;
    for (int32_t j = 0; j < tracks; ++j) {
        qn_cue_track* track = list_item<qn_cue_track>(file->tracks, j);
        ++s->opened_files;
        cue_track_name(s, sheet, file, track);
        qn_scan_track t = start_track(s, 1, j, -1);
        t.path = audio_path;
        t.ck_id = -1;
        // The entry's times belong to the sheet, while the row names the audio file.
        t.ctime = t.mtime = 0;
        if (const char16_t* performer = cue_performer(sheet, file, track))
            qn_scan_trim_copy(t.artist, performer, kNameChars);
        qn_scan_read_format(0, &t, s);
        if (!cue_track_times(file, j, tracks, &t.begin_time, &t.end_time)) {
            --s->opened_files;
            continue;
        }
        t.id = next_id(s);
        answer = store_song(s, t);
        // 10 is the answer the walk takes as the song limit reached; returned from here, it ends
        // the walk too.
        if (answer == 10) break;
    }
    cue_sheet_free(sheet);
    return answer;
}

int32_t delete_cue_songs_from_media_table(sqlite3_stmt* statement, const char16_t* path) {
    if (!statement || !path) return 1;
    constexpr const char* kTag = "delete_cue_songs_from_media_table";
    qn_musicdb::bind_text16(statement, 1, path, 260, kTag, "path");
    const int32_t step = sqlite3_step(statement);
    // 101 is the success answer, whether or not a row matched; the caller learns that from
    // sqlite3_changes.
    int32_t answer = 101;
    if (step != SQLITE_DONE) {
        qn_musicdb::mark_if_corrupt(step);
        qn_log_error(kTag, "err!!! sqlite3_step stmt fail errcode:%d\n", step);
        answer = 3;
    }
    sqlite3_reset(statement);
    return answer;
}

void qn_scan_adopt_path_case(qn_scan_state* s, const char16_t* audio_path) {
    if (!s || !audio_path) return;
    constexpr const char* kTag = "qn_scan_adopt_path_case";
    qn_musicdb::db_guard guard;
    sqlite3_stmt* select = qn_musicdb::stmt(s->walk_mode == 2 ? 157 : 156);
    sqlite3_stmt* update = qn_musicdb::stmt(s->walk_mode == 2 ? 159 : 158);
    if (!select || !update) return;
    qn_musicdb::bind_like(select, 1, audio_path, 259, kTag);
    char16_t found[260] = {};
    int32_t step;
    // Takes the first stored spelling that is not NULL. If none is found, the update below is left
    // out.
    while ((step = sqlite3_step(select)) == SQLITE_ROW) {
        if (sqlite3_column_type(select, 0) == SQLITE_NULL) continue;
        qn_musicdb::column_text(select, 0, found);
        break;
    }
    qn_musicdb::mark_if_corrupt(step);
    if (found[0]) {
        qn_musicdb::bind_text16(update, 1, found, 260, kTag, "path");
        qn_musicdb::bind_like(update, 2, audio_path, 259, kTag);
        qn_musicdb::mark_if_corrupt(sqlite3_step(update));
    }
    sqlite3_reset(select);
    sqlite3_reset(update);
}

int32_t delete_from_music_db_table(qn_scan_state* s, const char16_t* audio_path, int32_t flag,
                                   int32_t* removed, int32_t) {
    if (!s) return 1;
    if (flag != 0) return 0;
    qn_scan_adopt_path_case(s, audio_path);
    // Held across the delete and the question for its changes, so that no other user of the
    // connection under this lock can run a statement in between and alter the count.
    qn_musicdb::db_guard guard;
    const int32_t r =
        delete_cue_songs_from_media_table(qn_musicdb::stmt(s->walk_mode == 2 ? 105 : 104),
                                          audio_path);
    if (r != 101) return r;
    // Only a row that was there counts out: an audio file the folder does not hold (or one
    // that a second sheet names again) must not lower the counts.
    sqlite3_stmt* st = qn_musicdb::stmt(s->walk_mode == 2 ? 105 : 104);
    if (sqlite3_changes(sqlite3_db_handle(st)) > 0) {
        --s->opened_files;
        if (removed) ++*removed;
    }
    return 0;
}

int32_t qn_scan_drop_cue_covered(qn_scan_state* s) {
    if (!s || !s->cue_covered) return 1;
    int32_t removed = 0;
    int32_t answer = 0;
    const int32_t n = qn_list_get_count(s->cue_covered);
    for (int32_t i = 0; i < n; ++i) {
        const auto* path = static_cast<const char16_t*>(qn_list_get(s->cue_covered, i));
        if (path) answer = delete_from_music_db_table(s, path, 0, &removed, i);
    }
    // Lowered once by the total. The answer returned is that of the last path handled.
    s->inserted -= removed;
    return answer;
}

int32_t qn_scan_add_iso(intptr_t meta, qn_scan_state* s) {
    if (!s) return 1;
    char16_t base[260];
    copy16(base, s->name, 259);
    qn_scan_cut_extension(base);
    char16_t name[260] = {};
    qn_scan_track t = start_track(s, 2, 0, -1);
    // The row points at this local buffer, which is refilled for each track.
    t.name = name;
    tag_text(meta, SA_IMETA_ALBUM, t.album);
    tag_text(meta, SA_IMETA_ARTIST, t.artist);
    if (!t.artist[0]) tag_text(meta, SA_IMETA_ALBUM_ARTIST, t.artist);
    tag_text(meta, SA_IMETA_GENRE, t.genre);
    qn_scan_read_format(meta, &t, s);
    const sa_meta_item* count_item = plain_item(meta, SA_IMETA_TRACK_COUNT);
    int64_t count = count_item ? int64_t(count_item->value) : 0;
    if (count > kMaxIsoTracks) count = kMaxIsoTracks;
    int32_t answer = 0;
    const qn_scan_engine* e = qn_scan_engine_table();
    for (int32_t i = 0; i < count; ++i) {
        ++s->opened_files;
        t.ctime = s->entry_ctime;
        t.mtime = s->entry_mtime;
        t.id = next_id(s);
        // From here the metadata calls answer for this track, counted from 1. Album, artist, genre
        // and format were read before the loop and are shared by all tracks.
        e->meta_select_track(meta, 1, i + 1);
        const char16_t* title = item_text(qn_scan_meta_get(meta, SA_IMETA_TITLE));
        if (title && title[0]) {
            copy16(name, title, 259);
        } else {
            // A track without a title is named by its number and the image: track 7 of "disc.iso"
            // becomes "07-disc". Only two digits are kept, so track 105 gives "05-disc". The 3
            // characters and at most 256 of base fit the 259.
            name[0] = char16_t(u'0' + (i + 1) / 10 % 10);
            name[1] = u'0';
            qn_scan_digit_char((i + 1) % 10, &name[1]);
            name[2] = u'-';
            copy16(name + 3, base, 256);
        }
        // Reset for each track, because item_number leaves the old value when the item is missing
        // and the previous track's number would stay.
        t.cue_id = 0;
        item_number(meta, SA_IMETA_TRACK_NUMBER, &t.cue_id);
        t.dis_id = 0;
        item_number(meta, SA_IMETA_DISC_NUMBER, &t.dis_id);
        t.end_time = -1;
        if (s->read_duration) item_number(meta, SA_IMETA_DURATION, &t.end_time);
        answer = store_song(s, t);
        if (s->walk_mode == 0) {
            store_name_row(s, 9, t.album, t.id);
            store_name_row(s, 11, t.genre, t.id);
            store_name_row(s, 10, t.artist, t.id);
        }
        if (answer == 10) break;
    }
    return answer;
}

int32_t qn_scan_add_playlist_file(qn_scan_state* s) {
    if (!s) return 1;
    qn_scan_track t = start_track(s, 4, -3, -2);
    t.ctime = t.mtime = 0;
    t.id = next_id(s);
    if (s->walk_mode != 0) ++s->file_rows;
    // A library scan stores playlists as kind 13 with a counter of their own, so they do not count
    // as songs; the folder lists store them among the songs.
    if (s->walk_mode == 0) return insert_into_music_db_by_kind(&t, 13, &s->playlist_rows, nullptr, nullptr);
    return store_song(s, t);
}

int32_t qn_scan_add_text_file(qn_scan_state* s) {
    if (!s) return 1;
    qn_scan_track t = start_track(s, 5, -4, -4);
    t.ctime = t.mtime = 0;
    if (s->walk_mode == 0) {
        // The insert gets no counter here, so the id is taken from inserted, which is raised by
        // hand.
        t.id = s->inserted++;
        return insert_into_music_db_by_kind(&t, 20, nullptr, nullptr, nullptr);
    }
    t.id = next_id(s);
    ++s->file_rows;
    return store_song(s, t);
}

int32_t qn_scan_add_folder_row(qn_scan_state* s) {
    if (!s) return 1;
    // The walk has already appended "\*" to the folder's path in s->path, and that form goes into
    // the row.
    qn_scan_track t = start_track(s, 3, -2, -2);
    t.id = next_id(s);
    ++s->folder_rows;
    return store_song(s, t);
}
