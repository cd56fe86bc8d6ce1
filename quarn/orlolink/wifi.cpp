// The two Wi-Fi transports: WIFI_BROADCAST sends the 334-byte discovery beacon by UDP multicast
// to 239.0.0.5:4001 so a controller app can find the player; WIFI_SERVER is the TCP server on
// port 4001 through which it connects. Sends never raise SIGPIPE; a reset, broken or timed-out
// connection answers -4. The server's accept and its waiting room are in wifi_waiting.cpp.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quarn/orlolink/wifi_private.h"

using namespace orlolink_detail;

namespace {

constexpr const char* MULTICAST_GROUP = "239.0.0.5";
constexpr int LISTEN_BACKLOG = 128;

uint8_t beacon[ORLOLINK_BEACON_SIZE];
std::atomic<void (*)()> listen_hook{nullptr};
in_addr beacon_interface{htonl(INADDR_ANY)};

void say(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

int32_t fail_closing(int fd, const char* text) {
    if (text) say(text);
    if (fd >= 0) close(fd);
    return -1;
}

bool set_int(int fd, int level, int option, int value) {
    return setsockopt(fd, level, option, &value, sizeof value) == 0;
}

int32_t lost_or(int32_t rc) {
    if (rc >= 0) return rc;
    // A send that timed out (SO_SNDTIMEO) means a controller that no longer reads.
    if (errno == ECONNRESET || errno == EPIPE || errno == ENOTCONN || errno == EAGAIN ||
        errno == EWOULDBLOCK)
        return ORLOLINK_LOST;
    return -1;
}

// The address a controller can reach: the first IPv4 address of an interface that is up and
// not the loopback (the host-name lookup answers 127.0.1.1 on Debian). QN_LINK_ADDRESS names
// another, which keeps tests on the loopback.
bool primary_ipv4(char* text) {
    if (const char* forced = std::getenv("QN_LINK_ADDRESS"); forced && *forced) {
        in_addr a;
        if (inet_pton(AF_INET, forced, &a) != 1) return false;
        std::snprintf(text, INET_ADDRSTRLEN, "%s", forced);
        return true;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        found = inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text,
                          INET_ADDRSTRLEN) != nullptr;
    }
    freeifaddrs(list);
    if (!found) std::snprintf(text, INET_ADDRSTRLEN, "127.0.0.1");
    return true;
}

sockaddr_in any_port(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    return a;
}

}  // namespace

const uint8_t* orlolink_beacon_bytes() { return beacon; }

int32_t wifi_get_host_address(char* name, uint32_t size, char* address) {
    if (!name || !size || gethostname(name, size) != 0) return -1;
    name[size - 1] = 0;
    return primary_ipv4(address) ? 0 : -1;
}

int32_t wifi_broadcast_open(const char* name, int32_t kind) {
    if (kind != ORLOLINK_KIND_BROADCAST || !name || std::strcmp(name, "WIFI_BROADCAST") != 0)
        return -1;
    std::memset(beacon, 0, sizeof beacon);
    std::memcpy(beacon, "OLBM", 4);
    std::memcpy(beacon + 6, "WIFI", 4);
    char address[INET_ADDRSTRLEN] = {};
    if (wifi_get_host_address(reinterpret_cast<char*>(beacon + 78), 256, address) != 0) return -1;
    in_addr parsed;
    if (inet_pton(AF_INET, address, &parsed) != 1) return -1;
    std::snprintf(reinterpret_cast<char*>(beacon + 14), 64, "%s:%u", address,
                  unsigned(ORLOLINK_WIFI_PORT));
    put16(beacon + 4, orlolink_crc16(beacon + 6, ORLOLINK_BEACON_SIZE - 6));
    beacon_interface = parsed;

    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail_closing(fd, "!!! create udp socket failed !!!\n");
    set_int(fd, SOL_SOCKET, SO_REUSEADDR, 1);
    const sockaddr_in local = any_port(ORLOLINK_WIFI_PORT);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        return fail_closing(fd, "!!! bind failed !!!\n");
    // One hop, out of the advertised interface, and back to this host's own listeners.
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &beacon_interface, sizeof beacon_interface);
    const unsigned char ttl = 1, loop = 1;
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    return fd;
}

