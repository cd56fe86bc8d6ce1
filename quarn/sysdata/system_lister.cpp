// The system state thread. Each turn takes the state's lock for its checks (charger, backlight
// and LED, battery, clock, storage, output device, rotation, the idle timers), releases it, and
// only then posts the shutdown timer or puts the device to sleep, so a handler that writes a
// count back never waits on this thread.
//
// Time is counted in whole seconds of the tick: every step keeps the second it last looked and
// adds what passed since, so turns of any length count right.
#include <cstdio>
#include <ctime>
#include <memory>

#include "quarn/guiservices/bluetooth_list.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/guiservices/pending_ops.h"
#include "quarn/orlolink/orlolink.h"
#include "quarn/sysdata/sysdata_private.h"
#include "quarn/sysdata/system_lister_private.h"
#include "quarn/unicode/unicode.h"

namespace qn_sysdata {
namespace {

constexpr const char* kListerTag = "system_lister";
// Passed to qn_module_thread_start as the thread's priority.
constexpr int32_t kPriority = 66;
constexpr uint32_t kTurnMs = 10;
constexpr uint32_t kWakeRetryMs = 20;
// The periods and delays below are whole seconds, compared with differences of
// qn_get_tick_seconds.
constexpr int32_t kBatteryPeriod = 5;
constexpr int32_t kChargeDelay = 5;
constexpr int32_t kClockDelay = 3;
// Counted in turns, not seconds: with the sensor in use a turn pauses 10 ms, so the orientation is
// read about every 300 ms.
constexpr int32_t kSensorTurns = 30;
constexpr int32_t kRotationSensor = 2;

void local_date(int32_t* year, int32_t* month, int32_t* day) {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    *year = parts.tm_year + 1900;
    *month = parts.tm_mon + 1;
    *day = parts.tm_mday;
}

// The step row goes to the music database through the hook its owner installs.
int32_t insert_step_row(const char16_t* date, int32_t steps) {
    // The hook is looked up on each call, so an owner may install it after the thread has started;
    // until then the answer is -1 and the row is dropped.
    const auto store = lister_hooks().insert_step_row;
    return store ? store(date, steps) : -1;
}

constexpr lister_services kReal = {
    .get_ac_status = system_if_get_ac_status,
    .keep_awake = system_if_keep_awake,
    .backlight_status = system_if_backlight_status,
    .set_idle_state = system_if_set_idle_state,
    .wifi_connect_status = system_if_wifi_connect_status,
    .set_date_time = system_if_set_date_time,
    .get_output_device = system_if_get_output_device,
    .orientation_get = system_if_orientation_get,
    .led_query = system_if_led_query,
    .led_refresh = system_if_led_refresh,
    .set_led = system_if_set_led,
    .charge_control = system_if_charge_control,
    .sleep = system_if_sleep,
    .wakeup = system_if_wakeup,
    .bt_restart = system_if_bt_restart,
    .reset_steps = system_if_reset_steps,
    .step_update = system_if_step_update,
    .get_steps = system_if_get_steps,
    .post = qn_gui_post_message_ex,
    .power_message = qn_gui_power_message,
    .usb_state = qn_gui_usb_state,
    .bt_busy = qn_message_thread_bt_busy,
    .wifi_busy = qn_message_thread_wifi_busy,
    .bt_source_connected = [] { return bluetooth_get_source_device() != nullptr ? 1 : 0; },
    .notify_power_state = orlolink_notify_power_state,
    .local_date = local_date,
    .insert_step_row = insert_step_row,
};

// Points at the caller's table rather than a copy, so a replacement must stay alive until it is
// replaced in turn.
const lister_services* g_services = &kReal;
system_lister_hooks g_hooks = {};

// Hook answers, with the idle value of an absent entry.
bool playing() { return g_hooks.player_state && g_hooks.player_state() == 0; }
// An absent hook counts as idle here and in the queries around it, so a missing owner never holds
// a timer back.
bool updating() { return g_hooks.music_update_is_done && g_hooks.music_update_is_done() == 0; }
bool online_busy() { return g_hooks.http_msg_is_busy && g_hooks.http_msg_is_busy() != 0; }
bool renderer_busy() { return g_hooks.dlna_state && g_hooks.dlna_state() != 0; }
bool link_connected() { return g_hooks.link_connected && g_hooks.link_connected() != 0; }

// The seconds since `last` (never negative), and `last` moved to now.
int32_t passed(uint32_t* last) {
    const uint32_t now = qn_get_tick_seconds();
    // Unsigned subtraction, then a signed view of the difference. A tick that went back, say from
    // 100 to 97, gives -3 and counts as 0; `last` still moves to 97, so counting goes on from
    // there.
    const int32_t seconds = static_cast<int32_t>(now - *last);
    *last = now;
    return seconds > 0 ? seconds : 0;
}

// Adds the seconds passed while `may_grow`, else starts again from 0; true when `time` is
// reached.
bool count_idle(int32_t* count, uint32_t* last, bool may_grow, int32_t time) {
    // Taken before the test on `may_grow`, so blocked seconds are used up. Otherwise a timer held
    // back for ten minutes would gain all 600 seconds on the first turn it may grow.
    const int32_t seconds = passed(last);
    if (!may_grow) {
        *count = 0;
        return false;
    }
    *count += seconds;
    // The count is left as it is when the time is reached; a caller that wants a single answer
    // must set it to 0 itself.
    return *count >= time;
}

// The charger overrides the rate. Otherwise the colour follows the rate's band: 44100 gives 2,
// 96000 gives 3, 384000 gives 4, and 2822400 or more gives 5.
int32_t led_colour(const system_lister_state* s) {
    if (s->charger) return 6;
    const int32_t rate = s->sample_rate.load();
    if (rate <= 48000) return 2;
    if (rate <= 192000) return 3;
    if (rate < 2822400) return 4;
    return 5;
}

void led(system_lister_state* s) {
    const lister_services& d = lister_svc();
    const int32_t wanted = static_cast<int32_t>(sys_data_get(SYS_DATA_LED));
    const int32_t colour = led_colour(s);
    if (colour != s->led_colour) {
        // The colour is remembered even while the LED is switched off, so switching it on later
        // shows the current one.
        s->led_colour = colour;
        d.set_led(wanted == 1 ? colour : 0);
    }
    if (wanted != s->led_on) {
        s->led_on = wanted;
        d.set_led(wanted == 1 ? s->led_colour : 0);
    }
}

void backlight(system_lister_state* s) {
    const lister_services& d = lister_svc();
    const int32_t seconds = passed(&s->backlight_last);
    // Turns can be 10 ms apart, so the LED is queried and refreshed at most once a second.
    if (seconds >= 1) {
        if (d.led_query() != 0) d.led_refresh();
        led(s);
    }
    const bool may_grow = !d.bt_busy() && !d.wifi_busy() && s->backlight_time > 0 &&
                          !updating() && s->backlight_on && !online_busy();
    // The same rule as count_idle, written out because `seconds` was already taken above for the
    // LED; a second call of passed would answer 0.
    if (!may_grow) {
        s->backlight_count = 0;
        return;
    }
    s->backlight_count += seconds;
    if (s->backlight_count >= s->backlight_time) {
        // Cleared before the hook runs, so if the screen stays on, a full backlight time passes
        // before the next call. The hook runs with the state's lock held and must use the unlocked
        // parameter writes.
        s->backlight_count = 0;
        if (g_hooks.screen_off) g_hooks.screen_off();
    }
}

// A posted notice clears its warning flag; one that could not be posted keeps it for the next
// check.
void warn_low(int32_t* flags, int32_t flag) {
    if ((*flags & flag) && lister_svc().power_message(0) == 0) *flags &= ~flag;
}

void battery(system_lister_state* s) {
    const lister_services& d = lister_svc();
    // The period is checked by hand instead of with passed, because battery_last may move only
    // when a check is really made; moving it on every turn would keep the difference below 5.
    if (static_cast<int32_t>(qn_get_tick_seconds() - s->battery_last) < kBatteryPeriod) return;
    // The date and step work comes before battery_last is set, so the time it takes does not
    // shorten the next period.
    if (!updating()) system_lister_update_date();
    s->battery_last = qn_get_tick_seconds();
    s->power_state = svc().get_power_info(&s->battery_level);
    const int32_t level = s->battery_level;
    d.notify_power_state(static_cast<uint8_t>(s->charger), 0, 4350, static_cast<uint16_t>(level));
    // A set bit means that a notice is still due: 4 for levels 11 to 15, 2 for 6 to 10, 1 for 1 to
    // 5. Falling from 16 to 15 posts once and clears bit 4, and 14 stays silent. Climbing above 15
    // sets all three again, and climbing from 10 to 11 sets bit 2 again.
    int32_t& flags = s->warning_flags;
    if (s->charger) {
        if (level > 15)
            flags |= 4;
        else if (level >= 11 && level <= 14)
            flags |= 2;
        else if (level >= 6 && level <= 9)
            flags |= 1;
        else
            flags = 7;
        s->power_off_notices = 0;
    } else if (level >= 1) {
        // With the screen off no notice is posted and no flag changes, so a warning that came due
        // in the dark appears at the first check with the screen on.
        if (d.backlight_status() == 0) return;
        if (level >= 11 && level <= 15) warn_low(&flags, 4);
        if (level > 15) flags |= 4;
        if (level >= 6 && level <= 10) warn_low(&flags, 2);
        if (level >= 11 && level <= 14) flags |= 2;
        if (level >= 1 && level <= 5) warn_low(&flags, 1);
        if (level >= 6 && level <= 9) flags |= 1;
        if (level > 15) flags = 7;
    } else if (s->power_off_notices <= 3) {
        // Reached at level 0 or below without a charger, whatever the backlight does. The notice
        // goes out on four checks in a row (count 0 to 3); the fifth check only clears the count,
        // and the round starts again.
        d.power_message(1);
        ++s->power_off_notices;
    } else {
        s->power_off_notices = 0;
    }
}

// The charge control goes once per charger connection, 5 seconds after it, and only to a
// wall charger: on a data link to a computer the computer rules the current.
void charge(system_lister_state* s) {
    const lister_services& d = lister_svc();
    // Refreshes s->charger, which the LED colour, the battery check and the idle state use later
    // in the same turn.
    svc().check_battery(&s->charger, &s->aux_power);
    // Taken without a charger too, so the delay starts from the connection and not from the last
    // time one was plugged in.
    const int32_t seconds = passed(&s->charge_last);
    if (!s->charger) {
        s->charge_seconds = 0;
        s->charge_state = 0;
        return;
    }
    s->charge_seconds += seconds;
    // State 0 means undecided. Both outcomes below leave 0, and only unplugging returns to it, so
    // the choice is made once per connection.
    if (s->charge_state != 0 || s->charge_seconds < kChargeDelay) return;
    if (d.usb_state() == 2) {
        d.charge_control(1, 4350, 10, 1200, 40, 800, 0, 10);
        s->charge_state = 1;
    } else {
        s->charge_state = 2;
    }
}

void clock_sync(system_lister_state* s) {
    const lister_services& d = lister_svc();
    const bool may_grow = d.wifi_connect_status() != 0 && d.backlight_status() != 0;
    // The clock is set after Wi-Fi and backlight have both been on for 3 seconds, and about every
    // 3 seconds again while they stay on.
    if (count_idle(&s->clock_count, &s->clock_last, may_grow, kClockDelay)) {
        s->clock_count = 0;
        d.set_date_time();
    }
}

void rotation(system_lister_state* s) {
    const lister_services& d = lister_svc();
    const int32_t setting = static_cast<int32_t>(sys_data_get(SYS_DATA_ROTATION));
    // A changed setting is announced at once, and the sensor waits for the next turn.
    if (setting != s->rotation) {
        s->rotation = setting;
        d.post(QN_MSG_ROTATION, 0, 0);
        return;
    }
    // The order of the tests matters: the countdown runs only while the sensor mode is set.
    if (setting != kRotationSensor || --s->orientation_countdown > 0) return;
    const int32_t orientation = d.orientation_get();
    if (orientation != s->orientation) {
        s->orientation = orientation;
        d.post(QN_MSG_ROTATION, 0, 0);
    }
    s->orientation_countdown = kSensorTurns;
}

int32_t power_saving(system_lister_state* s) {
    const lister_services& d = lister_svc();
    // Playback, updates, transfers or a connected peer do not pause the count, they return it to
    // 0, so the whole time must pass again afterwards.
    const bool may_grow = s->powersave_time > 0 && s->powersave_on && d.usb_state() != 0 &&
                          !playing() && !updating() && !d.bt_busy() && !d.wifi_busy() &&
                          !d.bt_source_connected() && !link_connected() && !renderer_busy() &&
                          s->blocking != 1 && !online_busy();
    if (!count_idle(&s->powersave_count, &s->powersave_last, may_grow, s->powersave_time))
        return 0;
    s->powersave_count = 0;
    qn_log_debug(kListerTag, "system_lister_power_saving\n");
    return 1;
}

// The count stays at its end, so the timer answers on every turn until someone writes it.
int32_t sleeping(system_lister_state* s) {
    // Unlike the other idle timers, this one runs on through playback, transfers and connections.
    const bool may_grow = s->sleep_time > 0 && s->sleep_on;
    if (!count_idle(&s->sleep_count, &s->sleep_last, may_grow, s->sleep_time)) return 0;
    qn_log_debug(kListerTag, "system_lister_sleeping\n");
    // Distinct from the 1 of power_saving, so the shutdown message tells which timer ran out.
    return 2;
}

int32_t standby(system_lister_state* s) {
    const lister_services& d = lister_svc();
    // The count grows only with the backlight off, so the two times add up: 30 seconds of
    // backlight and 60 of standby mean about 90 seconds without use.
    const bool may_grow = s->standby_time > 0 && s->standby_on && !playing() && !updating() &&
                          !d.bt_busy() && !link_connected() && !d.bt_source_connected() &&
                          s->blocking != 1 && d.backlight_status() == 0;
    if (!count_idle(&s->standby_count, &s->standby_last, may_grow, s->standby_time)) return 0;
    s->standby_count = 0;
    qn_log_debug(kListerTag, "the standby time has reached\n");
    return 1;
}

// The caller holds the state's lock. The seconds last looked at move along with the counts; with
// the counts alone cleared, the next turn would add all the time since the old marks, a long sleep
// included.
void restart_counts(system_lister_state* s) {
    const uint32_t now = qn_get_tick_seconds();
    s->backlight_count = s->standby_count = s->powersave_count = s->sleep_count = 0;
    s->backlight_last = s->standby_last = s->powersave_last = s->sleep_last = now;
}

// The stack is restarted by the device service, not by running programs.
void bt_restart() {
    lister_svc().bt_restart();
    if (sys_data_get(SYS_DATA_BLUETOOTH) != 1) return;
    // The value does not change; writing it again repeats the item's side effect after the
    // restart.
    sys_data_set(SYS_DATA_BLUETOOTH, 1);
    lister_svc().post(QN_MSG_LIST_REFRESH, 1, 0);
}

void do_sleep(system_lister_state* s) {
    // A stop asked for meanwhile ends the thread instead; sleeping now would hold it.
    if (s->thread.quit.load()) return;
    lister_svc().sleep();
    {
        // Taken only after the device is awake, so other threads can reach the parameters during
        // the sleep.
        std::lock_guard<std::mutex> guard(s->lock);
        restart_counts(s);
    }
    bt_restart();
}

// The device state changed (headset, charger, backlight): the output and the counts are
// looked at now rather than at the next second.
void device_changed() {
    if (system_lister_state* s = system_lister_state_get()) system_lister_wake(s);
}

void lister_thread(void* arg) {
    auto* s = static_cast<system_lister_state*>(arg);
    qn_module_thread_enter(&s->thread, kListerTag);
    while (!s->thread.quit.load()) {
        system_lister_turn(s);
        // Waits for the pause or until system_lister_wake signals, whichever comes first.
        qn_mutex_lock(s->wake, system_lister_pause_ms(s));
    }
    qn_module_thread_leave(&s->thread);
}

}  // namespace

const lister_services& lister_svc() { return *g_services; }

void set_lister_services(const lister_services* replacement) {
    g_services = replacement ? replacement : &kReal;
}

const system_lister_hooks& lister_hooks() { return g_hooks; }

void system_lister_turn(system_lister_state* s) {
    const lister_services& d = lister_svc();
    int32_t shutdown = 0;
    int32_t sleep_request = 0;
    {
        std::lock_guard<std::mutex> guard(s->lock);
        // Has to come first, since the steps below rely on the charger state it reads.
        charge(s);
        backlight(s);
        battery(s);
        if (s->charger)
            d.set_idle_state(255);
        else
            d.set_idle_state(d.backlight_status() == 0 ? 1 : 0);
        clock_sync(s);
        if (s->storage_refresh != 0) {
            s->storage_refresh = 0;
            if (g_hooks.storage_info_refresh) g_hooks.storage_info_refresh();
        }
        const int32_t output = d.get_output_device();
        if (output != s->output_device) {
            s->output_device = output;
            d.post(QN_MSG_OUTPUT_CHANGED, 0, 0);
        }
        rotation(s);
        int32_t charger = 0;
        int32_t usb_power = 0;
        d.get_ac_status(&charger, &usb_power);
        // On external power, or while the device must stay awake, the device is not put to sleep:
        // an expired power-save time asks for the shutdown timer instead. Moving standby_last
        // keeps this time out of the standby count.
        if (charger == 1 || usb_power == 1 || d.keep_awake() != 0) {
            s->standby_last = qn_get_tick_seconds();
            shutdown |= sleeping(s);
            shutdown |= power_saving(s);
        } else {
            shutdown |= sleeping(s);
            sleep_request |= power_saving(s);
            // With standby switched off, an expired power-save time becomes shutdown 1 instead of
            // a device sleep. A sleep timer that expired in the same turn keeps its 2.
            if (sleep_request && s->standby_on == 0) {
                sleep_request = 0;
                if (shutdown == 0) shutdown = 1;
            }
            sleep_request |= standby(s);
        }
    }
    // An expired timer goes before a device sleep; the sleep is then left out for this turn.
    if (shutdown == 1 || shutdown == 2) {
        d.post(QN_MSG_SHUTDOWN_TIMER, shutdown, 0);
    } else if (sleep_request) {
        qn_log_debug(kListerTag, "before system_lister_do_sleep\n");
        do_sleep(s);
        qn_log_debug(kListerTag, "after system_lister_do_sleep\n");
    }
}

// The caller must not hold the state's lock: the thread needs it to finish its turn, and the wait
// below has no time limit.
void system_lister_stop_thread(system_lister_state* s) {
    if (!s || s->thread.handle == -1) return;
    // The callback goes first so that no device event wakes the state during the stop, and quit is
    // set before the wake-up so the thread sees it when its wait ends.
    system_if_set_state_notify(nullptr);
    s->thread.quit = 1;
    system_lister_wake(s);
    // The thread may be held in a device sleep: wake it until it has left, since a wake-up
    // given just before it fell asleep would be lost.
    while (s->thread.done_signal && qn_mutex_lock(s->thread.done_signal, kWakeRetryMs) == 1)
        lister_svc().wakeup();
    // The wait above consumed the done signal, so it is given back before qn_module_thread_stop.
    if (s->thread.done_signal) qn_mutex_unlock(s->thread.done_signal);
    qn_module_thread_stop(&s->thread);
}

}  // namespace qn_sysdata

