// Model classes of the streaming services: the value objects (online/value) that Tidal and Qobuz
// JSON replies are read into. Every class is made with obj_new and filled once with its
// from_json; images are filled with set_uuid, set_data and set_size instead, and paged lists are
// made with the class of their items. Readers never fail: a member that is missing or of another
// kind leaves its field empty (0, 0.0 or null). Objects own every text, object and list they hold.
#pragma once

#include <cstdint>

#include "online/value/value.h"

// Declares the records that Tidal and Qobuz replies are read into, with the getters that do the
// reading. Each record starts with its class pointer, which lets generic object code tell what it
// holds, and carries its operations as function pointers that take the object itself as first
// argument. Field groups common to both families come from macros that are dropped again once the
// structs are declared. The class lists near the end then declare one handle per record, and that
// handle is what obj_new and the object list readers take.
struct cJSON;

// ---------------------------------------------------------------------------------------------
// JSON getters, one set per family (the two behave identically). Member names are looked up
// without regard to letter case; a null object finds nothing.

int32_t tidal_json_get_int(const cJSON* object, const char* name);
// Only a JSON number counts here: true gives 0.0, although the int getter answers 1 for it.
double tidal_json_get_double(const cJSON* object, const char* name);
char* tidal_json_get_string(const cJSON* object, const char* name);  // malloc'd copy or null
// Null only when the array is null or the list can't be made; otherwise the caller owns the list
// and its strings.
obj_list* tidal_json_string_list(const cJSON* array);
// cls must be a listable Tidal class; a Qobuz class gives null, not an empty list.
obj_list* tidal_json_object_list(const obj_class* cls, const cJSON* array);

int32_t qobuz_json_get_int(const cJSON* object, const char* name);
double qobuz_json_get_double(const cJSON* object, const char* name);
// The result is malloc'd and belongs to the caller, like that of the Tidal getter.
char* qobuz_json_get_string(const cJSON* object, const char* name);
obj_list* qobuz_json_string_list(const cJSON* array);
// album is the JSON of the album around the array and is handed to the filling of each element. It
// matters for tracks, which inside an album reply may have no album member of their own.
obj_list* qobuz_json_object_list(const obj_class* cls, const cJSON* array, const cJSON* album);

// Image save answers: 0 saved (or left alone), 14 no data or path, 5 not created or not
// written whole (a partial file is removed). set_data answers 12 when it can't allocate.
#define MODEL_IMAGE_RECORD(T)                                        \
    const obj_class* cls;                                            \
    char* uuid;                                                      \
    uint8_t* data;                                                   \
    int32_t dataSize;                                                \
    int32_t width;                                                   \
    int32_t height;                                                  \
    int32_t (*set_data)(T * self, const void* bytes, int32_t count); \
    void (*set_uuid)(T * self, const char* text);                    \
    void (*set_size)(T * self, int32_t width, int32_t height);       \
    int32_t (*save)(T * self, const char* path, int32_t overwrite)

// Leaves out the closing semicolon, which each use adds, while the record bodies below bring their
// own.
#define MODEL_READER(T) void (*from_json)(T * self, const cJSON* json)

// Record bodies the two families share.
#define MODEL_NOTE_RECORD char *source, *lastUpdated, *text, *summary;  // reviews and biographies
#define MODEL_CONTRIBUTOR_RECORD char *name, *role;
#define MODEL_NAME_RECORD \
    char* name;           \
    int32_t id;
// A status of 0 can also mean that the reply had no such member.
#define MODEL_ERROR_RECORD \
    int32_t status;        \
    int32_t subStatus;     \
    char* userMessage;
// The yes or no members are integers: the int getter turns JSON true into 1 and false or a missing
// member into 0.
#define MODEL_SUBSCRIPTION_RECORD \
    char* validUntil;             \
    char* status;                 \
    char* type;                   \
    int32_t offlineGracePeriod;   \
    char* highestSoundQuality;    \
    int32_t premiumAccess;        \
    int32_t canGetTrial;          \
    char* paymentType;
#define MODEL_PROMOTE_RECORD \
    char* name;              \
    char* path;              \
    int32_t hasPlaylists;    \
    int32_t hasArtists;      \
    int32_t hasAlbums;       \
    int32_t hasTracks;       \
    int32_t hasVideos;       \
    char* image;
