// The network settings page "vg_net_settings_orlo" (the Bluetooth and Wi-Fi rows leading to
// their lists, the DLNA, AirPlay and remote-control link switches) and the DNS entry screen
// "vg_dns_set_orlo". Both run on the GUI thread; the switches only store settings and post GUI
// messages, the lists are opened by name ("bt", "wifi") so this module sits below them.
#pragma once

#include <cstdint>

#include "quarn/graphics/graphics.h"

struct qn_activity;
struct qn_set_sub_back;

struct qn_net_settings;
// Opens the page ("orlo_net_settings") under its title bar; null when the layout is missing.
qn_net_settings* qn_net_settings_create(qn_activity* activity, const char* name);
// The page's live-view destroy function: the Wi-Fi and Bluetooth lists go with it.
void qn_net_settings_destroy(void* page);
// Rewrites one of the five value views from its setting, redrawn when `page` is given; any
// other name does nothing. (qn_net_settings_refresh_item in app/settings/settings.h finds the
// open page itself.)
void qn_net_settings_refresh(qn_activity* activity, wmt_view* page, const char* name);
qn_set_sub_back* qn_net_settings_get_title_bar(qn_net_settings* page);

struct qn_dns_set;
// Opens the DNS entry ("orlo_dns_set") with the current address and the digit keyboard.
qn_dns_set* qn_dns_set_create(qn_activity* activity, const char* name);
// Closes the keyboard and the screen (also its live-view destroy function).
void qn_dns_set_destroy(void* screen);
// The keyboard's done key and the confirm button: checks and sets the typed address.
void qn_dns_set_confirm(qn_dns_set* screen);

// Registers "orlo_net_settings" with the settings (at start-up).
void qn_net_settings_install(void);

// What the page and the DNS screen ask of the device layer; tests replace it. An entry left
// null keeps the device layer's; null puts every one back.
struct qn_net_settings_services {
    int32_t (*wifi_connect_status)(void);
    void (*get_dns)(char16_t* buffer);
    int32_t (*check_dns)(const char* address);
    const char* (*set_dns)(const char* address);
};
void qn_net_settings_set_services(const qn_net_settings_services* services);
