// Encoding with libavformat/libavcodec and tagging with TagLib, for the engine's tests.
#include "tests/support/media_fixtures.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <taglib/aifffile.h>
#include <taglib/apeitem.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace qn_test {
namespace {

// Makes audio files for tests out of computed samples. write_tone() is the base: it encodes a tone
// through FFmpeg, keeps the result in a per-program map and, where one is set up, a folder shared
// between programs, and hands out copies. The damaged, cut and library writers start from such a
// copy and then change its bytes or its tags, while write_dsf() lays its file out byte by byte.
// Tags go through one property map for text and a picture type of each format for the cover. The
// cache's map and folder are touched under one mutex.
struct kind_row {
    const char* kind;
    const char* muxer;
    const char* encoder;
    int bit_rate;
};

// The kind is the file extension the tests use, not a muxer name: "m4a" goes through the ipod
// muxer, and "alaw" is a WAV file with A-law samples. A bit rate of 0 leaves the encoder's own
// setting alone.
constexpr kind_row kKinds[] = {
    {"wav", "wav", "pcm_s16le", 0},       {"flac", "flac", "flac", 0},
    {"mp3", "mp3", "libmp3lame", 192000}, {"ogg", "ogg", "libvorbis", 160000},
    {"m4a", "ipod", "aac", 192000},       {"wv", "wv", "wavpack", 0},
    {"wma", "asf", "wmav2", 128000},      {"opus", "opus", "libopus", 96000},
    {"mp2", "mp2", "mp2", 192000},        {"alaw", "wav", "pcm_alaw", 0},
    {"aiff", "aiff", "pcm_s16be", 0},
};

const kind_row* find_kind(const std::string& kind) {
    for (const kind_row& row : kKinds) {
        if (kind == row.kind) return &row;
    }
    return nullptr;
}

// The value of sample `n` of the file. first_sample shifts the tone, so a file can start in the
// middle of a longer one with its phase unbroken. A ramp climbs in a straight line from
// -amplitude: with 10 seconds at 44100 Hz and no shift, sample 220500 is halfway and gives 0.
double sample_at(const tone_spec& tone, int64_t n) {
    if (tone.ramp) {
        const double along = double(n + tone.first_sample) / (tone.seconds * tone.rate);
        return tone.amplitude * (2.0 * along - 1.0);
    }
    return tone.amplitude * std::sin(2.0 * M_PI * tone.frequency * double(n + tone.first_sample) /
                                     tone.rate);
}

void fill_frame(AVFrame* frame, const tone_spec& tone, int64_t first) {
    AVSampleFormat fmt = AVSampleFormat(frame->format);
    bool planar = av_sample_fmt_is_planar(fmt);
    AVSampleFormat packed = av_get_packed_sample_fmt(fmt);
    int channels = tone.channels;
    for (int i = 0; i < frame->nb_samples; ++i) {
        const double v = sample_at(tone, first + i);
        for (int c = 0; c < channels; ++c) {
            // A ramp's second channel stays at its level: the two tell a frame's place whatever
            // gain the output put on both.
            const double level = tone.ramp && c == 1 ? tone.amplitude : v;
            // Planar formats keep one array per channel, packed ones interleave in the first.
            // Sample 3 of the second stereo channel is index 3 of plane 1, or index 3 * 2 + 1 = 7
            // of plane 0.
            int plane = planar ? c : 0;
            int index = planar ? i : i * channels + c;
            uint8_t* data = frame->extended_data[plane];
            // Scaling by the largest positive value keeps a level of 1.0 in range: 32768 would not
            // fit 16 bits. A format added here must also be accepted by the format search in
            // encode_tone().
            switch (packed) {
            case AV_SAMPLE_FMT_S16:
                reinterpret_cast<int16_t*>(data)[index] = int16_t(std::lrint(level * 32767));
                break;
            case AV_SAMPLE_FMT_S32:
                reinterpret_cast<int32_t*>(data)[index] =
                    int32_t(std::lrint(level * 2147483647.0));
                break;
            case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(data)[index] = float(level); break;
            case AV_SAMPLE_FMT_DBL: reinterpret_cast<double*>(data)[index] = level; break;
            default: break;
            }
        }
    }
}

// Moves the packets that are ready from the encoder to the muxer. EAGAIN (the encoder wants more
// samples) and end of file (it has been flushed) are both the normal way out; other errors fail
// the encoding.
bool drain(AVCodecContext* enc, AVFormatContext* oc, AVStream* st, AVPacket* pkt) {
    for (;;) {
        int rc = avcodec_receive_packet(enc, pkt);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return false;
        // The encoder counts in samples, while the muxer may have chosen another unit when it
        // wrote the header. In a stream counted in milliseconds, tick 44100 at 44100 Hz becomes
        // 1000.
        av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
        pkt->stream_index = st->index;
        // The muxer takes over the packet's data and leaves the packet blank, so the loop can use
        // it again.
        if (av_interleaved_write_frame(oc, pkt) < 0) return false;
    }
}

bool encode_tone(const std::string& path, const std::string& kind, const tone_spec& tone) {
    const kind_row* row = find_kind(kind);
    if (!row) return false;
    const AVCodec* codec = avcodec_find_encoder_by_name(row->encoder);
    if (!codec) return false;
    AVFormatContext* oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, row->muxer, path.c_str()) < 0) return false;
    // The owners let each early return below free what was made so far. The output file has to be
    // closed before its context goes, as the context holds the handle.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> out(oc, [](AVFormatContext* c) {
        if (c->pb) avio_closep(&c->pb);
        avformat_free_context(c);
    });
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> encoder(
        enc, [](AVCodecContext* c) { avcodec_free_context(&c); });
    enc->sample_rate = tone.rate;
    av_channel_layout_default(&enc->ch_layout, tone.channels);
    enc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    // The first format the tone can be written in (WavPack lists 8-bit samples first).
    for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f) {
        const AVSampleFormat packed = av_get_packed_sample_fmt(*f);
        if (packed == AV_SAMPLE_FMT_S16 || packed == AV_SAMPLE_FMT_S32 ||
            packed == AV_SAMPLE_FMT_FLT || packed == AV_SAMPLE_FMT_DBL) {
            enc->sample_fmt = *f;
            break;
        }
    }
    // No break here: the last 32-bit format listed wins. An encoder without one keeps the format
    // found above. The samples still fill the 32-bit scale, and the raw size tells the encoder
    // that 24 of the bits count.
    if (tone.bits == 24) {
        for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
            if (av_get_packed_sample_fmt(*f) == AV_SAMPLE_FMT_S32) enc->sample_fmt = *f;
        enc->bits_per_raw_sample = 24;
    }
    if (row->bit_rate) enc->bit_rate = row->bit_rate;
    enc->time_base = AVRational{1, tone.rate};
    // Containers such as MP4 keep the codec's setup data in their own header, not in the packets.
    // The flag has to be set before the encoder opens, since that is when the data is made.
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(enc, codec, nullptr) < 0) return false;
    AVStream* st = avformat_new_stream(oc, nullptr);
    if (!st || avcodec_parameters_from_context(st->codecpar, enc) < 0) return false;
    // A wish only: avformat_write_header() may replace it, which is why drain() converts the
    // timestamps.
    st->time_base = enc->time_base;
    if (avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    if (avformat_write_header(oc, nullptr) < 0) return false;

    std::unique_ptr<AVPacket, void (*)(AVPacket*)> pkt(av_packet_alloc(),
                                                       [](AVPacket* p) { av_packet_free(&p); });
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                       [](AVFrame* f) { av_frame_free(&f); });
    int64_t total = int64_t(tone.seconds * tone.rate);
    // PCM encoders report a frame size of 0 and take any length, so 1024 is just a working size.
    int frame_size = enc->frame_size > 0 ? enc->frame_size : 1024;
    for (int64_t at = 0; at < total; at += frame_size) {
        frame->nb_samples = int(std::min<int64_t>(frame_size, total - at));
        // Some encoders take whole frames only. With 2205 samples and frames of 1152, the second
        // round has 1053 left and is raised to 1152; fill_frame() then runs the tone on past
        // `total`, and 2304 samples are sent.
        if (enc->frame_size > 0 && !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) &&
            frame->nb_samples < enc->frame_size && !(codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME)) {
            frame->nb_samples = enc->frame_size;  // the encoder pads the end
        }
        // The unref at the end of each round clears these fields, and av_frame_get_buffer() needs
        // them to size the buffer. A new buffer each time matters because the encoder may still
        // hold the last one.
        frame->format = enc->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
        frame->sample_rate = tone.rate;
        if (av_frame_get_buffer(frame.get(), 0) < 0) return false;
        fill_frame(frame.get(), tone, at);
        frame->pts = at;
        if (avcodec_send_frame(enc, frame.get()) < 0) return false;
        av_frame_unref(frame.get());
        if (!drain(enc, oc, st, pkt.get())) return false;
    }
    // A null frame starts the flush. Encoders that look ahead still hold packets here, and without
    // this the end of the tone would be missing.
    avcodec_send_frame(enc, nullptr);
    if (!drain(enc, oc, st, pkt.get())) return false;
    // The trailer completes the file; MP4, for one, gets its index here.
    return av_write_trailer(oc) == 0;
}

