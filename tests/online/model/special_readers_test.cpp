// The readers that do more than read members one by one: the favourite wrapper, the sub-object
// members, the search results, the two playback forms, the video forms, the Qobuz track's album
// reference, the playlist's picture and the login chain.
#include "tests/online/model/model_fixture.h"

using namespace qn_model_test;

namespace {

// When "item" is present, the date comes from the outer object and everything else from the inner
// one.
TEST(TidalReaders, FavouriteWrapperReadsTheItem) {
    auto t = read<tidal_track>(&tidal_track_class,
                               R"({"created":"2021-03-04T05:06:07","item":{"id":5,"title":"T"}})");
    EXPECT_EQ(text_or(t->created), "2021-03-04T05:06:07");
    EXPECT_EQ(t->id, 5);
    EXPECT_EQ(text_or(t->title), "T");
    // The album reference exists even though the reply names none; its fields are simply empty.
    // The artist list, in contrast, stays null.
    ASSERT_NE(t->album, nullptr);
    EXPECT_EQ(t->album->id, 0);
    EXPECT_EQ(t->album->title, nullptr);
    EXPECT_EQ(t->album->cover, nullptr);
    EXPECT_EQ(t->artists, nullptr);

    // Without "item" the object itself is read and has no wrapper date.
    auto plain = read<tidal_album>(&tidal_album_class, R"({"created":"x","id":9})");
    // The "x" is ignored: without a wrapper, an album's "created" member is not taken for the date
    // of a favourite.
    EXPECT_EQ(plain->created, nullptr);
    EXPECT_EQ(plain->id, 9);

    // A playlist keeps the wrapper date apart from its own.
    auto pl = read<tidal_playlist>(
        &tidal_playlist_class,
        R"({"created":"fav","item":{"created":"own","uuid":"u","creator":{"id":3,"name":"N","type":"USER"}}})");
    // Both objects have a "created" member. The outer one goes to created2 and the inner one to
    // created, so neither overwrites the other.
    EXPECT_EQ(text_or(pl->created2), "fav");
    EXPECT_EQ(text_or(pl->created), "own");
    // The creator has no object of its own in the model; its three members are copied into fields
    // of the playlist.
    EXPECT_EQ(pl->creatorId, 3);
    EXPECT_EQ(text_or(pl->creatorName), "N");
    EXPECT_EQ(text_or(pl->creatorType), "USER");
}

// A missing creator leaves its three fields empty without disturbing the members around it.
TEST(TidalReaders, PlaylistWithoutCreatorAndItsEtag) {
    auto pl = read<tidal_playlist>(&tidal_playlist_class, R"({"uuid":"u","popularity":4})");
    EXPECT_EQ(pl->creatorId, 0);
    EXPECT_EQ(pl->creatorName, nullptr);
    EXPECT_EQ(pl->creatorType, nullptr);
    EXPECT_EQ(pl->popularity, 4);
    EXPECT_EQ(pl->etag, nullptr);
    // The etag is still null after reading and is set through this method. The inner quotation
    // marks are part of the value and must survive the copy.
    pl->set_etag(pl.get(), "\"17\"");
    obj_ptr<tidal_playlist> copy(static_cast<tidal_playlist*>(obj_clone(pl.get())));
    EXPECT_EQ(text_or(copy->etag), "\"17\"");
    EXPECT_NE(copy->etag, pl->etag);
    // Null removes the stored etag again.
    pl->set_etag(pl.get(), nullptr);
    EXPECT_EQ(pl->etag, nullptr);
}

// Type and grace period come from the nested "subscription" object, the other fields from the
// outer one. A reply without the nested object still fills the outer fields.
TEST(TidalReaders, SubscriptionSubObject) {
    auto without = read<tidal_subscription>(&tidal_subscription_class,
                                            R"({"status":"ACTIVE","premiumAccess":true})");
    EXPECT_EQ(without->type, nullptr);
    EXPECT_EQ(without->offlineGracePeriod, 0);
    EXPECT_EQ(text_or(without->status), "ACTIVE");
    EXPECT_EQ(without->premiumAccess, 1);
    auto with = read<tidal_subscription>(
        &tidal_subscription_class,
        R"({"subscription":{"type":"HIFI","offlineGracePeriod":30},"paymentType":"CARD"})");
    EXPECT_EQ(text_or(with->type), "HIFI");
    EXPECT_EQ(with->offlineGracePeriod, 30);
    EXPECT_EQ(text_or(with->paymentType), "CARD");
}

// All five sections exist after any read, each with its item class set, even if the reply holds
// only one of them. The top hit exists only when its type is recognised.
TEST(TidalReaders, SearchResultSectionsAndTopHit) {
    auto r = read<tidal_search_result>(
        &tidal_search_result_class,
        R"({"tracks":{"limit":10,"offset":0,"totalNumberOfItems":1,"items":[{"id":77}]}})");
    // Runs parallel to the array of classes below, so both must keep the same order.
    tidal_paged_list* sections[] = {r->albums, r->artists, r->playlists, r->tracks, r->videos};
    const obj_class* items[] = {&tidal_album_class, &tidal_artist_class, &tidal_playlist_class,
                                &tidal_track_class, &tidal_video_class};
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(sections[i], nullptr) << i;
        EXPECT_EQ(sections[i]->item_class, items[i]);
        // The tracks are the one section this reply fills; they are checked after the loop.
        if (sections[i] == r->tracks) continue;
        EXPECT_EQ(sections[i]->limit, 0);
        EXPECT_EQ(sections[i]->items, nullptr);
    }
    EXPECT_EQ(r->tracks->limit, 10);
    EXPECT_EQ(r->tracks->totalNumberOfItems, 1);
    ASSERT_NE(r->tracks->items, nullptr);
    ASSERT_EQ(r->tracks->items->count, 1u);
    EXPECT_EQ(element<tidal_track>(r->tracks->items, 0)->id, 77);
    EXPECT_EQ(r->topHit, nullptr);

