// The texts a controller names things with: list keys ("2#1@[03]Nova@[05]Tides"), link paths
// ("\a\music\"), track ids ("<path>a:\m\s.flac<cue_id>3<name>s") and scan roots
// ("{\a\music,\b\}"). Everything here may come from the controller: every read stays inside its
// text and every write inside its buffer, at the limits the link keeps (keys 259 characters from
// their first "@", five levels, names 127 characters, track id values 520 bytes).
#include <cstring>
#include <string>

#include "quarn/host/host.h"
#include "app/bluetooth_orlo/bluetooth_orlo.h"
#include "quarn/system/utf.h"

namespace {

using text = std::u16string;

constexpr size_t kUnits = BLUETOOTH_ORLO_TEXT_UNITS - 1;  // characters a 260-unit buffer holds
// Name outputs hold 128 units, so 127 characters leave room for the terminator that `put` writes.
constexpr size_t kNameUnits = 127;
constexpr int32_t kLevels = 5;
constexpr size_t kValueBytes = 520;
constexpr size_t kCueBytes = 8;

size_t length(const char16_t* t) {
    size_t n = 0;
    while (t && t[n]) ++n;
    return n;
}

// Writes up to `limit` units and then a terminator, so `out` must hold `limit + 1` units. A null
// `out` is skipped, which is what makes the callers' outputs optional.
void put(char16_t* out, const text& value, size_t limit) {
    if (!out) return;
    const size_t n = value.size() < limit ? value.size() : limit;
    std::memcpy(out, value.data(), n * sizeof(char16_t));
    out[n] = 0;
}

bool starts(const text& t, const char16_t* prefix) {
    return t.compare(0, length(prefix), prefix) == 0;
}

// A decimal number as strtol reads it (spaces, a sign, digits); 0 when nothing is readable.
template <typename C>
int32_t decimal(const C* p, const C* end) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    bool negative = false;
    // Either sign is consumed here, but only "-" sets the flag.
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    // The 64-bit value stops growing once it reaches INT32_MAX, so a long run of digits is
    // consumed without overflow. The clamp comes before the sign, which keeps the result within
    // plus or minus 2147483647.
    int64_t value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if (value < INT32_MAX) value = value * 10 + (*p - '0');
    if (value > INT32_MAX) value = INT32_MAX;
    return int32_t(negative ? -value : value);
}

// Looks at the three characters after the last dot, in lower case, and at nothing behind them, so
// "road.m3u8" passes as well. A null name gives false.
bool ends_as_m3u(const char16_t* name) {
    const char16_t* dot = nullptr;
    for (const char16_t* p = name; p && *p; ++p)
        if (*p == '.') dot = p;
    return dot && dot[1] == 'm' && dot[2] == '3' && dot[3] == 'u';
}

// "\b\lists\road.m3u" is b:\lists\road.m3u; a bare name is a playlist of "a:\playlist\".
text playlist_path(const text& first) {
    if (first.empty() || first[0] != '\\')
        return (u"a:\\playlist\\" + first + u".m3u").substr(0, kUnits);
    if (first.size() < 2) return text();
    return (text(1, first[1]) + u":" + first.substr(2)).substr(0, kUnits - 1);
}

// Builds the player's list key for a list code; `bluetooth_orlo_list_key_of` goes the other way.
// Code 10, the folder, has no case here because `bluetooth_orlo_parse_list_key` takes that key
// from `bluetooth_orlo_folder_pattern`.
text database_key(int32_t code, const text& first, const text& second) {
    switch (code) {
    case 1: return u"all";
    case 2: return u"artist";
    case 3: return u"album";
    case 4: return u"genre";
    case 5: return u"artist\\" + first + u"\\" + second;
    case 6: return u"album\\" + first;
    case 7: return u"genre_all\\" + first;
    case 8: return u"artist\\" + first;
    case 9: return u"artist_all\\" + first;
    case 11: return u"collect";
    case 14: return playlist_path(first);
    case 15: return u"history";
    case 16: return u"genre\\" + first;
    case 17: return u"genre\\" + first + u"\\" + second;
    case 18: return u"search\\all";
    case 19: case 20: case 21: return u"search\\" + first;
    case 23: return u"m3u";
    default: return text();
    }
}

