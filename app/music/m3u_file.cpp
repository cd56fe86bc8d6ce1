// Playlist files: the reader (encoding by mark or UTF-8 test, a five-state line machine, entry
// fixing), the writer of the one form the player saves, and the copy that normalises a file.
//
//   0 line start --'#'--> 1 tag --":" after #EXTINF--> 2 duration --','--> 3 title
//        |                  |LF                          |LF                  |LF
//        |                  |                            v                    v
//        |                  +<--------'#'-------- 5 path line start <---------+
//        +--other--> 4 path <---------other-------------+
//                      |LF or end of text: entry made, back to 0
//
// Comment and option lines ("#EXTVLCOPT:...", "# ...") between an "#EXTINF" line and its path
// are skipped with the entry's fields kept; a new "#EXTINF" starts the entry again.
//
// Files are outside input: their size is bounded, every field is cut to 259 characters, and the
// end of the text ends the entry being read in any state.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/music/music.h"
#include "app/music/playlists.h"
#include "quarn/unicode/unicode.h"

namespace {

using view = std::u16string_view;

constexpr int32_t kPathChars = 260;

void report(const char* what) {
    std::printf("<E> --> %s\n", what);
    std::fflush(stdout);
}

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

bool equal_ci(view a, view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

// The extension as the file-type tests see it: from the last ".", at most 7 characters.
view extension_of(view path) {
    const size_t dot = path.rfind(u'.');
    if (dot == view::npos) return {};
    return path.substr(dot, 7);
}

bool has_extension(const char16_t* path, std::initializer_list<view> list) {
    if (!path) return false;
    const view ext = extension_of(path);
    return std::any_of(list.begin(), list.end(), [ext](view e) { return equal_ci(ext, e); });
}

// Copies at most size - 1 characters and terminates: the helpers' common tail.
char16_t* put(char16_t* destination, int32_t size, view text) {
    const size_t n = std::min<size_t>(text.size(), size_t(size - 1));
    std::copy_n(text.data(), n, destination);
    destination[n] = 0;
    return destination;
}

bool bad(const void* a, const void* b, int32_t size) { return !a || !b || size <= 0; }

// ---- Decoding ------------------------------------------------------------------------------

// Four-byte sequences count as not UTF-8, so such text falls to the system code page.
bool is_utf8(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n;) {
        const uint8_t c = p[i];
        size_t follow = 0;
        if (c < 0x80)
            follow = 0;
        else if (c < 0xC0 || c >= 0xF0)
            return false;
        else if (c < 0xE0)
            follow = 1;
        else
            follow = 2;
        for (size_t k = 1; k <= follow; ++k)
            if (i + k < n && (p[i + k] & 0xC0) != 0x80) return false;
        i += follow + 1;
    }
    return true;
}

// ---- The line machine ----------------------------------------------------------------------

template <typename C>
struct fields {
    std::basic_string<C> duration, title, path;
    void clear() { duration.clear(), title.clear(), path.clear(); }
};

// Trims and cuts one field, then converts it: UTF-16 as it is, bytes through the code page.
std::u16string finish(std::u16string text, int32_t) {
    text.push_back(0);
    const char16_t* t = qn_app_wtrim(text.data());
    view v(t);
    return std::u16string(v.substr(0, QN_M3U_FIELD_CHARS));
}

std::u16string finish(std::string text, int32_t code_page) {
    text.push_back(0);
    const char* t = qn_app_trim(text.data());
    const std::string cut(t, std::min<size_t>(std::strlen(t), QN_M3U_FIELD_CHARS));
    std::u16string out(cut.size() + 1, u'\0');
    qn_mbcs_to_ucs2(code_page, cut.c_str(), out.data(), int32_t(out.size()));
    out.resize(std::char_traits<char16_t>::length(out.c_str()));
    return std::u16string(view(out).substr(0, QN_M3U_FIELD_CHARS));
}

// The bytes of a title and path as the file held them, for text in the system code page: the
// fixing step may read them again in another code page.
struct raw_fields {
    std::string title, path;
};
using raw_list = std::vector<raw_fields>;

void keep_raw(raw_list*, const fields<char16_t>&) {}
void keep_raw(raw_list* raw, const fields<char>& f) {
    if (raw) raw->push_back({f.title, f.path});
}

template <typename C>
void append_entry(qn_m3u_playlist* playlist, fields<C>& f, raw_list* raw) {
    keep_raw(raw, f);
    auto entry = std::make_unique<qn_m3u_entry>();
    entry->duration = finish(std::move(f.duration), playlist->code_page);
    entry->title = finish(std::move(f.title), playlist->code_page);
    entry->url = finish(std::move(f.path), playlist->code_page);
    playlist->entries.push_back(entry.release());
    f.clear();
}

bool is_exinf(const std::u16string& tag) { return tag == u"#EXTINF"; }
bool is_exinf(const std::string& tag) { return tag == "#EXTINF"; }

template <typename C>
void run_lines(qn_m3u_playlist* playlist, const C* text, size_t n, raw_list* raw) {
    enum { START, TAG, DURATION, TITLE, PATH, PATH_START } state = START;
    fields<C> f;
    std::basic_string<C> tag;
    bool tag_done = false;
    bool in_entry = false;  // the tag line stands between an "#EXTINF" line and its path
    for (size_t i = 0; i < n; ++i) {
        const C c = text[i];
        switch (state) {
        case PATH_START:
            if (c == C('\r')) break;
            if (c == C('#')) {
                state = TAG;
                tag.assign(1, c);
                tag_done = false;
                in_entry = true;
                break;
            }
            state = PATH;
            [[fallthrough]];
        case PATH:
            if (c == C('\r')) break;
            if (c == C('\n')) {
                append_entry(playlist, f, raw);
                state = START;
            } else {
                f.path.push_back(c);
            }
            break;
        case START:
            if (c == C(' ') || c == C('\t') || c == C('\r') || c == C('\n')) break;
            f.clear();
            if (c == C('#')) {
                state = TAG;
                tag.assign(1, c);
                tag_done = false;
                in_entry = false;
            } else {
                state = PATH;
                f.path.push_back(c);
            }
            break;
        case TAG:
            if (c == C('\n'))
                state = in_entry ? PATH_START : START;
            else if (tag_done)
                break;
            else if (c == C(' ') || c == C('\t') || c == C('\r'))
                tag_done = true;
            else if (c == C(':')) {
                if (is_exinf(tag)) {
                    f.clear();
                    state = DURATION;
                } else {
                    tag_done = true;
                }
            } else
                tag.push_back(c);
            break;
        case DURATION:
            if (c == C('\r')) break;
            if (c == C(','))
                state = TITLE;
            else if (c == C('\n'))
                state = PATH_START;
            else
                f.duration.push_back(c);
            break;
        case TITLE:
            if (c == C('\r')) break;
            if (c == C('\n'))
                state = PATH_START;
            else
                f.title.push_back(c);
            break;
        }
    }
    // The end of the text ends the entry being read, whatever closed its last line; an entry
    // without a path is dropped by the fixing step.
    if (state == DURATION || state == TITLE || state == PATH || state == PATH_START ||
        (state == TAG && in_entry)) {
        append_entry(playlist, f, raw);
    }
}

// ---- Entry fixing --------------------------------------------------------------------------

bool one_letter_drive(view p) {
    return p.size() >= 3 && p[1] == u':' && p[2] == u'\\' &&
           ((p[0] >= u'a' && p[0] <= u'z') || (p[0] >= u'A' && p[0] <= u'Z'));
}

// The player's own drives keep their letter (a playlist saved from b: or c: must find its
// songs again); a letter of another machine is taken as the memory card.
void fix_drive(std::u16string& path) {
    const char16_t d = lower(path[0]);
    if (d != u'a' && d != u'b' && d != u'c') path[0] = u'a';
}

// The path the player opens for an entry's text: a song's drive letter mended, a path from the
// root ("\lib\x.flac", as Windows tools write it) put on the playlist's own drive, a relative
// path joined to the playlist's folder; other paths as read. False when a song path climbs above
// its drive or names another machine ("\\server\share\x.flac"), and so names nothing the
// player may open.
bool fixed_path(std::u16string& path, const char16_t* folder) {
    if (!qn_m3u_is_audio_file(path.c_str())) return true;
    if (one_letter_drive(path)) {
        fix_drive(path);
        return true;
    }
    if (path.find(u":\\") != std::u16string::npos || !folder) return true;
    if (path.starts_with(u"\\\\")) return false;
    char16_t base[kPathChars] = {};
    if (path.starts_with(u'\\') && !qn_m3u_get_drive(folder, base, kPathChars)) return true;
    char16_t joined[kPathChars] = {};
    if (!qn_m3u_join_path(joined, base[0] ? base : folder, path.c_str(), kPathChars)) return false;
    path = joined;
    return true;
}

// Windows-1252, the code page Western playlist tools write: Latin-1 with printable characters
// in 0x80 to 0x9F (the five holes stay as they are).
std::u16string decode_1252(const std::string& bytes) {
    static const char16_t kHigh[32] = {
        0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    std::u16string out;
    for (char c : bytes) {
        const uint8_t b = uint8_t(c);
        out += b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b);
    }
    return out;
}

// An entry of a file in the system code page that names no file: its bytes may be UTF-8 (lists
// mixed from several tools) or Windows-1252. The first reading whose song exists is taken, the
// system code page's when none does.
void find_other_reading(qn_m3u_entry* e, const raw_fields& raw, const char16_t* folder) {
    if (qfaccessW(e->url.c_str(), 0) == 0) return;
    if (std::none_of(raw.path.begin(), raw.path.end(), [](char c) { return uint8_t(c) >= 0x80; })) return;
    const bool utf8 = is_utf8(reinterpret_cast<const uint8_t*>(raw.path.data()), raw.path.size());
    for (int32_t code_page : {int32_t(QN_CP_UTF8), int32_t(-1)}) {
        if (code_page == QN_CP_UTF8 && !utf8) continue;
        auto decode = [code_page](const std::string& bytes) {
            return code_page == -1 ? finish(decode_1252(bytes), 0) : finish(bytes, code_page);
        };
        std::u16string path = decode(raw.path);
        if (path.empty() || !fixed_path(path, folder) || qfaccessW(path.c_str(), 0) != 0) continue;
        e->url = std::move(path);
        e->title = decode(raw.title);
        return;
    }
}

// `raw`, when given, holds each entry's bytes in list order.
void fix_entries(qn_m3u_playlist* playlist, const raw_list* raw) {
    auto& list = playlist->entries;
    char16_t folder_text[kPathChars] = {};
    const char16_t* folder =
        qn_m3u_get_folder(playlist->path, folder_text, kPathChars) ? folder_text : nullptr;
    size_t n = 0;
    for (auto it = list.begin(); it != list.end(); ++n) {
        qn_m3u_entry* e = *it;
        if (e->url.empty() || !fixed_path(e->url, folder)) {
            delete e;
            it = list.erase(it);
            continue;
        }
        if (raw && n < raw->size()) find_other_reading(e, (*raw)[n], folder);
        ++it;
    }
}

template <typename C>
void slashes(C* text, size_t n) {
    std::replace(text, text + n, C('/'), C('\\'));
}

// ---- Writing -------------------------------------------------------------------------------

bool write_utf16le(qf_file* file, view text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    return qfwrite(bytes.data(), 1, int32_t(bytes.size()), file) == int32_t(bytes.size());
}

constexpr size_t kBlockChars = 519;

}  // namespace