using namespace qn_sysdata;

uint32_t system_lister_pause_ms(const system_lister_state* s) {
    // The short pause serves the orientation sensor and a replaced tick, whose seconds need not
    // follow real time. Otherwise one turn a second is enough: at tick 12345 the pause is 1000 -
    // 345 + 1 = 656 ms, which ends at 13001.
    if (qn_tick_source_replaced() || s->rotation == kRotationSensor) return kTurnMs;
    // One past the second's end, so the next turn counts it.
    return 1000u - qn_get_tick_count() % 1000u + 1u;
}

void system_lister_wake(system_lister_state* s) {
    if (s && s->wake) qn_mutex_unlock(s->wake);
}

void system_lister_install_hooks(const system_lister_hooks* h) {
    if (!h) return;
    take(&g_hooks.player_state, h->player_state);
    take(&g_hooks.music_update_is_done, h->music_update_is_done);
    take(&g_hooks.http_msg_is_busy, h->http_msg_is_busy);
    take(&g_hooks.dlna_state, h->dlna_state);
    take(&g_hooks.link_connected, h->link_connected);
    take(&g_hooks.screen_off, h->screen_off);
    take(&g_hooks.storage_info_refresh, h->storage_info_refresh);
    take(&g_hooks.insert_step_row, h->insert_step_row);
}