// The album reference type is the one difference between the families' video records, hence the
// parameter. A field added here appears in both, so both readers are affected.
#define MODEL_VIDEO_RECORD(ALBUM_REF)             \
    char* created;                                \
    int32_t id;                                   \
    char* title;                                  \
    int32_t volumeNumber;                         \
    int32_t trackNumber;                          \
    char* releaseDate;                            \
    char* imagePath;                              \
    char* imageId;                                \
    int32_t duration;                             \
    char* quality;                                \
    int32_t streamReady;                          \
    char* streamStartDate;                        \
    int32_t allowStreaming;                       \
    int32_t explicit_; /* "explicit" */           \
    int32_t popularity;                           \
    char* type;                                   \
    char* adsUrl;                                 \
    int32_t adsPrePaywallOnly;                    \
    obj_list* artists; /* of artist references */ \
    ALBUM_REF* album;  /* always made */          \
    obj_list* sources; /* of obj_string, from the outermost object */

// ---------------------------------------------------------------------------------------------
// Tidal

struct tidal_image {
    // set_data copies the bytes and frees the earlier ones. After a set with count 0, data is
    // non-null and dataSize is 0, so save writes an empty file; before the first successful set,
    // save answers 14. With overwrite at 0, a file that can already be opened is left alone and
    // the answer is 0.
    MODEL_IMAGE_RECORD(tidal_image);
};

// The short form of an album that tracks and videos hold, with its own class handle; it is no
// prefix of tidal_album and must not be cast to one.
struct tidal_album_ref {
    const obj_class* cls;
    int32_t id;
    char* title;
    char* cover;
    MODEL_READER(tidal_album_ref);
};

// Numbers and flags can't show whether the reply had them: a missing popularity and a popularity
// of 0 read the same. Texts can, since a missing one is null and an empty one is not.
struct tidal_track {
    const obj_class* cls;
    char* created;
    int32_t id;
    char* title;
    int32_t duration;
    double replayGain;
    double peak;
    int32_t allowStreaming;
    int32_t streamReady;
    char* streamStartDate;
    int32_t premiumStreamingOnly;
    int32_t trackNumber;
    int32_t volumeNumber;
    char* version;
    int32_t popularity;
    char* copyright;  // not in replies; the cache fills it
    char* url;
    char* isrc;
    int32_t editable;
    // The underscore is needed because explicit is a C++ keyword; the JSON member has none.
    int32_t explicit_;  // "explicit"
    char* audioQuality;
    // May be null when the reply has no artists, so test it before walking; the album below needs
    // no such test.
    obj_list* artists;       // of tidal_artist_ref
    tidal_album_ref* album;  // always made
    MODEL_READER(tidal_track);
};

struct tidal_contributor {
    const obj_class* cls;
    MODEL_CONTRIBUTOR_RECORD
    MODEL_READER(tidal_contributor);
};

// Wraps a track together with its source texts. The wrapper owns both, so a track taken from it
// lives only as long as the wrapper.
struct tidal_track_sources {
    const obj_class* cls;
    tidal_track* track;  // always made
    obj_list* sources;   // of obj_string
    MODEL_READER(tidal_track_sources);
};

struct tidal_album {
    const obj_class* cls;
    char* created;
    int32_t id;
    char* title;
    int32_t duration;
    int32_t streamReady;
    char* streamStartDate;
    int32_t allowStreaming;
    int32_t premiumStreamingOnly;
    int32_t numberOfTracks;
    int32_t numberOfVideos;
    int32_t numberOfVolumes;
    char* releaseDate;
    char* copyright;
    char* type;
    char* version;
    char* url;
    // Cover members are texts; picture bytes live in a separate tidal_image.
    char* cover;
    char* videoCover;
    int32_t explicit_;
    char* upc;
    int32_t popularity;
    char* audioQuality;
    obj_list* artists;  // of tidal_artist_ref
    MODEL_READER(tidal_album);
};

// Has the same fields as tidal_artist_bio but a class handle of its own, so an exact class test
// keeps the two apart.
struct tidal_review {
    const obj_class* cls;
    MODEL_NOTE_RECORD
    MODEL_READER(tidal_review);
};

struct tidal_name {
    const obj_class* cls;
    MODEL_NAME_RECORD
    MODEL_READER(tidal_name);
};

struct tidal_credits {
    const obj_class* cls;
    char* type;
    // The items are tidal_name, not tidal_contributor, so they carry an id and no role; the role
    // is the type of the credits record around them.
    obj_list* contributors;  // of tidal_name
    MODEL_READER(tidal_credits);
};