// Each tone is encoded once per program and copied after that: the long ones take seconds to
// encode in a sanitized build, and many cases ask for the same files. Under CTest
// (QN_TEST_CACHE, a folder of the build tree) the encoded tones are shared by every program:
// a journey's ten-minute songs are encoded once, not once per journey.
std::mutex g_tone_lock;
// The files named here lie in the private folder or in the shared one; remove_tones() deletes the
// private folder alone, so shared tones outlive the program.
std::map<std::string, std::string> g_tones;  // tone description -> encoded file
// Empty until the first write_tone() makes it. Holding a name also means that the clean-up at exit
// is registered.
std::string g_tone_folder;

// What the encoded bytes depend on besides the tone description: the FFmpeg libraries and this
// file (its size and time, so an edited generator never meets tones of the old one).
std::string encoder_identity() {
    std::string id =
        std::to_string(LIBAVCODEC_VERSION_INT) + " " + std::to_string(LIBAVFORMAT_VERSION_INT);
    const char* source = std::getenv("QN_SOURCE_DIR");
    struct stat st {};
    // With no source file to look at, an edited generator could not be told from the old one, so
    // the empty identity turns sharing off.
    if (!source || stat((std::string(source) + "/tests/support/media_fixtures.cpp").c_str(), &st))
        return {};
    return id + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

// A hash that depends on the text alone, so separate programs arrive at the same file name. The
// multiplication wraps modulo 2^64, which is well defined for unsigned numbers.
uint64_t fnv1a(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The shared folder's file of the tone, encoded there first when no program has yet; empty
// when there is no shared folder or it cannot be used. Programs that want the same tone at once
// wait for the one that encodes it (a lock file each), and a tone appears whole or not at all
// (written aside, then renamed).
std::string shared_tone(const std::string& kind, const tone_spec& tone, const std::string& key) {
    const char* folder = std::getenv("QN_TEST_CACHE");
    // Worked out once per program, so an edit of the source during a run does not change the names
    // it uses.
    static const std::string identity = encoder_identity();
    if (!folder || !*folder || identity.empty()) return {};
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return {};
    char name[64];
    std::snprintf(name, sizeof name, "tone_%016llx.",
                  static_cast<unsigned long long>(fnv1a(identity + " " + key)));
    const std::string file = std::string(folder) + "/" + name + kind;
    // The lock file is left in place afterwards. If it were deleted, one program could wait on the
    // old file while another locks a new one of the same name, and both would encode.
    const int lock = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return {};
    flock(lock, LOCK_EX);
    struct stat st {};
    // Looked up after the lock is held: a program that waited finds the finished file here and
    // skips the encoding. An empty file counts as absent.
    bool ready = stat(file.c_str(), &st) == 0 && st.st_size > 0;
    if (!ready) {
        // The part file lies in the same folder because a rename is atomic only within one file
        // system. Its odd ending does no harm, as encode_tone() picks the muxer by kind and not by
        // the path.
        const std::string aside = file + "." + std::to_string(getpid()) + ".part";
        ready = encode_tone(aside, kind, tone) && std::rename(aside.c_str(), file.c_str()) == 0;
        if (!ready) std::remove(aside.c_str());
    }
    flock(lock, LOCK_UN);
    ::close(lock);
    return ready ? file : std::string();
}

// Runs at program exit, where an exception would end in std::terminate, hence the call that
// reports through an error code.
void remove_tones() {
    std::error_code ignored;
    if (!g_tone_folder.empty()) std::filesystem::remove_all(g_tone_folder, ignored);
}

// Two tones with the same key share one encoded file, so a new tone_spec field that changes the
// sound has to be added here. %a prints a double exactly, in hexadecimal; %f would round, and two
// close frequencies could fall together.
std::string tone_key(const std::string& kind, const tone_spec& t) {
    char key[256];
    std::snprintf(key, sizeof key, "%s %d %d %a %a %a %lld %d %d", kind.c_str(), t.rate,
                  t.channels, t.seconds, t.frequency, t.amplitude,
                  static_cast<long long>(t.first_sample), t.bits, t.ramp ? 1 : 0);
    return key;
}

}  // namespace

// Undoes the ramp of sample_at(): the right channel holds the amplitude, so left / right cancels a
// gain common to both. For a 10-second tone with no shift, left 0.25 and right 0.5 give 0.5, then
// 0.75 of the way, so 7.5 seconds. Taking first_sample off makes the answer a time within this
// file.
double ramp_position(const tone_spec& tone, double left, double right) {
    if (right <= 0) return -1.0;  // silence: no place to tell
    const double along = (left / right + 1.0) / 2.0;
    return along * tone.seconds - double(tone.first_sample) / tone.rate;
}

bool write_tone(const std::string& path, const std::string& kind, const tone_spec& tone) {
    // Held through the encoding too, so a second thread that asks for the same tone waits and then
    // finds it in the map.
    std::lock_guard<std::mutex> hold(g_tone_lock);
    if (g_tone_folder.empty()) {
        char pattern[] = "/tmp/qn_tones_XXXXXX";
        // Without a private folder there is nowhere to keep a copy, so the tone is encoded
        // straight to its destination.
        if (!mkdtemp(pattern)) return encode_tone(path, kind, tone);
        g_tone_folder = pattern;
        std::atexit(remove_tones);
    }
    const std::string key = tone_key(kind, tone);
    auto it = g_tones.find(key);
    if (it == g_tones.end()) {
        std::string cached = shared_tone(kind, tone, key);
        if (cached.empty()) {
            // The map grows by one with each tone kept, so the number is not in use yet. A failed
            // encoding adds no entry, and a later one simply writes over what it left.
            cached = g_tone_folder + "/" + std::to_string(g_tones.size()) + "." + kind;
            if (!encode_tone(cached, kind, tone)) return false;
        }
        it = g_tones.emplace(key, cached).first;
    }
    std::error_code error;
    // The caller gets a copy because the writers below edit files in place; a link would let their
    // changes reach the cached tone.
    std::filesystem::copy_file(it->second, path, std::filesystem::copy_options::overwrite_existing,
                               error);
    return !error;
}

namespace {

// The frame is handed over by raw pointer: the tag it is added to owns and deletes it, so each
// call needs a matching addFrame().
TagLib::ID3v2::AttachedPictureFrame* apic(const std::vector<uint8_t>& bytes) {
    auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
    frame->setMimeType("image/jpeg");
    frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    frame->setPicture(TagLib::ByteVector(reinterpret_cast<const char*>(bytes.data()),
                                         unsigned(bytes.size())));
    return frame;
}

// As with apic(), ownership passes to the file or comment that addPicture() is called on.
TagLib::FLAC::Picture* flac_picture(const std::vector<uint8_t>& bytes) {
    auto* pic = new TagLib::FLAC::Picture;
    pic->setMimeType("image/jpeg");
    pic->setType(TagLib::FLAC::Picture::FrontCover);
    pic->setData(TagLib::ByteVector(reinterpret_cast<const char*>(bytes.data()),
                                    unsigned(bytes.size())));
    return pic;
}

TagLib::PropertyMap property_map(const media_tags& tags) {
    TagLib::PropertyMap map;
    // An empty text, or a year of 0 below, leaves the key out altogether, so a test can have a
    // file that lacks the tag rather than one with a blank value.
    auto put = [&](const char* key, const std::string& value) {
        if (!value.empty()) map[key] = TagLib::StringList(TagLib::String(value, TagLib::String::UTF8));
    };
    put("TITLE", tags.title);
    put("ARTIST", tags.artist);
    put("ALBUM", tags.album);
    put("GENRE", tags.genre);
    if (tags.year) put("DATE", std::to_string(tags.year));
    put("REPLAYGAIN_TRACK_GAIN", tags.track_gain);
    put("REPLAYGAIN_TRACK_PEAK", tags.track_peak);
    put("REPLAYGAIN_ALBUM_GAIN", tags.album_gain);
    put("REPLAYGAIN_ALBUM_PEAK", tags.album_peak);
    put("LYRICS", tags.lyric);
    put("ENCODER", tags.encoder);
    return map;
}

}  // namespace

// Text takes the same road for each kind, through the property map, while the cover needs the
// picture type of the format. The cover is labelled JPEG wherever the format names a type,
// whatever the bytes are. An unknown kind, or a file TagLib cannot parse, gives false.
bool write_tags(const std::string& path, const std::string& kind, const media_tags& tags) {
    TagLib::PropertyMap map = property_map(tags);
    const std::vector<uint8_t>& cover = tags.cover;
    if (kind == "mp3" || kind == "mp2") {
        TagLib::MPEG::File f(path.c_str());
        if (!f.isValid()) return false;
        f.ID3v2Tag(true)->setProperties(map);
        if (!cover.empty()) f.ID3v2Tag(true)->addFrame(apic(cover));
        // Saving ID3v2 and stripping the others leaves one tag to read, so a test cannot pick up a
        // value from an older ID3v1 or APE tag.
        return f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers);
    }
    if (kind == "wav" || kind == "alaw") {
        TagLib::RIFF::WAV::File f(path.c_str());
        if (!f.isValid()) return false;
        f.ID3v2Tag()->setProperties(map);
        if (!cover.empty()) f.ID3v2Tag()->addFrame(apic(cover));
        return f.save(TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripOthers);
    }
    if (kind == "flac") {
        TagLib::FLAC::File f(path.c_str());
        if (!f.isValid()) return false;
        f.xiphComment(true)->setProperties(map);
        if (!cover.empty()) f.addPicture(flac_picture(cover));
        return f.save();
    }
    if (kind == "ogg") {
        TagLib::Ogg::Vorbis::File f(path.c_str());
        if (!f.isValid()) return false;
        f.tag()->setProperties(map);
        if (!cover.empty()) f.tag()->addPicture(flac_picture(cover));
        return f.save();
    }
    if (kind == "opus") {
        TagLib::Ogg::Opus::File f(path.c_str());
        if (!f.isValid()) return false;
        f.tag()->setProperties(map);
        if (!cover.empty()) f.tag()->addPicture(flac_picture(cover));
        return f.save();
    }
    if (kind == "aiff") {
        TagLib::RIFF::AIFF::File f(path.c_str());
        if (!f.isValid()) return false;
        f.tag()->setProperties(map);
        if (!cover.empty()) f.tag()->addFrame(apic(cover));
        return f.save();
    }
    if (kind == "m4a") {
        TagLib::MP4::File f(path.c_str());
        if (!f.isValid()) return false;
        f.tag()->setProperties(map);
        // Freeform items, which the property interface does not write here.
        for (const char* key : {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK",
                                "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK"}) {
            // The check comes first because map[key] on a missing key would insert an empty entry
            // and write a blank item.
            if (map.contains(key))
                f.tag()->setItem(std::string("----:com.apple.iTunes:") + key, TagLib::MP4::Item(map[key]));
        }
        if (!cover.empty()) {
            TagLib::MP4::CoverArtList list;
            list.append(TagLib::MP4::CoverArt(
                TagLib::MP4::CoverArt::JPEG,
                TagLib::ByteVector(reinterpret_cast<const char*>(cover.data()), unsigned(cover.size()))));
            f.tag()->setItem("covr", TagLib::MP4::Item(list));
        }
        return f.save();
    }
    if (kind == "wv") {
        TagLib::WavPack::File f(path.c_str());
        if (!f.isValid()) return false;
        f.APETag(true)->setProperties(map);
        if (!cover.empty()) {
            // An APE picture item: a file name, a zero byte, the picture.
            TagLib::ByteVector value("cover.jpg", 10);
            // "cover.jpg" has nine characters; the length of 10 above takes in the terminating
            // zero, which separates the name from the picture.
            value.append(TagLib::ByteVector(reinterpret_cast<const char*>(cover.data()), unsigned(cover.size())));
            f.APETag()->setItem("Cover Art (Front)", TagLib::APE::Item("Cover Art (Front)", value, true));
        }
        return f.save();
    }
    if (kind == "wma") {
        TagLib::ASF::File f(path.c_str());
        if (!f.isValid()) return false;
        f.tag()->setProperties(map);
        if (!cover.empty()) {
            TagLib::ASF::Picture pic;
            pic.setMimeType("image/jpeg");
            pic.setType(TagLib::ASF::Picture::FrontCover);
            pic.setPicture(TagLib::ByteVector(reinterpret_cast<const char*>(cover.data()), unsigned(cover.size())));
            f.tag()->setAttribute("WM/Picture", TagLib::ASF::Attribute(pic));
        }
        return f.save();
    }
    return false;
}