void system_lister_clear_hooks(void) { g_hooks = {}; }

system_lister_state* system_lister_start(void) {
    system_lister_state* s = system_lister_state_create();
    if (!s) return nullptr;
    // Created with 0, so the thread's first wait lasts until its time runs out or a wake-up comes.
    if (!s->wake) s->wake = qn_mutex_create(0);
    // A handle of -1 means that no thread runs; a running one is left alone. If the signal or the
    // thread cannot be made, the state is destroyed too, so no caller finds a state that nothing
    // serves.
    if (s->thread.handle == -1 &&
        (!s->wake ||
         qn_module_thread_start(&s->thread, kListerTag, lister_thread, s, kPriority) != 0)) {
        system_lister_state_destroy();
        return nullptr;
    }
    system_if_set_state_notify(&device_changed);
    // The audio side is told the rate it should report; the answer comes through
    // system_lister_sample_rate_changed.
    sys_param_set("all", "sample_rate", 240);
    return s;
}

void system_lister_stop(void) { system_lister_state_destroy(); }

void system_lister_sample_rate_changed(int32_t rate) {
    system_lister_state* s = system_lister_state_get();
    if (!s) return;
    qn_log_debug(kListerTag, "sample_rate = %d\n", rate);
    // Needs no lock because sample_rate is read and written atomically; the LED takes the new
    // colour at its next one-second check.
    if (rate != 0 && rate != s->sample_rate.load()) s->sample_rate = rate;
}