    struct {
        const char* json;
        const obj_class* cls;  // null: no top hit
    } hits[] = {
        {R"({"topHit":{"value":{"id":8,"name":"A"},"type":"ARTISTS"}})", &tidal_artist_class},
        {R"({"topHit":{"value":{"id":8},"type":"artists"}})", nullptr},
        {R"({"topHit":{"value":{"id":8},"type":3}})", nullptr},
        {R"({"topHit":{"value":{"id":8}}})", nullptr},
        {R"({"topHit":{"type":"VIDEOS"}})", &tidal_video_class},
        {R"({"topHit":{"value":{"id":8},"type":"PLAYLISTS"}})", &tidal_playlist_class},
    };
    for (const auto& h : hits) {
        SCOPED_TRACE(h.json);
        auto s = read<tidal_search_result>(&tidal_search_result_class, h.json);
        if (h.cls == nullptr) {
            EXPECT_EQ(s->topHit, nullptr);
            continue;
        }
        ASSERT_NE(s->topHit, nullptr);
        EXPECT_TRUE(obj_is_a(s->topHit, h.cls));
    }
    auto artist = read<tidal_search_result>(&tidal_search_result_class, hits[0].json);
    // The cast relies on the class found in the loop above, where this same reply gave a
    // tidal_artist.
    EXPECT_EQ(static_cast<tidal_artist*>(artist->topHit)->id, 8);
    EXPECT_EQ(text_or(static_cast<tidal_artist*>(artist->topHit)->name), "A");
    // A clone carries its own sections and top hit.
    obj_ptr<tidal_search_result> copy(static_cast<tidal_search_result*>(obj_clone(artist.get())));
    // The hit must be a new object and still know its class, or later readers could not tell what
    // kind it is.
    ASSERT_NE(copy->topHit, nullptr);
    EXPECT_NE(copy->topHit, artist->topHit);
    EXPECT_TRUE(obj_is_a(copy->topHit, &tidal_artist_class));
    EXPECT_EQ(copy->videos->item_class, &tidal_video_class);
}

