// The DLNA renderer bridge: command server, track lists, album-art fetcher and reports.
#include "app/dlna/dlna.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "musicdb/media_record.h"
#include "online/download/download.h"
#include "quarn/activity/activity.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/host/host.h"
#include "quarn/net/net.h"
#include "quarn/system/utf.h"

namespace {

constexpr const char* kTag = "qn_dlna";
constexpr size_t kReceiveBytes = 1024;
constexpr size_t kPlayCapacity = 8;
constexpr size_t kCoverQueueCapacity = 16;
constexpr auto kPollPeriod = std::chrono::milliseconds(20);
// A renderer sends its command right after connecting; a connection quiet this long is dropped.
constexpr auto kIdleLimit = std::chrono::milliseconds(2000);
constexpr size_t kMaxWaiting = 16;
// A port another program holds is tried again after 1 s, then 2, 4 ... up to 30 s.
constexpr auto kRetryFirst = std::chrono::milliseconds(1000);
constexpr auto kRetryLongest = std::chrono::milliseconds(30000);
// Both threads sleep on this until stopped; the album-art thread also until an address comes.
std::mutex g_wake_lock;
std::condition_variable g_wake;
constexpr const char16_t* kAlbumArtTarget = u"z:\\dlna_album.jpg";

// Stream kinds by address: the first domain found in the address, in this order, decides.
// Kind 1 streams carry titles as "artist - title".
struct source_domain {
    const char* domain;
    int32_t kind;
};
constexpr source_domain kSourceDomains[] = {
    {"music.163.com", QN_DLNA_SOURCE_FIRST_APP},    // NetEase Cloud Music
    {"qqmusic.qq.com", QN_DLNA_SOURCE_SECOND_APP},  // QQ Music
};

// Player messages and the open mode of a DLNA track.
enum : int32_t {
    kMsgPrev = 1, kMsgNext = 2, kMsgSeek = 3, kMsgClose = 4, kMsgToggle = 5, kMsgPause = 6,
    kOpenUser = 0x10002, kOpenDlna = 0x10000,
};

// The state the commands share; only the server thread (or one run_command caller) touches it.
struct dlna_renderer_state {
    const char* state = nullptr;  // "play", "pause" or "stop"
    std::string uri;
    int32_t position = 0;
    int32_t mute = 0;
    int32_t volume = 0;
};

std::atomic<const qn_dlna_services*> g_services{nullptr};

std::mutex g_command_lock;  // one command at a time
dlna_renderer_state g_state;

// The list lock guards the incoming track and the play list.
std::mutex g_list_lock;
std::vector<qn_dlna_track> g_incoming;
qn_dlna_track g_play[kPlayCapacity];
size_t g_play_count = 0;

std::mutex g_cover_lock;
std::vector<std::string> g_cover_queue;

std::atomic<int32_t> g_renderer_state{0};
std::atomic<int32_t> g_cover_event{0};
std::atomic<bool> g_server_stop{false};
std::atomic<bool> g_cover_stop{false};
std::thread g_server;
std::thread g_cover;
qn_download_manager* g_download = nullptr;

// The server's sockets, so that stopping can wake it from accept or receive.
std::mutex g_socket_lock;
int g_listen = -1;
int g_connection = -1;
bool g_stopping = false;
std::atomic<int32_t> g_bound_port{0};

std::mutex g_port_lock;
char g_command_port[16] = "10089";
char g_report_port[16] = "10090";

const qn_dlna_services& services() {
    static const qn_dlna_services none{};
    const qn_dlna_services* s = g_services.load();
    return s ? *s : none;
}

bool setting_on() { return sys_data_get(SYS_DATA_DLNA) == 1; }

std::u16string list_key() {
    char16_t key[260] = {};
    if (services().list_key) services().list_key(key, 260);
    key[259] = 0;
    return key;
}

bool dlna_list_current() { return list_key().starts_with(u"dlna"); }

void post_player(int32_t code, intptr_t value) {
    if (services().post) services().post(code, value);
}

// Only web addresses are taken from a peer: a controller must never make the player open a
// local file or fetch over another protocol.
bool web_address(std::string_view address) {
    auto starts = [&](std::string_view scheme) {
        if (address.size() < scheme.size()) return false;
        for (size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i]) return false;
        return true;
    };
    return starts("http://") || starts("https://");
}

