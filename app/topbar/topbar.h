// The status bar attached to a screen.
#pragma once

#include <cstdint>

struct qn_activity;
struct wmt_view;

void* qn_topbar_attach(qn_activity* activity, const char* name, wmt_view* view);
void qn_topbar_update(void);