void qn_m3u_parse_bytes(qn_m3u_playlist* playlist, const uint8_t* bytes, size_t size) {
    if (!playlist || (!bytes && size)) return;
    if (size >= 2 &&
        ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        const bool big = bytes[0] == 0xFE;
        std::u16string text((size - 2) / 2, u'\0');
        for (size_t i = 0; i < text.size(); ++i) {
            const uint8_t a = bytes[2 + 2 * i], b = bytes[3 + 2 * i];
            text[i] = big ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
        }
        slashes(text.data(), text.size());
        playlist->code_page = 1;
        run_lines(playlist, text.data(), text.size(), nullptr);
        fix_entries(playlist, nullptr);
    } else {
        std::string text(reinterpret_cast<const char*>(bytes), size);
        if (!is_utf8(bytes, size)) {
            playlist->code_page = QN_CP_DEFAULT;
        } else {
            playlist->code_page = QN_CP_UTF8;
            if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
        }
        slashes(text.data(), text.size());
        raw_list raw;
        const bool legacy = playlist->code_page == QN_CP_DEFAULT;
        run_lines(playlist, text.data(), text.size(), legacy ? &raw : nullptr);
        fix_entries(playlist, legacy ? &raw : nullptr);
    }
}

qn_m3u_playlist* qn_m3u_new(const char16_t* path) {
    if (!path) {
        report("param null error.");
        return nullptr;
    }
    auto playlist = std::make_unique<qn_m3u_playlist>();
    put(playlist->path, kPathChars, path);
    return playlist.release();
}

