// Column tables of the cache: the model field behind every column, in CREATE order.
#include "online/cache/cache_tables.h"

#include "online/model/model.h"

namespace stream_cache {
namespace {

// Describes to the generic row code how each cached class maps to SQL, so no class needs binding
// code of its own. The macros use the member's name as the column's name; rows where the name or
// kind differs are spelled out. The arrays are gathered in kTables, and kCreate makes the matching
// tables plus one for the version. Order matters throughout: artist ids come before names,
// dataSize sits directly before data, and each array follows its CREATE statement.
#define I(S, f) \
    { #f, col::i32, offsetof(S, f) }
// Only for owned char* members: reading a row frees the old pointer and stores a new one.
#define T(S, f) \
    { #f, col::text, offsetof(S, f) }
// The member must be a double, since the full width of one is read and written at the offset.
#define R(S, f) \
    { #f, col::real, offsetof(S, f) }

// `explicit` is a C++ keyword, so that member carries an underscore and its row is written out.
// The last two rows share one offset: a single artist list stored as two texts.
const column kAlbum[] = {
    I(tidal_album, id),
    T(tidal_album, created),
    T(tidal_album, title),
    I(tidal_album, duration),
    I(tidal_album, streamReady),
    T(tidal_album, streamStartDate),
    I(tidal_album, allowStreaming),
    I(tidal_album, premiumStreamingOnly),
    I(tidal_album, numberOfTracks),
    I(tidal_album, numberOfVideos),
    I(tidal_album, numberOfVolumes),
    T(tidal_album, releaseDate),
    T(tidal_album, copyright),
    T(tidal_album, type),
    T(tidal_album, version),
    T(tidal_album, url),
    T(tidal_album, cover),
    T(tidal_album, videoCover),
    {"explicit", col::i32, offsetof(tidal_album, explicit_)},
    T(tidal_album, upc),
    I(tidal_album, popularity),
    T(tidal_album, audioQuality),
    {"artistInfosId", col::artist_ids, offsetof(tidal_album, artists)},
    {"artistInfosName", col::artist_names, offsetof(tidal_album, artists)},
};

// Holds plain kinds only, so binding an artist never touches the artist texts.
const column kArtist[] = {
    I(tidal_artist, id),  T(tidal_artist, created), T(tidal_artist, name),
    T(tidal_artist, url), T(tidal_artist, picture), I(tidal_artist, popularity),
};

// Both families' images share one record layout.
const column kImage[] = {
    T(tidal_image, uuid),
    I(tidal_image, width),
    I(tidal_image, height),
    I(tidal_image, dataSize),
    {"data", col::blob, offsetof(tidal_image, data)},
};

// The order runs left to right, then down. `created2` and `created` are separate members.
const column kPlaylist[] = {
    T(tidal_playlist, uuid),           T(tidal_playlist, created2),
    T(tidal_playlist, title),          I(tidal_playlist, numberOfTracks),
    I(tidal_playlist, numberOfVideos), I(tidal_playlist, creatorId),
    T(tidal_playlist, creatorName),    T(tidal_playlist, description),
    I(tidal_playlist, duration),       T(tidal_playlist, lastUpdated),
    T(tidal_playlist, created),        T(tidal_playlist, type),
    I(tidal_playlist, publicPlaylist), T(tidal_playlist, url),
    T(tidal_playlist, image),          T(tidal_playlist, etag),
};

// The three albumInfo rows share the offset of one album pointer. Title and cover are copied into
// the track's row, so a track can be rebuilt without its album being cached.
const column kTrack[] = {
    I(tidal_track, id),
    T(tidal_track, created),
    T(tidal_track, title),
    I(tidal_track, duration),
    R(tidal_track, replayGain),
    R(tidal_track, peak),
    I(tidal_track, allowStreaming),
    I(tidal_track, streamReady),
    T(tidal_track, streamStartDate),
    I(tidal_track, premiumStreamingOnly),
    I(tidal_track, trackNumber),
    I(tidal_track, volumeNumber),
    T(tidal_track, version),
    I(tidal_track, popularity),
    T(tidal_track, copyright),
    T(tidal_track, url),
    T(tidal_track, isrc),
    I(tidal_track, editable),
    {"explicit", col::i32, offsetof(tidal_track, explicit_)},
    T(tidal_track, audioQuality),
    {"artistInfosId", col::artist_ids, offsetof(tidal_track, artists)},
    {"artistInfosName", col::artist_names, offsetof(tidal_track, artists)},
    {"albumInfoId", col::ref_id, offsetof(tidal_track, album)},
    {"albumInfoTitle", col::ref_title, offsetof(tidal_track, album)},
    {"albumInfoCover", col::ref_cover, offsetof(tidal_track, album)},
};

#undef I
#undef T
#undef R

// Takes the array by reference, so the count follows when a column is added and a bare pointer
// doesn't compile.
template <size_t N>
constexpr int count_of(const column (&)[N]) {
    return int(N);
}

}  // namespace

// Indexed by table_index, so the order must be that of the enum: kTables[IMAGE] is the third row.
// The image key names only the uuid, while the table's primary key adds width and height, so one
// key can match several rows.
const table kTables[TABLE_COUNT] = {
    {"TIDAL_ALBUM", "id", true, kAlbum, count_of(kAlbum)},
    {"TIDAL_ARTIST", "id", true, kArtist, count_of(kArtist)},
    {"TIDAL_IMAGE", "uuid", false, kImage, count_of(kImage)},
    {"TIDAL_PLAYLIST", "uuid", false, kPlaylist, count_of(kPlaylist)},
    {"TIDAL_TRACK", "id", true, kTrack, count_of(kTrack)},
};

// IF NOT EXISTS lets these run against a file that already has the tables, but leaves such tables
// as they are: a column added here doesn't reach an existing file. One picture may be stored once
// per size, so 160x160 and 320x320 of the same uuid are two rows.
const char* const kCreate[6] = {
    "CREATE TABLE IF NOT EXISTS TIDAL_VERSION(version INT,PRIMARY KEY(version))",
    "CREATE TABLE IF NOT EXISTS TIDAL_ALBUM(id INT,created TEXT,title TEXT,duration INT,"
    "streamReady INT,streamStartDate TEXT,allowStreaming INT,premiumStreamingOnly INT,"
    "numberOfTracks INT,numberOfVideos INT,numberOfVolumes INT,releaseDate TEXT,copyright TEXT,"
    "type TEXT,version TEXT,url TEXT,cover TEXT,videoCover TEXT,explicit INT,upc TEXT,"
    "popularity INT,audioQuality TEXT,artistInfosId TEXT,artistInfosName TEXT,PRIMARY KEY(id))",
    "CREATE TABLE IF NOT EXISTS TIDAL_ARTIST(id INT,created TEXT,name TEXT,url TEXT,"
    "picture TEXT,popularity INT,PRIMARY KEY(id))",
    "CREATE TABLE IF NOT EXISTS TIDAL_IMAGE(uuid TEXT,width INT,height INT,dataSize INT,"
    "data BLOB,PRIMARY KEY(uuid,width,height))",
    "CREATE TABLE IF NOT EXISTS TIDAL_PLAYLIST(uuid TEXT,created2 TEXT,title TEXT,"
    "numberOfTracks INT,numberOfVideos INT,creatorId INT,creatorName INT,description TEXT,"
    "duration INT,lastUpdated TEXT,created TEXT,type TEXT,publicPlaylist INT,url TEXT,"
    "image TEXT,etag TEXT,PRIMARY KEY(uuid))",
    "CREATE TABLE IF NOT EXISTS TIDAL_TRACK(id INT,created TEXT,title TEXT,duration INT,"
    "replayGain FLOAT,peak FLOAT,allowStreaming INT,streamReady INT,streamStartDate TEXT,"
    "premiumStreamingOnly INT,trackNumber INT,volumeNumber INT,version TEXT,popularity INT,"
    "copyright TEXT,url TEXT,isrc TEXT,editable INT,explicit INT,audioQuality TEXT,"
    "artistInfosId TEXT,artistInfosName TEXT,albumInfoId INT,albumInfoTitle TEXT,"
    "albumInfoCover TEXT,PRIMARY KEY(id))",
};

}  // namespace stream_cache
