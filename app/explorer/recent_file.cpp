// One file found by the scanner becomes a recently-added row: its tags and format facts read
// through the engine's meta items, its quality class from the engine's format code. The
// extension test is the scanner's own: it packs the last characters after the final "." and
// differs on purpose from the player's audio-name test (MP1 and OGA in, WAVE out).
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "app/explorer/explorer.h"
#include "musicdb/musicdb.h"
#include "audio/audio.h"

namespace {

constexpr uint32_t pack(const char* text) {
    uint32_t code = 0;
    for (; *text; ++text) code = code * 256 + uint8_t(*text);
    return code;
}

constexpr uint32_t kTaken[] = {pack("MP1"),  pack("MP2"), pack("MP3"), pack("DFF"), pack("AAC"),
                               pack("AIF"),  pack("APE"), pack("DSF"), pack("ISO"), pack("M4A"),
                               pack("WMA"),  pack("OGA"), pack("OGG"), pack("WAV"), pack("AIFF"),
                               pack("FLAC"), pack("OPUS")};
static_assert(pack("MP3") == 5066803u && pack("FLAC") == 1179402563u);

struct quality_row {
    int32_t format;
    int32_t quality;  // -1: by sample rate
};
constexpr quality_row kQuality[] = {
    {1, -1}, {3, -1},  {355, -1}, {41388, -1}, {45024, -1}, {61868, -1}, {54640, 3}, {54736, 3},
    {85, 1}, {278, 1}, {352, 1},  {353, 1},    {22127, 1},  {354, 2},    {8193, 2},
};

// Tag texts: variants 4, 2 and 0, the first that answers.
const sa_meta_item* meta_get(intptr_t meta, int32_t key) {
    for (int32_t variant : {4, 2, 0})
        if (const sa_meta_item* item = sa_meta_get(meta, key, variant)) return item;
    return nullptr;
}

void copy_text(char16_t* field, const char16_t* text) {
    if (!text || !text[0]) return;
    size_t n = 0;
    while (text[n] && n < 127) ++n;
    std::copy_n(text, n, field);
    field[n] = 0;
}

// A tag text: where the tag fixes no encoding its bytes, decoded as the library scan decodes
// them; else the engine's text.
void copy_tag_text(char16_t* field, intptr_t meta, int32_t key) {
    std::u16string decoded;
    if (qn_tag_bytes_decode(sa_meta_get(meta, key, SA_META_TAG_BYTES), &decoded)) {
        copy_text(field, decoded.c_str());
        return;
    }
    const sa_meta_item* item = meta_get(meta, key);
    if (item && item->type == SA_ITEM_TEXT && item->value)
        copy_text(field, reinterpret_cast<const char16_t*>(item->value));
}

// A missing item leaves the field at its start value.
int32_t item_value(intptr_t meta, int32_t key, int32_t start = 0) {
    const sa_meta_item* item = meta_get(meta, key);
    return item ? int32_t(item->value) : start;
}

void read_format(intptr_t meta, qn_media_record* r) {
    const std::u16string_view path(r->path), name(r->name);
    int32_t mqa = 0;
    for (std::u16string_view marker : {u".mqa.", u".MQA."})
        if (path.find(marker) != path.npos || name.find(marker) != name.npos) mqa = 1;
    r->mqa = mqa;
    int32_t quality = mqa ? 0x10 : 0;
    if (const sa_meta_item* item = sa_meta_get(meta, SA_IMETA_FORMAT, 0); item && item->value) {
        const auto* f = reinterpret_cast<const sa_format_record*>(item->value);
        r->sample_rate = int32_t(f->sample_rate);
        r->bit = f->bits;
        r->bit_rate = int32_t(f->bit_rate);
        r->format = f->format;
        r->channel = f->channels;
        quality |= qn_explorer_quality_class(f->format, r->sample_rate);
    }
    r->quality = (quality & 0x0F) | (mqa << 4);
    r->year = item_value(meta, SA_IMETA_YEAR);
    r->size = item_value(meta, SA_IMETA_FILE_SIZE);
}

}  // namespace

uint32_t qn_explorer_extension_code(const char16_t* name) {
    if (!name) return 0;
    const std::u16string_view n(name);
    // A name without a dot packs everything after its first character.
    const size_t dot = n.rfind(u'.');
    const std::u16string_view ext =
        dot == n.npos ? n.substr(std::min<size_t>(1, n.size())) : n.substr(dot + 1);
    uint32_t code = 0;
    for (char16_t c : ext) {
        const char16_t up = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
        code = code * 256 + uint8_t(up);
    }
    return code;
}

int32_t qn_explorer_is_scan_extension(const char16_t* name) {
    const uint32_t code = qn_explorer_extension_code(name);
    return std::find(std::begin(kTaken), std::end(kTaken), code) != std::end(kTaken) ? 1 : 0;
}

int32_t qn_explorer_quality_class(int32_t format, int32_t sample_rate) {
    for (const quality_row& row : kQuality) {
        if (row.format != format) continue;
        if (row.quality >= 0) return row.quality;
        return sample_rate <= 32000 ? 1 : sample_rate <= 48000 ? 2 : 3;
    }
    return 0;
}

int32_t qn_explorer_add_recent(const char16_t* path, int64_t ctime, int64_t mtime) {
    if (!path) return -1;
    const intptr_t meta = sa_meta_start("file", path, 0);
    if (!meta) return -1;
    qn_media_record r{};
    const std::u16string_view p(path);
    const size_t units = std::min<size_t>(p.size(), 259);
    std::copy_n(p.data(), units, r.path);
    const std::u16string_view name = p.substr(p.rfind(u'\\') == p.npos ? 0 : p.rfind(u'\\') + 1);
    std::copy_n(name.data(), std::min<size_t>(name.size(), 259), r.name);
    r.end_time = -1;
    r.cue_id = -1;
    copy_tag_text(r.album, meta, SA_IMETA_ALBUM);
    copy_tag_text(r.artist, meta, SA_IMETA_ARTIST);
    copy_tag_text(r.genre, meta, SA_IMETA_GENRE);
    r.ck_id = item_value(meta, SA_IMETA_TRACK_NUMBER);
    r.dis_id = item_value(meta, SA_IMETA_DISC_NUMBER);
    read_format(meta, &r);
    r.end_time = item_value(meta, SA_IMETA_DURATION, -1);
    sa_meta_end(meta);
    r.ctime = ctime;
    r.mtime = mtime;
    qn_update_recent_table(&r, 512, ctime, mtime);
    return 0;
}