int32_t wifi_broadcast_write(int32_t socket, const void*, int32_t) {
    if (socket < 0) return 0;
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(ORLOLINK_WIFI_PORT);
    inet_pton(AF_INET, MULTICAST_GROUP, &group.sin_addr);
    if (sendto(socket, beacon, sizeof beacon, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&group),
               sizeof group) != ssize_t(sizeof beacon)) {
        say("!!! wifi_broadcast: sendto failed !!!\n");
        return 0;
    }
    return int32_t(sizeof beacon);
}

int32_t wifi_server_open(const char* name, int32_t kind) {
    if (kind != ORLOLINK_KIND_SERVER || !name || std::strcmp(name, "WIFI_SERVER") != 0) return -1;
    // Non-blocking: accept waits in poll, and a peer gone before it is taken blocks nothing.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail_closing(fd, "create socket error !!!\n");
    set_int(fd, SOL_SOCKET, SO_REUSEADDR, 1);
    const sockaddr_in local = any_port(ORLOLINK_WIFI_PORT);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        return fail_closing(fd, "bind socket error !!!\n");
    // The kernel's queue is only a passage that absorbs a burst of connects (a full one makes
    // a controller's connect wait a second for its retry): accept empties it into the waiting
    // room as fast as peers come.
    if (listen(fd, LISTEN_BACKLOG) != 0 || !waiting_room_open(fd)) return fail_closing(fd, nullptr);
    return fd;
}

int32_t wifi_server_read(int32_t socket, void* buffer, int32_t count) {
    if (socket < 0) return -1;
    if (const int32_t kept = waiting_room_read(socket, buffer, count); kept >= 0) return kept;
    // The wait also ends when another peer's request comes whole (-1 without a loss), so that a
    // peer without a session can give way to it.
    const int ready = waiting_room_wait(socket);
    if (ready < 0 && errno == EINTR) return -1;
    if (ready <= 0) return lost_or(-1);
    return lost_or(int32_t(recv(socket, buffer, size_t(count), MSG_DONTWAIT)));
}

int32_t wifi_server_write(int32_t socket, const void* buffer, int32_t count) {
    if (socket < 0) return -1;
    return lost_or(int32_t(send(socket, buffer, size_t(count), MSG_NOSIGNAL)));
}

int32_t wifi_socket_close(int32_t socket) {
    if (socket < 0) return 0;
    waiting_room_forget(socket);
    close(socket);
    return 0;
}

int32_t orlolink_wifi_init() {
    // The socket layer needs no start-up here, so the version check always passes.
    static const orlolink_transport_ops broadcast_ops = {
        .open = wifi_broadcast_open,
        .close = wifi_socket_close,
        .read = nullptr,
        .write = wifi_broadcast_write,
        .accept = nullptr,
        .read_unit = 0,
        .write_unit = 0,
        .attribute = 0,
    };
    static const orlolink_transport_ops server_ops = {
        .open = wifi_server_open,
        .close = wifi_socket_close,
        .read = wifi_server_read,
        .write = wifi_server_write,
        .accept = wifi_server_accept,
        .read_unit = 0,
        .write_unit = 0,
        .attribute = 0xA00000,
    };
    static const transport_room server_room = {
        .others_wait = waiting_room_others_wait,
        .take_back = waiting_room_take_back,
        .wake = waiting_room_wake,
    };
    orlolink_transport_register("WIFI_BROADCAST", &broadcast_ops);
    orlolink_transport_register("WIFI_SERVER", &server_ops);
    transport_set_room("WIFI_SERVER", &server_room);
    orlolink_open_transport("WIFI_BROADCAST", ORLOLINK_KIND_BROADCAST, nullptr, nullptr);
    orlolink_open_transport("WIFI_SERVER", ORLOLINK_KIND_SERVER, orlolink_wifi_connected, nullptr);
    if (void (*hook)() = listen_hook.load()) hook();
    return 0;
}

void orlolink_set_listen_hook(void (*hook)()) { listen_hook = hook; }