// Writes the tag kinds that sit at the end of a file, after the audio. FLAC gets ID3v1 alone; the
// other two kinds get APE and ID3v1 with the same title.
bool write_trailing_tags(const std::string& path, const std::string& kind, const std::string& title) {
    const TagLib::String text(title, TagLib::String::UTF8);
    if (kind == "flac") {
        TagLib::FLAC::File f(path.c_str());
        if (!f.isValid()) return false;
        f.ID3v1Tag(true)->setTitle(text);
        return f.save();
    }
    if (kind == "mp3") {
        TagLib::MPEG::File f(path.c_str());
        if (!f.isValid()) return false;
        f.APETag(true)->setTitle(text);
        f.ID3v1Tag(true)->setTitle(text);
        // ID3v2 is not in the mask, so this call writes no tag at the front.
        return f.save(TagLib::MPEG::File::APE | TagLib::MPEG::File::ID3v1);
    }
    if (kind == "wv") {
        TagLib::WavPack::File f(path.c_str());
        if (!f.isValid()) return false;
        f.APETag(true)->setTitle(text);
        f.ID3v1Tag(true)->setTitle(text);
        return f.save();
    }
    return false;
}

namespace {

// A file that cannot be opened gives an empty string, which the two layout readers below turn into
// 0.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool put_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// Where a FLAC file's frames begin: after "fLaC" and its metadata blocks (the last one flagged);
// 0 when the file is not laid out so.
size_t flac_frames_at(const std::string& b) {
    if (b.compare(0, 4, "fLaC") != 0) return 0;
    for (size_t at = 4; at + 4 <= b.size();) {
        const auto byte = [&](size_t i) { return size_t(uint8_t(b[i])); };
        const bool last = byte(at) & 0x80;
        // A block header is one byte of flag and type, then a 24-bit big-endian length that leaves
        // out the header itself. A first block of 34 bytes at offset 4 ends at 4 + 4 + 34 = 42.
        at += 4 + (byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3));
        // A length that points past the end of the file counts as a broken layout.
        if (last) return at <= b.size() ? at : 0;
    }
    return 0;
}

