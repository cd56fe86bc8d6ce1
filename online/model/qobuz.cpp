// The Qobuz classes: one field table each, and the readers that do more than read members: the
// track (its album reference falls back to the enclosing album), the paged list (it picks its
// container by item class) and the search result.
#include <cstdint>
#include <cstdlib>

#include "online/model/twin_tables.h"

// CLS is expanded where M is used, not here, so each table must sit between its own define and
// undef of CLS. With CLS as qobuz_album_ref, M(title) is the offset of title in that struct; a
// stale CLS with a member of the same name would still compile and give the wrong offset.
#define M(field) offsetof(CLS, field)
// The field count comes from sizeof, so `fields` must be a real array, not a pointer. A templated
// table with a comma in its arguments has to be passed in parentheses, or the preprocessor would
// split it in two.
#define INFO(T, fields, flags, read) MODEL_INFO(T, qobuz, fields, flags, read)

namespace {
// Records given 0 instead, such as the error or the session, are not marked for the object-list
// readers.
constexpr uint32_t L = model_listable;

// Classes the two families share.
INFO(qobuz_review, (note_fields<qobuz_review>), L, nullptr)
INFO(qobuz_artist_bio, (note_fields<qobuz_artist_bio>), L, nullptr)
INFO(qobuz_contributor, (contributor_fields<qobuz_contributor>), L, nullptr)
INFO(qobuz_name, (name_fields<qobuz_name>), L, nullptr)
INFO(qobuz_error, (error_fields<qobuz_error>), 0, nullptr)
INFO(qobuz_subscription, (subscription_fields<qobuz_subscription>), 0, nullptr)
INFO(qobuz_promote, (promote_fields<qobuz_promote>), L, nullptr)
INFO(qobuz_track_sources, (track_sources_fields<qobuz_track_sources, &qobuz_track_class>), L,
     nullptr)
INFO(qobuz_credits, (credits_fields<qobuz_credits, &qobuz_name_class>), L, nullptr)
INFO(qobuz_video, (video_fields<qobuz_video, &qobuz_album_ref_class, &qobuz_artist_ref_class>),
     video_flags, nullptr)

#define CLS qobuz_image_links
const model_field qobuz_image_links_fields[] = {
    f_text(M(name), "name"),   f_text(M(small), "small"),           f_text(M(medium), "medium"),
    f_text(M(large), "large"), f_text(M(extralarge), "extralarge"), f_text(M(mega), "mega"),
};
// Album references, albums and artists nest this record under "image".
INFO(qobuz_image_links, qobuz_image_links_fields, 0, nullptr)
#undef CLS

#define CLS qobuz_album_ref
const model_field qobuz_album_ref_fields[] = {
    f_text(M(id), "id"),
    f_text(M(title), "title"),
    f_text(M(description), "description"),
    f_int(M(released_at), "released_at"),
    f_obj(M(image), "image", &qobuz_image_links_class, false),
};
// The keys id, title, released_at and image also occur in the qobuz_album table, which is why a
// whole album reply can stand in for a track's missing "album". The id is text here, unlike the
// integer ids of tracks and artists.
INFO(qobuz_album_ref, qobuz_album_ref_fields, L, nullptr)
#undef CLS

#define CLS qobuz_artist_ref
const model_field qobuz_artist_ref_fields[] = {f_int(M(id), "id"), f_text(M(name), "name"),
                                               f_int(M(albums_count), "albums_count")};
INFO(qobuz_artist_ref, qobuz_artist_ref_fields, L, nullptr)
#undef CLS

// A track always has an album reference: its own "album", or else the album whose reply holds
// it (album replies list their tracks without "album").
void read_track(const model_info& info, void* self, const cJSON* json, const cJSON* album) {
    auto* track = static_cast<qobuz_track*>(self);
    // This has to run first: it may set playlist_track_ids from the member of that name, and the
    // test below looks at the result. It leaves `album` alone, because that entry has a null key.
    model_read_fields(info, self, json);
    // A playlist's track list names each entry by "playlist_track_id": the id its removal takes.
    if (track->playlist_track_ids == 0) {
        const cJSON* entry = model_member(json, "playlist_track_id");
        // The range is checked on the double, since converting one that does not fit int32_t is
        // undefined. 2147483648 or 0.5 is refused and the field stays 0, while 1.9 is cut to 1. A
        // missing member fails cJSON_IsNumber, which accepts null.
        if (cJSON_IsNumber(entry) && entry->valuedouble >= 1 && entry->valuedouble <= INT32_MAX)
            track->playlist_track_ids = int32_t(entry->valuedouble);
    }
    const cJSON* own = model_member(json, "album");
    // The track's own "album" wins; the enclosing album is used only without one. The track owns
    // the new reference, which destruct reaches through the table's null-key entry.
    track->album = static_cast<qobuz_album_ref*>(
        model_new_filled(&qobuz_album_ref_class, own != nullptr ? own : album, nullptr));
}

#define CLS qobuz_track
// The album entry has no key because read_track fills that field itself, but it must stay in the
// table: clone and destruct learn of the owned object from here.
const model_field qobuz_track_fields[] = {
    f_int(M(id), "id"),
    f_text(M(title), "title"),
    f_int(M(duration), "duration"),
    f_int(M(trackNumber), "trackNumber"),
    f_text(M(copyright), "copyright"),
    f_text(M(version), "version"),
    f_int(M(qobuz_id), "qobuz_id"),
    f_int(M(streamable_at), "streamable_at"),
    f_real(M(maximum_sampling_rate), "maximum_sampling_rate"),
    f_int(M(maximum_bit_depth), "maximum_bit_depth"),
    f_int(M(hires), "hires"),
    f_obj(M(album), nullptr, &qobuz_album_ref_class, true),
    f_obj(M(performer), "performer", &qobuz_artist_ref_class, false),
    f_int(M(playlist_track_ids), "playlist_track_ids"),
    f_text(M(performers), "performers"),
};
// read_track replaces only the reading; clone and destruct still go by the table.
INFO(qobuz_track, qobuz_track_fields, L, read_track)
#undef CLS

#define CLS qobuz_album
const model_field qobuz_album_fields[] = {
    f_text(M(id), "id"),
    f_text(M(title), "title"),
    f_int(M(duration), "duration"),
    f_int(M(tracks_count), "tracks_count"),
    f_text(M(upc), "upc"),
    f_int(M(released_at), "released_at"),
    f_int(M(qobuz_id), "qobuz_id"),
    f_int(M(streamable_at), "streamable_at"),
    f_real(M(popularity), "popularity"),
    f_real(M(maximum_sampling_rate), "maximum_sampling_rate"),
    f_int(M(maximum_bit_depth), "maximum_bit_depth"),
    f_int(M(hires), "hires"),
    f_obj(M(artist), "artist", &qobuz_artist_ref_class, false),
    f_obj(M(image), "image", &qobuz_image_links_class, false),
};
// There is no field for the album's tracks. A qobuz_paged_list with track items takes them from
// the reply's "tracks" member.
INFO(qobuz_album, qobuz_album_fields, L, nullptr)
#undef CLS

#define CLS qobuz_playlist
const model_field qobuz_playlist_fields[] = {
    f_int(M(id), "id"),
    f_text(M(name), "name"),
    f_int(M(duration), "duration"),
    f_int(M(updated_at), "updated_at"),
    f_int(M(tracks_count), "tracks_count"),
    under(f_int(M(owner_id), "id"), "owner"),
    under(f_text(M(owner_name), "name"), "owner"),
    f_int(M(created_at), "created_at"),
    f_int(M(is_published), "is_published"),
    f_first_text(M(image_rectangle), "image_rectangle"),
    f_int(M(is_collaborative), "is_collaborative"),
    f_text(M(description), "description"),
};
// "id" and "name" are each read twice, at the top and under "owner": {"id": 7, "owner": {"id": 9}}
// gives id 7 and owner_id 9. image_rectangle is an array in the reply, of which only the first
// text element is kept.
INFO(qobuz_playlist, qobuz_playlist_fields, L, nullptr)
#undef CLS

#define CLS qobuz_artist
const model_field qobuz_artist_fields[] = {
    f_int(M(id), "id"), f_text(M(name), "name"), f_int(M(albums_count), "albums_count"),
    f_obj(M(image), "image", &qobuz_image_links_class, false)};
INFO(qobuz_artist, qobuz_artist_fields, L, nullptr)
#undef CLS

#define CLS qobuz_related_artist
const model_field qobuz_related_artist_fields[] = {
    f_int(M(id), "id"),
    f_text(M(name), "name"),
    f_text(M(type), "type"),
    f_text(M(url), "url"),
    f_text(M(picture), "picture"),
    f_real(M(popularity), "popularity"),
    f_text(M(banner), "banner"),
    f_text(M(relationType), "relationType"),
};
// picture and banner are plain text members here, where qobuz_artist nests an image links object.
INFO(qobuz_related_artist, qobuz_related_artist_fields, L, nullptr)
#undef CLS

// Paged list: replies nest the page under the member named after the item kind; the whole
// reply goes to every track as its album JSON.
const cJSON* paged_container(const obj_class* item_class, const cJSON* json) {
    // Classes are matched by descriptor address. For track items, {"tracks": {"total": 40,
    // "items": [...]}} yields the inner object, so total becomes 40. An item class without a case
    // here has its page read from the top of the reply.
    if (item_class == &qobuz_track_class) return model_member(json, "tracks");
    if (item_class == &qobuz_album_class) return model_member(json, "albums");
    if (item_class == &qobuz_artist_class) return model_member(json, "artists");
    if (item_class == &qobuz_playlist_class) return model_member(json, "playlists");
    return json;
}

// item_class must already be set in the list when this runs, as it decides both the container and
// the type of the items.
void read_paged_list(const model_info& info, void* self, const cJSON* json, const cJSON*) {
    auto* list = static_cast<qobuz_paged_list*>(self);
    const cJSON* container = paged_container(list->item_class, json);
    // limit, offset, total and source come from the container, not from the reply around it. items
    // and item_class have null keys, so this call does not read them.
    model_read_fields(info, self, container);
    // The last argument is the whole reply, not the container: for an album reply that is the
    // object holding the id, title and image that its tracks lack.
    list->items = qobuz_json_object_list(list->item_class, model_member(container, "items"), json);
}

#define CLS qobuz_paged_list
// items names no nested class because it differs from list to list. The item_class entry lets a
// clone keep the class of its items; the pointer is not owned.
const model_field qobuz_paged_list_fields[] = {
    f_int(M(limit), "limit"),    f_int(M(offset), "offset"),         f_int(M(total), "total"),
    f_text(M(source), "source"), f_objs(M(items), nullptr, nullptr), f_class(M(item_class)),
};
INFO(qobuz_paged_list, qobuz_paged_list_fields, 0, read_paged_list)
#undef CLS

// Search result: every section is read from the whole reply; its paged list picks the member.
void read_search_result(const model_info&, void* self, const cJSON* json, const cJSON*) {
    auto* r = static_cast<qobuz_search_result*>(self);
    // Passing json's "albums" member instead of the whole reply would fail, since read_paged_list
    // would then look for "albums" inside it. The item class goes in with the creation so that it
    // is known before reading starts.
    auto section = [json](const obj_class* item_class) {
        return static_cast<qobuz_paged_list*>(
            model_new_filled(&qobuz_paged_list_class, json, nullptr, item_class));
    };
    // Each section is requested whether or not the reply has its member, matching the `always`
    // flag in the table below.
    r->albums = section(&qobuz_album_class);
    r->artists = section(&qobuz_artist_class);
    r->playlists = section(&qobuz_playlist_class);
    r->tracks = section(&qobuz_track_class);
}

#define CLS qobuz_search_result
// read_search_result never runs the table reader, so these entries serve clone and destruct of the
// four owned lists.
const model_field qobuz_search_result_fields[] = {
    f_obj(M(albums), nullptr, &qobuz_paged_list_class, true),
    f_obj(M(artists), nullptr, &qobuz_paged_list_class, true),
    f_obj(M(playlists), nullptr, &qobuz_paged_list_class, true),
    f_obj(M(tracks), nullptr, &qobuz_paged_list_class, true),
};
INFO(qobuz_search_result, qobuz_search_result_fields, L, read_search_result)
#undef CLS

#define CLS qobuz_file_url
const model_field qobuz_file_url_fields[] = {
    f_text(M(url), "url"),
    f_int(M(track_id), "track_id"),
    f_int(M(duration), "duration"),
    f_int(M(format_id), "format_id"),
    f_text(M(mime_type), "mime_type"),
    f_real(M(sampling_rate), "sampling_rate"),
    f_int(M(bit_depth), "bit_depth"),
};
// sampling_rate is real so that a fraction such as 44.1 survives; bit_depth is a whole number.
INFO(qobuz_file_url, qobuz_file_url_fields, L, nullptr)
#undef CLS

// A login reply nests the user, its credential and the credential's streaming rights; a
// missing level leaves everything below it empty.
#define CLS qobuz_session
#define RIGHT(name) under(f_int(M(name), #name), "user", "credential", "parameters")
const model_field qobuz_session_fields[] = {
    f_text(M(user_auth_token), "user_auth_token"),
    under(f_int(M(id), "id"), "user"),
    under(f_text(M(country_code), "country_code"), "user"),
    under(f_text(M(login), "login"), "user"),
    under(f_text(M(description), "description"), "user", "credential"),
    RIGHT(lossy_streaming),
    RIGHT(lossless_streaming),
    RIGHT(hires_streaming),
    RIGHT(hires_purchases_streaming),
    RIGHT(mobile_streaming),
    RIGHT(offline_streaming),
    RIGHT(hfp_purchase),
};
#undef RIGHT
// RIGHT uses one name for both member and key, so a struct member must be spelled as in the reply:
// RIGHT(hires_streaming) reads user, credential, parameters, hires_streaming. The token sits at
// the top level, and description belongs to the credential, not to the user.
INFO(qobuz_session, qobuz_session_fields, 0, nullptr)
#undef CLS

void track_from_json(qobuz_track* self, const cJSON* json, const cJSON* album) {
    // Takes the enclosing album as a third argument, which the slot generated by MODEL_TABLE_CLASS
    // cannot carry; it passes null there. That is why the track's functions are written by hand.
    model_fill(self, json, album);
}

void* track_construct(void* self, va_list*) {
    static_cast<qobuz_track*>(self)->from_json = track_from_json;
    return self;
}

void* track_destruct(void* self) {
    // Goes through the whole table, so the album reference made by read_track is released along
    // with the members read by key.
    model_release(qobuz_track_info, self);
    return self;
}

void* track_clone(const void* self) { return model_copy(qobuz_track_info, self); }

}  // namespace

