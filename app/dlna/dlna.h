// The DLNA renderer bridge: connects the platform's renderer process (which speaks UPnP with the
// controllers) to the player. The renderer opens one loopback connection per command to the
// command port ("10089"), and the bridge tells it about play, duration and position with one
// connection per report to the report port ("10090"). Two threads of its own: the command server
// "qn_dlna" and the album-art fetcher "qn_cover_thread_running".
//
// The bridge sits below the player in the link order (the player reads its tracks and sends its
// reports), so it reaches the player through `qn_dlna_services`, filled at start-up.
//
// Threads: commands run on the server thread; a new track is started on the GUI thread (set_uri
// posts QN_MSG_DLNA_PLAY, whose handler runs deal_dlna_play), since starting one closes mode
// screens and redraws. The play list is guarded by the list lock; the cover queue by the cover
// lock; the two are never held together.
#pragma once

#include <cstddef>
#include <cstdint>

struct qn_media_record;

// One track as the controller gave it. The play list keeps up to eight in fixed slots, so an
// address from qn_dlna_get_track never dangles; its texts change when the next track starts.
struct qn_dlna_track {
    char16_t url[1024];
    char album_art[1024];  // the album-art address, empty until one arrives
    int32_t source;        // kind of stream, QN_DLNA_SOURCE_*
    char16_t title[260];
    char16_t artist[260];
    char16_t album[260];
};

// Kinds of stream, decided from the address when it arrives (see kSourceDomains in dlna.cpp).
// The now-playing screen and the pull-up menu show the DLNA title and artist for kinds 1 and 2.
enum : int32_t { QN_DLNA_SOURCE_FIRST_APP = 0, QN_DLNA_SOURCE_SECOND_APP = 1, QN_DLNA_SOURCE_OTHER = 2 };

// What the bridge needs of the player and the now-playing screen. An absent entry does nothing
// (and answers 0).
struct qn_dlna_services {
    void (*list_key)(char16_t* out, size_t units);  // the player's current list key
    int32_t (*post)(int32_t code, intptr_t value);  // a player message
    int32_t (*is_open)(void);
    void (*close)(void);
    void (*set_index)(int32_t index);
    void (*set_list_key)(const char16_t* key);
    void (*open)(int32_t open_mode, const qn_media_record* record, int32_t start_ms);
    int32_t (*position_ms)(void);
    int32_t (*begin_ms)(void);  // the current record's begin time
    // Hands the current record's path to the now-playing cover loader again; false when there
    // is no current record or no loader.
    bool (*reload_cover)(void);
};
void qn_dlna_set_services(const qn_dlna_services* services);  // null: none

void qn_dlna_init(void);
// Stops both threads (the server is woken from its accept) and frees the lists.
void qn_dlna_done(void);
void deal_dlna_play(void);
const qn_dlna_track* qn_dlna_get_track(int32_t index);  // null when there is none
int32_t qn_dlna_get_state(void);
int32_t qn_dlna_get_cover_event(void);

// Reports to the renderer process.
void dmr_notify_play(void);
void dmr_notify_set_duration(int32_t seconds);
void dmr_notify_set_position(int32_t position, int32_t total);
void dmr_notify_stop(void);
void dmr_notify_exit(void);

// The ports, settable before qn_dlna_init so tests can run beside each other; null keeps the
// current one. "0" for the command port binds a free port, read back with
// qn_dlna_command_port.
void qn_dlna_set_ports(const char* command_port, const char* report_port);
int32_t qn_dlna_command_port(void);  // the port the server listens on now; 0 when none

// Runs one received command text through the command table, as the server does (a socket of -1
// sends no reply). For the fuzz target and tests; the bridge need not be started.
void qn_dlna_run_command(int32_t socket, const char* text, int32_t length);
