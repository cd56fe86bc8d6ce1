// Tags and embedded pictures through TagLib, read over the same byte source the decoder uses
// (the player's "file" element, or ranged reads of a network stream). The TagLib file class is
// chosen from the container FFmpeg found, so a file's extension does not matter.
#include "engine/tags.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/asftag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/tag_bytes.h"

namespace {

uint32_t big_endian32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}

uint32_t syncsafe32(const std::string& b, size_t at) {
    return uint32_t(b[at] & 0x7F) << 21 | uint32_t(b[at + 1] & 0x7F) << 14 |
           uint32_t(b[at + 2] & 0x7F) << 7 | uint32_t(b[at + 3] & 0x7F);
}

// An ID3v2.3/2.4 tag as written by loose taggers, mended so TagLib reads every frame of it.
// TagLib stops at the first frame whose size is zero or does not lead to another frame, and
// reads nothing of a UTF-16 text that lacks its byte-order mark; both are common. The mended
// tag has the same length as the original (frames only ever shrink), so it can stand in for
// the original bytes without moving anything after it.
class id3_mender {
public:
    // `tag` is the whole tag, header included.
    explicit id3_mender(std::string tag) : in_(std::move(tag)) {}

    // The mended tag, or empty when the tag needed nothing (or is of a form left alone).
    std::string mend() {
        if (in_.size() < 10 || in_.compare(0, 3, "ID3") != 0) return {};
        version_ = uint8_t(in_[3]);
        const uint8_t flags = uint8_t(in_[5]);
        if ((version_ != 3 && version_ != 4) || (flags & 0x80)) return {};  // unsynchronised: left alone
        size_t at = 10;
        if (flags & 0x40) {  // extended header, kept as it stands
            if (in_.size() < 14) return {};
            at += version_ == 3 ? 4 + big_endian32(in_, 10) : syncsafe32(in_, 10);
        }
        if (at > in_.size()) return {};
        padding_ = in_.find_last_not_of('\0') + 1;  // npos + 1 == 0: all zero
        std::string out = in_.substr(0, at);
        bool changed = false;
        while (at + 10 <= in_.size() && at < padding_) {
            if (!frame_id(at)) break;
            const size_t end = frame_end(at);
            if (end == 0) {  // no frame follows anywhere: what is left cannot be placed
                changed = true;
                break;
            }
            if (end != at + 10 + declared_size(at)) changed = true;
            std::string body = in_.substr(at + 10, end - at - 10);
            if (mend_text(at, body)) changed = true;
            if (!body.empty()) {
                std::string size(4, '\0');
                const uint32_t n = uint32_t(body.size());
                for (int i = 0; i < 4; ++i) {
                    size[size_t(i)] = version_ == 4 ? char((n >> (21 - 7 * i)) & 0x7F) : char(n >> (24 - 8 * i));
                }
                out += in_.substr(at, 4) + size + in_.substr(at + 8, 2) + body;
            } else {
                changed = true;  // an empty frame is dropped
            }
            at = end;
        }
        if (!changed) return {};
        out.resize(in_.size(), '\0');
        return out;
    }

private:
    bool frame_id(size_t at) const {
        if (at + 10 > in_.size() || in_[at] < 'A' || in_[at] > 'Z') return false;
        for (size_t i = at + 1; i < at + 4; ++i) {
            if (!((in_[i] >= 'A' && in_[i] <= 'Z') || (in_[i] >= '0' && in_[i] <= '9'))) return false;
        }
        return true;
    }
    uint32_t declared_size(size_t at) const {
        return version_ == 4 ? syncsafe32(in_, at + 4) : big_endian32(in_, at + 4);
    }
    // Where a frame header or the zero padding after the frames starts. A zero byte before
    // the padding is not its start: a size that runs into the next frame's header often
    // lands on one of the zeros of that header's size.
    bool frame_or_end(size_t at) const {
        return at == in_.size() || at >= padding_ || frame_id(at);
    }
    // Where the frame at `at` ends: as declared when the next frame (or the padding) starts
    // there, else at the next frame header that fits the tag and leads on to another one; 0
    // when there is none.
    size_t frame_end(size_t at) const {
        const uint64_t declared = uint64_t(at) + 10 + declared_size(at);
        if (declared <= in_.size() && declared > at + 10 && frame_or_end(size_t(declared))) {
            return size_t(declared);
        }
        for (size_t next = at + 10; next + 10 <= in_.size(); ++next) {
            if (!frame_id(next)) continue;
            const uint64_t after = uint64_t(next) + 10 + declared_size(next);
            if (after <= in_.size() && frame_or_end(size_t(after))) return next;
        }
        return 0;
    }
    // A text frame in UTF-16 with a value lacking its byte-order mark becomes UTF-16BE
    // throughout (encoding 2, no marks), each value in the order its bytes show.
    bool mend_text(size_t at, std::string& body) const {
        const uint8_t format = uint8_t(in_[at + 9]);
        const bool packed = version_ == 3 ? (format & 0xC0) : (format & 0x0F);
        if (in_[at] != 'T' || packed || body.size() < 3 || body[0] != '\x01') return false;
        std::vector<std::string> values;
        size_t start = 1;
        for (size_t i = 1; i + 1 < body.size(); i += 2) {
            if (body[i] == '\0' && body[i + 1] == '\0') {
                values.push_back(body.substr(start, i - start));
                start = i + 2;
            }
        }
        const bool terminated = start >= body.size();
        if (!terminated) values.push_back(body.substr(start, (body.size() - start) & ~size_t(1)));
        auto marked = [](const std::string& v) {
            return v.size() >= 2 && ((v[0] == '\xff' && v[1] == '\xfe') || (v[0] == '\xfe' && v[1] == '\xff'));
        };
        bool any_bare = false;
        size_t zero_high = 0, zero_low = 0;  // zero bytes where big- and little-endian text has them
        for (const std::string& v : values) {
            if (v.empty() || marked(v)) continue;
            any_bare = true;
            for (size_t i = 0; i + 1 < v.size(); i += 2) {
                zero_high += v[i] == '\0';
                zero_low += v[i + 1] == '\0';
            }
        }
        if (!any_bare) return false;
        std::string out(1, '\x02');
        for (size_t n = 0; n < values.size(); ++n) {
            std::string v = values[n];
            bool little = zero_low > zero_high;
            if (marked(v)) {
                little = v[0] == '\xff';
                v.erase(0, 2);
            } else if (zero_low == zero_high) {
                little = true;  // nothing tells: the order of the machines that write such tags
            }
            if (little) {
                for (size_t i = 0; i + 1 < v.size(); i += 2) std::swap(v[i], v[i + 1]);
            }
            out += v;
            if (n + 1 < values.size() || terminated) out += std::string(2, '\0');
        }
        body = std::move(out);
        return true;
    }