// Holds two creation texts: created belongs to the playlist itself and created2 to the wrapper
// around it in a favourites reply.
struct tidal_playlist {
    const obj_class* cls;
    char* created2;  // "created" of the favourite wrapper
    char* uuid;
    char* title;
    int32_t numberOfTracks;
    int32_t numberOfVideos;
    int32_t creatorId;
    char* creatorName;
    char* creatorType;
    char* description;
    int32_t duration;
    char* lastUpdated;
    char* created;
    char* type;
    int32_t publicPlaylist;
    char* url;
    char* image;
    int32_t popularity;
    char* etag;  // the reply's ETag header, set by the request
    // The ETag arrives in the reply's header and not in its JSON, so it is set by this separate
    // call.
    void (*set_etag)(tidal_playlist* self, const char* text);
    MODEL_READER(tidal_playlist);
};

struct tidal_error {
    const obj_class* cls;
    MODEL_ERROR_RECORD
    MODEL_READER(tidal_error);
};

struct tidal_artist_ref {
    const obj_class* cls;
    int32_t id;
    char* name;
    char* type;
    MODEL_READER(tidal_artist_ref);
};

struct tidal_artist {
    const obj_class* cls;
    char* created;
    int32_t id;
    char* name;
    char* url;
    char* picture;
    int32_t popularity;
    MODEL_READER(tidal_artist);
};

struct tidal_artist_bio {
    const obj_class* cls;
    MODEL_NOTE_RECORD
    MODEL_READER(tidal_artist_bio);
};

struct tidal_related_artist {
    const obj_class* cls;
    int32_t id;
    char* name;
    char* type;
    char* url;
    char* picture;
    // An int here but a double in qobuz_related_artist, so code shared between the families must
    // not assume one type.
    int32_t popularity;
    char* banner;
    char* relationType;
    MODEL_READER(tidal_related_artist);
};

struct tidal_subscription {
    const obj_class* cls;
    MODEL_SUBSCRIPTION_RECORD
    MODEL_READER(tidal_subscription);
};

// One page of a longer result. The item class is given to obj_new and must be known before
// from_json runs, because the JSON alone doesn't say which class the items are.
struct tidal_paged_list {
    const obj_class* cls;
    int32_t limit;
    int32_t offset;
    int32_t totalNumberOfItems;
    char* source;
    obj_list* items;
    // Points at a constant class handle, which the list uses but must not free.
    const obj_class* item_class;
    MODEL_READER(tidal_paged_list);
};

struct tidal_search_result {
    const obj_class* cls;
    tidal_paged_list* albums;  // the five sections are always made
    tidal_paged_list* artists;
    tidal_paged_list* playlists;
    tidal_paged_list* tracks;
    tidal_paged_list* videos;
    // The class must be tested before a cast, since the pointer itself says nothing about the
    // type. It is null when the reply has no top hit.
    void* topHit;  // tidal_album, _artist, _playlist, _track or _video (tell with obj_is_a)
    MODEL_READER(tidal_search_result);
};

struct tidal_promote {
    const obj_class* cls;
    MODEL_PROMOTE_RECORD
    MODEL_READER(tidal_promote);
};

struct tidal_playback {
    const obj_class* cls;
    char* url;
    int32_t trackId;
    int32_t playTimeLeftInMinutes;
    char* audioQuality;
    char* encryptionKey;
    char* codec;
    // Stands beside the single url above; either may be empty, so test before use.
    obj_list* urls;  // of obj_string
    char* assetPresentation;
    char* securityType;
    char* securityToken;
    MODEL_READER(tidal_playback);
};

struct tidal_video {
    const obj_class* cls;
    // Expands to the shared video fields with a Tidal album reference in album.
    MODEL_VIDEO_RECORD(tidal_album_ref)
    MODEL_READER(tidal_video);
};

struct tidal_session {
    const obj_class* cls;
    int32_t userId;
    char* sessionId;
    char* countryCode;
    MODEL_READER(tidal_session);
};

// ---------------------------------------------------------------------------------------------
// Qobuz

struct qobuz_image {
    // Made from the same templates as tidal_image and with the same behaviour, but a different
    // class: comparing one of each answers 1 even when width and height agree.
    MODEL_IMAGE_RECORD(qobuz_image);
};

// Holds links as texts, one for each size, and no picture bytes. Sizes that a reply leaves out
// stay null, so a caller needs a fallback.
struct qobuz_image_links {
    const obj_class* cls;
    char* name;
    char* small;
    char* medium;
    char* large;
    char* extralarge;
    char* mega;
    MODEL_READER(qobuz_image_links);
};

