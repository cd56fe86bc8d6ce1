// The GUI message codes: what every thread may tell the GUI thread through the GUI queue. The
// dispatch tables that consume them belong to the activities; 0 is never posted.
#pragma once

#include <cstdint>

enum : int32_t {
    QN_MSG_KEY_DOWN = 0x1,
    QN_MSG_KEY_UP = 0x2,
    QN_MSG_KEY_REPEAT = 0x3,
    QN_MSG_KEY_LONG = 0x4,
    QN_MSG_KNOB_DOWN = 0x30,
    QN_MSG_KNOB_UP = 0x31,
    QN_MSG_POWER_LOW = 0x101,
    QN_MSG_POWER_LOW_OFF = 0x102,
    QN_MSG_POWER_KEY = 0x103,
    QN_MSG_SHUTDOWN_TIMER = 0x104,
    QN_MSG_RESERVED_0109 = 0x109,
    QN_MSG_TF_INSERT = 0x111,
    QN_MSG_TF_REMOVE = 0x112,
    QN_MSG_SDCARD_MOUNT = 0x113,
    QN_MSG_OTG_INSERT = 0x114,
    QN_MSG_OTG_REMOVE = 0x115,
    QN_MSG_USB_AUDIO_INSERT = 0x116,
    QN_MSG_USB_AUDIO_REMOVE = 0x117,
    QN_MSG_RESERVED_0118 = 0x118,
    QN_MSG_RESERVED_0119 = 0x119,
    QN_MSG_CONNECT_LIST_REFRESH = 0x11A,
    QN_MSG_OUTPUT_CHANGED = 0x11B,
    QN_MSG_JACK2_INSERT = 0x11C,
    QN_MSG_JACK2_REMOVE = 0x11D,
    QN_MSG_JACK1_INSERT = 0x11E,
    QN_MSG_JACK1_REMOVE = 0x11F,
    QN_MSG_JACK0_INSERT = 0x120,
    QN_MSG_JACK0_REMOVE = 0x121,
    QN_MSG_JACK2_ERROR = 0x122,
    QN_MSG_JACK3_INSERT = 0x123,
    QN_MSG_JACK3_REMOVE = 0x124,
    QN_MSG_MUSIC_UPDATE = 0x125,
    QN_MSG_BT_AUDIOSOURCE = 0x126,
    QN_MSG_BT_AUDIOSINK = 0x127,
    QN_MSG_BT_HID = 0x128,
    QN_MSG_RESERVED_0129 = 0x129,
    QN_MSG_RESERVED_012A = 0x12A,
    QN_MSG_WIFI_CONNECTED = 0x12B,
    QN_MSG_WIFI_DISCONNECTED = 0x12C,
    QN_MSG_DLNA_PLAY = 0x12D,
    QN_MSG_DLNA_TURN_ON = 0x12E,
    QN_MSG_DLNA_TURN_OFF = 0x12F,
    QN_MSG_AIRPLAY_TURN_ON = 0x130,
    QN_MSG_AIRPLAY_TURN_OFF = 0x131,
    QN_MSG_AIRPLAY_TRY_AGAIN = 0x132,
    QN_MSG_RESERVED_0133 = 0x133,
    QN_MSG_RENDER_ALL = 0x134,
    QN_MSG_LISTVIEW_RELAYOUT = 0x135,
    QN_MSG_LOAD_FAIL = 0x137,
    QN_MSG_DATA_DEALING = 0x138,
    QN_MSG_RM_FAIL = 0x139,
    QN_MSG_RM_SUCCESS = 0x13A,
    QN_MSG_ADD_FAIL = 0x13B,
    QN_MSG_ADD_SUCCESS = 0x13C,
    QN_MSG_SONG_NOSUPPORT = 0x13D,
    QN_MSG_SONG_COUNT = 0x13E,
    QN_MSG_TIDAL_SUBSCRIPTION = 0x13F,
    QN_MSG_LIST_REFRESH = 0x140,
    QN_MSG_PLAYER_RESET_FLAG = 0x142,
    QN_MSG_PLAYFAIL = 0x143,
    QN_MSG_NO_SONG = 0x147,
    QN_MSG_USER_PWD_ERR = 0x148,
    QN_MSG_REPEAT_NAME = 0x149,
    QN_MSG_MAX_COUNT = 0x150,
    QN_MSG_SCREENSAVER = 0x151,
    QN_MSG_EULA = 0x152,
    QN_MSG_ROTATION = 0x153,
    // Runs a function on the GUI thread: first = a void (*)(intptr_t), second = its argument.
    // How worker threads hand view updates to the GUI thread instead of touching views.
    QN_MSG_GUI_CALL = 0x160,
    QN_MSG_POWER_OFF = 0x1001,
    QN_MSG_USB_INSERT = 0x1003,
    QN_MSG_USB_REMOVE = 0x1004,
};

// The second argument of QN_MSG_SONG_NOSUPPORT: 0 a song that failed, these values a station
// given up after its tries (the notice then says so instead of announcing the next song), its
// first argument the engine's error or, when the tries met one, the HTTP error; LAST a song whose
// failure stops the player (no next song is announced); STOPPED the player stopped on the failed
// song by the play/pause key (a notice still open no longer announces a next song; none opens).
enum : int32_t {
    QN_SONG_NOSUPPORT_STATION = 1,
    QN_SONG_NOSUPPORT_STATION_HTTP = 2,
    QN_SONG_NOSUPPORT_LAST = 3,
    QN_SONG_NOSUPPORT_STOPPED = 4,
};