qn_m3u_playlist* qn_m3u_open(const char16_t* path) {
    if (!path) {
        report("param null error.");
        return nullptr;
    }
    std::unique_ptr<qf_file, decltype(&qfclose)> file(qfopenW(path, "rb"), qfclose);
    if (!file) {
        report("open file fail.");
        return nullptr;
    }
    qfseek(file.get(), 0, SEEK_END);
    const int32_t n = qftell(file.get());
    qfseek(file.get(), 0, SEEK_SET);
    if (n < 0 || n > QN_M3U_MAX_FILE_BYTES) {
        report("read file fail.");
        return nullptr;
    }
    std::string bytes(size_t(n) + 2, '\0');
    if (n > 0 && qfread(bytes.data(), 1, n, file.get()) != n) {
        report("read file fail.");
        return nullptr;
    }
    std::unique_ptr<qn_m3u_playlist> playlist(qn_m3u_new(path));
    qn_m3u_parse_bytes(playlist.get(), reinterpret_cast<const uint8_t*>(bytes.data()), size_t(n));
    return playlist.release();
}

int32_t qn_m3u_free(qn_m3u_playlist* playlist) {
    if (!playlist) return -1;
    for (qn_m3u_entry* e : playlist->entries) delete e;
    delete playlist;
    return 0;
}

