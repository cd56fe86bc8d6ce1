// The parameter block of the system state thread. Every read and write takes the state's lock;
// the thread (built on this block) holds the same lock for the check phase of each turn. Writing
// a timing or a switch restarts the counts that depend on it, so a new setting is measured from
// the moment it was made.
#include <memory>
#include <mutex>

#include "quarn/host/host.h"
#include "quarn/sysdata/sysdata_private.h"
#include "quarn/sysdata/system_lister_private.h"

namespace {

constexpr const char* kTag = "system_lister";

std::unique_ptr<system_lister_state> g_state;

void unknown(const char* operation, int32_t id) {
    qn_log_error(kTag, "unknown type for %s, type is %d\n", operation, id);
}

// The writes shared by the locked and the unlocked forms; `with_standby` false leaves the
// standby count alone for ids 4, 5 and 6. False for an id that cannot be written.
bool write(system_lister_state* s, int32_t id, int32_t value, bool with_standby) {
    switch (id) {
    case SYSTEM_LISTER_BACKLIGHT_ON:
        s->backlight_on = value;
        break;
    case SYSTEM_LISTER_BACKLIGHT_TIME:
        s->backlight_time = value;
        s->backlight_count = 0;
        break;
    case SYSTEM_LISTER_BACKLIGHT_COUNT:
        s->backlight_count = value;
        break;
    case SYSTEM_LISTER_POWERSAVE_TIME:
        s->powersave_time = value;
        s->powersave_count = 0;
        if (with_standby) s->standby_count = 0;
        break;
    case SYSTEM_LISTER_POWERSAVE_COUNT:
        s->powersave_count = value;
        if (with_standby) s->standby_count = 0;
        break;
    case SYSTEM_LISTER_POWERSAVE_ON:
        s->powersave_on = value;
        s->powersave_count = 0;
        if (with_standby) s->standby_count = 0;
        break;
    case SYSTEM_LISTER_SLEEP_TIME:
        s->sleep_time = value;
        s->sleep_count = 0;
        break;
    case SYSTEM_LISTER_SLEEP_COUNT:
        s->sleep_count = value;
        break;
    case SYSTEM_LISTER_SLEEP_ON:
        s->sleep_on = value;
        break;
    case SYSTEM_LISTER_STANDBY_TIME:
        // Unlike the other three times, this one leaves its count alone: a count of 20 stays 20
        // under the new time.
        s->standby_time = value;
        break;
    case SYSTEM_LISTER_STANDBY_COUNT:
        s->standby_count = value;
        break;
    case SYSTEM_LISTER_STANDBY_ON:
        s->standby_on = value;
        s->standby_count = 0;
        break;
    case SYSTEM_LISTER_STORAGE_REFRESH:
        s->storage_refresh = value;
        break;
    default:
        // Nothing has been changed at this point, so a caller can still try the id against other
        // fields or log it.
        return false;
    }
    return true;
}

}  // namespace

// Creates the record once; a later call returns the same pointer and asks no service again. The
// record is filled through a local owner and moved to g_state last, so system_lister_state_get
// never hands out a half-filled one.
system_lister_state* system_lister_state_create(void) {
    if (g_state) return g_state.get();
    auto s = std::make_unique<system_lister_state>();
    qn_sysdata::svc().check_battery(&s->charger, &s->aux_power);
    s->power_state = qn_sysdata::svc().get_power_info(&s->battery_level);
    const uint32_t now = qn_get_tick_seconds();
    // All the marks share one reading of the tick. Left at 0, they would place the last look at
    // the tick's zero instead of at the creation of the record.
    s->backlight_last = s->powersave_last = s->sleep_last = s->standby_last = now;
    s->charge_last = s->battery_last = s->clock_last = now;
    s->orientation = qn_sysdata::lister_svc().orientation_get();
    g_state = std::move(s);
    return g_state.get();
}

void system_lister_state_destroy(void) {
    // The thread uses the record and its wake mutex, so it ends first, then the mutex goes and the
    // record last.
    qn_sysdata::system_lister_stop_thread(g_state.get());
    if (g_state) qn_mutex_destroy(g_state->wake);
    g_state.reset();
}

// Lends the record: null before create and after destroy, and a kept pointer dangles once destroy
// has run.
system_lister_state* system_lister_state_get(void) { return g_state.get(); }

