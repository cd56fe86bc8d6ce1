// The controller's own value codec: it writes and reads message bodies and their signatures from
// the wire rules alone, so the engine's codecs are checked against the format, not themselves.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/orlolink/link_wire.h"

namespace link_values {

using link_wire::bytes;

// A body with its signature, written value by value. Inside `array` the member codes are
// written once by the array itself.
struct wire {
    std::string signature;
    bytes body;
    int quiet = 0;

    wire& code(const char* c) {
        if (!quiet) signature += c;
        return *this;
    }
    wire& y(uint8_t v) { return code("y").raw(v, 1); }
    wire& q(uint16_t v) { return code("q").raw(v, 2); }
    wire& u(uint32_t v) { return code("u").raw(v, 4); }
    wire& i(int32_t v) { return code("i").raw(uint32_t(v), 4); }
    wire& s(const std::string& text) {
        code("s").raw(text.size() + 1, 4);
        body.insert(body.end(), text.begin(), text.end());
        body.push_back(0);
        return *this;
    }
    wire& ay(const bytes& data) {
        code("ay").raw(data.size(), 4);
        body.insert(body.end(), data.begin(), data.end());
        return *this;
    }
    wire& au(const std::vector<uint32_t>& values) {
        code("au").raw(values.size(), 4);
        for (uint32_t v : values) raw(v, 4);
        return *this;
    }
    // A structure array: `members` its codes, `count` its elements, `elements` writes them.
    wire& array(const std::string& members, uint32_t count,
                const std::function<void(wire&)>& elements) {
        if (!quiet) signature += "a(" + members + ")";
        raw(count, 4);
        ++quiet;
        elements(*this);
        --quiet;
        return *this;
    }
    wire& texts(const std::vector<std::string>& list) {
        return array("s", uint32_t(list.size()), [&](wire& w) {
            for (const std::string& t : list) w.s(t);
        });
    }
    wire& raw(uint64_t v, int n) {
        link_wire::put(body, v, n);
        return *this;
    }
};

inline wire request(uint32_t message_id) { return wire{}.u(message_id); }

// A received message: its header fields, signature and body.
struct message {
    uint8_t type = 0;
    uint8_t flags = 0;
    uint16_t serial = 0;
    std::string signature;
    bytes body;

    int32_t result() const {
        return body.size() >= 4 ? int32_t(link_wire::get(body.data(), 4)) : INT32_MIN;
    }
    bool equals(const wire& w) const { return signature == w.signature && body == w.body; }
};

// Collects messages from frames, whatever order their frames interleave in.
struct assembler {
    struct partial {
        message m;
        uint32_t length = 0;
    };
    std::vector<std::pair<uint32_t, partial>> open;
    std::vector<message> done;

    void add(const link_wire::seen_frame& f) {
        partial* p = nullptr;
        for (auto& [id, each] : open)
            if (id == f.id) p = &each;
        if (!p) {
            if (f.payload.size() < 16) return;
            const uint8_t* h = f.payload.data();
            partial fresh;
            fresh.m.type = h[3];
            fresh.m.flags = h[4];
            fresh.m.serial = uint16_t(link_wire::get(h + 6, 2));
            fresh.length = link_wire::get(h + 8, 4);
            fresh.m.signature = reinterpret_cast<const char*>(h + 16);
            open.emplace_back(f.id, fresh);
            p = &open.back().second;
        } else {
            p->m.body.insert(p->m.body.end(), f.payload.begin(), f.payload.end());
        }
        for (size_t k = 0; k < open.size(); ++k) {
            if (open[k].second.m.body.size() < open[k].second.length) continue;
            done.push_back(open[k].second.m);
            open.erase(open.begin() + long(k));
            break;
        }
    }
};

}  // namespace link_values