void system_lister_update_date(void) {
    const lister_services& d = lister_svc();
    int32_t year = 0, month = 0, day = 0;
    d.local_date(&year, &month, &day);
    // One number per day that can be compared and stored: 7 March 2024 becomes 20240307.
    const int32_t date = year * 10000 + month * 100 + day;
    if (date != static_cast<int32_t>(sys_data_get(SYS_DATA_STEP_DATE))) {
        // Reset before the counter is read below, so yesterday's steps are not stored under the
        // new date. Saving the date makes this happen once per day.
        d.reset_steps();
        sys_data_set(SYS_DATA_STEP_DATE, date);
    }
    d.step_update();
    const int32_t steps = d.get_steps();
    char text[32];
    std::snprintf(text, sizeof text, "%d-%02d-%02d", year, month, day);
    char16_t name[32] = {};
    qn_mbcs_to_ucs2(QN_CP_UTF8, text, name, 32);
    // The battery check calls this about every 5 seconds, so the hook gets the same date many
    // times a day with the count so far.
    if (sys_data_get(SYS_DATA_STEP_RECORD) == 1) d.insert_step_row(name, steps);
}

void system_lister_reset_counters(void) {
    system_lister_state* s = system_lister_state_get();
    if (!s) return;
    // Takes the state's lock, so it must not be called from a hook that runs inside a turn.
    std::lock_guard<std::mutex> guard(s->lock);
    restart_counts(s);
    s->power_state = svc().get_power_info(&s->battery_level);
}