// UTF-8 into a fixed UTF-16 field, always terminated; an invalid sequence ends the text.
void to_utf16(const char* text, char16_t* out, int32_t units) {
    std::fill(out, out + units, u'\0');
    qn_utf8_to_utf16(text, out, units - 1);
    out[units - 1] = 0;
}

void send_reply(int32_t socket, const char* text) {
    if (socket >= 0) send(socket, text, std::strlen(text), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void report(const char* text) {
    char port[16];
    {
        std::lock_guard<std::mutex> hold(g_port_lock);
        std::memcpy(port, g_report_port, sizeof port);
    }
    qn_tcp_send_command(port, text, int32_t(std::strlen(text)));
}

int32_t read_number(const char* text, const char* format) {
    int32_t n = 0;
    std::sscanf(text, format, &n);
    return n;
}

// ---- Commands ----------------------------------------------------------------------------------

int32_t cmd_play(int32_t, dlna_renderer_state* s, const char* text, int32_t) {
    if (read_number(text, "play@%d") != 0 && dlna_list_current()) {
        s->state = "play";
        post_player(kMsgToggle, 1);
    }
    return 0;
}

int32_t cmd_pause(int32_t, dlna_renderer_state* s, const char*, int32_t) {
    s->state = "pause";
    if (dlna_list_current()) post_player(kMsgPause, 1);
    return 0;
}

int32_t cmd_stop(int32_t, dlna_renderer_state* s, const char*, int32_t) {
    s->state = "stop";
    if (dlna_list_current()) post_player(kMsgClose, 0);
    return 0;
}

int32_t cmd_seek(int32_t, dlna_renderer_state* s, const char* text, int32_t) {
    s->position = read_number(text, "seek@%d");
    if (dlna_list_current()) post_player(kMsgSeek, intptr_t(s->position) * 1000);
    return 0;
}

int32_t cmd_next(int32_t, dlna_renderer_state*, const char*, int32_t) {
    if (dlna_list_current()) post_player(kMsgNext, kOpenUser);
    return 0;
}

int32_t cmd_previous(int32_t, dlna_renderer_state*, const char*, int32_t) {
    if (dlna_list_current()) post_player(kMsgPrev, kOpenUser);
    return 0;
}

int32_t source_of(const std::string& uri) {
    for (const source_domain& d : kSourceDomains)
        if (uri.find(d.domain) != std::string::npos) return d.kind;
    return QN_DLNA_SOURCE_OTHER;
}

// The new track becomes the play list's only track at once, so metadata that follows the
// address lands on it even before the GUI thread starts it.
int32_t cmd_set_uri(int32_t, dlna_renderer_state* s, const char* text, int32_t) {
    const char* start = text + std::strlen("set_uri:");
    const std::string uri(start, std::strcspn(start, " \t\r\n"));
    if (!web_address(uri)) {
        qn_log_debug(kTag, "set_uri ignored: not an http or https address\n");
        return 0;
    }
    s->uri = uri;
    s->position = 0;
    qn_dlna_track track{};
    track.source = source_of(uri);
    to_utf16(uri.c_str(), track.url, int32_t(std::size(track.url)));
    {
        std::lock_guard<std::mutex> hold(g_list_lock);
        g_incoming.clear();
        g_incoming.push_back(track);
        g_play_count = 0;
        for (const qn_dlna_track& in : g_incoming) {
            if (g_play_count == kPlayCapacity) break;
            qn_dlna_track& t = g_play[g_play_count++];
            t = qn_dlna_track{};
            std::memcpy(t.url, in.url, sizeof t.url);
            t.source = in.source;
        }
    }
    // Starting a track closes screens and redraws: that belongs to the GUI thread.
    qn_gui_post_message(QN_MSG_DLNA_PLAY);
    return 0;
}

int32_t cmd_set_meta(int32_t, dlna_renderer_state*, const char* text, int32_t) {
    char key[32] = {};
    char value[1024] = {};
    if (std::sscanf(text, "set_meta:%31[^:]:%1023[^$]", key, value) != 2) return 0;
    const std::string_view k = key;
    bool queue_cover = false;
    {
        std::lock_guard<std::mutex> hold(g_list_lock);
        if (g_play_count == 0) return 0;
        qn_dlna_track& t = g_play[0];
        if (k == "title") {
            const char* title = value;
            const char* dash = std::strstr(value, " - ");
            if (t.source == QN_DLNA_SOURCE_SECOND_APP && dash) title = dash + 3;
            to_utf16(title, t.title, int32_t(std::size(t.title)));
        } else if (k == "artist") {
            to_utf16(value, t.artist, int32_t(std::size(t.artist)));
        } else if (k == "album") {
            to_utf16(value, t.album, int32_t(std::size(t.album)));
        } else if (k == "albumarturi") {
            if (!web_address(value)) {
                qn_log_debug(kTag, "albumarturi ignored: not an http or https address\n");
                return 0;
            }
            std::snprintf(t.album_art, sizeof t.album_art, "%s", value);
            queue_cover = true;
        }
        // "creator" and other keys have no field.
    }
    if (queue_cover) {
        std::lock_guard<std::mutex> hold(g_cover_lock);
        // Only the newest address is ever fetched: a full queue gives up its oldest.
        if (g_cover_queue.size() == kCoverQueueCapacity) g_cover_queue.erase(g_cover_queue.begin());
        g_cover_queue.emplace_back(value);
    }
    if (queue_cover) {
        // Taken once so the album-art thread is either asleep already or sees the address.
        { std::lock_guard<std::mutex> hold(g_wake_lock); }
        g_wake.notify_all();
    }
    return 0;
}

int32_t cmd_get_position_info(int32_t socket, dlna_renderer_state* s, const char*, int32_t) {
    const int32_t position = services().position_ms ? services().position_ms() : 0;
    const int32_t begin = services().begin_ms ? services().begin_ms() : 0;
    s->position = position / 1000 - begin / 1000;
    char reply[32];
    std::snprintf(reply, sizeof reply, "%d@%d", s->position, s->position);
    send_reply(socket, reply);
    return 0;
}

int32_t cmd_mute(int32_t, dlna_renderer_state* s, const char*, int32_t) {
    s->mute = 0;
    return 0;
}

// The renderer's volume is only remembered: the player's own volume stays the user's.
int32_t cmd_set_volume(int32_t, dlna_renderer_state* s, const char* text, int32_t) {
    s->volume = read_number(text, "set_volume@%d");
    return 0;
}

int32_t cmd_get_volume(int32_t socket, dlna_renderer_state* s, const char*, int32_t) {
    s->volume = int32_t(sys_data_get(SYS_DATA_VOLUME));
    char reply[16];
    std::snprintf(reply, sizeof reply, "%d", s->volume);
    send_reply(socket, reply);
    return 0;
}

int32_t cmd_state(int32_t, dlna_renderer_state*, const char* text, int32_t) {
    g_renderer_state = read_number(text, "state@%d");
    qn_log_debug(kTag, "%s state = %d\n", "dlna", g_renderer_state.load());
    return 0;
}

struct dlna_command {
    const char* name;
    int32_t (*handler)(int32_t socket, dlna_renderer_state* state, const char* text,
                       int32_t length);
};

// Matched by prefix in this order.
constexpr dlna_command kCommands[] = {
    {"play", cmd_play},
    {"pause", cmd_pause},
    {"stop", cmd_stop},
    {"seek", cmd_seek},
    {"next", cmd_next},
    {"previous", cmd_previous},
    {"set_uri", cmd_set_uri},
    {"set_meta", cmd_set_meta},
    {"get_position_info", cmd_get_position_info},
    {"set_mute", cmd_mute},
    {"get_mute", cmd_mute},
    {"set_volume", cmd_set_volume},
    {"get_volume", cmd_get_volume},
    {"state", cmd_state},
    {nullptr, nullptr},
};

// ---- Server thread -----------------------------------------------------------------------------

void current_command_port(char* out) {
    std::lock_guard<std::mutex> hold(g_port_lock);
    std::memcpy(out, g_command_port, sizeof g_command_port);
}

// Connections are waited on together, each with its own limit: a peer that connects and sends
// nothing is closed after kIdleLimit and never holds up the commands of the others.
//
//   poll(listen + waiting peers) -> listen ready: accept, wait for its command (oldest dropped
//                                   |             when kMaxWaiting already wait)
//                                   -> a peer ready: receive once, run the command, close
//                                   -> a peer past its limit: close
struct waiting_peer {
    int socket;
    std::chrono::steady_clock::time_point deadline;
};

void close_peer(const waiting_peer& peer) { close(peer.socket); }

// Receives one command from a peer whose data is ready, runs it and closes the connection.
void serve_peer(int connection) {
    {
        std::lock_guard<std::mutex> hold(g_socket_lock);
        g_connection = connection;
    }
    char text[kReceiveBytes] = {};
    const ssize_t got = recv(connection, text, kReceiveBytes - 1, MSG_DONTWAIT);
    if (got > 0) qn_dlna_run_command(connection, text, int32_t(got));
    {
        std::lock_guard<std::mutex> hold(g_socket_lock);
        g_connection = -1;
    }
    close(connection);
}

// Answers false when accepting failed (the listening socket was shut down or broke).
bool accept_peer(int server, std::vector<waiting_peer>& waiting) {
    const int connection = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
        if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) return true;
        if (!g_server_stop) qn_log_error(kTag, "accept failed.\n");
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(g_socket_lock);
        if (g_stopping) {
            close(connection);
            return false;
        }
    }
    if (waiting.size() >= kMaxWaiting) {
        close_peer(waiting.front());
        waiting.erase(waiting.begin());
    }
    waiting.push_back({connection, std::chrono::steady_clock::now() + kIdleLimit});
    qn_log_debug(kTag, "waiting for incoming connection...\n");
    return true;
}

