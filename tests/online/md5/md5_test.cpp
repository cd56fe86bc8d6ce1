// MD5: the RFC 1321 suite, files around the 1024-byte read size against the text helper, and
// the path failures.
#include "online/md5/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Each digest here is computed in one call from a NUL-terminated text, so the empty string covers
// a message with no bytes at all, and the 80-digit case runs past the first 64-byte block.
TEST(Md5, Rfc1321Suite) {
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // 32 hex digits plus the terminating NUL.
        char hex[33];
        EXPECT_EQ(md5_string_hex(c.text, hex), 0);
        EXPECT_STREQ(hex, c.digest);
    }
}

TEST(Md5, AppendInPiecesEqualsOneAppend) {
    std::string text(200, '\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i % 26);
    char whole[33];
    md5_string_hex(text.c_str(), whole);
    // Pieces that straddle the 64-byte blocks, from an odd address.
    md5_state_t context;
    md5_init(&context);
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    // The five calls add up to 1 + 0 + 0 + 70 + 129 = 200 bytes. The zero and negative lengths
    // must add nothing, or the digest would no longer match. The 70-byte piece fills the first
    // block with 63 bytes and carries 7 over into the next one.
    md5_append(&context, p, 1);
    md5_append(&context, p + 1, 0);
    md5_append(&context, p + 1, -5);
    md5_append(&context, p + 1, 70);
    md5_append(&context, p + 71, 129);
    uint8_t digest[16];
    md5_finish(&context, digest);
    char pieces[33];
    // Each call writes two digits and a NUL that the next call overwrites; the last NUL lands in
    // pieces[32].
    for (int i = 0; i < 16; ++i) std::snprintf(pieces + 2 * i, 3, "%.2x", digest[i]);
    EXPECT_STREQ(pieces, whole);
}

TEST(Md5, FilesEqualTheirTextDigest) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "md5_files";
    std::filesystem::create_directories(dir);
    // An empty file, exactly one full read, and one full read followed by a single byte.
    for (size_t size : {size_t(0), size_t(1024), size_t(1025)}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        // The characters run from '0' to 'Z' and never include NUL, so md5_string_hex sees the
        // whole text through c_str().
        for (size_t i = 0; i < size; ++i) bytes[i] = char('0' + i % 43);
        const std::string path = (dir / ("f" + std::to_string(size))).string();
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before md5_file_hex opens it.
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        char from_file[33] = {};
        char from_text[33] = {};
        EXPECT_EQ(md5_file_hex(path.c_str(), from_file), 0);
        md5_string_hex(bytes.c_str(), from_text);
        EXPECT_STREQ(from_file, from_text);
    }
    // A failed call must leave the caller's buffer alone; the marker text shows whether it did.
    char out[33] = "unchanged";
    EXPECT_EQ(md5_file_hex((dir / "missing").c_str(), out), -2);
    EXPECT_STREQ(out, "unchanged");
    EXPECT_EQ(md5_file_hex(nullptr, out), -1);
}

}  // namespace
