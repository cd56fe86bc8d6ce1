// The package mount table of drive V: eight slots, each an open package under a short name
// ("v0" the theme in use, "v1" a theme being checked). Lookups compare names exactly and take
// the lowest slot, so a name mounted twice finds its first mount.
#include <cstring>
#include <mutex>

#include "quarn/fs/fs_private.h"

namespace {

std::mutex g_mount_mutex;  // guards g_table: mounts change on the GUI thread, opens come from any
qf_mount* g_table = nullptr;

qf_mount* find_locked(const char* name) {
    if (!g_table || !name) return nullptr;
    for (int32_t i = 0; i < QF_MOUNT_SLOTS; ++i) {
        qf_mount& slot = g_table[i];
        if (slot.package && std::strcmp(slot.name, name) == 0) return &slot;
    }
    return nullptr;
}

}  // namespace

qf_mount* qfmount_table_create(void) {
    std::lock_guard<std::mutex> lock(g_mount_mutex);
    if (g_table) return g_table;
    g_table = static_cast<qf_mount*>(qn_malloc(sizeof(qf_mount) * QF_MOUNT_SLOTS));
    if (g_table) std::memset(g_table, 0, sizeof(qf_mount) * QF_MOUNT_SLOTS);
    return g_table;
}

void qfmount_table_free(void) {
    std::lock_guard<std::mutex> lock(g_mount_mutex);
    qn_free(g_table);
    g_table = nullptr;
}

int32_t qfmount(const char* package_path, const char* name) {
    if (!package_path || !name) return -1;
    std::lock_guard<std::mutex> lock(g_mount_mutex);
    if (!g_table) return -1;
    for (int32_t i = 0; i < QF_MOUNT_SLOTS; ++i) {
        qf_mount& slot = g_table[i];
        if (slot.package) continue;
        zfs_package* package = zfs_open(package_path);
        if (!package) return -1;
        slot.package = package;
        // The field holds 15 characters and a terminator; a longer name is cut, never left
        // unterminated.
        std::strncpy(slot.name, name, sizeof slot.name - 1);
        slot.name[sizeof slot.name - 1] = '\0';
        return 0;
    }
    return -1;
}

int32_t qfunmount(const char* name) {
    if (!name) return -1;
    std::lock_guard<std::mutex> lock(g_mount_mutex);
    qf_mount* slot = find_locked(name);
    if (!slot) return -1;
    zfs_close(slot->package);
    std::memset(slot, 0, sizeof *slot);
    return 0;
}

qf_mount* qfmount_find(const char* name) {
    std::lock_guard<std::mutex> lock(g_mount_mutex);
    return find_locked(name);
}