void serve_connections(int server) {
    std::vector<waiting_peer> waiting;
    std::vector<pollfd> fds;
    // Readiness can go stale (a peer that resets before it is accepted): accept must not block.
    fcntl(server, F_SETFL, fcntl(server, F_GETFL) | O_NONBLOCK);
    qn_log_debug(kTag, "waiting for incoming connection...\n");
    while (!g_server_stop) {
        const auto now = std::chrono::steady_clock::now();
        for (size_t i = 0; i < waiting.size();) {
            if (waiting[i].deadline > now) {
                ++i;
                continue;
            }
            qn_log_warn(kTag, "peer sent nothing in %d ms, closed.\n", int(kIdleLimit.count()));
            close_peer(waiting[i]);
            waiting.erase(waiting.begin() + std::ptrdiff_t(i));
        }
        int timeout = -1;
        for (const waiting_peer& peer : waiting) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(peer.deadline - now).count();
            timeout = timeout < 0 ? int(left) + 1 : std::min(timeout, int(left) + 1);
        }
        fds.assign(1, pollfd{server, POLLIN, 0});
        for (const waiting_peer& peer : waiting) fds.push_back({peer.socket, POLLIN, 0});
        if (poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Ready peers first: the accept below may drop the oldest waiting one.
        std::vector<int> ready;
        for (size_t i = 1; i < fds.size(); ++i)
            if (fds[i].revents != 0) ready.push_back(fds[i].fd);
        for (int connection : ready) {
            std::erase_if(waiting, [&](const waiting_peer& p) { return p.socket == connection; });
            serve_peer(connection);
        }
        if (fds[0].revents != 0 && !accept_peer(server, waiting)) break;
    }
    for (const waiting_peer& peer : waiting) close_peer(peer);
}

