// The list-page title bar's texts, layout, suffix and z-order.
#include "lists/listview/title_bar.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "lists/listview/operations.h"

namespace {

using u16v = std::u16string_view;

// Empty until the settings pages install theirs; the functions that use a hook check it first.
qn_settings_title_hooks g_hooks{};

// Cuts the text to room - 1 characters and ends it with zero. The room must be at least 1, as 0 -
// 1 would wrap to a huge size.
void put(char16_t* out, size_t room, u16v text) {
    text = text.substr(0, room - 1);
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
}

u16v view_of(const char16_t* key) { return key ? u16v(key) : u16v(); }

// A key without the separator comes back whole, and one that ends in it gives an empty text.
u16v after_last(u16v key, char16_t sep) {
    const size_t at = key.rfind(sep);
    return at == u16v::npos ? key : key.substr(at + 1);
}

bool begins(u16v key, u16v prefix) { return key.substr(0, prefix.size()) == prefix; }

// Keeps the pointers and copies nothing, so both texts must outlive `out`; the callers pass
// literals.
void title(qn_sub_back_texts* out, const char* file, const char* key) {
    out->file = file;
    out->key = key;
}

// Streaming item lists: the title by the key's part from its first "_".
void streaming_title(u16v key, qn_sub_back_texts* out) {
    // A key with no "_", or with one at its very start, sets no title. "tidal_home_tracks" gives
    // the part "_home_tracks", so the service's name before it plays no role.
    const size_t us = key.find(u'_');
    if (us == u16v::npos || us == 0) return;
    u16v part = key.substr(us);
    // A single "#" starts the list's own title (the second line); "##" belongs to the name.
    if (const size_t hash = part.rfind(u'#'); hash != u16v::npos && hash > 0 && part[hash - 1] != u'#')
        part = part.substr(0, hash);
    // The tests below pair a whole match for the list itself with a search for the name plus "_"
    // for the pages opened from it: "_home_albums_tracks" still shows the albums title.
    auto has = [&](u16v s) { return part.find(s) != u16v::npos; };
    if (part == u"_home_tracks") return title(out, "tidal_home.ini", "tracks");
    if (part == u"_home_albums" || has(u"_home_albums_")) return title(out, "tidal_home.ini", "albums");
    if (part == u"_home_playlist" || has(u"_home_playlist_"))
        return title(out, "tidal_home.ini", "playlist");
    if (part == u"_collect_albums" || has(u"_collect_albums_"))
        return title(out, "tidal_collect.ini", "album");
    if (part == u"_collect_tracks") return title(out, "tidal_collect.ini", "track");
    if (part == u"_home_artists" || has(u"_home_artist_albums"))
        return title(out, "tidal_home.ini", "artist");
    if (part == u"_collect_artists" || has(u"_collect_artist_albums"))
        return title(out, "tidal_collect.ini", "artist");
    if (part == u"_collect_playlist" || has(u"_collect_playlist_"))
        return title(out, "tidal_collect.ini", "playlist");
    if (begins(part, u"_collect_playlist##")) return title(out, "play_menu.ini", "add_playlist");
    // Reads the full key and not `part`, which may have been cut at a "#" in the words searched
    // for.
    if (has(u"_search")) put(out->title, std::size(out->title), after_last(key, u'\\'));
}

// A folder key's second line: the drive shown by its name, the pattern's "*" removed.
void folder_line(u16v key, qn_sub_back_texts* out) {
    // Guards the size() - 1 below, which would wrap on an empty key.
    if (key.empty()) return;
    const u16v path = key.substr(0, key.size() - 1);
    std::u16string line;
    // "a:\Music\*" loses its last character and becomes "TF:\Music\".
    if (begins(path, u"a:\\")) {
        line = u"TF:\\" + std::u16string(path.substr(3));
    } else if (begins(path, u"c:\\")) {
        line = u"OTG:\\" + std::u16string(path.substr(3));
    } else if (begins(path, u"d:\\")) {
        // Only the first folder is the share's name and gets shortened; the rest is kept.
        // "d:\nas_1_2_3_4\Jazz\*" becomes "samba:\nas\Jazz\".
        const u16v rest = path.substr(3);
        const size_t slash = rest.find(u'\\');
        const std::u16string share(rest.substr(0, slash));
        char16_t name[260];
        qn_sub_back_share_name(share.c_str(), name, 260);
        line = u"samba:\\" + std::u16string(name);
        if (slash != u16v::npos) line += rest.substr(slash);
    } else {
        // Any other drive leaves the second line empty.
        return;
    }
    put(out->second, std::size(out->second), line);
}

}  // namespace

const char* qn_sub_back_layout(const char16_t* key) {
    const u16v k = view_of(key);
    // The first and the last backslash being the same one means there is exactly one: a search's
    // result list, not an item opened from it.
    const bool one_backslash = k.find(u'\\') != u16v::npos && k.find(u'\\') == k.rfind(u'\\');
    if ((qn_listview_is_search_key(key) && one_backslash) || begins(k, u"cur_songlist") || begins(k, u"tidal_play_info") ||
        begins(k, u"qobuz_play_info") || begins(k, u"record_set") || begins(k, u"record_params") ||
        begins(k, u"a:\\record_operation\\*")) {
        return "orlo_sub_back_short.view";
    }
    return "orlo_sub_back.view";
}

// The bar lies 20 above its list, except over this one list, where it has a fixed place whatever
// the list's own z is.
int32_t qn_sub_back_z_order(const char* list_name, int32_t list_z) {
    if (list_name && std::strcmp(list_name, "vg_listview_tidal_item##60") == 0) return 245;
    return list_z + 20;
}

