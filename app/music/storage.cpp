// The storage capacity of the three drives, as the device services report it.
#include <mutex>

#include "app/music/music.h"
#include "quarn/device/device.h"

namespace {

std::mutex g_storage_lock;  // guards the table: refreshes and reads may come from any thread
qn_storage_capacity g_slots[3] = {};

// "a" slot 0 ("/dev/mmcblk0"), "b" slot 1 ("/dev/mmcblk1"), "c" slot 2 ("/dev/sda"); any
// other drive reads "a".
qn_storage_capacity slot_of(const char* drive) {
    int32_t slot = 0;
    if (drive && drive[0] == 'b' && !drive[1]) slot = 1;
    if (drive && drive[0] == 'c' && !drive[1]) slot = 2;
    std::lock_guard<std::mutex> hold(g_storage_lock);
    return g_slots[slot];
}

}  // namespace

void qn_storage_info_refresh(void) {
    qn_storage_capacity fresh[3] = {};
    bool failed = false;
    for (int32_t slot = 0; slot < 3; ++slot) {
        uint32_t f[4] = {};
        // Once a query fails, it and every later slot read four zeros.
        if (!failed && system_if_get_sd_space(slot, f, 0) != 0) failed = true;
        if (failed) f[0] = f[1] = f[2] = f[3] = 0;
        const double total = double(f[0]), free = double(f[1]), p = double(f[2]), q = double(f[3]);
        fresh[slot].total_gb = float((total * q / 1024) * p / 1024 / 1024);
        fresh[slot].free_gb = float((free * q / 1024) * p / 1024 / 1024);
        fresh[slot].free_mb = float((free * q / 1024) * p / 1024);
    }
    std::lock_guard<std::mutex> hold(g_storage_lock);
    for (int32_t slot = 0; slot < 3; ++slot) g_slots[slot] = fresh[slot];
}

void qn_storage_get_capacity_by_kind(float* out, const char* drive, int32_t kind) {
    if (!out) return;
    const qn_storage_capacity c = slot_of(drive);
    *out = kind == 0 ? c.free_gb : c.free_mb;
}

void qn_storage_get_capacity(float* out, const char* drive) {
    if (out) *out = slot_of(drive).total_gb;
}

void qn_storage_get_capacity_pair(float* total, float* free_gb, const char* drive) {
    const qn_storage_capacity c = slot_of(drive);
    if (total) *total = c.total_gb;
    if (free_gb) *free_gb = c.free_gb;
}