// One run of the command server; false when its port could not be opened (logged only when
// `log_failure`, so a port that stays taken is reported once).
bool server_run(bool log_failure) {
    qn_log_debug(kTag, "output_process.\n");
    char port[16];
    current_command_port(port);
    sockaddr_in address{};
    const int32_t server = qn_tcp_server_open(port, &address);
    if (server < 0) {
        if (log_failure) qn_log_error(kTag, "open server %s error.\n", port);
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(g_socket_lock);
        if (g_stopping) {
            qn_tcp_server_close(server);
            return true;
        }
        g_listen = server;
    }
    sockaddr_in bound{};
    socklen_t size = sizeof bound;
    if (getsockname(server, reinterpret_cast<sockaddr*>(&bound), &size) == 0)
        g_bound_port = ntohs(bound.sin_port);
    serve_connections(server);
    {
        std::lock_guard<std::mutex> hold(g_socket_lock);
        g_listen = -1;
    }
    g_bound_port = 0;
    qn_tcp_server_close(server);
    std::lock_guard<std::mutex> hold(g_command_lock);
    g_state.uri.clear();
    return true;
}

void server_thread() {
    qn_thread_set_name("qn_dlna");
    auto retry = kRetryFirst;
    bool failing = false;
    while (!g_server_stop) {
        const bool opened = server_run(!failing);
        auto pause = kPollPeriod;
        if (opened) {
            failing = false;
            retry = kRetryFirst;
        } else {
            failing = true;
            pause = retry;
            retry = std::min(retry * 2, kRetryLongest);
        }
        std::unique_lock<std::mutex> hold(g_wake_lock);
        g_wake.wait_for(hold, pause, [] { return g_server_stop.load(); });
    }
}

