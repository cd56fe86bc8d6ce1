// The DNS screen's record and its keyboard (the digit page only).
#pragma once

#include <cstdint>

#include "app/settings/settings_private.h"

struct qn_activity;
struct wmt_view;

enum : int32_t { QN_DNS_CHARS = 260 };

struct qn_dns_set {
    qn_activity* activity;
    wmt_view* view;
    qn_screen_layout layout;
    char16_t address[QN_DNS_CHARS];  // what the keyboard edits
};

void qn_dns_keyboard_open(qn_dns_set* screen);
void qn_dns_keyboard_close(qn_dns_set* screen);