    std::string in_;
    size_t padding_ = 0;  // where the zero bytes that end the tag begin
    uint8_t version_ = 0;
};

// The mended ID3v2 tag at the start of a source, or empty when there is none to mend.
std::string mended_id3_head(byte_source* source) {
    std::string head = source_bytes_at(source, 0, 10);
    if (head.size() < 10 || head.compare(0, 3, "ID3") != 0) return {};
    const size_t size = 10 + syncsafe32(head, 6);
    if (source->size() >= 0 && int64_t(size) > source->size()) return {};
    return id3_mender(source_bytes_at(source, 0, size)).mend();
}

// The texts of an AIFF's own chunks ("NAME", "AUTH"), which TagLib leaves aside: it reads only
// an ID3 chunk. Their bytes are UTF-8 when they are valid UTF-8, else taken byte for byte.
void add_aiff_text_chunks(byte_source* source, TagLib::PropertyMap& properties) {
    const std::string form = source_bytes_at(source, 0, 12);
    if (form.size() < 12 || form.compare(0, 4, "FORM") != 0) return;
    const int64_t end = std::min<int64_t>(8 + int64_t(big_endian32(form, 4)), source->size());
    for (int64_t at = 12; at + 8 <= end;) {
        const std::string head = source_bytes_at(source, at, 8);
        if (head.size() < 8) return;
        const uint32_t size = big_endian32(head, 4);
        const char* key = head.compare(0, 4, "NAME") == 0 ? "TITLE" : head.compare(0, 4, "AUTH") == 0 ? "ARTIST" : nullptr;
        if (key && size > 0 && size <= 4096 && !properties.contains(key)) {
            std::string text = source_bytes_at(source, at + 8, size);
            text.resize(std::strlen(text.c_str()));
            while (!text.empty() && text.back() == ' ') text.pop_back();
            if (!text.empty()) {
                properties.insert(key, TagLib::String(text, valid_utf8(text) ? TagLib::String::UTF8 : TagLib::String::Latin1));
            }
        }
        at += 8 + int64_t(size) + (size & 1);
    }
}