// ---- Album art ---------------------------------------------------------------------------------

void cover_thread() {
    qn_thread_set_name("qn_cover_thread_running");
    while (!g_cover_stop) {
        std::string newest;
        {
            std::lock_guard<std::mutex> hold(g_cover_lock);
            if (!g_cover_queue.empty()) newest = g_cover_queue.back();
            g_cover_queue.clear();  // older addresses are dropped unfetched
        }
        if (!newest.empty() && g_download) {
            qn_download_task task{};
            task.url = newest.c_str();
            task.path = kAlbumArtTarget;
            task.overwrite = 1;
            qn_download_start(g_download, &task);
        }
        std::unique_lock<std::mutex> hold(g_wake_lock);
        g_wake.wait(hold, [] {
            if (g_cover_stop) return true;
            std::lock_guard<std::mutex> queue(g_cover_lock);
            return !g_cover_queue.empty();
        });
    }
}

int32_t on_download_event(int32_t event, intptr_t value, void* pointer) {
    g_cover_event = event;
    if (event == DL_NC_FINISHED || event == DL_NC_FILE_DONE) {
        const char* url = static_cast<const char*>(pointer);
        bool current = false;
        {
            std::lock_guard<std::mutex> hold(g_list_lock);
            current = url && g_play_count > 0 && std::strcmp(g_play[0].album_art, url) == 0;
        }
        if (!current || !services().reload_cover || !services().reload_cover())
            qn_log_debug(kTag, "no use strcmp\n");
    } else if (event == DL_NC_ERROR) {
        qn_log_error(kTag, "DL_NC_ERROR errno %d\n", int32_t(value));
    }
    return 0;
}

bool g_started = false;

}  // namespace

// ---- Operations --------------------------------------------------------------------------------

void qn_dlna_set_services(const qn_dlna_services* s) { g_services = s; }

void qn_dlna_set_ports(const char* command_port, const char* report_port) {
    std::lock_guard<std::mutex> hold(g_port_lock);
    if (command_port) std::snprintf(g_command_port, sizeof g_command_port, "%s", command_port);
    if (report_port) std::snprintf(g_report_port, sizeof g_report_port, "%s", report_port);
}

int32_t qn_dlna_command_port(void) { return g_bound_port; }

void qn_dlna_run_command(int32_t socket, const char* text, int32_t length) {
    if (!text || length <= 0) return;
    char command[kReceiveBytes] = {};
    std::memcpy(command, text, std::min<size_t>(size_t(length), kReceiveBytes - 1));
    const dlna_command* row = kCommands;
    for (; row->name; ++row)
        if (std::strncmp(command, row->name, std::strlen(row->name)) == 0) break;
    if (!row->name || !setting_on()) return;
    std::lock_guard<std::mutex> hold(g_command_lock);
    row->handler(socket, &g_state, command, length);
}