// Returns 0 on every path, so the return value tells nothing about success. With a null argument
// or an id without a case, *result is not written and keeps what the caller put there.
int32_t system_lister_get_param(system_lister_state* s, int32_t id, int32_t* result) {
    if (!s || !result) return 0;
    std::lock_guard<std::mutex> guard(s->lock);
    switch (id) {
    case SYSTEM_LISTER_BACKLIGHT_ON:
        *result = s->backlight_on;
        break;
    case SYSTEM_LISTER_BACKLIGHT_TIME:
        *result = s->backlight_time;
        break;
    case SYSTEM_LISTER_POWERSAVE_TIME:
        *result = s->powersave_time;
        break;
    case SYSTEM_LISTER_POWERSAVE_COUNT:
        *result = s->powersave_count;
        break;
    case SYSTEM_LISTER_POWERSAVE_ON:
        *result = s->powersave_on;
        break;
    case SYSTEM_LISTER_SLEEP_TIME:
        *result = s->sleep_time;
        break;
    case SYSTEM_LISTER_SLEEP_COUNT:
        *result = s->sleep_count;
        break;
    // Derived at each read and not clamped: a time of 600 with a count of 45 gives 555, and a
    // count above the time gives a negative result.
    case SYSTEM_LISTER_SLEEP_LEFT:
        *result = s->sleep_time - s->sleep_count;
        break;
    case SYSTEM_LISTER_SLEEP_ON:
        *result = s->sleep_on;
        break;
    case SYSTEM_LISTER_CHARGER:
        *result = s->charger;
        break;
    case SYSTEM_LISTER_CHARGER_NOW:
        // Asks the service while the lock is held and stores both answers, so later reads of
        // SYSTEM_LISTER_CHARGER see the fresh value too.
        qn_sysdata::svc().check_battery(&s->charger, &s->aux_power);
        *result = s->charger;
        break;
    case SYSTEM_LISTER_SLEEP_SET:
        *result = s->sleep_time > 0 ? 1 : 0;
        break;
    case SYSTEM_LISTER_BATTERY_LEVEL:
        *result = s->battery_level;
        break;
    case SYSTEM_LISTER_POWER_STATE:
        *result = s->power_state;
        break;
    case SYSTEM_LISTER_STANDBY_TIME:
        *result = s->standby_time;
        break;
    case SYSTEM_LISTER_STANDBY_COUNT:
        *result = s->standby_count;
        break;
    case SYSTEM_LISTER_STANDBY_ON:
        *result = s->standby_on;
        break;
    case SYSTEM_LISTER_STORAGE_REFRESH:
        *result = s->storage_refresh;
        break;
    default:
        unknown("system_lister_get_param", id);
        break;
    }
    return 0;
}

void system_lister_set_param(system_lister_state* s, int32_t id, int32_t value) {
    if (!s) return;
    std::lock_guard<std::mutex> guard(s->lock);
    // A storage refresh is wanted at once; the other values are read on the second.
    if (id == SYSTEM_LISTER_STORAGE_REFRESH && value != 0) system_lister_wake(s);
    if (write(s, id, value, true)) return;
    // These two ids are tried after write() refuses them, so only the locked form can set them.
    if (id == SYSTEM_LISTER_BLOCKING) {
        s->blocking = value;
    } else if (id == SYSTEM_LISTER_LED_ON) {
        s->led_on = value;
    } else {
        unknown("system_lister_set_param", id);
    }
}

// For callers that already hold s->lock: a std::mutex must not be taken twice by one thread, which
// rules out system_lister_set_param there. This form keeps the standby count on powersave writes
// and does not wake the thread for a storage refresh.
void system_lister_set_param_unlock(system_lister_state* s, int32_t id, int32_t value) {
    if (!s) return;
    if (!write(s, id, value, false)) unknown("system_lister_set_param", id);
}

int32_t system_lister_get(int32_t id, int32_t* result) {
    return system_lister_get_param(g_state.get(), id, result);
}

void system_lister_set(int32_t id, int32_t value) {
    system_lister_set_param(g_state.get(), id, value);
}

void system_lister_set_unlock(int32_t id, int32_t value) {
    system_lister_set_param_unlock(g_state.get(), id, value);
}

// Takes the lock once for each write, so a turn may run between the two. The second write also
// clears the standby count; the sleep count is left as it is.
void sys_data_reset_idle(void) {
    system_lister_set(SYSTEM_LISTER_BACKLIGHT_COUNT, 0);
    system_lister_set(SYSTEM_LISTER_POWERSAVE_COUNT, 0);
}
