// The bytes of tag texts as the file holds them, for the tag kinds that fix no encoding in
// practice: Vorbis comments (FLAC blocks, Ogg comment packets), APE tags and RIFF INFO chunks.
// Their texts are meant to be UTF-8 (Vorbis, APE) or are undefined (INFO), but taggers write
// them in the machine's own code page just as often; TagLib's strings lose those bytes, so they
// are read here and the player decides how to decode them.
#include "engine/tag_bytes.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int64_t kMaxBlock = int64_t(1) << 24;  // a FLAC block's limit; enough for any tag

uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

std::string upper(std::string s) {
    for (char& c : s) c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    return s;
}

// The player's names for the keys it reads.
const char* key_of(const std::string& tag_key) {
    const std::string k = upper(tag_key);
    if (k == "TITLE" || k == "INAM") return "TITLE";
    if (k == "ARTIST" || k == "IART") return "ARTIST";
    if (k == "ALBUM" || k == "IPRD") return "ALBUM";
    if (k == "GENRE" || k == "IGNR") return "GENRE";
    if (k == "ALBUMARTIST" || k == "ALBUM ARTIST") return "ALBUMARTIST";
    return nullptr;
}

// Keeps the first value of a key; a value ends at its first zero byte.
void keep(tag_bytes& out, const std::string& tag_key, const char* value, size_t size) {
    const char* key = key_of(tag_key);
    if (!key || out.count(key)) return;
    const void* zero = std::memchr(value, 0, size);
    if (zero) size = size_t(static_cast<const char*>(zero) - value);
    if (size) out.emplace(key, std::string(value, size));
}

}  // namespace

void read_vorbis_comment(const std::string& block, tag_bytes& out) {
    size_t at = 0;
    auto fits = [&](uint64_t n) { return uint64_t(at) + n <= block.size(); };
    if (!fits(4)) return;
    const uint32_t vendor = le32(block, at);
    at += 4;
    if (!fits(uint64_t(vendor) + 4)) return;
    at += vendor;
    const uint32_t count = le32(block, at);
    at += 4;
    for (uint32_t i = 0; i < count && fits(4); ++i) {
        const uint32_t size = le32(block, at);
        at += 4;
        if (!fits(size)) return;
        const char* field = block.data() + at;
        const void* eq = std::memchr(field, '=', size);
        if (eq) {
            const size_t key_size = size_t(static_cast<const char*>(eq) - field);
            keep(out, std::string(field, key_size), field + key_size + 1, size - key_size - 1);
        }
        at += size;
    }
}

tag_bytes flac_comment_bytes(byte_source* source) {
    tag_bytes out;
    int64_t at = 0;
    std::string head = source_bytes_at(source, 0, 10);
    if (head.size() == 10 && head.compare(0, 3, "ID3") == 0) {
        at = 10 + ((int64_t(head[6] & 0x7F) << 21) | (int64_t(head[7] & 0x7F) << 14) |
                   (int64_t(head[8] & 0x7F) << 7) | int64_t(head[9] & 0x7F));
    }
    if (source_bytes_at(source, at, 4) != "fLaC") return out;
    at += 4;
    for (int blocks = 0; blocks < 1024; ++blocks) {
        const std::string h = source_bytes_at(source, at, 4);
        if (h.size() < 4) break;
        const int type = uint8_t(h[0]) & 0x7F;
        const int64_t size = (int64_t(uint8_t(h[1])) << 16) | (int64_t(uint8_t(h[2])) << 8) | uint8_t(h[3]);
        if (type == 4) {
            const std::string block = source_bytes_at(source, at + 4, std::min(size, kMaxBlock));
            read_vorbis_comment(block, out);
            break;
        }
        if (uint8_t(h[0]) & 0x80) break;  // the last block
        at += 4 + size;
    }
    return out;
}

tag_bytes ape_tag_bytes(byte_source* source) {
    tag_bytes out;
    const int64_t size = source->size();
    if (size < 32) return out;
    int64_t end = size;
    if (size >= 160 && source_bytes_at(source, size - 128, 3) == "TAG")
        end -= 128;  // an ID3v1 tag after it
    const std::string footer = source_bytes_at(source, end - 32, 32);
    if (footer.size() != 32 || footer.compare(0, 8, "APETAGEX") != 0) return out;
    const uint32_t tag_size = le32(footer, 12), count = le32(footer, 16);
    // The stated size counts the items and the footer; it must lie within the file.
    if (tag_size < 32 || int64_t(tag_size) > end || int64_t(tag_size) > kMaxBlock) return out;
    const std::string items =
        source_bytes_at(source, end - int64_t(tag_size), int64_t(tag_size) - 32);
    size_t at = 0;
    for (uint32_t i = 0; i < count && at + 9 <= items.size(); ++i) {
        const uint32_t value_size = le32(items, at), flags = le32(items, at + 4);
        const size_t key_at = at + 8;
        const void* zero = std::memchr(items.data() + key_at, 0, items.size() - key_at);
        if (!zero) break;
        const size_t key_size = size_t(static_cast<const char*>(zero) - (items.data() + key_at));
        const size_t value_at = key_at + key_size + 1;
        if (uint64_t(value_at) + value_size > items.size()) break;  // runs past the tag
        if (((flags >> 1) & 3) == 0) {  // a text item
            keep(out, items.substr(key_at, key_size), items.data() + value_at, value_size);
        }
        at = value_at + value_size;
    }
    return out;
}

tag_bytes id3v1_tag_bytes(byte_source* source) {
    tag_bytes out;
    const int64_t size = source->size();
    if (size < 128) return out;
    const std::string tag = source_bytes_at(source, size - 128, 128);
    if (tag.size() != 128 || tag.compare(0, 3, "TAG") != 0) return out;
    for (const auto& [key, at] :
         {std::pair{"TITLE", 3}, std::pair{"ARTIST", 33}, std::pair{"ALBUM", 63}}) {
        std::string text = tag.substr(size_t(at), 30);
        text.resize(std::strlen(text.c_str()));
        while (!text.empty() && text.back() == ' ') text.pop_back();
        if (!text.empty()) out.emplace(key, text);
    }
    return out;
}

tag_bytes riff_info_bytes(byte_source* source) {
    tag_bytes out;
    const std::string riff = source_bytes_at(source, 0, 12);
    if (riff.size() < 12 || riff.compare(0, 4, "RIFF") != 0) return out;
    const int64_t end = std::min<int64_t>(8 + int64_t(le32(riff, 4)), source->size());
    for (int64_t at = 12; at + 8 <= end;) {
        const std::string head = source_bytes_at(source, at, 12);
        if (head.size() < 8) break;
        const int64_t size = le32(head, 4);
        if (head.compare(0, 4, "LIST") == 0 && head.size() == 12 && head.compare(8, 4, "INFO") == 0) {
            const std::string list =
                source_bytes_at(source, at + 12, std::min(size - 4, kMaxBlock));
            for (size_t p = 0; p + 8 <= list.size();) {
                const uint32_t n = le32(list, p + 4);
                if (uint64_t(p) + 8 + n > list.size()) break;
                keep(out, list.substr(p, 4), list.data() + p + 8, n);
                p += 8 + size_t(n) + (n & 1);
            }
        }
        at += 8 + size + (size & 1);
    }
    return out;
}
