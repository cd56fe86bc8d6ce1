// Software timers of the GUI thread: one process-wide table of nine timers, advanced by the
// activity loop's tick one base tick (the gcd of all periods) per run. Ids are pointer-sized
// because some owners use their record's address as the id.
#pragma once

#include <cstdint>

typedef void (*qn_timer_callback)(intptr_t id, void* user_data);

struct qn_timer_entry {
    intptr_t id;       // never 0
    uint32_t period;   // ms between calls
    uint32_t elapsed;  // ms counted since the last call
    int32_t visited;   // handled in the current run
    void* user_data;
    qn_timer_callback callback;  // may be null
    int32_t owes_draw;           // set by qn_timer_set_owing_draw: counted as screen work
};

void qn_timer_set(intptr_t id, uint32_t period, qn_timer_callback callback, void* user_data);
// As qn_timer_set, for a one-shot timer whose run finishes a drawing the screen still owes (a
// list's covers, asked once it rests): from now until it is killed (its callback kills it) it
// counts as work under way (qn_window_work_begin), so the screen is not taken for at rest while
// it waits. Its period may change meanwhile (qn_timer_set_period); qn_timer_set on its id drops
// the count.
void qn_timer_set_owing_draw(intptr_t id, uint32_t period, qn_timer_callback callback,
                             void* user_data);
// Counts a timer already set as screen work (1) or no longer (0): a drawing it finishes may wait
// on the person meanwhile (a finger on the screen), and the screen can rest under it.
void qn_timer_owe_draw(intptr_t id, int32_t owes);
void qn_timer_kill(intptr_t id);
int32_t qn_timer_exists(intptr_t id);
void qn_timer_set_period(intptr_t id, uint32_t period);
void qn_timer_restart(intptr_t id);
void qn_timer_tick(void);
// Ms until the next run of qn_timer_tick has a base tick to count (UINT32_MAX with no timers).
uint32_t qn_timer_until_due(void);
void qn_timer_clear(void);
int32_t qn_gcd(int32_t a, int32_t b);

// The optional timer thread, which ticks the table every 10 ms. Not started by the system.
struct qn_timer_thread;
qn_timer_thread* qn_timer_init(void);
qn_timer_thread* qn_timer_done(qn_timer_thread* thread);  // always null