// TagLib's stream interface over a byte source, read-only. The first bytes may be served from
// a mended copy of the file's head.
class source_stream final : public TagLib::IOStream {
public:
    explicit source_stream(byte_source* source) : source_(source) {}
    void set_head(std::string head) { head_ = std::move(head); }
    TagLib::FileName name() const override { return ""; }
    TagLib::ByteVector readBlock(unsigned long length) override {
        if (length > (1ul << 28)) length = 1ul << 28;  // no tag block is that large
        TagLib::ByteVector out(static_cast<unsigned int>(length), 0);
        unsigned long done = 0;
        const int64_t at = source_->tell();
        if (at >= 0 && uint64_t(at) < head_.size()) {
            done = std::min<unsigned long>(length, head_.size() - size_t(at));
            std::memcpy(out.data(), head_.data() + at, done);
            source_->seek(at + int64_t(done), 0);
        }
        while (done < length) {
            int32_t n = source_->read(out.data() + done, int32_t(length - done));
            if (n <= 0) break;
            done += unsigned(n);
        }
        out.resize(static_cast<unsigned int>(done));
        return out;
    }
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return true; }
    void seek(long offset, Position p) override {
        source_->seek(offset, p == Beginning ? 0 : p == Current ? 1 : 2);
    }
    void clear() override {}
    long tell() const override { return long(source_->tell()); }
    long length() override { return long(source_->size()); }
    void truncate(long) override {}

private:
    byte_source* source_;
    std::string head_;
};

TagLib::ByteVector id3_picture(TagLib::ID3v2::Tag* tag) {
    if (!tag) return {};
    const TagLib::ID3v2::FrameList& frames = tag->frameListMap()["APIC"];
    TagLib::ByteVector first;
    for (TagLib::ID3v2::Frame* frame : frames) {
        auto* pic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (!pic) continue;
        if (pic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) return pic->picture();
        if (first.isEmpty()) first = pic->picture();
    }
    return first;
}

TagLib::ByteVector flac_picture(const TagLib::List<TagLib::FLAC::Picture*>& list) {
    TagLib::ByteVector first;
    for (TagLib::FLAC::Picture* pic : list) {
        if (pic->type() == TagLib::FLAC::Picture::FrontCover) return pic->data();
        if (first.isEmpty()) first = pic->data();
    }
    return first;
}

