// INTERIM: the least the system run loop needs of the charge activity: the class
// "qn_activity_charge", whose loop runs the charge turns until the charger is unplugged (or the
// program is asked to stop) and then powers off. The battery screen replaces this file.
#include "app/charge/charge.h"
#include "quarn/activity/activity.h"
#include "quarn/host/host.h"
#include "quarn/sysdata/sysdata.h"

namespace {

int32_t g_live = 0;

int32_t on_create(qn_activity* a) { return qn_activity_on_create(a, nullptr); }

int32_t on_destroy(qn_activity* a) {
    qn_activity_destroy(a);
    return 0;
}

bool charger_present() {
    int32_t charger = 0;
    system_lister_get(SYSTEM_LISTER_CHARGER_NOW, &charger);
    return charger != 0;
}

qn_activity* loop(qn_activity* a) {
    while (!__atomic_load_n(&a->exit, __ATOMIC_ACQUIRE)) {
        if (qn_host_take_stop_request() || !charger_present()) {
            qn_power_off();
            break;
        }
        qn_activity_charge_turn(a);
    }
    return a;
}

int32_t construct(void* object) {
    auto* a = static_cast<qn_activity*>(object);
    a->on_create = on_create;
    a->on_destroy = on_destroy;
    a->loop = loop;
    a->run = qn_activity_run_slots;
    return 0;
}

const qn_class_desc kClass = {
    .name = "qn_activity_charge",
    .parent = "qn_activity",
    .kind = QN_CLASS_ACTIVITY,
    .size = int32_t(sizeof(qn_activity)),
    .live = &g_live,
    .reserved = 0,
    .construct = construct,
    .destruct = nullptr,
};

}  // namespace

int32_t qn_activity_charge_register(void) { return qn_class_register(&kClass); }
int32_t qn_activity_charge_unregister(void) { return qn_class_unregister(&kClass); }
