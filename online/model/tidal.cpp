// The Tidal classes: one field table each, in the order the fields are read, and the readers of
// the paged list, the search result and the playback reply, which do more than read members.
#include <cstdlib>
#include <cstring>

#include "online/model/twin_tables.h"

// CLS is looked up where M is used, not here, so each table defines CLS as its struct just before
// and undefines it after. A stale CLS would give offsets of the wrong struct.
#define M(field) offsetof(CLS, field)
// Fills in the tidal family for every table below. Template tables are passed in parentheses
// because the preprocessor would otherwise split track_sources_fields<A, B> into two arguments at
// its comma.
#define INFO(T, fields, flags, read) MODEL_INFO(T, tidal, fields, flags, read)

namespace {
constexpr uint32_t L = model_listable;

// Classes the two families share.
INFO(tidal_review, (note_fields<tidal_review>), L, nullptr)
INFO(tidal_artist_bio, (note_fields<tidal_artist_bio>), L, nullptr)
INFO(tidal_contributor, (contributor_fields<tidal_contributor>), L, nullptr)
INFO(tidal_name, (name_fields<tidal_name>), L, nullptr)
INFO(tidal_error, (error_fields<tidal_error>), 0, nullptr)
INFO(tidal_subscription, (subscription_fields<tidal_subscription>), 0, nullptr)
INFO(tidal_promote, (promote_fields<tidal_promote>), L, nullptr)
INFO(tidal_track_sources, (track_sources_fields<tidal_track_sources, &tidal_track_class>), L,
     nullptr)
INFO(tidal_credits, (credits_fields<tidal_credits, &tidal_name_class>), L, nullptr)
INFO(tidal_video, (video_fields<tidal_video, &tidal_album_ref_class, &tidal_artist_ref_class>),
     video_flags, nullptr)
constexpr uint32_t W = model_wrapped | model_listable;

#define CLS tidal_album_ref
const model_field tidal_album_ref_fields[] = {f_int(M(id), "id"), f_text(M(title), "title"),
                                              f_text(M(cover), "cover")};
// Without the wrapped flag, model_read_fields does not look for an "item" and reads the given
// object directly. This short form serves as the nested album of tracks and videos.
INFO(tidal_album_ref, tidal_album_ref_fields, L, nullptr)
#undef CLS

#define CLS tidal_artist_ref
const model_field tidal_artist_ref_fields[] = {f_int(M(id), "id"), f_text(M(name), "name"),
                                               f_text(M(type), "type")};
// The element class of the "artists" lists in tracks, albums and videos. It is separate from
// tidal_artist, which accepts a wrapper and carries more fields.
INFO(tidal_artist_ref, tidal_artist_ref_fields, L, nullptr)
#undef CLS

#define CLS tidal_track
const model_field tidal_track_fields[] = {
    from(field_from::wrapper, f_text(M(created), "created")),
    f_int(M(id), "id"),
    f_text(M(title), "title"),
    f_int(M(duration), "duration"),
    f_real(M(replayGain), "replayGain"),
    f_real(M(peak), "peak"),
    f_int(M(allowStreaming), "allowStreaming"),
    f_int(M(streamReady), "streamReady"),
    f_text(M(streamStartDate), "streamStartDate"),
    f_int(M(premiumStreamingOnly), "premiumStreamingOnly"),
    f_int(M(trackNumber), "trackNumber"),
    f_int(M(volumeNumber), "volumeNumber"),
    f_text(M(version), "version"),
    f_int(M(popularity), "popularity"),
    f_text(M(copyright), nullptr),
    f_text(M(url), "url"),
    f_text(M(isrc), "isrc"),
    f_int(M(editable), "editable"),
    f_int(M(explicit_), "explicit"),
    f_text(M(audioQuality), "audioQuality"),
    f_obj(M(album), "album", &tidal_album_ref_class, true),
    f_objs(M(artists), "artists", &tidal_artist_ref_class),
};
INFO(tidal_track, tidal_track_fields, W, nullptr)
#undef CLS

#define CLS tidal_album
const model_field tidal_album_fields[] = {
    from(field_from::wrapper, f_text(M(created), "created")),
    f_int(M(id), "id"),
    f_text(M(title), "title"),
    f_int(M(duration), "duration"),
    f_int(M(streamReady), "streamReady"),
    f_text(M(streamStartDate), "streamStartDate"),
    f_int(M(allowStreaming), "allowStreaming"),
    f_int(M(premiumStreamingOnly), "premiumStreamingOnly"),
    f_int(M(numberOfTracks), "numberOfTracks"),
    f_int(M(numberOfVideos), "numberOfVideos"),
    f_int(M(numberOfVolumes), "numberOfVolumes"),
    f_text(M(releaseDate), "releaseDate"),
    f_text(M(copyright), "copyright"),
    f_text(M(type), "type"),
    f_text(M(version), "version"),
    f_text(M(url), "url"),
    f_text(M(cover), "cover"),
    f_text(M(videoCover), "videoCover"),
    f_int(M(explicit_), "explicit"),
    f_text(M(upc), "upc"),
    f_int(M(popularity), "popularity"),
    f_text(M(audioQuality), "audioQuality"),
    f_objs(M(artists), "artists", &tidal_artist_ref_class),
};
// As with tracks, "created" belongs to the wrapper and the rest to the item. Each element of
// "artists" becomes a tidal_artist_ref read through that class's own table.
INFO(tidal_album, tidal_album_fields, W, nullptr)
#undef CLS

#define CLS tidal_playlist
const model_field tidal_playlist_fields[] = {
    from(field_from::wrapper, f_text(M(created2), "created")),
    f_text(M(uuid), "uuid"),
    f_text(M(title), "title"),
    f_int(M(numberOfTracks), "numberOfTracks"),
    f_int(M(numberOfVideos), "numberOfVideos"),
    under(f_int(M(creatorId), "id"), "creator"),
    under(f_text(M(creatorName), "name"), "creator"),
    under(f_text(M(creatorType), "type"), "creator"),
    f_text(M(description), "description"),
    f_int(M(duration), "duration"),
    f_text(M(lastUpdated), "lastUpdated"),
    f_text(M(created), "created"),
    f_text(M(type), "type"),
    f_int(M(publicPlaylist), "publicPlaylist"),
    f_text(M(url), "url"),
    f_text(M(image), "image"),
    f_int(M(popularity), "popularity"),
    f_text(M(etag), nullptr),
};
// Two dates share one key at different levels. From {"created": "A", "item": {"created": "B",
// "creator": {"id": 5}}} come created2 = A, created = B and creatorId = 5; a plain playlist leaves
// created2 unset. The etag has no key and is set through playlist_set_etag, but its entry here is
// what gets it freed and copied.
INFO(tidal_playlist, tidal_playlist_fields, W, nullptr)
#undef CLS

#define CLS tidal_artist
const model_field tidal_artist_fields[] = {
    from(field_from::wrapper, f_text(M(created), "created")),
    f_int(M(id), "id"),
    f_text(M(name), "name"),
    f_text(M(url), "url"),
    f_text(M(picture), "picture"),
    f_int(M(popularity), "popularity"),
};
// A plain artist leaves "created" as constructed, since that field is read only from the object
// around an "item".
INFO(tidal_artist, tidal_artist_fields, W, nullptr)
#undef CLS

#define CLS tidal_related_artist
const model_field tidal_related_artist_fields[] = {
    f_int(M(id), "id"),
    f_text(M(name), "name"),
    f_text(M(type), "type"),
    f_text(M(url), "url"),
    f_text(M(picture), "picture"),
    f_int(M(popularity), "popularity"),
    f_text(M(banner), "banner"),
    f_text(M(relationType), "relationType"),
};
// Not a wrapped class, so its fields come straight from the object given, even if that object
// holds an "item".
INFO(tidal_related_artist, tidal_related_artist_fields, L, nullptr)
#undef CLS

// Paged list: the items are of the class it was made with.
void read_paged_list(const model_info& info, void* self, const cJSON* json, const cJSON*) {
    auto* list = static_cast<tidal_paged_list*>(self);
    // The generic pass fills the counters and the source. It skips items, whose key is null, and
    // leaves item_class as construct stored it, which the next step depends on.
    model_read_fields(info, self, json);
    // The element class differs from list to list, so it cannot stand in the shared table and is
    // taken from the object. The list made here belongs to the paged list and is deleted by
    // model_release.
    list->items = tidal_json_object_list(list->item_class, model_member(json, "items"));
}

#define CLS tidal_paged_list
// The last two entries are not for reading. The items entry lets release delete the list and copy
// clone it; the class entry lets model_copy hand the item class to the new list's construct.
const model_field tidal_paged_list_fields[] = {
    f_int(M(limit), "limit"),
    f_int(M(offset), "offset"),
    f_int(M(totalNumberOfItems), "totalNumberOfItems"),
    f_text(M(source), "source"),
    f_objs(M(items), nullptr, nullptr),
    f_class(M(item_class)),
};
INFO(tidal_paged_list, tidal_paged_list_fields, 0, read_paged_list)
#undef CLS

// Search result: five sections, each a paged list (made even when its member is missing),
// and a top hit whose class the exact upper-case "type" names.
struct search_section {
    // Byte offset of the section's pointer within tidal_search_result, so that one loop can store
    // all the sections.
    size_t offset;
    const char* key;
    const char* hit_type;
    // Used twice: for the elements of the section's list and for the top hit when hit_type
    // matches.
    const obj_class* item_class;
};
// Drives both loops of read_search_result. A further section also needs an entry in
// tidal_search_result_fields, or its list would be neither released nor copied.
const search_section kSearchSections[] = {
    {offsetof(tidal_search_result, albums), "albums", "ALBUMS", &tidal_album_class},
    {offsetof(tidal_search_result, artists), "artists", "ARTISTS", &tidal_artist_class},
    {offsetof(tidal_search_result, playlists), "playlists", "PLAYLISTS", &tidal_playlist_class},
    {offsetof(tidal_search_result, tracks), "tracks", "TRACKS", &tidal_track_class},
    {offsetof(tidal_search_result, videos), "videos", "VIDEOS", &tidal_video_class},
};

// Takes the place of the generic pass, which could not supply an item class to the section lists;
// hence the null keys in this class's field table.
void read_search_result(const model_info&, void* self, const cJSON* json, const cJSON*) {
    auto* result = static_cast<tidal_search_result*>(self);
    // The item class goes through obj_new to the list's construct, and then the list reads itself
    // from the section's object. A missing section is filled from null.
    for (const search_section& s : kSearchSections)
        *reinterpret_cast<void**>(reinterpret_cast<char*>(self) + s.offset) = model_new_filled(
            &tidal_paged_list_class, model_member(json, s.key), nullptr, s.item_class);
    const cJSON* hit = model_member(json, "topHit");
    const cJSON* type = model_member(hit, "type");
    // Without a usable type there is no telling which class to make, so topHit stays as
    // constructed while the five sections are kept.
    if (!cJSON_IsString(type) || type->valuestring == nullptr) return;
    for (const search_section& s : kSearchSections) {
        if (std::strcmp(type->valuestring, s.hit_type) != 0) continue;
        // {"type": "TRACKS", "value": {"id": 7}} makes a tidal_track with id 7. A type matching no
        // row, "tracks" included, ends the loop without a top hit.
        result->topHit = model_new_filled(s.item_class, model_member(hit, "value"), nullptr);
        return;
    }
}

#define CLS tidal_search_result
// topHit names no nested class because it varies by reply. Release and copy don't need one: they
// pass the pointer to obj_delete and obj_clone without consulting the table's class.
const model_field tidal_search_result_fields[] = {
    f_obj(M(albums), nullptr, &tidal_paged_list_class, true),
    f_obj(M(artists), nullptr, &tidal_paged_list_class, true),
    f_obj(M(playlists), nullptr, &tidal_paged_list_class, true),
    f_obj(M(tracks), nullptr, &tidal_paged_list_class, true),
    f_obj(M(videos), nullptr, &tidal_paged_list_class, true),
    f_obj(M(topHit), nullptr, nullptr, false),
};
INFO(tidal_search_result, tidal_search_result_fields, L, read_search_result)
#undef CLS

// Playback comes in two forms: a list of "urls" (the first is the one to play) with the asset
// members, or a single "url" with its "soundQuality".
void read_playback(const model_info&, void* self, const cJSON* json, const cJSON*) {
    auto* p = static_cast<tidal_playback*>(self);
    // The form is chosen by whether "urls" is found, not by its contents: an empty array still
    // takes this branch and leaves url unset, even if a single "url" is present too.
    if (const cJSON* urls = model_member(json, "urls")) {
        p->urls = model_string_list(urls);
        p->assetPresentation = model_text_of(model_member(json, "assetPresentation"));
        p->securityType = model_text_of(model_member(json, "securityType"));
        p->securityToken = model_text_of(model_member(json, "securityToken"));
        // The url is a separate copy of the first entry, because model_release frees url and
        // deletes the urls list independently; sharing the text would free it twice.
        if (p->urls != nullptr && p->urls->count > 0)
            p->url = model_copy_text(static_cast<obj_string*>(p->urls->get(p->urls, 0))->text);
        p->audioQuality = model_text_of(model_member(json, "audioQuality"));
    } else {
        p->url = model_text_of(model_member(json, "url"));
        p->playTimeLeftInMinutes = model_int_of(model_member(json, "playTimeLeftInMinutes"));
        p->encryptionKey = model_text_of(model_member(json, "encryptionKey"));
        // The single form's "soundQuality" goes into the same field as the list form's
        // "audioQuality", so callers read one member whichever form arrived.
        p->audioQuality = model_text_of(model_member(json, "soundQuality"));
    }
    // These two members are read alike for both forms.
    p->trackId = model_int_of(model_member(json, "trackId"));
    p->codec = model_text_of(model_member(json, "codec"));
}

#define CLS tidal_playback
// No entry has a key since read_playback does all the reading. The table exists for release and
// copy, so an owned member added to the reader must be listed here as well.
const model_field tidal_playback_fields[] = {
    f_text(M(url), nullptr),
    f_int(M(trackId), nullptr),
    f_int(M(playTimeLeftInMinutes), nullptr),
    f_text(M(audioQuality), nullptr),
    f_text(M(encryptionKey), nullptr),
    f_text(M(codec), nullptr),
    f_strs(M(urls), nullptr),
    f_text(M(assetPresentation), nullptr),
    f_text(M(securityType), nullptr),
    f_text(M(securityToken), nullptr),
};
INFO(tidal_playback, tidal_playback_fields, L, read_playback)
#undef CLS

#define CLS tidal_session
const model_field tidal_session_fields[] = {f_int(M(userId), "userId"),
                                            f_text(M(sessionId), "sessionId"),
                                            f_text(M(countryCode), "countryCode")};
// No flags: neither an "item" nor a "video" object is looked into.
INFO(tidal_session, tidal_session_fields, 0, nullptr)
#undef CLS

void playlist_set_etag(tidal_playlist* self, const char* text) {
    // The old etag is freed before the copy is made, so text must not point into it. The field
    // always holds its own copy, which model_release later frees.
    std::free(self->etag);
    self->etag = model_copy_text(text);
}

}  // namespace