// The length of the MPEG-1 Layer III frame whose header starts at `at`, 0 when none does.
size_t mp3_frame_bytes(const std::string& b, size_t at) {
    static const int kKbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kRates[] = {44100, 48000, 32000};
    // The mask drops the lowest bit, which only says whether a checksum follows: both 0xFA and
    // 0xFB pass.
    if (at + 4 > b.size() || uint8_t(b[at]) != 0xFF || (uint8_t(b[at + 1]) & 0xFE) != 0xFA)
        return 0;
    const int rate_index = (uint8_t(b[at + 2]) >> 2) & 3, kbps_index = uint8_t(b[at + 2]) >> 4;
    // These bounds also keep the table look-ups in range: rate index 3 and bit rate index 15 have
    // no entry, and index 0 names no rate to compute a length from.
    if (rate_index > 2 || kbps_index == 0 || kbps_index > 14) return 0;
    const int padding = (uint8_t(b[at + 2]) >> 1) & 1;
    // At 192 kbit/s and 44100 Hz this is 144 * 192000 / 44100 = 626 after the division drops its
    // fraction, or 627 with the padding byte.
    return size_t(144 * kKbps[kbps_index] * 1000 / kRates[rate_index] + padding);
}

}  // namespace

// The metadata blocks stay as they were and each byte after them becomes noise. The file therefore
// opens with its full length and properties, and trouble starts when the frames are decoded.
bool write_damaged_flac(const std::string& path, double seconds) {
    tone_spec tone;
    tone.seconds = seconds;
    if (!write_tone(path, "flac", tone)) return false;
    std::string bytes = file_bytes(path);
    const size_t frames = flac_frames_at(bytes);
    if (frames == 0 || frames >= bytes.size()) return false;
    // The same noise every time: what the decoder meets does not change between runs.
    uint32_t state = 0x2545F491u;
    // A xorshift generator: the starting value must not be zero, since zero would shift to zero
    // for ever.
    for (size_t i = frames; i < bytes.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = char(state >> 24);
    }
    return put_bytes(path, bytes);
}