// An APE tag's picture item holds a file name, a zero byte, then the picture.
TagLib::ByteVector ape_picture(TagLib::APE::Tag* tag) {
    if (!tag) return {};
    TagLib::ByteVector first;
    for (const auto& [key, item] : tag->itemListMap()) {
        if (item.type() != TagLib::APE::Item::Binary || !key.upper().startsWith("COVER ART")) continue;
        const TagLib::ByteVector data = item.binaryData();
        const int zero = data.find(TagLib::ByteVector(1, '\0'));
        if (zero < 0 || unsigned(zero) + 1 >= data.size()) continue;
        if (key.upper() == "COVER ART (FRONT)") return data.mid(unsigned(zero) + 1);
        if (first.isEmpty()) first = data.mid(unsigned(zero) + 1);
    }
    return first;
}

TagLib::ByteVector asf_picture(TagLib::ASF::Tag* tag) {
    if (!tag || !tag->contains("WM/Picture")) return {};
    TagLib::ByteVector first;
    for (const TagLib::ASF::Attribute& attribute : tag->attribute("WM/Picture")) {
        const TagLib::ASF::Picture pic = attribute.toPicture();
        if (!pic.isValid() || pic.picture().isEmpty()) continue;
        if (pic.type() == TagLib::ASF::Picture::FrontCover) return pic.picture();
        if (first.isEmpty()) first = pic.picture();
    }
    return first;
}

// A DSD stream file keeps an ID3v2 tag where its header's metadata pointer says; TagLib has no
// class for the container, so the tag is read where it stands.
class dsf_tag_file final : public TagLib::File {
public:
    dsf_tag_file(TagLib::IOStream* stream, long at) : TagLib::File(stream), tag_(this, at) {}
    TagLib::Tag* tag() const override { return const_cast<TagLib::ID3v2::Tag*>(&tag_); }
    TagLib::AudioProperties* audioProperties() const override { return nullptr; }
    bool save() override { return false; }
    TagLib::ID3v2::Tag* id3() { return &tag_; }

private:
    TagLib::ID3v2::Tag tag_;
};

// Where a DSF file's ID3v2 tag starts, or -1 when the header names none that fits the file.
int64_t dsf_tag_offset(byte_source* source) {
    const std::string head = source_bytes_at(source, 0, 28);
    if (head.size() < 28 || head.compare(0, 4, "DSD ") != 0) return -1;
    uint64_t at = 0;
    for (int i = 7; i >= 0; --i) at = at << 8 | uint8_t(head[size_t(20 + i)]);
    const int64_t size = source->size();
    if (at < 28 || size < 10 || at > uint64_t(size - 10)) return -1;
    const std::string tag = source_bytes_at(source, int64_t(at), 10);
    if (tag.size() < 10 || tag.compare(0, 3, "ID3") != 0) return -1;
    if (int64_t(at) + 10 + int64_t(syncsafe32(tag, 6)) > size) return -1;
    return int64_t(at);
}

}  // namespace

struct tag_file::impl {
    source_stream stream;
    std::unique_ptr<TagLib::File> file;
    // Built once: a file's property map is assembled anew on every call to properties().
    TagLib::PropertyMap properties;
    // The tag's own bytes of the texts the properties took from a tag without a fixed encoding.
    tag_bytes raw;
    byte_source* source;
    int32_t container = SA_CONTAINER_UNKNOWN;
    // Keys an MP3's ID3v2 tag lacked and its ID3v1 tag gave.
    std::vector<std::string> from_id3v1;
    explicit impl(byte_source* source) : stream(source), source(source) {}
};