// Whether the reply has a "urls" member decides which form is read, and the two forms take the url
// and the quality from different members.
TEST(TidalReaders, PlaybackForms) {
    struct {
        const char* json;
        const char* url;
        const char* quality;
        int urls;  // -1: no list
        int32_t minutes;
    } cases[] = {
        {R"({"urls":["http://a","http://b"],"audioQuality":"LOSSLESS","soundQuality":"LOW","trackId":4,"playTimeLeftInMinutes":9})",
         "http://a", "LOSSLESS", 2, 0},
        {R"({"urls":[],"audioQuality":"HIGH","url":"http://ignored"})", nullptr, "HIGH", 0, 0},
        {R"({"url":"http://c","soundQuality":"HI_RES","audioQuality":"x","playTimeLeftInMinutes":9})",
         "http://c", "HI_RES", -1, 9},
        {R"({"urls":[1,"http://d"]})", "http://d", nullptr, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto p = read<tidal_playback>(&tidal_playback_class, c.json);
        EXPECT_EQ(text_or(p->url), text_or(c.url));
        EXPECT_EQ(text_or(p->audioQuality), text_or(c.quality));
        EXPECT_EQ(p->playTimeLeftInMinutes, c.minutes);
        // A negative count stands for no list at all, as opposed to the empty list of the second
        // row.
        if (c.urls < 0) {
            EXPECT_EQ(p->urls, nullptr);
        } else {
            ASSERT_NE(p->urls, nullptr);
            EXPECT_EQ(int(p->urls->count), c.urls);
        }
    }
    // The codec, track id and security token are read from the list form as well.
    auto both = read<tidal_playback>(
        &tidal_playback_class,
        R"({"urls":["u"],"securityType":"T","securityToken":"K","trackId":4,"codec":"FLAC"})");
    EXPECT_EQ(both->trackId, 4);
    EXPECT_EQ(text_or(both->codec), "FLAC");
    EXPECT_EQ(text_or(both->securityToken), "K");
}

// The video may sit under "video" or under "item", and the date and sources depend on which of the
// objects they are found in.
TEST(TidalReaders, VideoForms) {
    auto in_video = read<tidal_video>(
        &tidal_video_class,
        R"({"created":"c","video":{"id":3,"title":"V","album":{"id":2}},"sources":["s1"]})");
    EXPECT_EQ(in_video->id, 3);
    EXPECT_EQ(text_or(in_video->title), "V");
    // The reply does hold a date, but next to "video" it is not read; only the "item" form below
    // fills it.
    EXPECT_EQ(in_video->created, nullptr);
    ASSERT_NE(in_video->album, nullptr);
    EXPECT_EQ(in_video->album->id, 2);
    // The sources stand beside "video", not inside it.
    EXPECT_EQ(strings_of(in_video->sources), (std::vector<std::string>{"s1"}));

    auto wrapped = read<qobuz_video>(
        &qobuz_video_class,
        R"({"created":"c","item":{"id":4,"sources":["inner"]},"video":{"id":5}})");
    // "item" is preferred when both are present, so the id is 4 and not 5.
    EXPECT_EQ(wrapped->id, 4);
    EXPECT_EQ(text_or(wrapped->created), "c");
    EXPECT_EQ(wrapped->sources, nullptr);  // read from the outermost object only
    ASSERT_NE(wrapped->album, nullptr);
}

// The reply names no track, yet one is made, together with its album reference, so callers can
// follow both pointers.
TEST(TidalReaders, TrackSourcesAlwaysHoldATrack) {
    auto s = read<tidal_track_sources>(&tidal_track_sources_class, R"({"sources":["a"]})");
    ASSERT_NE(s->track, nullptr);
    ASSERT_NE(s->track->album, nullptr);
    EXPECT_EQ(strings_of(s->sources), (std::vector<std::string>{"a"}));
}

// The first track names no album and the second names its own, which separates the inherited case
// from the explicit one.
const char* const kAlbumReply = R"({
  "id":"0060254735180","title":"Album","description":"About","released_at":1199142000,
  "image":{"small":"s.jpg","large":"l.jpg"},
  "tracks":{"limit":2,"offset":0,"total":2,"items":[
    {"id":101,"title":"One","performer":{"id":9,"name":"P"}},
    {"id":102,"album":{"id":"other","title":"Elsewhere"}}]}})";

