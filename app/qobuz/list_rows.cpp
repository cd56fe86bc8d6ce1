// Storing a fetched streaming list: the list name chooses the row kind, every model object of
// the answer becomes one qn_media_record row, and the rows go into the key's list table in
// batches so that the row list never holds more than 257 rows. Qobuz track rows also leave an
// INFO_TABLE row for the track information lines.
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "app/qobuz/lists_private.h"
#include "musicdb/musicdb.h"
#include "online/model/model.h"
#include "online/value/value.h"
#include "quarn/host/host.h"
#include "lists/listthread/listthread.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"

namespace {

constexpr const char* kTag = "qn_streaming_rows";
constexpr int32_t kRowsPerChunk = 8;
// add() flushes when its counter goes above this value, not when it reaches it.
constexpr int32_t kBatch = 256;
constexpr int32_t kInsertKind = 26;
constexpr int32_t kInfoKind = 32;

using std::u16string_view;

enum class match { equal, begins, contains };

// One test of the row-kind choice; the service prefix goes before `rest`.
struct kind_rule {
    match how;
    const char16_t* rest;
    list_row_kind kind;
    // Such a rule is skipped for Tidal names, which then go on to the later rules.
    bool qobuz_only;
};

// The order matters: the tests of the whole name or its beginning stand before those that search
// inside it. A name beginning with "qobuz_collect_playlist##" therefore stores playlists even if a
// tracks part follows, which agrees with the request fetch_by_name chooses for it.
constexpr kind_rule kKindRules[] = {
    {match::equal, u"home_tracks", ROWS_TRACKS, false},
    {match::equal, u"collect_tracks", ROWS_TRACKS, false},
    {match::equal, u"home_albums", ROWS_ALBUMS, false},
    {match::equal, u"collect_albums", ROWS_ALBUMS, false},
    {match::begins, u"collect_artist_albums##", ROWS_ALBUMS, false},
    {match::begins, u"home_artist_albums##", ROWS_ALBUMS, true},
    {match::equal, u"home_playlist", ROWS_PLAYLISTS, false},
    {match::equal, u"collect_playlist", ROWS_PLAYLISTS, false},
    {match::begins, u"collect_playlist##", ROWS_PLAYLISTS, false},
    {match::equal, u"collect_artists", ROWS_ARTISTS, false},
    {match::equal, u"home_artists", ROWS_ARTISTS, true},
    {match::contains, u"home_albums_tracks", ROWS_TRACKS, false},
    {match::contains, u"home_playlist_tracks", ROWS_TRACKS, false},
    {match::contains, u"collect_playlist_tracks", ROWS_TRACKS, false},
    {match::contains, u"collect_albums_tracks", ROWS_TRACKS, false},
    {match::contains, u"collect_artist_albums_tracks", ROWS_TRACKS, false},
    {match::contains, u"home_artist_albums_tracks", ROWS_TRACKS, true},
};

bool matches(u16string_view name, match how, const std::u16string& text) {
    switch (how) {
    case match::equal: return name == text;
    case match::begins: return name.substr(0, text.size()) == text;
    case match::contains: return name.find(text) != u16string_view::npos;
    }
    return false;
}

// A search list's own kind with at most one backslash, tracks below it.
list_row_kind search_kind(u16string_view name, const std::u16string& prefix) {
    struct search_row {
        const char16_t* rest;
        list_row_kind kind;
    };
    static constexpr search_row kRows[] = {{u"search_tracks", ROWS_TRACKS},
                                           {u"search_albums", ROWS_ALBUMS},
                                           {u"search_artists", ROWS_ARTISTS},
                                           {u"search_playlist", ROWS_PLAYLISTS}};
    for (const search_row& r : kRows) {
        if (!matches(name, match::begins, prefix + r.rest)) continue;
        // qobuz_search_albums\jazz has one backslash and stores albums; one level deeper, with
        // two, the rows are the tracks of the chosen item.
        return r.kind == ROWS_TRACKS || streaming_backslashes(name) <= 1 ? r.kind : ROWS_TRACKS;
    }
    return ROWS_NONE;
}

// ---- Row content ---------------------------------------------------------------------------
void text16(char16_t* field, int32_t units, const char* text) {
    if (text) qn_utf8_to_utf16(text, field, units);
    field[units - 1] = 0;
}

void text8(char* field, int32_t bytes, const char* text) {
    // snprintf cuts a long text to the field and terminates it; null leaves the field unchanged.
    if (text) std::snprintf(field, size_t(bytes), "%s", text);
}

// The field must have 260 units, because text16 writes the last one.
void decimal(char16_t* field, int64_t value) {
    const std::string digits = std::to_string(value);
    text16(field, 260, digits.c_str());
}

// The row builders start from this because streaming_store_rows hands them an uninitialized
// record; a field they don't set is then zero, and cue_id is -1.
qn_media_record blank_row() {
    qn_media_record row{};
    row.cue_id = -1;
    return row;
}

// The artists' names; with more than one artist each is followed by ",".
std::string artist_names(obj_list* artists) {
    std::string names;
    if (!artists) return names;
    // Decided by the length of the list, not by the names found: two named artists give "A,B,"
    // with the comma at the end, a single one gives "A". Entries without a name are skipped.
    const bool several = artists->count > 1;
    for (obj_list_node* n = artists->head; n; n = n->next) {
        const auto* a = static_cast<const tidal_artist_ref*>(n->element);
        if (!a || !a->name) continue;
        names += a->name;
        if (several) names += ",";
    }
    return names;
}

// Ranks run from 0 for null or an unknown text to 3 for HI_RES, which is also the one value that
// sets the mqa flag.
int32_t tidal_quality(const char* quality, int32_t* mqa) {
    *mqa = 0;
    if (!quality) return 0;
    if (std::strcmp(quality, "HI_RES") == 0) {
        *mqa = 1;
        return 3;
    }
    if (std::strcmp(quality, "LOSSLESS") == 0) return 2;
    return std::strcmp(quality, "HIGH") == 0 ? 1 : 0;
}

// The cast to uint8_t is needed because tolower is undefined for negative char values. After the
// loop one text has ended, and they are equal only if both have: "user" matches "USER", "USERS"
// does not. Two nulls are not equal.
bool equal_ignoring_case(const char* a, const char* b) {
    if (!a || !b) return false;
    for (; *a && *b; ++a, ++b)
        if (std::tolower(uint8_t(*a)) != std::tolower(uint8_t(*b))) return false;
    return *a == *b;
}

}  // namespace

