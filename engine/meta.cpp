// Meta handles: what a file or stream is (container, format, duration, size through FFmpeg's
// demuxer) and what its tags say (texts, ReplayGain, lyric, picture through TagLib, with the
// demuxer's own tags where TagLib has none). Items are built once at the start and live until
// the handle ends; the picture's place in the file is looked up only when it is asked for.
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <map>

#include "engine/handle_registry.h"
#include "engine/tags.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/intreadwrite.h>
}

namespace {

// Everything one handle owns. Members are destroyed in reverse order, so the tags, the demuxer and
// its AVIOContext go before the source they read through. Items hold raw addresses into the two
// records, the texts and the blobs, so a handle must stay at one heap address once its items are
// built.
struct meta_handle {
    std::unique_ptr<byte_source> source;
    std::unique_ptr<AVIOContext, avio_deleter> io;
    std::unique_ptr<AVFormatContext, format_deleter> format;
    std::unique_ptr<tag_file> tags;
    int32_t container = 0;
    int stream = -1;
    sa_format_record format_record{};
    sa_picture_record picture{};
    // Set once the picture has been looked for, found or not, so the search runs at most once for
    // a handle.
    bool picture_done = false;
    std::map<int32_t, sa_meta_item> items;
    std::map<int32_t, sa_meta_item> raw_items;  // variant SA_META_TAG_BYTES
    // Each string has its own allocation, because a short string keeps its characters inside the
    // object and would move when the vector grows.
    std::vector<std::unique_ptr<std::u16string>> texts;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> blobs;
};

handle_registry<meta_handle> g_handles;

meta_handle* find_handle(intptr_t handle) { return g_handles.find(handle); }

void put_number(meta_handle* h, int32_t key, int64_t value) {
    h->items[key] = sa_meta_item{SA_ITEM_NUMBER, 0, 0, 4, intptr_t(value), 0};
}

// The item carries the float's bit pattern, not its value converted to an integer: 1.0 is stored
// as 0x3F800000.
void put_float(meta_handle* h, int32_t key, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    h->items[key] = sa_meta_item{SA_ITEM_FLOAT, 0, 0, 4, intptr_t(bits), 0};
}

// An empty text makes no item, so meta_get answers null for it. The item's length counts UTF-16
// units, not bytes.
void put_text(meta_handle* h, int32_t key, std::u16string text) {
    if (text.empty()) return;
    h->texts.push_back(std::make_unique<std::u16string>(std::move(text)));
    const std::u16string& kept = *h->texts.back();
    h->items[key] =
        sa_meta_item{SA_ITEM_TEXT, 0, 0, int32_t(kept.size()), intptr_t(kept.c_str()), 0};
}

// Decodes UTF-8 leniently and accepts null as empty. The lead byte sets how many continuation
// bytes follow: E2 82 AC keeps 2 from the lead byte and becomes 0x20AC.
std::u16string utf16_of(const char* utf8) {
    std::u16string out;
    const auto* p = reinterpret_cast<const uint8_t*>(utf8);
    while (p && *p) {
        uint32_t c = *p++;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) c &= (0x3F >> extra);
        // Stops at the first byte that is not a continuation. The terminating zero is such a byte,
        // so a sequence cut short cannot run past the end.
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) c = (c << 6) | (*p++ & 0x3F);
        if (c >= 0x10000) {
            // Characters beyond 16 bits become a surrogate pair: 0x1F3B5 less 0x10000 is 0xF3B5,
            // which gives D83C and DFB5.
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

// A tag text from TagLib, else from the demuxer's metadata.
std::u16string tag_text(meta_handle* h, const char* taglib_key, const char* ffmpeg_key) {
    std::u16string text = h->tags ? h->tags->text(taglib_key) : std::u16string();
    if (!text.empty() || !ffmpeg_key) return text;
    // Lyrics carry their language and description after the key ("lyrics-eng").
    int flags = std::strcmp(ffmpeg_key, "lyrics") == 0 ? AV_DICT_IGNORE_SUFFIX : 0;
    const AVDictionaryEntry* e = av_dict_get(h->format->metadata, ffmpeg_key, nullptr, flags);
    // The container's metadata goes first; some demuxers attach tags to the stream instead.
    if (!e && h->stream >= 0) e = av_dict_get(h->format->streams[h->stream]->metadata, ffmpeg_key, nullptr, flags);
    return e ? utf16_of(e->value) : std::u16string();
}

// A text item with, where its tag fixes no encoding and it is not plain ASCII, the tag's own
// bytes beside it (variant SA_META_TAG_BYTES). Those bytes come from the tag reader, or from the
// demuxer's metadata when they are not UTF-8 (FFmpeg passes APE tags through as they stand).
void put_tag_text(meta_handle* h, int32_t key, const char* taglib_key, const char* ffmpeg_key) {
    // Raw bytes, when the reader has them, win over its decoded text, and the demuxer is asked
    // only when both are empty.
    std::string raw = h->tags ? h->tags->raw_text(taglib_key) : std::string();
    std::u16string text;
    if (raw.empty()) {
        text = h->tags ? h->tags->text(taglib_key) : std::u16string();
        if (text.empty()) {
            const AVDictionaryEntry* e = av_dict_get(h->format->metadata, ffmpeg_key, nullptr, 0);
            if (!e && h->stream >= 0) e = av_dict_get(h->format->streams[h->stream]->metadata, ffmpeg_key, nullptr, 0);
            if (e && valid_utf8(e->value)) text = utf16_of(e->value);
            if (e && !valid_utf8(e->value)) raw = e->value;
        }
    }
    if (!raw.empty()) {
        if (valid_utf8(raw)) {
            text = utf16_of(raw.c_str());
        } else {
            // Bytes that are not UTF-8 are widened one by one, so the item still has a readable
            // text. Where char is signed, 0xE9 widens to 0xFFE9, and the mask brings it back to
            // 0x00E9.
            text.assign(raw.begin(), raw.end());
            for (char16_t& c : text) c &= 0xFF;
        }
        // Pure ASCII reads the same in the usual encodings, so it gets no byte variant.
        if (std::any_of(raw.begin(), raw.end(), [](char c) { return uint8_t(c) >= 0x80; })) {
            auto bytes = std::make_unique<std::vector<uint8_t>>(raw.begin(), raw.end());
            // The address is taken before the vector's owner moves into blobs; that move leaves
            // the data where it is.
            h->raw_items[key] = sa_meta_item{SA_ITEM_DATA, 0, 0, int32_t(bytes->size()),
                                             intptr_t(bytes->data()), 0};
            h->blobs.push_back(std::move(bytes));
        }
    }
    put_text(h, key, std::move(text));
}

// Takes the digits at the front: "3/12" gives 3 and "2021-05-03" gives 2021. Text with no leading
// digit gives -1.
int64_t leading_number(const std::u16string& text) {
    int64_t n = 0;
    size_t i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    bool any = false;
    // The bound ends the loop after nine significant digits, so a long run of digits cannot
    // overflow.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && n < 100000000; ++i) {
        n = n * 10 + (text[i] - u'0');
        any = true;
    }
    return any ? n : -1;
}

// strtof stops at the unit, so "-7.25 dB" gives -7.25; text without a leading number gives 0.
float gain_value(const std::u16string& text) {
    std::string narrow(text.begin(), text.end());
    return std::strtof(narrow.c_str(), nullptr);
}

void put_tag_items(meta_handle* h) {
    struct text_row {
        int32_t key;
        const char* taglib;
        const char* ffmpeg;
    };
    static const text_row kTexts[] = {
        {SA_IMETA_TITLE, "TITLE", "title"},       {SA_IMETA_ARTIST, "ARTIST", "artist"},
        {SA_IMETA_ALBUM, "ALBUM", "album"},       {SA_IMETA_GENRE, "GENRE", "genre"},
        {SA_IMETA_ALBUM_ARTIST, "ALBUMARTIST", "album_artist"},
    };
    for (const text_row& row : kTexts) put_tag_text(h, row.key, row.taglib, row.ffmpeg);

    struct number_row {
        int32_t key;
        const char* taglib;
        const char* ffmpeg;
    };
    static const number_row kNumbers[] = {
        {SA_IMETA_TRACK_NUMBER, "TRACKNUMBER", "track"},
        {SA_IMETA_DISC_NUMBER, "DISCNUMBER", "disc"},
        {SA_IMETA_YEAR, "DATE", "date"},
    };
    for (const number_row& row : kNumbers) {
        int64_t n = leading_number(tag_text(h, row.taglib, row.ffmpeg));
        // Zero is dropped along with -1, so a track tagged "0" has no number item.
        if (n > 0) put_number(h, row.key, n);
    }

    std::u16string encoder = tag_text(h, "ENCODER", nullptr);
    if (encoder.empty()) encoder = tag_text(h, "ENCODING", "encoder");
    put_text(h, SA_IMETA_ENCODER, encoder);
    if (!tag_text(h, "MQAENCODER", nullptr).empty()) put_number(h, SA_IMETA_MQA_MARKER, 1);

    struct gain_row {
        int32_t key;
        const char* taglib;
    };
    static const gain_row kGains[] = {
        {SA_IMETA_TRACK_GAIN, "REPLAYGAIN_TRACK_GAIN"}, {SA_IMETA_TRACK_PEAK, "REPLAYGAIN_TRACK_PEAK"},
        {SA_IMETA_ALBUM_GAIN, "REPLAYGAIN_ALBUM_GAIN"}, {SA_IMETA_ALBUM_PEAK, "REPLAYGAIN_ALBUM_PEAK"},
    };
    for (const gain_row& row : kGains) {
        // One spelling serves both lookups, since av_dict_get ignores case unless told otherwise.
        std::u16string text = tag_text(h, row.taglib, row.taglib);
        if (!text.empty()) put_float(h, row.key, gain_value(text));
    }

    std::u16string lyric = tag_text(h, "LYRICS", "lyrics");
    if (!lyric.empty()) {
        // The lyric is handed out as UTF-16 bytes with no terminator: ten units make an item of 20
        // bytes.
        auto bytes = std::make_unique<std::vector<uint8_t>>(lyric.size() * 2);
        std::memcpy(bytes->data(), lyric.data(), bytes->size());
        h->items[SA_IMETA_LYRIC] = sa_meta_item{SA_ITEM_DATA, 0, 0, int32_t(bytes->size()),
                                                intptr_t(bytes->data()), 0};
        h->blobs.push_back(std::move(bytes));
    }
}

// Runs before the tags are opened, because it sets the container that tag_file is given.
void put_stream_items(meta_handle* h) {
    AVFormatContext* fmt = h->format.get();
    h->container = container_of(fmt);
    put_number(h, SA_IMETA_CONTAINER, h->container);
    fill_format_record(fmt, h->stream, &h->format_record);
    h->items[SA_IMETA_FORMAT] = sa_meta_item{SA_ITEM_RECORD, 0, 0, int32_t(sizeof h->format_record),
                                             intptr_t(&h->format_record), 0};
    int64_t duration = fmt->duration;
    // Without a duration for the whole file, the stream's own is converted from its time base to
    // microseconds.
    if (duration == AV_NOPTS_VALUE && h->stream >= 0) {
        AVStream* st = fmt->streams[h->stream];
        if (st->duration != AV_NOPTS_VALUE) duration = av_rescale_q(st->duration, st->time_base, AV_TIME_BASE_Q);
    }
    // Microseconds to milliseconds: 215000000 becomes 215000. An unknown or zero duration makes no
    // item.
    if (duration != AV_NOPTS_VALUE && duration > 0) put_number(h, SA_IMETA_DURATION, duration / 1000);
    int64_t level = 0;
    const AVCodecParameters* par = h->stream >= 0 ? fmt->streams[h->stream]->codecpar : nullptr;
    // The level is the 16-bit little-endian value at bytes 2 and 3 of the extradata, hence the
    // check for four bytes. Other codecs get 0.
    if (par && par->codec_id == AV_CODEC_ID_APE && par->extradata_size >= 4) {
        level = AV_RL16(par->extradata + 2);
    }
    put_number(h, SA_IMETA_LEVEL, level);
    int64_t size = h->source->size();
    // A source of unknown size reports -1 and so gets no size item.
    if (size > 0) put_number(h, SA_IMETA_FILE_SIZE, size);
}

// Where the picture's bytes stand in the file as they are: a search for them, block by block.
int64_t find_bytes(byte_source* source, const std::vector<uint8_t>& needle) {
    constexpr size_t kBlock = 1 << 20;
    const size_t probe = std::min<size_t>(needle.size(), 64);
    if (probe == 0 || source->seek(0, 0) < 0) return -1;
    // The extra room holds the bytes carried over from the block before, ahead of a full new read.
    std::vector<uint8_t> block(kBlock + probe);
    size_t carried = 0;
    int64_t block_start = 0;
    for (;;) {
        int32_t n = source->read(block.data() + carried, int32_t(kBlock));
        if (n <= 0) return -1;
        size_t filled = carried + size_t(n);
        // Written as a sum because filled - probe would wrap around when a short read leaves fewer
        // bytes than the probe.
        for (size_t i = 0; i + probe <= filled; ++i) {
            if (std::memcmp(block.data() + i, needle.data(), probe) != 0) continue;
            int64_t at = block_start + int64_t(i);
            std::vector<uint8_t> whole(needle.size());
            // Checking a candidate moves the source, so its place is kept and restored for the
            // scan to go on.
            int64_t resume = source->tell();
            source->seek(at, 0);
            size_t got = 0;
            while (got < whole.size()) {
                int32_t r = source->read(whole.data() + got, int32_t(whole.size() - got));
                if (r <= 0) break;
                got += size_t(r);
            }
            if (got == whole.size() && whole == needle) return at;
            source->seek(resume, 0);
        }
        // Carries probe - 1 bytes so that a match across two blocks is found. After a full first
        // block with a 64-byte probe, 63 bytes stay and block_start becomes 1048513.
        size_t keep = std::min(filled, probe - 1);
        std::memmove(block.data(), block.data() + filled - keep, keep);
        block_start += int64_t(filled - keep);
        carried = keep;
    }
}

void put_picture_item(meta_handle* h) {
    h->picture_done = true;
    if (!h->tags) return;
    std::vector<uint8_t> bytes = h->tags->picture();
    if (bytes.empty()) return;
    int64_t at = find_bytes(h->source.get(), bytes);
    // The last field is the flag that bio_init takes: 0 with the offset found, or 1 with offset 0
    // when the picture has to be extracted through TagLib again.
    h->picture = sa_picture_record{at < 0 ? 0 : at, uint32_t(bytes.size()), uint16_t(h->container),
                                   uint16_t(at < 0 ? 1 : 0)};
    h->items[SA_IMETA_PICTURE] = sa_meta_item{SA_ITEM_RECORD, 0, 0, int32_t(sizeof h->picture),
                                              intptr_t(&h->picture), 0};
}

}  // namespace