struct qobuz_contributor {
    const obj_class* cls;
    MODEL_CONTRIBUTOR_RECORD
    MODEL_READER(qobuz_contributor);
};

struct qobuz_album_ref {
    const obj_class* cls;
    char* id;  // album ids are texts
    char* title;
    char* description;
    // Dates of this family are mostly integers, where Tidal has texts. The int getter holds a
    // larger value at 2147483647.
    int32_t released_at;
    // Not marked as always made, so test for null before reading a link.
    qobuz_image_links* image;
    MODEL_READER(qobuz_album_ref);
};

struct qobuz_artist_ref {
    const obj_class* cls;
    int32_t id;
    char* name;
    int32_t albums_count;
    MODEL_READER(qobuz_artist_ref);
};

struct qobuz_track {
    const obj_class* cls;
    int32_t id;
    char* title;
    int32_t duration;
    int32_t trackNumber;
    char* copyright;
    char* version;
    int32_t qobuz_id;
    int32_t streamable_at;
    double maximum_sampling_rate;
    int32_t maximum_bit_depth;
    int32_t hires;
    qobuz_album_ref* album;  // always made: "album", or else the enclosing album's JSON
    // An object with an id and name, while performers below is a single text.
    qobuz_artist_ref* performer;
    int32_t playlist_track_ids;
    char* performers;
    // Takes the enclosing album as an extra argument, so it can't be called through the
    // one-argument reader type of the other records. When json has no album member, the album
    // field is filled from this argument.
    void (*from_json)(qobuz_track* self, const cJSON* json, const cJSON* album);
};

struct qobuz_track_sources {
    const obj_class* cls;
    qobuz_track* track;  // always made
    obj_list* sources;
    MODEL_READER(qobuz_track_sources);
};

struct qobuz_review {
    const obj_class* cls;
    MODEL_NOTE_RECORD
    MODEL_READER(qobuz_review);
};

struct qobuz_name {
    const obj_class* cls;
    MODEL_NAME_RECORD
    MODEL_READER(qobuz_name);
};

struct qobuz_credits {
    const obj_class* cls;
    char* type;
    // As in the Tidal record, the items are names with an id, not contributors with a role.
    obj_list* contributors;  // of qobuz_name
    MODEL_READER(qobuz_credits);
};

struct qobuz_album {
    const obj_class* cls;
    // A text, as in qobuz_album_ref; the separate qobuz_id is an int, so the two can't be
    // exchanged.
    char* id;
    char* title;
    int32_t duration;
    int32_t tracks_count;
    char* upc;
    int32_t released_at;
    int32_t qobuz_id;
    int32_t streamable_at;
    double popularity;
    double maximum_sampling_rate;
    int32_t maximum_bit_depth;
    int32_t hires;
    qobuz_artist_ref* artist;
    qobuz_image_links* image;
    MODEL_READER(qobuz_album);
};

struct qobuz_playlist {
    const obj_class* cls;
    // Playlists are known by an int here and by a uuid text in tidal_playlist.
    int32_t id;
    char* name;
    int32_t duration;
    int32_t updated_at;
    int32_t tracks_count;
    int32_t owner_id;
    char* owner_name;
    int32_t created_at;
    int32_t is_published;
    char* image_rectangle;  // the first text of "image_rectangle"
    int32_t is_collaborative;
    char* description;
    MODEL_READER(qobuz_playlist);
};

struct qobuz_error {
    const obj_class* cls;
    MODEL_ERROR_RECORD
    MODEL_READER(qobuz_error);
};

struct qobuz_artist {
    const obj_class* cls;
    int32_t id;
    char* name;
    int32_t albums_count;
    qobuz_image_links* image;
    MODEL_READER(qobuz_artist);
};

struct qobuz_artist_bio {
    const obj_class* cls;
    MODEL_NOTE_RECORD
    MODEL_READER(qobuz_artist_bio);
};

struct qobuz_related_artist {
    const obj_class* cls;
    int32_t id;
    char* name;
    char* type;
    char* url;
    char* picture;
    // A double here, unlike the int of the Tidal record.
    double popularity;
    char* banner;
    char* relationType;
    MODEL_READER(qobuz_related_artist);
};

struct qobuz_subscription {
    const obj_class* cls;
    MODEL_SUBSCRIPTION_RECORD
    MODEL_READER(qobuz_subscription);
};