int32_t streaming_backslashes(u16string_view name) {
    int32_t n = 0;
    for (char16_t c : name) n += c == u'\\' ? 1 : 0;
    return n;
}

int32_t streaming_uuid_number(const char* uuid) {
    int32_t value = 0, digits = 0;
    // Characters other than digits are skipped, so "1a2b-34" gives 1234. Stopping at eight digits
    // keeps the value at 99999999 or less, which fits an int32_t. Different uuids can give the
    // same number.
    for (const char* p = uuid; p && *p && digits < 8; ++p) {
        if (*p < '0' || *p > '9') continue;
        value = value * 10 + (*p - '0');
        ++digits;
    }
    return value;
}

list_row_kind streaming_row_kind(const char16_t* name, bool qobuz) {
    if (!name) return ROWS_NONE;
    const std::u16string prefix = qobuz ? u"qobuz_" : u"tidal_";
    const u16string_view n(name);
    for (const kind_rule& r : kKindRules) {
        if (r.qobuz_only && !qobuz) continue;
        if (matches(n, r.how, prefix + r.rest)) return r.kind;
    }
    // Reached only when no rule of the table fits.
    if (n.find(prefix + u"search") != u16string_view::npos) return search_kind(n, prefix);
    return ROWS_NONE;
}

bool tidal_track_row(const tidal_track* t, qn_media_record* row) {
    // Decided before the row is touched: a track that may not be streamed gets no row and no log
    // line.
    if (!t->allowStreaming || !t->streamReady) return false;
    *row = blank_row();
    row->id = t->id;
    decimal(row->path, t->id);
    text16(row->name, 260, t->title);
    if (t->album) {
        text16(row->album, 128, t->album->title);
        text8(row->album_pic_path, 260, t->album->cover);
    }
    text16(row->artist, 128, artist_names(t->artists).c_str());
    // The duration is scaled by 1000, so 245 becomes an end_time of 245000.
    row->end_time = t->duration * 1000;
    row->track_gain = t->replayGain;
    row->track_peak = t->peak;
    row->quality = tidal_quality(t->audioQuality, &row->mqa);
    return true;
}