// The text between the first "\" and the next one, and what follows that one.
void two_parts(const text& key, text& between, text& after) {
    // "artist\Nova\Tides" gives "Nova" and "Tides". With fewer than two "\" both outputs stay as
    // the caller passed them.
    const size_t a = key.find(u'\\');
    const size_t b = a == text::npos ? text::npos : key.find(u'\\', a + 1);
    if (b == text::npos) return;
    between = key.substr(a + 1, b - a - 1);
    after = key.substr(b + 1);
}

}  // namespace

// Artist, album, genre and search add up as bits, so their order does not matter; the other known
// categories stand alone and end the scan. {3, 5, 0} sets artist and album: 5 with a name, 8
// without one.
int32_t bluetooth_orlo_list_category(const int32_t* categories, const char16_t* name) {
    enum : int32_t { artist = 1, album = 2, genre = 4, search = 8 };
    int32_t bits = 0;
    int32_t kept = 0;
    for (int32_t k = 0; categories && categories[k] != 0 && !kept; ++k) {
        switch (categories[k]) {
        case 3: bits |= artist; break;
        case 5: bits |= album; break;
        case 4: bits |= genre; break;
        case 7: bits |= search; break;
        case 6: case 2: case 1: case 9: case 8: kept = categories[k]; break;
        default: break;
        }
    }
    const bool named = name && name[0];
    // The bits are tested before `kept`, so a standalone category that follows an artist level
    // does not change the result.
    if (bits == artist) return named ? 9 : 2;
    if (bits == album) return named ? 6 : 3;
    if (bits == (artist | album)) return named ? 5 : 8;
    if (bits == genre) return named ? 7 : 4;
    if (bits == (genre | album)) return named ? 17 : 16;
    // With search set, album wins over artist and artist over genre; search with none of them is
    // 18.
    if (bits & search) return bits & album ? 20 : bits & artist ? 19 : bits & genre ? 21 : 18;
    // Reached when the bits match no combination above, artist with genre for instance; with
    // nothing kept either, the code is 0.
    switch (kept) {
    case 2: return named ? 14 : 23;
    // A playlist file can be reached through its folder path, so a folder name ending in ".m3u" is
    // treated as a playlist.
    case 6: return ends_as_m3u(name) ? 14 : 10;
    case 1: return 1;
    case 9: return 15;
    case 8: return 11;
    default: return 0;
    }
}

// Splits the key into levels, lets `bluetooth_orlo_list_category` choose the code, then builds the
// database key. "2#1@[03]Nova@[05]Tides" gives categories 3 and 5, the names "Nova" and "Tides",
// code 5 and "artist\Nova\Tides".
int32_t bluetooth_orlo_parse_list_key(const char16_t* key, char16_t* first_out,
                                      char16_t* second_out, char16_t* db_key) {
    const char16_t* at = key;
    while (at && *at && *at != '@') ++at;
    if (!at || *at != '@') return 0;
    const text work = text(at).substr(0, kUnits);

    // The extra slot stays 0, so the list is terminated even when all five levels are filled.
    int32_t categories[kLevels + 1] = {};
    text first, second, last_name;
    size_t pos = 0;  // the level's "@"
    for (int32_t level = 0; level < kLevels && pos < work.size(); ++level) {
        const size_t open = work.find(u'[', pos);
        const size_t close = open == text::npos ? text::npos : work.find(u']', open);
        const size_t number_end = close == text::npos ? work.size() : close;
        const size_t number_begin = open == text::npos ? work.size() : open + 1;
        // A missing or unreadable number stores 0, which ends the category list: later levels no
        // longer count towards the code, though their names are still read.
        categories[level] = number_begin < number_end
                                ? decimal(work.data() + number_begin, work.data() + number_end)
                                : 0;
        const size_t after = close == text::npos ? work.size() : close + 1;
        // A folder path is taken whole from its first "\" and the loop ends, so an "@" inside a
        // folder name does not split it into levels.
        if (level == 0 && categories[level] == 6) {
            const size_t slash = work.find(u'\\', after);
            last_name = slash == text::npos ? text() : work.substr(slash).substr(0, kNameUnits);
            first = last_name;
            break;
        }
        const size_t next = work.find(u'@', after);
        // The first level's name goes to `first`, while later levels overwrite `second`. The
        // deepest name decides between the named and unnamed codes: "@[03]Nova@[05]" ends with an
        // empty name, so it is code 8 with the key "artist\Nova".
        last_name = work.substr(after, next == text::npos ? text::npos : next - after)
                        .substr(0, kNameUnits);
        (level == 0 ? first : second) = last_name;
        if (next == text::npos) break;
        pos = next;
    }
    const int32_t code = bluetooth_orlo_list_category(categories, last_name.c_str());
    if (code == 0) return 0;
    put(first_out, first, kNameUnits);
    put(second_out, second, kNameUnits);
    if (db_key) {
        if (code == BLUETOOTH_ORLO_LIST_FOLDER) {
            // The storage list ("\" alone) names no folder: its key is empty, never what the
            // caller's buffer held before.
            db_key[0] = 0;
            bluetooth_orlo_folder_pattern(first.c_str(), db_key);
        } else {
            put(db_key, database_key(code, first, second), kUnits);
        }
    }
    return code;
}

