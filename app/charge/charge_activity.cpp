// The charge activity "qn_activity_charge": entered after a power-off with a power source
// present, it shows the battery screen and runs the charge loop (keys and render-all only)
// until its timer finds both power sources gone and powers off.
//
// A stop request from the host (SIGTERM) is honoured here: the charge message table has no
// power-off row, so the request unplugs the simulated charger and USB power instead; the next
// tick then powers off and the run ends rather than charging again.
#include <cstdio>

#include "app/charge/charge.h"
#include "quarn/device/device.h"
#include "quarn/host/host.h"
#include "quarn/sysdata/sysdata.h"

namespace {

constexpr const char* kTag = "qn_activity_charge";
int32_t g_live = 0;

int32_t on_create(qn_activity* a) {
    char layout[64];
    std::snprintf(layout, sizeof layout, "z:\\layout\\theme%d\\main.json",
                  int(sys_data_get(SYS_DATA_THEME)) + 1);
    qn_activity_on_create(a, layout);
    qn_charge_view_create(a, "orlo_charge");
    system_lister_set(SYSTEM_LISTER_POWERSAVE_ON, 0);
    system_lister_set(SYSTEM_LISTER_SLEEP_ON, 0);
    return 0;
}

int32_t on_destroy(qn_activity* a) {
    qn_activity_close_all_live(a, kTag);
    qn_activity_destroy(a);
    return 0;
}

qn_activity* loop_slot(qn_activity* a) {
    if (!a->screen) {
        qn_log_error(kTag, "code line=%d!", __LINE__);
        return nullptr;
    }
    while (!__atomic_load_n(&a->exit, __ATOMIC_ACQUIRE)) {
        if (qn_host_take_stop_request()) system_if_set_charger(0);
        qn_activity_charge_turn(a);
    }
    return a;
}

int32_t construct(void* object) {
    auto* a = static_cast<qn_activity*>(object);
    a->on_create = on_create;
    a->on_destroy = on_destroy;
    a->loop = loop_slot;
    a->run = qn_activity_run_slots;
    return 0;
}

int32_t destruct(void*) { return 0; }

const qn_class_desc kClass = {
    .name = "qn_activity_charge",
    .parent = "qn_activity",
    .kind = QN_CLASS_ACTIVITY,
    .size = int32_t(sizeof(qn_activity)),
    .live = &g_live,
    .reserved = 0,
    .construct = construct,
    .destruct = destruct,
};

}  // namespace

int32_t qn_activity_charge_register(void) {
    qn_class_register(&kClass);
    return 0;
}

int32_t qn_activity_charge_unregister(void) {
    if (g_live > 0) {
        qn_log_warn(kTag, "Can't unload %d.\n", g_live);
        return -5;
    }
    return qn_class_unregister(&kClass);
}
