// Storage and USB of the host: which storages count as mounted, the figures the storage screen
// computes capacities from, formatting with progress, and the USB modes. The memory cards and
// the first USB disk are there from the start on the desktop; the keys that stand for pulling
// one out and putting it back (system_if_set_storage_present) unmount and mount it.
#include <cstring>
#include <iterator>

#include "quarn/device/device_private.h"
#include "quarn/guiservices/guiservices.h"
#include "quarn/host/host.h"

namespace {

// Storage named by the first character of a device path.
struct drive_storage {
    char16_t letter;
    const char* storage;
};
constexpr drive_storage kDriveStorages[] = {
    {u'a', "sdcard0"}, {u'b', "sdcard1"}, {u'c', "otg0"}, {u'e', "otg1"}, {u'f', "otg2"},
};

constexpr const char* kMountedStorages[] = {"sdcard0", "sdcard1", "otg0"};

constexpr uint32_t kSpaceFigure = 1024;
constexpr int32_t kSpaceFigures = 4;
constexpr uint32_t kFormatStepMs = 100;
constexpr int32_t kUsbDetached = 2;

int32_t format_with_progress(qn_device_progress_fn progress) {
    for (int32_t percent = 0; percent <= 100; ++percent) {
        if (progress) progress(percent);
        qn_sleep(kFormatStepMs);
    }
    return 0;
}

}  // namespace

int32_t system_if_storage_mounted(const char16_t* path) {
    if (!path) return 0;
    for (const drive_storage& row : kDriveStorages) {
        if (row.letter == path[0]) return system_if_is_mounted(row.storage);
    }
    return 0;
}

int32_t system_if_is_mounted(const char* storage) {
    if (!storage) return 0;
    const uint32_t out = qn_device_host_state().storages_out.load();
    for (size_t i = 0; i < std::size(kMountedStorages); ++i) {
        if (std::strcmp(storage, kMountedStorages[i]) == 0) return (out >> i) & 1u ? 0 : 1;
    }
    return 0;
}

void system_if_set_storage_present(const char* storage, int32_t present) {
    if (!storage) return;
    for (size_t i = 0; i < std::size(kMountedStorages); ++i) {
        if (std::strcmp(storage, kMountedStorages[i]) != 0) continue;
        const uint32_t bit = 1u << i;
        if (present)
            qn_device_host_state().storages_out &= ~bit;
        else
            qn_device_host_state().storages_out |= bit;
        qn_log_debug(kDeviceTag, "storage %s %s\n", storage, present ? "in" : "out");
        return;
    }
}

int32_t system_if_get_sd_space(int32_t /*index*/, uint32_t* figures, int32_t /*unused*/) {
    if (figures) {
        for (int32_t i = 0; i < kSpaceFigures; ++i) figures[i] = kSpaceFigure;
    }
    return 0;
}

int32_t system_if_mmc_present(int32_t /*which*/) { return 1; }

int32_t system_if_fs_init(void) {
    qn_log_debug(kDeviceTag, "%s\n", __func__);
    return 0;
}

int32_t system_if_fs_done(void) {
    qn_log_debug(kDeviceTag, "%s\n", __func__);
    return 0;
}

void system_if_sdcard_init(void) { qn_log_debug(kDeviceTag, "system_if_sdcard_init\n"); }

int32_t system_if_fs_format(int32_t /*a*/, int32_t /*b*/, qn_device_progress_fn progress) {
    return format_with_progress(progress);
}

int32_t system_if_sdcard_format(int32_t /*a*/, int32_t /*b*/, qn_device_progress_fn progress) {
    return format_with_progress(progress);
}

void system_if_sync(void) {}

int32_t system_if_usb_init(void) {
    qn_log_debug(kDeviceTag, "%s\n", __func__);
    return 0;
}

void system_if_udc_init(void) { qn_log_debug(kDeviceTag, "system_if_udc_init\n"); }

int32_t system_if_usb_set_mode(int32_t /*mode*/) { return 0; }

void system_if_usb_current_limit(int32_t on) { qn_log_debug(kDeviceTag, "%s %d\n", __func__, on); }

int32_t system_if_set_adb_status(int32_t inserted) { return inserted; }

void system_if_set_adb(int32_t on) { qn_device_host_state().adb_on = on; }

int32_t system_if_get_adb(void) { return qn_device_host_state().adb_on.load(); }

int32_t system_if_usb_set_detached(void) {
    qn_gui_usb_message(kUsbDetached);
    return 0;
}