// The reply is an album whose page of tracks lies one level down. The reader takes the page from
// "tracks" and hands the enclosing album to each track.
TEST(QobuzReaders, AlbumTracksTakeTheEnclosingAlbum) {
    auto page =
        read_paged<qobuz_paged_list>(&qobuz_paged_list_class, &qobuz_track_class, kAlbumReply);
    // The album itself has no "total" or "limit", so these two values show that the inner object
    // was read.
    EXPECT_EQ(page->total, 2);
    EXPECT_EQ(page->limit, 2);
    ASSERT_NE(page->items, nullptr);
    ASSERT_EQ(page->items->count, 2u);
    auto* one = element<qobuz_track>(page->items, 0);
    EXPECT_EQ(one->id, 101);
    ASSERT_NE(one->album, nullptr);
    // The track carries no album member, so its id, title, description, release time and image all
    // come from the enclosing album.
    EXPECT_EQ(text_or(one->album->id), "0060254735180");
    EXPECT_EQ(text_or(one->album->title), "Album");
    EXPECT_EQ(text_or(one->album->description), "About");
    EXPECT_EQ(one->album->released_at, 1199142000);
    ASSERT_NE(one->album->image, nullptr);
    EXPECT_EQ(text_or(one->album->image->small), "s.jpg");
    ASSERT_NE(one->performer, nullptr);
    EXPECT_EQ(one->performer->id, 9);
    auto* two = element<qobuz_track>(page->items, 1);
    // An album of the track's own wins as a whole. Its missing image is not filled from the
    // enclosing album, which does have one.
    EXPECT_EQ(text_or(two->album->id), "other");
    EXPECT_EQ(two->album->image, nullptr);
    // Unlike the album, a performer that the reply lacks stays null and must be checked before
    // use.
    EXPECT_EQ(two->performer, nullptr);

    // A paged list of another class reads the given object itself.
    auto names = read_paged<qobuz_paged_list>(&qobuz_paged_list_class, &qobuz_name_class,
                                              R"({"total":1,"items":[{"name":"n"}]})");
    EXPECT_EQ(names->total, 1);
    ASSERT_NE(names->items, nullptr);
    EXPECT_EQ(names->items->count, 1u);
}

TEST(QobuzReaders, TrackAndAlbumIds) {
    auto j = parse(R"({"id":12,"title":"T","maximum_sampling_rate":96.0})");
    obj_ptr<qobuz_track> t(static_cast<qobuz_track*>(obj_new(&qobuz_track_class)));
    // The last argument is null because there is no enclosing album, so the track gets an empty
    // album reference rather than none.
    t->from_json(t.get(), j.get(), nullptr);
    EXPECT_EQ(t->id, 12);
    EXPECT_EQ(t->maximum_sampling_rate, 96.0);
    ASSERT_NE(t->album, nullptr);
    EXPECT_EQ(t->album->id, nullptr);
    EXPECT_EQ(t->album->title, nullptr);
    EXPECT_EQ(t->performer, nullptr);

    auto album = read<qobuz_album>(&qobuz_album_class, R"({"id":42,"tracks_count":3})");
    // The number 42 is not converted. A track's id is an integer, while the ids of an album and an
    // album reference must be texts.
    EXPECT_EQ(album->id, nullptr);  // album ids are texts
    EXPECT_EQ(album->tracks_count, 3);
    // A full album leaves a missing artist and image null.
    EXPECT_EQ(album->artist, nullptr);
    EXPECT_EQ(album->image, nullptr);
    auto ref = read<qobuz_album_ref>(&qobuz_album_ref_class, R"({"id":42})");
    EXPECT_EQ(ref->id, nullptr);
}

