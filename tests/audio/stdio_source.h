// A byte source over a local file, as the player's "file" element gives it, for tests that reach
// into the engine library's own code.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/engine_private.h"

namespace qn_test {

// A byte source over a local file, as the player's "file" element gives it.
class stdio_source final : public byte_source {
public:
    explicit stdio_source(const std::string& path) : f_(std::fopen(path.c_str(), "rb")) {}
    ~stdio_source() override {
        if (f_) std::fclose(f_);
    }
    bool ok() const { return f_ != nullptr; }
    int32_t read(void* buffer, int32_t count) override {
        return count > 0 ? int32_t(std::fread(buffer, 1, size_t(count), f_)) : 0;
    }
    int64_t seek(int64_t offset, int32_t origin) override {
        static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        if (origin < 0 || origin > 2 || fseeko(f_, off_t(offset), kWhence[origin]) != 0) return -1;
        return tell();
    }
    int64_t tell() override { return int64_t(ftello(f_)); }
    int64_t size() override {
        const int64_t at = tell();
        fseeko(f_, 0, SEEK_END);
        const int64_t end = tell();
        fseeko(f_, off_t(at), SEEK_SET);
        return end;
    }

private:
    std::FILE* f_;
};

inline std::unique_ptr<byte_source> open_source(const std::string& path) {
    auto source = std::make_unique<stdio_source>(path);
    return source->ok() ? std::move(source) : nullptr;
}

}  // namespace qn_test