void qn_sub_back_suffix(int32_t highest, char* out, int32_t room) {
    if (!out || room <= 0) return;
    if (highest < 0) {
        out[0] = 0;
        return;
    }
    // Numbers start at 151 and then go one above the highest in use: 0 and 150 both give "##151",
    // 200 gives "##201". A negative highest gives no suffix.
    std::snprintf(out, size_t(room), "##%d", (highest > 150 ? highest : 150) + 1);
}

void qn_sub_back_share_name(const char16_t* share, char16_t* out, int32_t room) {
    if (!out || room <= 0) return;
    u16v name = view_of(share);
    // Takes off up to four parts from the end, each with its "_": "my_music_1_2_3_4" becomes
    // "my_music". A name with fewer parts loses those it has, but a "_" at the start stops the
    // loop, so the name is not emptied by it.
    for (int32_t i = 0; i < 4; ++i) {
        const size_t at = name.rfind(u'_');
        if (at == u16v::npos || at == 0) break;
        name = name.substr(0, at);
    }
    put(out, size_t(room), name);
}

void qn_sub_back_texts_for(int32_t kind, const char16_t* key_text, qn_sub_back_texts* out) {
    if (!out) return;
    *out = {};
    const u16v key = view_of(key_text);
    // The two drive roots are settled before the kind is looked at, so they show the same texts in
    // whatever list they are opened.
    if (key == u"a:\\*") {
        title(out, "category.ini", "explorer");
        put(out->second, std::size(out->second), u"TF:\\");
        return;
    }
    if (key == u"b:\\*") {
        title(out, "category.ini", "explorer");
        put(out->second, std::size(out->second), u"OTG:\\");
        return;
    }
    // Only the first 512 characters are searched, so in a longer key this is the part after the
    // last backslash within them.
    const u16v last = after_last(key.substr(0, 512), u'\\');
    switch (kind) {
    case 2:
        title(out, "category.ini", "explorer");
        folder_line(key, out);
        return;
    case 9: {
        title(out, "m3u.ini", "playlist");
        u16v file = last;
        // Cuts at the last dot only: "a:\lists\best.of.m3u" shows "best.of".
        if (const size_t dot = file.rfind(u'.'); dot != u16v::npos) file = file.substr(0, dot);
        put(out->second, std::size(out->second), file);
        return;
    }
    case 12: title(out, "category.ini", "genre"); break;
    case 13: title(out, "category.ini", "genre"); break;
    case 14: case 19: title(out, "category.ini", "album"); break;
    case 15: case 17: title(out, "category.ini", "artist"); break;
    case 18: title(out, "play_menu.ini", "cur_songlist"); break;
    case 22: case 59: title(out, "tidal.ini", "collect"); break;
    case 24: case 60: title(out, "tidal.ini", "recommend"); break;
    case 25: case 54: case 61: case 62: streaming_title(key, out); break;
    case 32: title(out, "sys_set.ini", "language"); break;
    case 33: title(out, "sys_set.ini", "upgrade"); break;
    case 46: case 47: title(out, "book.ini", "ebook"); break;
    case 48: title(out, "book.ini", "collect"); break;
    case 49: title(out, "book.ini", "recent"); break;
    case 51: put(out->title, std::size(out->title), after_last(key, u'/')); break;
    case 53: title(out, "play_menu.ini", "info"); break;
    case 55: title(out, "explorer.ini", "smb"); break;
    case 56: title(out, "explorer.ini", "share"); break;
    case 64: title(out, "record.ini", "record_title"); break;
    case 65: title(out, "record.ini", "record_set"); break;
    case 66: break;  // the recorder page chooses (its selected parameter)
    default: put(out->title, std::size(out->title), last); break;
    }
    // Second lines by kind.
    switch (kind) {
    case 12: case 17: case 14: case 19:
        put(out->second, std::size(out->second), last);
        break;
    case 13: case 15: {
        put(out->first, std::size(out->first), last);
        // For "genre\Rock\Queen" the first line is "Queen" and the second "Rock". Without a
        // backslash the head is empty, and so is the second line.
        const u16v head = key.substr(0, key.rfind(u'\\') == u16v::npos ? 0 : key.rfind(u'\\'));
        put(out->second, std::size(out->second), after_last(head, u'\\'));
        break;
    }
    case 25: case 61:
        // The list's own name follows the last "#": "tidal_home_albums_tracks#Blue" shows "Blue"
        // under the albums title.
        if (key.find(u'#') != u16v::npos) put(out->second, std::size(out->second), after_last(key, u'#'));
        break;
    default: break;
    }
}

// A setting outside 0 to 3 falls back to the page's general title, so the result is never null.
const char* qn_sub_back_record_setting_key(int32_t setting) {
    static const char* const kKeys[] = {"format", "rate", "channel", "bits"};
    return setting >= 0 && setting < int32_t(std::size(kKeys)) ? kKeys[setting] : "record_set";
}

// Copies the hooks; null clears them all.
void qn_set_settings_title_hooks(const qn_settings_title_hooks* hooks) {
    g_hooks = hooks ? *hooks : qn_settings_title_hooks{};
}

void qn_set_sub_back_close_owner(void* record) {
    if (!record || !g_hooks.close_owner) return;
    const char* name = g_hooks.owner_name ? g_hooks.owner_name(record) : nullptr;
    // The owner is closed only if it has a name, so without an owner_name hook close_owner is not
    // called at all.
    if (name && name[0]) g_hooks.close_owner(record);
}

const char* qn_set_sub_back_owner_name(void* record) {
    return record && g_hooks.owner_name ? g_hooks.owner_name(record) : nullptr;
}