int32_t qn_m3u_write(qf_file* file, const qn_m3u_playlist* playlist) {
    if (!file || !playlist) {
        report("param null error.");
        return -1;
    }
    static const char kMark[2] = {char(0xFF), char(0xFE)};
    bool ok = qfwrite(kMark, 1, 2, file) == 2 && write_utf16le(file, u"#EXTM3U\r\n");
    for (const qn_m3u_entry* e : playlist->entries) {
        if (!ok) break;
        if (!e) continue;
        std::u16string block;
        if (!e->duration.empty() || !e->title.empty()) {
            block = u"#EXTINF:" + (e->duration.empty() ? std::u16string(u"0") : e->duration) +
                    u"," + e->title + u"\r\n";
        }
        block += e->url + u"\r\n";
        if (block.size() > kBlockChars) block.resize(kBlockChars);
        ok = write_utf16le(file, block);
    }
    if (!ok) report("write file fail.");
    return ok ? 0 : -1;
}

int32_t qn_m3u_save(const char16_t* path, const qn_m3u_playlist* playlist) {
    if (!path || !playlist) {
        report("param null error.");
        return -1;
    }
    qn_mkdir_parents(path);
    // Written beside the old file and renamed over it only when whole.
    qf_file* file = qfreplace_open(path);
    const bool written = file && qn_m3u_write(file, playlist) == 0;
    if (qfreplace_close(file, path, written) != 0) {
        report("write data to m3u file occur error.");
        return -1;
    }
    return 0;
}