void tidal_album_row(const tidal_album* a, qn_media_record* row) {
    *row = blank_row();
    row->id = a->id;
    decimal(row->path, a->id);
    text16(row->name, 260, a->title);
    text16(row->artist, 128, artist_names(a->artists).c_str());
    text8(row->album_pic_path, 260, a->cover);
}

void tidal_artist_row(const tidal_artist* a, qn_media_record* row) {
    *row = blank_row();
    row->id = a->id;
    text16(row->name, 260, a->name);
    text8(row->album_pic_path, 260, a->picture);
}

void tidal_playlist_row(const tidal_playlist* p, qn_media_record* row) {
    *row = blank_row();
    // An own playlist takes its row id from the digits of its uuid, since the creator's id would
    // be 0 or the same for all of that user's playlists. Others carry the creator's id. In both
    // cases the playlist itself is identified by the path.
    const bool own = p->creatorId == 0 || equal_ignoring_case(p->type, "USER");
    row->id = own ? streaming_uuid_number(p->uuid) : p->creatorId;
    // The uuid stays single-byte text: the screens hand it back to the service as it is.
    if (p->uuid)
        std::snprintf(reinterpret_cast<char*>(row->path), sizeof row->path, "%s", p->uuid);
    text16(row->name, 260, p->title);
    text16(row->artist, 128, p->creatorName);
    text8(row->album_pic_path, 260, p->image);
}

void qobuz_track_row(const qobuz_track* t, qn_media_record* row) {
    *row = blank_row();
    row->id = t->id;
    decimal(row->path, t->id);
    text16(row->name, 260, t->title);
    if (t->album) {
        text16(row->album, 128, t->album->title);
        const qobuz_image_links* image = t->album->image;
        // The large image is preferred and the small one fills in; if both are null the path stays
        // empty.
        if (image) text8(row->album_pic_path, 260, image->large ? image->large : image->small);
    }
    if (t->performer) text16(row->artist, 128, t->performer->name);
    row->end_time = t->duration * 1000;
    row->sample_rate = int32_t(t->maximum_sampling_rate);
    row->bit_rate = t->maximum_bit_depth;
    // In a playlist's track list: the entry's own id, which a removal from the playlist sends.
    row->ck_id = t->playlist_track_ids;
}

void qobuz_album_row(const qobuz_album* a, int32_t position, qn_media_record* row) {
    *row = blank_row();
    // The album's own id is text and goes into the path; the numeric row id is only its place in
    // the answer, counted from 0.
    row->id = position;
    text16(row->path, 260, a->id);
    text16(row->name, 260, a->title);
    if (a->artist) text16(row->artist, 128, a->artist->name);
    if (a->image) text8(row->album_pic_path, 260, a->image->small);
}

void qobuz_artist_row(const qobuz_artist* a, qn_media_record* row) {
    *row = blank_row();
    row->id = a->id;
    decimal(row->path, a->id);
    text16(row->name, 260, a->name);
    // Takes the first link that is there, in the order large, small, name.
    if (const qobuz_image_links* i = a->image)
        text8(row->album_pic_path, 260, i->large ? i->large : i->small ? i->small : i->name);
}

void qobuz_playlist_row(const qobuz_playlist* p, qn_media_record* row) {
    *row = blank_row();
    // This is the owner's id, so several playlists can share it. The playlist's own id is the
    // decimal text in the path.
    row->id = p->owner_id;
    decimal(row->path, p->id);
    text16(row->name, 260, p->name);
    text16(row->artist, 128, p->owner_name);
    text8(row->album_pic_path, 260, p->image_rectangle);
}