// Cuts the file exactly between two frames. The first frame is kept unchanged, so whatever it says
// about the length still describes the uncut file.
bool write_cut_mp3(const std::string& path, double seconds, int audio_frames) {
    tone_spec tone;
    tone.seconds = seconds;
    if (!write_tone(path, "mp3", tone)) return false;
    std::string bytes = file_bytes(path);
    size_t at = 0;
    if (bytes.compare(0, 3, "ID3") == 0 && bytes.size() >= 10) {
        const auto syncsafe = [&](size_t i) { return size_t(uint8_t(bytes[i]) & 0x7F); };
        // ID3v2 sizes carry seven bits per byte and leave out the ten-byte header. Size bytes 0,
        // 0, 2, 1 mean 2 * 128 + 1 = 257, so the first frame is at 267.
        at = 10 + (syncsafe(6) << 21 | syncsafe(7) << 14 | syncsafe(8) << 7 | syncsafe(9));
    }
    // The header frame, then the audio frames kept.
    for (int n = 0; n <= audio_frames; ++n) {
        // Counting starts at 0 for the header frame, so audio_frames = 3 steps over four frames.
        // Running out of frames fails the call.
        const size_t length = mp3_frame_bytes(bytes, at);
        if (length == 0) return false;
        at += length;
    }
    // A position at the end would leave nothing to cut off, and the result would be an ordinary
    // whole file.
    if (at >= bytes.size()) return false;
    bytes.resize(at);
    return put_bytes(path, bytes);
}

