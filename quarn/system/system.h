// System services above the host: the class registry every polymorphic object is made from
// (widgets, activities, fonts, the render classes and the event source), the containers (lists
// and message queues), the software timers, the block pool and the UTF-16/UTF-8 conversions.
#pragma once

#include <cstdint>

#include "quarn/host/host.h"
#include "quarn/system/block_pool.h"
#include "quarn/system/list.h"
#include "quarn/system/messager.h"
#include "quarn/system/source_name.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"

enum qn_class_kind : int32_t {
    QN_CLASS_RENDER = 2,
    QN_CLASS_EVENT_SOURCE = 3,
    QN_CLASS_ACTIVITY = 4,
    QN_CLASS_VIEW = 5,
    QN_CLASS_FONT = 6,
};

struct qn_class_desc {
    const char* name;    // may be null: such a class answers every name of its kind
    const char* parent;  // informative only
    int32_t kind;
    int32_t size;        // bytes of one object, head included
    int32_t* live;       // the class module's live-object counter
    uint32_t reserved;
    int32_t (*construct)(void* object);  // optional; 0 means success
    int32_t (*destruct)(void* object);   // optional; 0 means success
};

// Every object starts with a copy of its class's descriptor.
struct qn_object {
    qn_class_desc head;
};

int32_t qn_class_init(void);
int32_t qn_class_done(void);
int32_t qn_class_register(const qn_class_desc* desc);    // 0, -3 no memory, -4 already there
int32_t qn_class_unregister(const qn_class_desc* desc);  // 0, -2 unknown, -5 objects alive
const qn_class_desc* qn_class_find(int32_t kind, const char* name);
void* qn_class_create_object(int32_t kind, const char* name);
int32_t qn_class_destroy_object(void* object);

// The unregister step every class module offers: warns "Can't unload %d." under `tag` and
// answers -5 while objects live; otherwise unregisters and answers 0.
int32_t qn_class_module_unregister(const qn_class_desc* desc, const char* tag);