int32_t bluetooth_orlo_folder_pattern(const char16_t* link_path, char16_t* out) {
    const text path = link_path ? text(link_path) : text();
    if (path == u"\\") return 1;
    const text letter = path.size() > 1 ? path.substr(1, 1) : text();
    const text rest = path.size() > 3 ? path.substr(3) : text();
    // The path is cut to 258 characters before "*" is added, so the wildcard survives a long path.
    // "\a\music\" becomes "a:\music\*".
    put(out, (letter + u":\\" + rest).substr(0, kUnits - 1) + u"*", kUnits);
    return 0;
}

int32_t bluetooth_orlo_list_key_of(const char16_t* player_key, char16_t* out) {
    if (!player_key || !out) return 0;
    const text key(player_key);
    text between, after;
    two_parts(key, between, after);
    const size_t slash = key.find(u'\\');
    const text from_slash = slash == text::npos ? text() : key.substr(slash + 1);
    const size_t last = key.rfind(u'\\');
    text result;
    if (key == u"all") {
        result = u"1#1@[01]";
    } else if (key == u"collect") {
        result = u"1#1@[08]";
    } else if (key == u"history") {
        result = u"1#1@[09]";
    } else if (starts(key, u"artist_all\\")) {
        result = u"2#1@[03]" + from_slash.substr(0, from_slash.find(u'\\'));
    } else if (starts(key, u"artist\\")) {
        result = u"4#1@[03]" + between + u"@[05]" + after;
    } else if (starts(key, u"album\\")) {
        result = u"2#1@[05]" + from_slash;
    } else if (starts(key, u"genre_all\\")) {
        result = u"2#1@[04]" + from_slash;
    } else if (starts(key, u"genre\\")) {
        result = u"4#1@[04]" + between + u"@[05]" + after;
    } else if (key.find(u"\\*") != text::npos) {
        // This test stands before the playlist prefix, so the pattern "a:\playlist\*" becomes a
        // folder key and not a playlist called "*". "a:\music\*" gives "2#0@[06]\a\music\".
        result = u"2#0@[06]\\" + key.substr(0, 1) + key.substr(slash, last - slash + 1);
    } else if (starts(key, u"a:\\playlist\\")) {
        const text file = key.substr(last + 1);
        // The playlist is named without folder and extension: "a:\playlist\road.m3u" gives
        // "2#1@[02]road".
        result = u"2#1@[02]" + file.substr(0, file.rfind(u'.'));
    } else if (key.find(u":\\") != text::npos) {
        // Any other device path is reduced to its folder, up to the last "\": "a:\music\x.flac"
        // gives "2#0@[06]\a\music\".
        result = u"2#0@[06]\\" + key.substr(0, 1) + u"\\" + key.substr(slash + 1, last - slash);
    } else {
        return 0;
    }
    put(out, result, kUnits);
    return 0;
}

void bluetooth_orlo_link_path(const char16_t* path, char16_t* out) {
    if (!out) return;
    const text p = path ? text(path) : text();
    if (p.empty()) {
        out[0] = 0;
        return;
    }
    // Keeps the drive letter and drops the second character, the colon: "a:/music/x.flac" becomes
    // "\a\music\x.flac" once the loop below has turned the slashes.
    text result = u"\\" + p.substr(0, 1) + (p.size() > 2 ? p.substr(2) : text());
    for (char16_t& c : result)
        if (c == '/') c = '\\';
    put(out, result, kUnits);
}