bool write_dsf(const std::string& path, double seconds, int channels, int rate,
               const media_tags* tags) {
    constexpr uint32_t kBlock = 4096;  // bytes per channel and block
    const uint64_t samples = uint64_t(seconds * rate);
    // Eight one-bit samples make a byte, and the last block is filled up. One second at 2822400 Hz
    // is 352800 bytes, so 87 blocks or 356352 bytes per channel.
    const uint64_t blocks = (samples / 8 + kBlock - 1) / kBlock;
    const uint64_t data = blocks * kBlock * uint64_t(channels);
    std::string out;
    // Bytes are put out lowest first by shifting, so the layout does not depend on the machine.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
    };
    auto u64 = [&](uint64_t v) {
        for (int i = 0; i < 8; ++i) out += char((v >> (8 * i)) & 0xFF);
    };
    out += "DSD ";
    u64(28);
    // An ID3v2 tag after the samples, where the header's metadata pointer names it.
    TagLib::ByteVector id3;
    // Rendered before the sizes are written, because the header holds the length of the whole
    // file. The tag deletes its picture frame when it goes; `id3` keeps the finished bytes.
    if (tags) {
        TagLib::ID3v2::Tag tag;
        tag.setProperties(property_map(*tags));
        if (!tags->cover.empty()) tag.addFrame(apic(tags->cover));
        id3 = tag.render();
    }
    // 28, 52 and 12 are the DSD chunk, the fmt chunk and the head of the data chunk; a change to
    // one of them has to be made in the next line too.
    u64(28 + 52 + 12 + data + id3.size());  // the whole file
    u64(id3.isEmpty() ? 0 : 28 + 52 + 12 + data);
    out += "fmt ";
    u64(52);
    u32(1);                    // version
    u32(0);                    // raw DSD
    u32(channels == 1 ? 1 : 2);  // channel type: mono or stereo
    u32(uint32_t(channels));
    u32(uint32_t(rate));
    u32(1);                    // bits per sample: least significant bit first
    // The real count per channel, without the filling of the last block, so a reader can tell
    // where the sound stops.
    u64(samples);
    u32(kBlock);
    u32(0);
    out += "data";
    // The chunk size includes its own twelve bytes of name and size.
    u64(12 + data);
    // 0x69 alternates ones and zeros evenly: DSD's idle pattern, silence once decoded.
    out.append(size_t(data), char(0x69));
    out.append(id3.data(), id3.size());
    std::ofstream file(path, std::ios::binary);
    file.write(out.data(), std::streamsize(out.size()));
    return bool(file);
}