// Works like tidal_paged_list, but the full count is called total. The item class is again
// required at construction.
struct qobuz_paged_list {
    const obj_class* cls;
    int32_t limit;
    int32_t offset;
    int32_t total;
    char* source;
    obj_list* items;
    const obj_class* item_class;
    MODEL_READER(qobuz_paged_list);
};

// Has neither a videos section nor a top hit, so code written for the Tidal result can't be
// carried over unchanged.
struct qobuz_search_result {
    const obj_class* cls;
    qobuz_paged_list* albums;  // the four sections are always made
    qobuz_paged_list* artists;
    qobuz_paged_list* playlists;
    qobuz_paged_list* tracks;
    MODEL_READER(qobuz_search_result);
};

struct qobuz_promote {
    const obj_class* cls;
    MODEL_PROMOTE_RECORD
    MODEL_READER(qobuz_promote);
};

struct qobuz_video {
    const obj_class* cls;
    // The same video fields as for Tidal, with album pointing to a qobuz_album_ref, whose id is a
    // text.
    MODEL_VIDEO_RECORD(qobuz_album_ref)
    MODEL_READER(qobuz_video);
};

struct qobuz_file_url {
    const obj_class* cls;
    char* url;
    int32_t track_id;
    int32_t duration;
    int32_t format_id;
    char* mime_type;
    double sampling_rate;
    int32_t bit_depth;
    MODEL_READER(qobuz_file_url);
};

struct qobuz_session {
    const obj_class* cls;
    int32_t id;
    char* user_auth_token;
    char* country_code;
    char* login;
    char* description;
    // This and the members below are integers, so a right that the reply doesn't mention reads as
    // 0, the same as false.
    int32_t lossy_streaming;
    int32_t lossless_streaming;
    int32_t hires_streaming;
    int32_t hires_purchases_streaming;
    int32_t mobile_streaming;
    int32_t offline_streaming;
    int32_t hfp_purchase;
    MODEL_READER(qobuz_session);
};

#undef MODEL_READER
#undef MODEL_NOTE_RECORD
#undef MODEL_CONTRIBUTOR_RECORD
#undef MODEL_NAME_RECORD
#undef MODEL_ERROR_RECORD
#undef MODEL_SUBSCRIPTION_RECORD
#undef MODEL_PROMOTE_RECORD
#undef MODEL_VIDEO_RECORD
#undef MODEL_IMAGE_RECORD

// Class handles. Construct takes no argument, except the paged lists: the item class (null
// makes obj_new answer null).
#define MODEL_TIDAL_CLASSES(X)                                                                    \
    X(tidal_image)                                                                                \
    X(tidal_album_ref) X(tidal_track) X(tidal_contributor) X(tidal_track_sources) X(tidal_album)  \
        X(tidal_review) X(tidal_name) X(tidal_credits) X(tidal_playlist) X(tidal_error)           \
            X(tidal_artist_ref) X(tidal_artist) X(tidal_artist_bio) X(tidal_related_artist)       \
                X(tidal_subscription) X(tidal_paged_list) X(tidal_search_result) X(tidal_promote) \
                    X(tidal_playback) X(tidal_video) X(tidal_session)
// A new record must be added to its family's list, or its handle stays undeclared. The lists
// remain defined after this header, so other code can expand them with a macro of its own.
#define MODEL_QOBUZ_CLASSES(X)                                                                  \
    X(qobuz_image)                                                                              \
    X(qobuz_image_links) X(qobuz_contributor) X(qobuz_album_ref) X(qobuz_artist_ref)            \
        X(qobuz_track) X(qobuz_track_sources) X(qobuz_review) X(qobuz_name) X(qobuz_credits)    \
            X(qobuz_album) X(qobuz_playlist) X(qobuz_error) X(qobuz_artist) X(qobuz_artist_bio) \
                X(qobuz_related_artist) X(qobuz_subscription) X(qobuz_paged_list)               \
                    X(qobuz_search_result) X(qobuz_promote) X(qobuz_video) X(qobuz_file_url)    \
                        X(qobuz_session)

// Turns tidal_album into "extern const obj_class tidal_album_class;". The extern matters: a const
// object at namespace scope would otherwise be private to each source file.
#define MODEL_DECLARE_CLASS(name) extern const obj_class name##_class;
MODEL_TIDAL_CLASSES(MODEL_DECLARE_CLASS)
MODEL_QOBUZ_CLASSES(MODEL_DECLARE_CLASS)
#undef MODEL_DECLARE_CLASS