// Built apart from the classes below because its construct must receive an item class.
const obj_class tidal_paged_list_class =
    paged_list_ops<tidal_paged_list, &tidal_paged_list_info>::descriptor();

// The second argument carries extra set-up statements, empty for all but the playlist, which
// installs its set_etag method. A class declared here also needs its info in the array that
// follows, or model_info_of won't find it and model_fill returns without reading.
MODEL_TABLE_CLASS(tidal_album_ref, )
MODEL_TABLE_CLASS(tidal_artist_ref, )
MODEL_TABLE_CLASS(tidal_track, )
MODEL_TABLE_CLASS(tidal_contributor, )
MODEL_TABLE_CLASS(tidal_track_sources, )
MODEL_TABLE_CLASS(tidal_album, )
MODEL_TABLE_CLASS(tidal_review, )
MODEL_TABLE_CLASS(tidal_artist_bio, )
MODEL_TABLE_CLASS(tidal_name, )
MODEL_TABLE_CLASS(tidal_credits, )
MODEL_TABLE_CLASS(tidal_playlist, obj->set_etag = playlist_set_etag;)
MODEL_TABLE_CLASS(tidal_error, )
MODEL_TABLE_CLASS(tidal_artist, )
MODEL_TABLE_CLASS(tidal_related_artist, )
MODEL_TABLE_CLASS(tidal_subscription, )
MODEL_TABLE_CLASS(tidal_search_result, )
MODEL_TABLE_CLASS(tidal_promote, )
MODEL_TABLE_CLASS(tidal_playback, )
MODEL_TABLE_CLASS(tidal_video, )
MODEL_TABLE_CLASS(tidal_session, )

const model_info* const model_tidal_infos[] = {
    &tidal_album_ref_info,   &tidal_artist_ref_info,     &tidal_track_info,
    &tidal_contributor_info, &tidal_track_sources_info,  &tidal_album_info,
    &tidal_review_info,      &tidal_artist_bio_info,     &tidal_name_info,
    &tidal_credits_info,     &tidal_playlist_info,       &tidal_error_info,
    &tidal_artist_info,      &tidal_related_artist_info, &tidal_subscription_info,
    &tidal_paged_list_info,  &tidal_search_result_info,  &tidal_promote_info,
    &tidal_playback_info,    &tidal_video_info,          &tidal_session_info,
};
// Derived from the array, so adding an entry adjusts the search in model_info_of by itself. With
// 21 pointers of 8 bytes it is 168 / 8 = 21.
const size_t model_tidal_info_count = sizeof model_tidal_infos / sizeof *model_tidal_infos;