// The track information row of a Qobuz track; the database keeps the first one of an id.
void qobuz_track_info(const qobuz_track* t) {
    // The record borrows its texts from the track and its album, so it must be used while the
    // track is alive; it is gone when this function returns.
    qn_info_record info{};
    info.id = t->id;
    const qobuz_album_ref* album = t->album;
    info.released_at = album ? album->released_at : 0;
    const char* performer = t->performer ? t->performer->name : nullptr;
    // The full performers text wins, and the main performer's name stands in when it is missing.
    // The cast only fits the field's type.
    info.artists = const_cast<char*>(t->performers ? t->performers : performer);
    info.album_id = album ? album->id : nullptr;
    info.album_description = album ? album->description : nullptr;
    qn_insert_into_list_table(kInfoKind, 0, nullptr, &info);
}

// ---- Batches -------------------------------------------------------------------------------
row_batch::row_batch(const char16_t* key, bool retry_last) : retry_last_(retry_last) {
    rows_ = qn_list_create(kRowsPerChunk, int32_t(sizeof(qn_media_record)), kRowsPerChunk);
    qn_media_record keyed{};
    // At most 259 units are copied into a zeroed record, so the key is always terminated.
    std::char_traits<char16_t>::copy(keyed.path, key,
                                     std::min<size_t>(259, std::char_traits<char16_t>::length(key)));
    // Without a row list no table is registered and table_ stays -1; ready() reports either
    // failure, and callers must check it before storing.
    if (rows_) table_ = qn_insert_record(kInsertKind, nullptr, &keyed, 0);
}

// Rows still waiting are dropped here, not stored, so finish() has to be called first.
row_batch::~row_batch() { qn_list_destroy(rows_); }

void row_batch::add(const qn_media_record& row) {
    if (!rows_) return;
    qn_list_append(rows_, &row);
    ++built_;
    // The first flush holds 257 rows, every later one 256.
    if (++since_flush_ > kBatch) {
        flush();
        // The counter restarts at 1, not 0, which makes the later batches one row shorter. 600
        // rows go out as 257 and 256, and finish() stores the remaining 87.
        since_flush_ = 1;
    }
}

int32_t row_batch::flush() {
    if (!rows_ || qn_list_get_count(rows_) == 0) return 0;
    if (sizes_) sizes_->push_back(qn_list_get_count(rows_));
    const int32_t r = qn_insert_into_list_table(kInsertKind, table_, nullptr, rows_);
    // Cleared whatever the insert returned, so the list stays within its bound and no row is sent
    // twice.
    qn_list_clear(rows_);
    return r;
}

void row_batch::finish() {
    // Nothing is left when the last add() has just flushed, as with exactly 257 rows; then there
    // is no insert at all.
    if (!rows_ || qn_list_get_count(rows_) == 0) return;
    if (sizes_) sizes_->push_back(qn_list_get_count(rows_));
    int32_t r = qn_insert_into_list_table(kInsertKind, table_, nullptr, rows_);
    // The rows are cleared only after this, so the second try sends the same ones. Only an insert
    // that still fails is logged.
    if (r != 0 && retry_last_) r = qn_insert_into_list_table(kInsertKind, table_, nullptr, rows_);
    if (r != 0) qn_log_error(kTag, "insert rows fail %d\n", r);
    qn_list_clear(rows_);
}

// ---- Walking an answer ---------------------------------------------------------------------
int32_t streaming_store_rows(const streaming_answer& answer, list_row_kind kind,
                             const char16_t* key) {
    row_batch batch(key, kind == ROWS_PLAYLISTS);
    if (!batch.ready()) return -2;
    int32_t position = 0;
    // The position moves on for skipped objects too, so a Qobuz album after a rejected first item
    // still has position 1.
    for (obj_list_node* node = answer.items ? answer.items->head : nullptr; node;
         node = node->next, ++position) {
        const void* item = node->element;
        qn_media_record row;
        if (!streaming_row_of(answer.qobuz, kind, item, position, &row)) continue;
        batch.add(row);
    }
    // Must run before the table is counted, or the last batch of tracks would be missing from the
    // result.
    batch.finish();
    return kind == ROWS_TRACKS ? qn_get_table_record_count(key) : batch.built();
}