tag_file::tag_file(byte_source* source, int32_t container, int codec)
    : impl_(std::make_unique<impl>(source)) {
    impl_->container = container;
    // Some TagLib readers start where the stream stands; the demuxer's probe left it anywhere.
    source->seek(0, 0);
    auto* factory = TagLib::ID3v2::FrameFactory::instance();
    if (container == SA_CONTAINER_MP3) impl_->stream.set_head(mended_id3_head(source));
    source->seek(0, 0);
    TagLib::IOStream* s = &impl_->stream;
    switch (container) {
    case SA_CONTAINER_MP3: impl_->file = std::make_unique<TagLib::MPEG::File>(s, factory, false); break;
    case SA_CONTAINER_FLAC: impl_->file = std::make_unique<TagLib::FLAC::File>(s, factory, false); break;
    case SA_CONTAINER_MP4: impl_->file = std::make_unique<TagLib::MP4::File>(s, false); break;
    case SA_CONTAINER_WAV: impl_->file = std::make_unique<TagLib::RIFF::WAV::File>(s, false); break;
    case SA_CONTAINER_AIFF: impl_->file = std::make_unique<TagLib::RIFF::AIFF::File>(s, false); break;
    case SA_CONTAINER_OGG:
        if (codec == AV_CODEC_ID_OPUS) {
            impl_->file = std::make_unique<TagLib::Ogg::Opus::File>(s, false);
        } else {
            impl_->file = std::make_unique<TagLib::Ogg::Vorbis::File>(s, false);
        }
        break;
    default: break;
    }
    if (impl_->file && !impl_->file->isValid()) impl_->file.reset();
    if (impl_->file) impl_->properties = impl_->file->properties();
    if (auto* mp3 = dynamic_cast<TagLib::MPEG::File*>(impl_->file.get());
        mp3 && mp3->hasID3v2Tag() && mp3->hasID3v1Tag()) {
        // Both tags, as taggers often leave them: what the ID3v2 tag lacks comes from ID3v1.
        for (const auto& [key, values] : mp3->ID3v1Tag()->properties()) {
            if (values.isEmpty() || values.front().isEmpty()) continue;
            auto it = impl_->properties.find(key);
            if (it == impl_->properties.end() || it->second.isEmpty() ||
                it->second.front().isEmpty()) {
                impl_->properties.replace(key, values);
                impl_->from_id3v1.push_back(key.to8Bit());
            }
        }
    }
    if (impl_->file && container == SA_CONTAINER_AIFF) add_aiff_text_chunks(source, impl_->properties);
    if (impl_->file) {
        read_raw_texts(source);
    } else if (container == SA_CONTAINER_APE || container == SA_CONTAINER_WAVPACK ||
               container == SA_CONTAINER_MPC) {
        // The demuxer reads an APE tag only at the very end of the file, not before an ID3v1 tag.
        impl_->raw = ape_tag_bytes(source);
    }
}

// Where TagLib took a text from a Vorbis comment, an APE tag or a RIFF INFO chunk, the bytes of
// that text as the file has them.
void tag_file::read_raw_texts(byte_source* source) {
    TagLib::File* f = impl_->file.get();
    tag_bytes raw;
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(f)) {
        if (flac->hasXiphComment()) raw = flac_comment_bytes(source);
    } else if (auto* ogg = dynamic_cast<TagLib::Ogg::File*>(f)) {
        const TagLib::ByteVector packet = ogg->packet(1);
        const std::string bytes(packet.data(), packet.size());
        const size_t skip = bytes.compare(0, 7, "\x03vorbis") == 0 ? 7 : bytes.compare(0, 8, "OpusTags") == 0 ? 8 : 0;
        if (skip) read_vorbis_comment(bytes.substr(skip), raw);
    } else if (auto* mp3 = dynamic_cast<TagLib::MPEG::File*>(f)) {
        // TagLib reads the APE tag only when there is no ID3v2 tag.
        if (!mp3->hasID3v2Tag() && mp3->hasAPETag()) raw = ape_tag_bytes(source);
        // An ID3v1 text is in no fixed encoding either.
        const tag_bytes v1 = id3v1_tag_bytes(source);
        for (const std::string& key : impl_->from_id3v1) {
            auto it = v1.find(key);
            if (it != v1.end() && !raw.count(key)) raw.emplace(key, it->second);
        }
    } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(f)) {
        // An ID3v2 chunk's texts come first.
        if (wav->hasInfoTag()) raw = riff_info_bytes(source);
        if (wav->hasID3v2Tag()) {
            const TagLib::PropertyMap id3 = wav->ID3v2Tag()->properties();
            for (auto it = raw.begin(); it != raw.end();) it = id3.contains(it->first) ? raw.erase(it) : std::next(it);
        }
    }
    impl_->raw = std::move(raw);
}