std::vector<uint8_t> make_cover_bytes(size_t size) {
    std::vector<uint8_t> bytes(size);
    const uint8_t head[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00};
    // Starts like a JPEG and goes on with a fixed pattern, so the same size gives the same bytes.
    // It is not a picture that can be decoded. Below 11 bytes only part of the head fits.
    for (size_t i = 0; i < size; ++i) bytes[i] = i < sizeof head ? head[i] : uint8_t((i * 131 + 7) ^ (i >> 3));
    return bytes;
}

// Can be run again on the same folder: songs already there are kept as they are and still listed.
// A failed tone or tag gives an empty list.
std::vector<std::string> write_library(const std::string& folder, int files) {
    namespace fs = std::filesystem;
    constexpr const char* kinds[] = {"flac", "mp3", "ogg", "m4a", "wav"};
    // One encoded tone per kind, copied and tagged for every song: encoding is the slow part.
    const fs::path templates = fs::path(folder) / ".templates";
    fs::create_directories(templates);
    tone_spec tone;
    tone.seconds = 0.05;
    for (const char* kind : kinds) {
        const fs::path t = templates / (std::string("t.") + kind);
        if (!fs::exists(t) && !write_tone(t.string(), kind, tone)) return {};
    }
    const char* odd[] = {"Song", "  Leading spaces", "dots.in.the.name", "Ünïcödé ñame",
                         "name (live) [2001]"};
    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i) {
        // Both tables have five entries and turn together, so each name style goes with one
        // format. Song 123 becomes "Ünïcödé ñame 123.m4a" under "Artist 1/Album 12".
        const std::string kind = kinds[i % 5];
        const std::string artist = "Artist " + std::to_string(i / 100);
        const std::string album = "Album " + std::to_string(i / 10);
        fs::path dir = fs::path(folder) / artist / album;
        if (i % 7 == 0) dir /= "Disc 2";  // three levels down
        fs::create_directories(dir);
        const fs::path p = dir / (std::string(odd[i % 5]) + " " + std::to_string(i) + "." + kind);
        // Listed before the check for an existing file, so a repeated run returns the same paths
        // as the first.
        paths.push_back(p.string());
        if (fs::exists(p)) continue;
        fs::copy_file(templates / ("t." + kind), p);
        media_tags tags;
        tags.title = "Title " + std::to_string(i);
        tags.artist = artist;
        tags.album = album;
        tags.genre = i % 2 ? "Rock" : "Jazz";
        // The years run from 1990 to 2019 and then start over.
        tags.year = 1990 + i % 30;
        if (!write_tags(p.string(), kind, tags)) return {};
    }
    const fs::path first = fs::path(folder) / "Artist 0" / "Album 0";
    // The cue sheet, playlist and text file are written anew on each run and stay out of the
    // returned list, which holds songs alone.
    std::ofstream(first / "Album 0.cue")
        << "PERFORMER \"Artist 0\"\nTITLE \"Album 0\"\nFILE \"Album 0.flac\" WAVE\n"
           "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n";
    std::ofstream(first / "favourites.m3u") << "Song 0.flac\n";
    std::ofstream(first / "notes.txt") << "liner notes\n";
    return paths;
}

}  // namespace qn_test
