// Tags written into generated files byte for byte, in any encoding: a Vorbis comment block of a
// FLAC file, a LIST/INFO chunk of a WAV file and an APE tag at a file's end, each with a title and
// an artist; the chunks of an AIFF file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qn_test {

inline std::string file_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
inline void put_bytes(const std::filesystem::path& p, const std::string& b) {
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(b.data(), std::streamsize(b.size()));
}
inline std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
inline std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// UTF-16 text, big- or little-endian, without a byte-order mark.
inline std::string utf16(const std::u16string& text, bool big_endian) {
    std::string out;
    for (char16_t c : text) {
        const char hi = char(c >> 8), lo = char(c & 0xFF);
        out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

// One ID3v2.3 frame; `size` overrides the declared size.
inline std::string id3_frame(const char* id, const std::string& body, int64_t size = -1) {
    return std::string(id, 4) + be32(uint32_t(size < 0 ? int64_t(body.size()) : size)) +
           std::string(2, '\0') + body;
}

// One chunk of an IFF file (AIFF): its id, big-endian size, body and the pad byte of an odd body.
inline std::string iff_chunk(const char* id, const std::string& body) {
    std::string out = std::string(id, 4) + be32(uint32_t(body.size())) + body;
    if (body.size() % 2) out += '\0';
    return out;
}

// A 16-bit mono AIFF of 0.1 s at 44.1 kHz with the given chunks after its sound.
inline std::string aiff_bytes(const std::string& extra) {
    const uint32_t frames = 4410;
    const std::string comm = std::string("\x00\x01", 2) + be32(frames) + std::string("\x00\x10", 2) +
                             std::string("\x40\x0e\xac\x44\0\0\0\0\0\0", 10);
    std::string sound(frames * 2, '\0');
    for (size_t i = 0; i < sound.size(); i += 2) sound[i] = char((i / 2) % 64);
    const std::string body = "AIFF" + iff_chunk("COMM", comm) +
                             iff_chunk("SSND", std::string(8, '\0') + sound) + extra;
    return "FORM" + be32(uint32_t(body.size())) + body;
}

// A Vorbis comment block put first after STREAMINFO.
inline void flac_comment(const std::filesystem::path& p, const std::string& title, const std::string& artist) {
    std::string b = file_bytes(p);
    ASSERT_EQ(b.compare(0, 4, "fLaC"), 0);
    const std::string body = le32(4) + "test" + le32(2) + le32(uint32_t(6 + title.size())) +
                             "TITLE=" + title + le32(uint32_t(7 + artist.size())) + "ARTIST=" + artist;
    const char last = char(b[4] & 0x80);
    b[4] = char(b[4] & 0x7F);
    const std::string block = std::string(1, char(4 | last)) + char(body.size() >> 16) +
                              char(body.size() >> 8) + char(body.size()) + body;
    b.insert(4 + 4 + 34, block);
    put_bytes(p, b);
}
// A LIST/INFO chunk after the audio.
inline void riff_info(const std::filesystem::path& p, const std::string& title, const std::string& artist) {
    std::string b = file_bytes(p);
    auto sub = [](const char* id, std::string v) {
        v += '\0';
        if (v.size() & 1) v += '\0';
        return std::string(id, 4) + le32(uint32_t(v.size())) + v;
    };
    const std::string list = "INFO" + sub("INAM", title) + sub("IART", artist);
    b += "LIST" + le32(uint32_t(list.size())) + list;
    b.replace(4, 4, le32(uint32_t(b.size() - 8)));
    put_bytes(p, b);
}
// An APE tag at the end; an ID3v2 tag in front (which TagLib would prefer) is taken away.
inline void ape_tag(const std::filesystem::path& p, const std::string& title, const std::string& artist) {
    std::string b = file_bytes(p);
    if (b.compare(0, 3, "ID3") == 0)
        b.erase(0, 10 + ((size_t(b[6] & 0x7F) << 21) | (size_t(b[7] & 0x7F) << 14) |
                         (size_t(b[8] & 0x7F) << 7) | size_t(b[9] & 0x7F)));
    const std::string items = le32(uint32_t(title.size())) + le32(0) + "Title" + '\0' + title +
                              le32(uint32_t(artist.size())) + le32(0) + "Artist" + '\0' + artist;
    b += items + "APETAGEX" + le32(2000) + le32(uint32_t(items.size() + 32)) + le32(2) + le32(0) +
         std::string(8, '\0');
    put_bytes(p, b);
}

}  // namespace qn_test