std::string tag_file::raw_text(const char* key) const {
    auto it = impl_->raw.find(key);
    return it == impl_->raw.end() ? std::string() : it->second;
}

tag_file::~tag_file() = default;

bool tag_file::valid() const { return impl_->file != nullptr; }

std::u16string tag_file::text(const char* key) const {
    if (!impl_->file) return {};
    const TagLib::PropertyMap& map = impl_->properties;
    auto it = map.find(key);
    if (it == map.end() || it->second.isEmpty()) return {};
    TagLib::ByteVector bytes = it->second.front().data(TagLib::String::UTF16LE);
    std::u16string out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = char16_t(uint8_t(bytes[unsigned(i * 2)]) | (uint8_t(bytes[unsigned(i * 2 + 1)]) << 8));
    }
    return out;
}

std::vector<uint8_t> tag_file::picture() const {
    TagLib::ByteVector bytes;
    TagLib::File* f = impl_->file.get();
    if (auto* mp3 = dynamic_cast<TagLib::MPEG::File*>(f)) {
        bytes = id3_picture(mp3->ID3v2Tag());
    } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(f)) {
        bytes = flac_picture(flac->pictureList());
        if (bytes.isEmpty() && flac->xiphComment()) bytes = flac_picture(flac->xiphComment()->pictureList());
    } else if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(f)) {
        bytes = flac_picture(vorbis->tag()->pictureList());
    } else if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(f)) {
        bytes = flac_picture(opus->tag()->pictureList());
    } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(f)) {
        TagLib::MP4::Tag* tag = mp4->tag();
        if (tag && tag->contains("covr")) {
            TagLib::MP4::CoverArtList covers = tag->item("covr").toCoverArtList();
            if (!covers.isEmpty()) bytes = covers.front().data();
        }
    } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(f)) {
        if (wav->hasID3v2Tag()) bytes = id3_picture(wav->ID3v2Tag());
    } else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(f)) {
        if (aiff->hasID3v2Tag()) bytes = id3_picture(aiff->tag());
    } else if (!f) {
        bytes = demuxer_tag_picture();
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The picture of a file whose texts the demuxer reads: TagLib opens it only when the picture is
// asked for.
TagLib::ByteVector tag_file::demuxer_tag_picture() const {
    byte_source* source = impl_->source;
    TagLib::IOStream* s = &impl_->stream;
    source->seek(0, 0);
    switch (impl_->container) {
    case SA_CONTAINER_APE: {
        TagLib::APE::File f(s, false);
        return f.isValid() ? ape_picture(f.APETag()) : TagLib::ByteVector();
    }
    case SA_CONTAINER_WAVPACK: {
        TagLib::WavPack::File f(s, false);
        return f.isValid() ? ape_picture(f.APETag()) : TagLib::ByteVector();
    }
    case SA_CONTAINER_ASF: {
        TagLib::ASF::File f(s, false);
        return f.isValid() ? asf_picture(f.tag()) : TagLib::ByteVector();
    }
    case SA_CONTAINER_DSF: {
        const int64_t at = dsf_tag_offset(source);
        if (at < 0) return {};
        dsf_tag_file f(s, long(at));
        return id3_picture(f.id3());
    }
    default: return {};
    }
}

// Whether the bytes are well-formed UTF-8 (lead bytes and their continuation bytes).
bool valid_utf8(const std::string& b) {
    for (size_t i = 0; i < b.size();) {
        const uint8_t c = uint8_t(b[i]);
        const size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
        if (extra == 9 || i + extra >= b.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((uint8_t(b[i + k]) & 0xC0) != 0x80) return false;
        }
        i += extra + 1;
    }
    return true;
}
