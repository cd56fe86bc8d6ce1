// Sensors, clock and identity of the host (the recorder is recorder.cpp). The clock screens hand
// over command texts ("date -s ..."): they are logged and never run, since the desktop's clock is
// not ours to set.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "quarn/device/device_private.h"
#include "quarn/host/host.h"

namespace {

constexpr int32_t kSteps = 16988;

}  // namespace

int32_t system_if_orientation_get(void) { return 0; }

int32_t system_if_orientation_set_enable(int32_t /*on*/) {
    qn_log_debug(kDeviceTag, "%s\n", __func__);
    return 0;
}

int32_t system_if_step_set_enable(int32_t on) {
    qn_log_debug(kDeviceTag, "%s on = %d\n", __func__, on);
    return 0;
}

int32_t system_if_step_set_grange(int32_t mode) {
    qn_log_debug(kDeviceTag, "%s mode = %d\n", __func__, mode);
    return 0;
}

int32_t system_if_get_steps(void) { return kSteps; }

void system_if_step_update(void) {}

void system_if_reset_steps(void) {}

int32_t system_if_clear_steps(void) {
    qn_log_debug(kDeviceTag, "%s\n", __func__);
    return 0;
}

int32_t system_if_set_time(const char* command) {
    qn_log_debug(kDeviceTag, "time = %s\n", command);
    return 0;
}

void system_if_set_date_time(void) {}

void system_if_update_reboot(void) { qn_log_debug(kDeviceTag, "%s\n", __func__); }

void system_if_restore(int32_t /*value*/) { qn_log_debug(kDeviceTag, "%s\n", __func__); }

int32_t system_if_get_product(char* buffer) {
    if (buffer) std::strcpy(buffer, "mirel");
    return 0;
}

int32_t system_if_get_dev_sn(char* buffer) {
    if (buffer) std::strcpy(buffer, "MIREL180400007");
    return 0;
}

int32_t system_if_get_machine_nb(const char* /*model*/, char* buffer, int32_t size,
                                 int32_t /*flag*/) {
    if (buffer && size > 0) std::snprintf(buffer, size_t(size), "%s", "MIREL202F70754");
    return 0;
}

int32_t sys_mgr_init(void) {
    qn_log_debug(kDeviceTag, "%s\n", __func__);
    return 0;
}

int32_t sys_param_set(const char* /*scope*/, const char* /*key*/, int32_t /*value*/) { return 0; }

void system_if_start_hook(void) {}

int32_t system_if_set_mem_size(int32_t bytes) { return bytes; }

int32_t system_if_seed_random(void) {
    std::srand(unsigned(std::time(nullptr)));
    return 0;
}