// Only "file" and "http" are known kinds; any other gives null. An http path must begin with one
// of the two schemes in lower case, so the network layer is not handed another kind of URL.
std::unique_ptr<byte_source> open_any_source(const char* kind, const char16_t* path) {
    if (!kind || !path) return nullptr;
    if (std::strcmp(kind, "file") == 0) return open_element_source(path);
    if (std::strcmp(kind, "http") == 0) {
        std::string url = engine_utf8(path);
        if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return nullptr;
        return open_network_source(url, nullptr);
    }
    return nullptr;
}

// Builds the handle in a fixed order: source, AVIOContext, demuxer, stream items, then tags, which
// need the container and codec found before them. Until the handle is registered the unique_ptr
// owns it, so an early return releases everything opened so far.
intptr_t meta_start_source(std::unique_ptr<byte_source> source, bool quick) {
    auto h = std::make_unique<meta_handle>();
    h->source = std::move(source);
    if (!h->source) return 0;
    h->io = make_avio(h->source.get());
    if (!h->io) return 0;
    int rc = open_meta_demuxer(h->source.get(), h->io.get(), quick, &h->format);
    if (!h->format) return 0;
    // A demuxer that opened with an error is treated as having no audio stream, which ends in 0.
    h->stream = rc < 0 ? -1 : av_find_best_stream(h->format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (h->stream < 0) return 0;
    put_stream_items(h.get());
    int codec = h->format->streams[h->stream]->codecpar->codec_id;
    h->tags = std::make_unique<tag_file>(h->source.get(), h->container, codec);
    put_tag_items(h.get());
    return g_handles.add(std::move(h));
}

intptr_t meta_start(const char* kind, const char16_t* path, uint32_t) {
    return meta_start_source(open_any_source(kind, path), true);
}

// Byte variants exist only for texts with non-ASCII raw bytes. Adding the picture item later
// leaves items already handed out valid, as a std::map does not move its entries.
const sa_meta_item* meta_get(intptr_t handle, int32_t key, int32_t variant) {
    meta_handle* h = find_handle(handle);
    if (!h) return nullptr;
    if (variant == SA_META_TAG_BYTES) {
        auto it = h->raw_items.find(key);
        return it == h->raw_items.end() ? nullptr : &it->second;
    }
    if (key == SA_IMETA_PICTURE && !h->picture_done) put_picture_item(h);
    auto it = h->items.find(key);
    return it == h->items.end() ? nullptr : &it->second;
}

// Tracks 0 and 1 both stand for the single track; a higher number or a handle that is not live
// gives SAE_FAIL.
int32_t meta_select_track(intptr_t handle, int32_t, int32_t track) {
    // Every file the engine reads holds one track.
    return find_handle(handle) && track <= 1 ? 0 : SAE_FAIL;
}

// The owner returned by take is destroyed here, and with it every item handed out. Ending the same
// handle again gives SAE_ARG.
int32_t meta_end(intptr_t handle) { return g_handles.take(handle) ? 0 : SAE_ARG; }
