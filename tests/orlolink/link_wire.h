// The controller's side of the wire, written independently of the engine: it frames messages
// the way a peer does and splits a byte stream back into frames, so the tests check the engine
// against the format rather than against itself.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "quarn/orlolink/orlolink.h"

namespace link_wire {

using bytes = std::vector<uint8_t>;

inline void put(bytes& b, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline uint32_t get(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// A TCP connection to the engine's server on the loopback address; -1 when refused.
inline int connect_loopback(int receive_buffer = 0) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (receive_buffer)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(ORLOLINK_WIFI_PORT);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    close(fd);
    return -1;
}

struct message_spec {
    uint8_t type = ORLOLINK_REQUEST;
    uint8_t flags = 1;
    uint16_t serial = 100;
    std::string signature;
    bytes body;
};

// Message header and signature: what the first frame carries after the frame header.
inline bytes message_head(const message_spec& m) {
    bytes h;
    put(h, 0xA5A5, 2);
    h.push_back('l');
    h.push_back(m.type);
    h.push_back(m.flags);
    h.push_back(1);
    put(h, m.serial, 2);
    put(h, m.body.size(), 4);
    put(h, m.signature.size() + 1, 4);
    h.insert(h.end(), m.signature.begin(), m.signature.end());
    h.push_back(0);
    return h;
}

inline bytes frame(const bytes& payload, uint32_t fragment, uint32_t id, uint32_t left) {
    bytes f;
    put(f, 0x5AA5AA55, 4);
    put(f, 0, 2);
    put(f, 0x0100, 2);
    put(f, payload.size() + 24, 4);
    put(f, fragment, 4);
    put(f, id, 4);
    put(f, left, 4);
    f.insert(f.end(), payload.begin(), payload.end());
    const uint16_t crc = orlolink_crc16(f.data() + 6, int32_t(f.size() - 6));
    f[4] = uint8_t(crc);
    f[5] = uint8_t(crc >> 8);
    return f;
}

// A message cut into frames by the framing rule: the head, then blocks of 2008 bytes.
inline std::vector<bytes> frames_of(const message_spec& m, uint32_t id) {
    const bytes head = message_head(m);
    const size_t blocks = (m.body.size() + 2007) / 2008;
    uint32_t left = uint32_t(head.size() + m.body.size() + 24 * (1 + blocks));
    std::vector<bytes> out{frame(head, 0, id, left)};
    left -= uint32_t(out.back().size());
    for (size_t at = 0, i = 1; at < m.body.size(); at += 2008, ++i) {
        const size_t n = std::min<size_t>(2008, m.body.size() - at);
        out.push_back(frame(bytes(m.body.begin() + long(at), m.body.begin() + long(at + n)),
                            uint32_t(i), id, left));
        left -= uint32_t(out.back().size());
    }
    return out;
}

inline bytes joined(const std::vector<bytes>& frames) {
    bytes all;
    for (const bytes& f : frames) all.insert(all.end(), f.begin(), f.end());
    return all;
}

// A frame as seen on the wire.
struct seen_frame {
    uint32_t length, fragment, id, left;
    bool crc_ok;
    bytes payload;
};

// Splits a stream into frames; stops at the first header that cannot be a frame.
inline std::vector<seen_frame> split(const bytes& s) {
    std::vector<seen_frame> out;
    for (size_t at = 0; at + 24 <= s.size();) {
        const uint8_t* p = s.data() + at;
        const uint32_t length = get(p + 8, 4);
        if (get(p, 4) != 0x5AA5AA55 || length < 24 || at + length > s.size()) break;
        out.push_back({length, get(p + 12, 4), get(p + 16, 4), get(p + 20, 4),
                       orlolink_crc16(p + 6, int32_t(length - 6)) == get(p + 4, 2),
                       bytes(p + 24, p + length)});
        at += length;
    }
    return out;
}

}  // namespace link_wire