void qn_dlna_init(void) {
    if (g_started) return;
    {
        std::lock_guard<std::mutex> hold(g_command_lock);
        g_state = dlna_renderer_state{};
    }
    {
        std::lock_guard<std::mutex> hold(g_list_lock);
        g_incoming.clear();
        g_play_count = 0;
    }
    {
        std::lock_guard<std::mutex> hold(g_socket_lock);
        g_stopping = false;
    }
    g_renderer_state = 0;
    g_cover_event = 0;
    g_server_stop = false;
    g_cover_stop = false;
    g_started = true;
    g_server = std::thread(server_thread);
    g_download = qn_download_create();
    if (!g_download) return;  // no album art
    qn_download_control(g_download, QN_DL_CMD_CALLBACK, on_download_event, nullptr);
    {
        std::lock_guard<std::mutex> hold(g_cover_lock);
        g_cover_queue.clear();
        g_cover_queue.reserve(kCoverQueueCapacity);
    }
    g_cover = std::thread(cover_thread);
}

void qn_dlna_done(void) {
    if (!g_started) return;
    {
        std::lock_guard<std::mutex> hold(g_wake_lock);
        g_server_stop = true;
        g_cover_stop = true;
    }
    g_wake.notify_all();
    {
        // The server may wait in accept or receive: shutting its sockets down wakes it.
        std::lock_guard<std::mutex> hold(g_socket_lock);
        g_stopping = true;
        if (g_connection >= 0) shutdown(g_connection, SHUT_RDWR);
        if (g_listen >= 0) shutdown(g_listen, SHUT_RDWR);
    }
    if (g_server.joinable()) g_server.join();
    if (g_cover.joinable()) g_cover.join();
    qn_download_destroy(g_download);
    g_download = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_cover_lock);
        g_cover_queue.clear();
    }
    {
        std::lock_guard<std::mutex> hold(g_list_lock);
        g_incoming.clear();
        g_play_count = 0;
    }
    g_started = false;
}

void deal_dlna_play(void) {
    qn_media_record record{};
    {
        std::lock_guard<std::mutex> hold(g_list_lock);
        if (g_play_count == 0) return;
        std::memcpy(record.path, g_play[0].url, sizeof record.path);
    }
    record.path[259] = 0;
    record.end_time = -1;
    record.cue_id = -1;
    qn_log_debug(kTag, "deal_dlna_play\n");
    if (list_key() != u"dlna") qn_activity_request_render_all();
    if (qn_activity* activity = qn_activity_mng_current())
        for (const char* screen : {"vg_airplay_orlo", "vg_dac_orlo", "vg_usb_orlo"})
            qn_activity_schedule_close(activity, screen);
    const qn_dlna_services& s = services();
    if (s.is_open && s.is_open() && s.close) s.close();
    if (s.set_index) s.set_index(0);
    if (s.set_list_key) s.set_list_key(u"dlna");
    if (s.open) s.open(kOpenDlna, &record, -1);
}

const qn_dlna_track* qn_dlna_get_track(int32_t index) {
    std::lock_guard<std::mutex> hold(g_list_lock);
    if (index < 0 || size_t(index) >= g_play_count) return nullptr;
    return &g_play[index];
}

int32_t qn_dlna_get_state(void) { return g_renderer_state; }
int32_t qn_dlna_get_cover_event(void) { return g_cover_event; }

void dmr_notify_play(void) {
    if (setting_on()) report("play");
}

void dmr_notify_set_duration(int32_t seconds) {
    qn_log_debug(kTag, "dmr_notify_set_duration\n");
    if (!setting_on()) return;
    char text[32];
    std::snprintf(text, sizeof text, "set_duration@%d", seconds);
    report(text);
}

void dmr_notify_set_position(int32_t position, int32_t total) {
    if (g_renderer_state == 0) return;
    char text[48];
    std::snprintf(text, sizeof text, "set_position@%d@%d", position, total);
    report(text);
}

void dmr_notify_stop(void) {
    if (setting_on()) report("stop");
}

void dmr_notify_exit(void) { report("exit"); }