char* bluetooth_orlo_make_track_uuid(const char16_t* path, int32_t cue_id, const char16_t* name) {
    const int32_t path_bytes = qn_utf16_to_utf8(path ? path : u"", nullptr, 0);
    const int32_t name_bytes = qn_utf16_to_utf8(name ? name : u"", nullptr, 0);
    // The 16 spare bytes cover the longest number, 11 characters for -2147483648, and the
    // terminator.
    const size_t size = size_t(path_bytes + name_bytes) + std::strlen("<path><cue_id><name>") + 16;
    auto* out = static_cast<char*>(qn_malloc(size));
    if (!out) return nullptr;
    // The zero fill terminates the text after the bare `memcpy` of "<path>", and `add_utf8` relies
    // on a terminator when it advances by `strlen`.
    std::memset(out, 0, size);
    size_t n = 0;
    auto add_utf8 = [&](const char16_t* t) {
        qn_utf16_to_utf8(t ? t : u"", out + n, int32_t(size - n - 1));
        n += std::strlen(out + n);
    };
    std::memcpy(out, "<path>", 6);
    n = 6;
    add_utf8(path);
    n += size_t(std::snprintf(out + n, size - n, "<cue_id>%d<name>", cue_id));
    add_utf8(name);
    return out;
}

// Counts "<" to find the field and does not compare tag names, so the order path, cue number, name
// is what matters. Tags past the third reuse the name's slot, cleared at each ">". A null id gives
// empty texts and 0.
void bluetooth_orlo_parse_track_uuid(const char* track_id, char16_t* path, char16_t* name,
                                     int32_t* cue_id) {
    std::string values[3];
    int32_t field = -1;
    bool inside = false;
    for (const char* p = track_id; p && *p; ++p) {
        if (*p == '<') {
            inside = false;
            ++field;
        } else if (*p == '>') {
            inside = true;
            if (field >= 0) values[field < 2 ? field : 2].clear();
        } else if (inside && field >= 0) {
            std::string& v = values[field < 2 ? field : 2];
            v.push_back(*p);
            // Reaching a limit ends the whole reading, not just this value: the fields after it
            // stay empty, and a cue number not yet read becomes 0.
            if (v.size() >= (field == 1 ? kCueBytes : kValueBytes)) break;
        }
    }
    auto to_utf16 = [](const std::string& v, char16_t* out) {
        if (!out) return;
        // All 260 units are cleared and the conversion is given 259, so the last unit remains a
        // terminator.
        std::memset(out, 0, BLUETOOTH_ORLO_TEXT_UNITS * sizeof(char16_t));
        qn_utf8_to_utf16(v.c_str(), out, BLUETOOTH_ORLO_TEXT_UNITS - 1);
    };
    to_utf16(values[0], path);
    to_utf16(values[2], name);
    if (cue_id) *cue_id = decimal(values[1].data(), values[1].data() + values[1].size());
}

void bluetooth_orlo_track_uuid_path(const char* track_id, char* out) {
    if (!track_id || !out) return;
    const char* tag = std::strstr(track_id, "<cue_id>");
    if (!tag) return;
    const size_t from = std::strlen("<path>");
    const size_t end = size_t(tag - track_id);
    // The first six bytes are skipped as "<path>" without being compared. In
    // "<path>a:\m\s.flac<cue_id>3" the tag stands at 17, so 11 bytes are copied; a tag at 6 or
    // earlier gives an empty text.
    const size_t n = end > from ? std::min<size_t>(end - from, kUnits) : 0;
    std::memcpy(out, track_id + from, n);
    out[n] = 0;
}

int32_t bluetooth_orlo_parse_scan_roots(const char16_t* roots,
                                        void (*add)(const char16_t* root, void* data),
                                        void* data) {
    int32_t count = 0;
    auto emit = [&](const text& root) {
        ++count;
        // The root is a temporary that lives until `add` returns, so a callback must copy what it
        // wants to keep. Without a callback the roots are just counted.
        if (add) add(root.substr(0, kUnits).c_str(), data);
    };
    const char16_t* open = nullptr;  // the open root's "\"
    for (const char16_t* p = roots; p && *p; ++p) {
        // The first "\" opens a root and later ones belong to its path. A root counts once "," or
        // "}" closes it; one still open at the end of the text is dropped.
        if (*p == '\\') {
            if (!open) open = p;
        } else if ((*p == ',' || *p == '}') && open) {
            // "{\}" names the storage list itself, which stands for both drives and counts as two
            // roots.
            if (open + 1 == p && *p == '}') {
                emit(u"a:");
                emit(u"b:");
            } else if (open + 1 < p) {
                // A root without a drive letter ("\," ) names nothing to scan.
                emit(text(1, open[1]) + u":" + text(open + 2, p));
            }
            open = nullptr;
        }
    }
    return count;
}