// Has the same layout as the descriptors MODEL_TABLE_CLASS produces, with the hand-written track
// functions in place of the generated ones.
const obj_class qobuz_track_class = {sizeof(qobuz_track), track_construct,     track_destruct,
                                     track_clone,         obj_differ_identity, obj_is_exactly};
const obj_class qobuz_paged_list_class =
    paged_list_ops<qobuz_paged_list, &qobuz_paged_list_info>::descriptor();

// These stand outside the unnamed namespace because each expansion opens its own for the functions
// and then defines the class descriptor with external linkage. The empty second argument means
// that from_json is the only slot installed.
MODEL_TABLE_CLASS(qobuz_image_links, )
MODEL_TABLE_CLASS(qobuz_contributor, )
MODEL_TABLE_CLASS(qobuz_album_ref, )
MODEL_TABLE_CLASS(qobuz_artist_ref, )
MODEL_TABLE_CLASS(qobuz_track_sources, )
MODEL_TABLE_CLASS(qobuz_review, )
MODEL_TABLE_CLASS(qobuz_artist_bio, )
MODEL_TABLE_CLASS(qobuz_name, )
MODEL_TABLE_CLASS(qobuz_credits, )
MODEL_TABLE_CLASS(qobuz_album, )
MODEL_TABLE_CLASS(qobuz_playlist, )
MODEL_TABLE_CLASS(qobuz_error, )
MODEL_TABLE_CLASS(qobuz_artist, )
MODEL_TABLE_CLASS(qobuz_related_artist, )
MODEL_TABLE_CLASS(qobuz_subscription, )
MODEL_TABLE_CLASS(qobuz_search_result, )
MODEL_TABLE_CLASS(qobuz_promote, )
MODEL_TABLE_CLASS(qobuz_video, )
MODEL_TABLE_CLASS(qobuz_file_url, )
MODEL_TABLE_CLASS(qobuz_session, )

const model_info* const model_qobuz_infos[] = {
    &qobuz_image_links_info,  &qobuz_contributor_info, &qobuz_album_ref_info,
    &qobuz_artist_ref_info,   &qobuz_track_info,       &qobuz_track_sources_info,
    &qobuz_review_info,       &qobuz_artist_bio_info,  &qobuz_name_info,
    &qobuz_credits_info,      &qobuz_album_info,       &qobuz_playlist_info,
    &qobuz_error_info,        &qobuz_artist_info,      &qobuz_related_artist_info,
    &qobuz_subscription_info, &qobuz_paged_list_info,  &qobuz_search_result_info,
    &qobuz_promote_info,      &qobuz_video_info,       &qobuz_file_url_info,
    &qobuz_session_info,
};
// Taken from the array, so it follows by itself when a record is added. A new class needs its
// INFO, its descriptor and an entry in the list above.
const size_t model_qobuz_info_count = sizeof model_qobuz_infos / sizeof *model_qobuz_infos;