bool streaming_row_of(bool qobuz, list_row_kind kind, const void* item, int32_t position,
                      qn_media_record* row) {
    struct wanted {
        const obj_class* cls;
        const char* complaint;
    };
    // The class to expect is settled first, because the casts further down are unchecked and rely
    // on obj_is_a having passed.
    const wanted w = [&]() -> wanted {
        switch (kind) {
        case ROWS_TRACKS:
            return {qobuz ? &qobuz_track_class : &tidal_track_class, "Wrong track!\n"};
        case ROWS_ALBUMS:
            return {qobuz ? &qobuz_album_class : &tidal_album_class, "Wrong album!\n"};
        case ROWS_PLAYLISTS:
            return {qobuz ? &qobuz_playlist_class : &tidal_playlist_class, "Wrong playlist!\n"};
        case ROWS_ARTISTS:
            return {qobuz ? &qobuz_artist_class : &tidal_artist_class, "Wrong artist!\n"};
        default: return {nullptr, nullptr};
        }
    }();
    // A null item is logged like one of the wrong class. A kind without a class returns false
    // silently.
    if (!w.cls || !item || !obj_is_a(item, w.cls)) {
        if (w.complaint) qn_log_error(kTag, "%s", w.complaint);
        return false;
    }
    switch (kind) {
    case ROWS_TRACKS:
        if (!qobuz) return tidal_track_row(static_cast<const tidal_track*>(item), row);
        qobuz_track_row(static_cast<const qobuz_track*>(item), row);
        // The information row is inserted at once, while the track row itself waits in the batch.
        qobuz_track_info(static_cast<const qobuz_track*>(item));
        return true;
    case ROWS_ALBUMS:
        if (qobuz)
            qobuz_album_row(static_cast<const qobuz_album*>(item), position, row);
        else
            tidal_album_row(static_cast<const tidal_album*>(item), row);
        return true;
    case ROWS_ARTISTS:
        if (qobuz)
            qobuz_artist_row(static_cast<const qobuz_artist*>(item), row);
        else
            tidal_artist_row(static_cast<const tidal_artist*>(item), row);
        return true;
    case ROWS_PLAYLISTS:
        if (qobuz)
            qobuz_playlist_row(static_cast<const qobuz_playlist*>(item), row);
        else
            tidal_playlist_row(static_cast<const tidal_playlist*>(item), row);
        return true;
    default: return false;
    }
}

// ---- The two entry points ------------------------------------------------------------------
int32_t streaming_item_list_load(qn_list_thread* t, const streaming_answer& answer,
                                 qn_listblock_req* r, const char16_t* name) {
    if (!t || !r || !name || !answer.items) return -1;
    // Checked before any row is built, so an outdated answer leaves the table as it is.
    if (qn_list_thread_request_value(t, r->key) > 0) {
        r->type = QN_LISTBLOCK_QUIET;  // a newer request of the key will store its own rows
        return -2;
    }
    // The kind comes from `name`, while the rows are stored under the request's key. A name
    // without a kind stores nothing and ends as a total of 0 and -5.
    const list_row_kind kind = streaming_row_kind(name, answer.qobuz);
    int32_t stored = 0;
    if (kind != ROWS_NONE) {
        stored = streaming_store_rows(answer, kind, r->key);
        // Quiet here as well: with no batch to fill, the total is left as it was.
        if (stored == -2) {
            r->type = QN_LISTBLOCK_QUIET;
            return -2;
        }
    }
    r->total = stored;
    return stored > 0 ? stored : -5;
}

int32_t qn_qobuz_item_list_load(qn_list_thread* t, qobuz_paged_list* list, qn_listblock_req* r,
                                const char16_t* name) {
    if (!list) return -1;
    // Only the items are passed on; the list is not freed here and stays with the caller, which
    // deletes it after the store.
    return streaming_item_list_load(t, {list->items, true}, r, name);
}

int32_t qn_tidal_item_list_load(qn_list_thread* t, tidal_paged_list* list, qn_listblock_req* r,
                                const char16_t* name) {
    if (!list) return -1;
    return streaming_item_list_load(t, {list->items, false}, r, name);
}