// The picture is chosen from an array, and the owner's members are copied into fields of the
// playlist itself.
TEST(QobuzReaders, PlaylistOwnerAndPicture) {
    struct {
        const char* json;
        const char* picture;
    } cases[] = {
        {R"({"image_rectangle":[1,"a.jpg","b.jpg"]})", "a.jpg"},
        {R"({"image_rectangle":[]})", nullptr},
        {R"({"image_rectangle":[null,"","b.jpg"]})", ""},
        {R"({"image_rectangle":"c.jpg"})", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto p = read<qobuz_playlist>(&qobuz_playlist_class, c.json);
        EXPECT_EQ(text_or(p->image_rectangle), text_or(c.picture));
    }
    auto p = read<qobuz_playlist>(
        &qobuz_playlist_class,
        R"({"id":1,"owner":{"id":6,"name":"me"},"description":"d","is_collaborative":true})");
    // Read from the "id" of the nested owner, not from the playlist's own id, which is 1 here.
    EXPECT_EQ(p->owner_id, 6);
    EXPECT_EQ(text_or(p->owner_name), "me");
    EXPECT_EQ(p->is_collaborative, 1);
    obj_ptr<qobuz_playlist> copy(static_cast<qobuz_playlist*>(obj_clone(p.get())));
    EXPECT_EQ(text_or(copy->description), "d");
    EXPECT_NE(copy->description, p->description);
}

// The levels are user, then credential, then parameters. Each is looked for only inside the one
// before it, and what was read up to a missing level is kept.
TEST(QobuzReaders, LoginChainStopsWhereALevelIsMissing) {
    struct {
        const char* what;
        const char* json;
        int32_t id;
        const char* login;
        const char* description;
        int32_t hires;
    } cases[] = {
        {"no user", R"({"user_auth_token":"tok","credential":{"description":"x"}})", 0, nullptr,
         nullptr, 0},
        {"no credential",
         R"({"user_auth_token":"tok","user":{"id":5,"login":"l","country_code":"FR","parameters":{"hires_streaming":1}}})",
         5, "l", nullptr, 0},
        {"no parameters",
         R"({"user_auth_token":"tok","user":{"id":5,"credential":{"description":"Studio"}}})", 5,
         nullptr, "Studio", 0},
        {"whole chain",
         R"({"user_auth_token":"tok","user":{"id":5,"credential":{"description":"Studio","parameters":{"hires_streaming":true,"lossy_streaming":1}}}})",
         5, nullptr, "Studio", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = read<qobuz_session>(&qobuz_session_class, c.json);
        // The token lies outside the chain and is read in every case, even without a user.
        EXPECT_EQ(text_or(s->user_auth_token), "tok");
        EXPECT_EQ(s->id, c.id);
        EXPECT_EQ(text_or(s->login), text_or(c.login));
        EXPECT_EQ(text_or(s->description), text_or(c.description));
        EXPECT_EQ(s->hires_streaming, c.hires);
    }
}

TEST(QobuzReaders, SearchResultAndFileUrl) {
    auto r = read<qobuz_search_result>(
        &qobuz_search_result_class,
        R"({"albums":{"total":1,"items":[{"id":"a1"}]},"tracks":{"total":2,"items":[{"id":1},{"id":2}]}})");
    // The reply has no "artists", but the section is still there, with a total of 0 and a null
    // list.
    ASSERT_NE(r->artists, nullptr);
    EXPECT_EQ(r->artists->total, 0);
    EXPECT_EQ(r->artists->items, nullptr);
    ASSERT_NE(r->albums->items, nullptr);
    EXPECT_EQ(text_or(element<qobuz_album>(r->albums->items, 0)->id), "a1");
    ASSERT_NE(r->tracks->items, nullptr);
    EXPECT_EQ(r->tracks->items->count, 2u);
    // The item class is set for a section the reply never mentions.
    EXPECT_EQ(r->playlists->item_class, &qobuz_playlist_class);

    auto f = read<qobuz_file_url>(
        &qobuz_file_url_class,
        R"({"url":"http://x","track_id":3,"sampling_rate":44.1,"bit_depth":16,"mime_type":"audio/flac"})");
    // Exact comparison holds here because the reply and the literal write the same decimal number,
    // and both round to the same double.
    EXPECT_EQ(f->sampling_rate, 44.1);
    EXPECT_EQ(f->bit_depth, 16);
    EXPECT_EQ(f->track_id, 3);
    EXPECT_EQ(text_or(f->mime_type), "audio/flac");
}

}  // namespace