int32_t qn_m3u_copy_file(const char16_t* destination, const char16_t* source) {
    if (!destination || !source) {
        report("param null error.");
        return -1;
    }
    qn_m3u_playlist* playlist = qn_m3u_open(source);
    if (!playlist) {
        report("open m3u file fail.");
        return -1;
    }
    const int32_t r = qn_m3u_save(destination, playlist);
    qn_m3u_free(playlist);
    return r;
}

int32_t qn_m3u_is_playlist_file(const char16_t* path) {
    return has_extension(path, {u".m3u", u".m3u8"}) ? 1 : 0;
}

int32_t qn_m3u_is_audio_file(const char16_t* path) {
    return has_extension(path,
                         {u".mp3", u".mp2", u".wav", u".wave", u".wma", u".flac", u".ape", u".ogg",
                          u".m4a", u".aac", u".dsf", u".dff", u".aif", u".aiff", u".opus"})
               ? 1
               : 0;
}

// "." and ".." are resolved one segment at a time, so only a ".." that stands as a folder name
// climbs, and never above the drive.
char16_t* qn_m3u_join_path(char16_t* destination, const char16_t* base, const char16_t* relative,
                           int32_t size) {
    if (bad(destination, base, size) || !relative) return nullptr;
    std::u16string joined(view(base).substr(0, kPathChars));
    while (!joined.empty() && joined.back() == u'\\') joined.pop_back();
    const size_t floor =
        joined.find(u'\\') == std::u16string::npos ? joined.size() : joined.find(u'\\');
    view rest(relative);
    while (!rest.empty()) {
        const size_t cut = rest.find(u'\\');
        const view segment = rest.substr(0, cut);
        rest = cut == view::npos ? view() : rest.substr(cut + 1);
        if (segment.empty() || segment == u".") continue;
        if (segment == u"..") {
            const size_t up = joined.rfind(u'\\');
            if (up == std::u16string::npos || up < floor) {
                destination[0] = 0;
                return nullptr;
            }
            joined.resize(up);
            continue;
        }
        joined += u'\\';
        joined += segment;
    }
    if (joined.size() > QN_M3U_FIELD_CHARS) joined.resize(QN_M3U_FIELD_CHARS);
    return put(destination, std::min(size, kPathChars), joined);
}

char16_t* qn_m3u_get_folder(const char16_t* path, char16_t* destination, int32_t size) {
    if (bad(path, destination, size)) return nullptr;
    const view p(path);
    const size_t cut = p.rfind(u'\\');
    if (cut == view::npos) return nullptr;
    return put(destination, size, p.substr(0, cut + 1));
}

char16_t* qn_m3u_get_ext(const char16_t* path, char16_t* destination, int32_t size) {
    if (bad(path, destination, size)) return nullptr;
    const view p(path);
    const size_t dot = p.rfind(u'.');
    if (dot == view::npos) return nullptr;
    return put(destination, size, p.substr(dot));
}

char16_t* qn_m3u_get_file_name(const char16_t* path, char16_t* destination, int32_t size) {
    if (bad(path, destination, size)) return nullptr;
    const view p(path);
    const size_t cut = p.rfind(u'\\');
    return put(destination, size, cut == view::npos ? p : p.substr(cut + 1));
}

char16_t* qn_m3u_get_stem(const char16_t* path, char16_t* destination, int32_t size) {
    if (bad(path, destination, size)) return nullptr;
    const view p(path);
    const size_t cut = p.rfind(u'\\');
    const size_t start = cut == view::npos ? 0 : cut + 1;
    const size_t dot = p.rfind(u'.');
    if (dot != view::npos && dot < start) return nullptr;
    const view stem = p.substr(start, dot == view::npos ? view::npos : dot - start);
    if (stem.empty()) return nullptr;
    return put(destination, size, stem);
}

char16_t* qn_m3u_get_drive(const char16_t* path, char16_t* destination, int32_t size) {
    if (bad(path, destination, size)) return nullptr;
    const view p(path);
    const size_t mark = p.find(u":\\");
    if (mark == view::npos || mark == 0) return nullptr;
    return put(destination, size, p.substr(0, mark + 2));
}
