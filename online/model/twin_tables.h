// Field tables of the classes both families share: one table per record shape, made for each
// family's struct (and its nested classes) by a template argument.
#pragma once

#include "online/model/model_private.h"

// Serves reviews and artist biographies alike. Offsets are taken from T for each instantiation, so
// the structs may lay out their members differently as long as these names exist with text type.
template <typename T>
constexpr model_field note_fields[] = {
    f_text(offsetof(T, source), "source"), f_text(offsetof(T, lastUpdated), "lastUpdated"),
    f_text(offsetof(T, text), "text"), f_text(offsetof(T, summary), "summary")};

template <typename T>
constexpr model_field contributor_fields[] = {f_text(offsetof(T, name), "name"),
                                              f_text(offsetof(T, role), "role")};

// Besides standing alone, this is the element table for the contributors of tidal_credits.
template <typename T>
constexpr model_field name_fields[] = {f_text(offsetof(T, name), "name"),
                                       f_int(offsetof(T, id), "id")};

template <typename T>
constexpr model_field error_fields[] = {f_int(offsetof(T, status), "status"),
                                        f_int(offsetof(T, subStatus), "subStatus"),
                                        f_text(offsetof(T, userMessage), "userMessage")};

// Mixes two levels. From {"status": "S", "subscription": {"type": "T", "offlineGracePeriod": 30}}
// the status is read at the top, while type T and the 30 come from the inner object.
template <typename T>
constexpr model_field subscription_fields[] = {
    f_text(offsetof(T, validUntil), "validUntil"),
    f_text(offsetof(T, status), "status"),
    under(f_text(offsetof(T, type), "type"), "subscription"),
    under(f_int(offsetof(T, offlineGracePeriod), "offlineGracePeriod"), "subscription"),
    f_text(offsetof(T, highestSoundQuality), "highestSoundQuality"),
    f_int(offsetof(T, premiumAccess), "premiumAccess"),
    f_int(offsetof(T, canGetTrial), "canGetTrial"),
    f_text(offsetof(T, paymentType), "paymentType"),
};

// The has... flags are stored as int32_t like other integers, so the matching members of T must
// have that width.
template <typename T>
constexpr model_field promote_fields[] = {
    f_text(offsetof(T, name), "name"),
    f_text(offsetof(T, path), "path"),
    f_int(offsetof(T, hasPlaylists), "hasPlaylists"),
    f_int(offsetof(T, hasArtists), "hasArtists"),
    f_int(offsetof(T, hasAlbums), "hasAlbums"),
    f_int(offsetof(T, hasTracks), "hasTracks"),
    f_int(offsetof(T, hasVideos), "hasVideos"),
    f_text(offsetof(T, image), "image"),
};

// The nested class is a template argument because each family has its own track class. The track
// object is made even when "track" is missing.
template <typename T, const obj_class* Track>
constexpr model_field track_sources_fields[] = {f_obj(offsetof(T, track), "track", Track, true),
                                                f_strs(offsetof(T, sources), "sources")};

// Elements are read through the table of Name, for tidal_credits the one with name and id.
template <typename T, const obj_class* Name>
constexpr model_field credits_fields[] = {f_text(offsetof(T, type), "type"),
                                          f_objs(offsetof(T, contributors), "contributors", Name)};

// Videos come wrapped as favourites ("item"), nested in "video", or plain; "sources" always
// sits on the outermost object.
template <typename T, const obj_class* AlbumRef, const obj_class* ArtistRef>
constexpr model_field video_fields[] = {
    from(field_from::wrapper, f_text(offsetof(T, created), "created")),
    f_int(offsetof(T, id), "id"),
    f_text(offsetof(T, title), "title"),
    f_int(offsetof(T, volumeNumber), "volumeNumber"),
    f_int(offsetof(T, trackNumber), "trackNumber"),
    f_text(offsetof(T, releaseDate), "releaseDate"),
    f_text(offsetof(T, imagePath), "imagePath"),
    f_text(offsetof(T, imageId), "imageId"),
    f_int(offsetof(T, duration), "duration"),
    f_text(offsetof(T, quality), "quality"),
    f_int(offsetof(T, streamReady), "streamReady"),
    f_text(offsetof(T, streamStartDate), "streamStartDate"),
    f_int(offsetof(T, allowStreaming), "allowStreaming"),
    f_int(offsetof(T, explicit_), "explicit"),
    f_int(offsetof(T, popularity), "popularity"),
    f_text(offsetof(T, type), "type"),
    f_text(offsetof(T, adsUrl), "adsUrl"),
    f_int(offsetof(T, adsPrePaywallOnly), "adsPrePaywallOnly"),
    f_obj(offsetof(T, album), "album", AlbumRef, true),
    f_objs(offsetof(T, artists), "artists", ArtistRef),
    from(field_from::outermost, f_strs(offsetof(T, sources), "sources")),
};
// With both forms allowed, "item" wins over "video". {"created": "A", "item": {"id": 7},
// "sources": ["s"]} gives created A, id 7 and the source; with "video" in place of "item", id and
// sources are read the same way but created is left unset.
constexpr uint32_t video_flags = model_wrapped | model_video_form | model_listable;

// The class operations of a paged list: construction takes the item class and refuses null.
template <typename T, const model_info* Info>
struct paged_list_ops {
    // Stores over the slots without releasing them, so it suits a list that has not been filled
    // yet.
    static void from_json(T* self, const cJSON* json) { model_fill(self, json, nullptr); }
    // Expects exactly one extra argument, the item class, and keeps it in the list because the
    // family's reader needs it later to make the items.
    static void* construct(void* self, va_list* args) {
        auto* list = static_cast<T*>(self);
        list->item_class = va_arg(*args, const obj_class*);
        if (list->item_class == nullptr) return nullptr;
        list->from_json = from_json;
        return self;
    }
    // Releases the fields only and returns self; the list's own memory is not freed here.
    static void* destruct(void* self) {
        model_release(*Info, self);
        return self;
    }
    // Relies on the class entry in the field table: without it model_copy would pass a null item
    // class and construct would refuse the copy.
    static void* clone(const void* self) { return model_copy(*Info, self); }
    // The values follow the member order of obj_class, so a change to that struct must be matched
    // here.
    static constexpr obj_class descriptor() {
        return {sizeof(T), construct, destruct, clone, obj_differ_identity, obj_is_exactly};
    }
};
