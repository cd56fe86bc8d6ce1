// Tags and embedded pictures through TagLib, read over the same byte source the decoder uses
// (the player's "file" element, or ranged reads of a network stream). The TagLib file class is
// chosen from the container FFmpeg found, so a file's extension does not matter.
#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include "engine/tags.h"

namespace {

// TagLib's stream interface over a byte source, read-only.
class source_stream final : public TagLib::IOStream {
public:
    explicit source_stream(byte_source* source) : source_(source) {}
    TagLib::FileName name() const override { return ""; }
    TagLib::ByteVector readBlock(unsigned long length) override {
        if (length > (1ul << 28)) length = 1ul << 28;  // no tag block is that large
        TagLib::ByteVector out(static_cast<unsigned int>(length), 0);
        unsigned long done = 0;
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

}  // namespace

struct tag_file::impl {
    source_stream stream;
    std::unique_ptr<TagLib::File> file;
    // Built once: a file's property map is assembled anew on every call to properties().
    TagLib::PropertyMap properties;
    explicit impl(byte_source* source) : stream(source) {}
};

tag_file::tag_file(byte_source* source, int32_t container, int codec)
    : impl_(std::make_unique<impl>(source)) {
    // Some TagLib readers start where the stream stands; the demuxer's probe left it anywhere.
    source->seek(0, 0);
    auto* factory = TagLib::ID3v2::FrameFactory::instance();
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
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
