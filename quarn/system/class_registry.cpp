// The class registry: registered descriptors in a doubly linked list behind a static head node,
// in registration order. Objects are made and ended by (kind, name). Registration happens on
// the main thread during start-up and shutdown only, so the list takes no lock.
#include <atomic>
#include <cstring>

#include "quarn/system/system.h"

namespace {

struct class_node {
    const qn_class_desc* desc;
    class_node* prev;
    class_node* next;
};

class_node g_head = {nullptr, nullptr, nullptr};

bool names_match(const char* asked, const char* registered) {
    return !asked || !registered || std::strcmp(asked, registered) == 0;
}

class_node* find_node(int32_t kind, const char* name) {
    for (class_node* n = &g_head; n; n = n->next) {
        if (!n->desc) continue;
        if (n->desc->kind == kind && names_match(name, n->desc->name)) return n;
    }
    return nullptr;
}

int32_t prepare_object(void*) { return 0; }

}  // namespace

int32_t qn_class_init(void) {
    // Nodes of an earlier run are left as they are, like the registry always did.
    g_head = {nullptr, nullptr, nullptr};
    qn_log_debug("qn_class", "qn class init.\n");
    return 0;
}

int32_t qn_class_done(void) {
    qn_log_debug("qn_class", "qn class done.\n");
    return 0;
}

int32_t qn_class_register(const qn_class_desc* desc) {
    if (find_node(desc->kind, desc->name)) return -4;
    auto* node = static_cast<class_node*>(qn_malloc(sizeof(class_node)));
    if (!node) return -3;
    class_node* tail = &g_head;
    while (tail->next) tail = tail->next;
    *node = {desc, tail, nullptr};
    tail->next = node;
    if (desc->live) *desc->live = 0;
    return 0;
}

int32_t qn_class_unregister(const qn_class_desc* desc) {
    class_node* node = find_node(desc->kind, desc->name);
    if (!node) return -2;
    if (node->desc->live && *node->desc->live != 0) return -5;
    node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    qn_free(node);
    return 0;
}

const qn_class_desc* qn_class_find(int32_t kind, const char* name) {
    class_node* node = find_node(kind, name);
    return node ? node->desc : nullptr;
}

void* qn_class_create_object(int32_t kind, const char* name) {
    class_node* node = find_node(kind, name);
    if (!node) return nullptr;
    const qn_class_desc* desc = node->desc;
    size_t size = desc->size > int32_t(sizeof(qn_object)) ? size_t(desc->size) : sizeof(qn_object);
    void* object = qn_malloc(size);
    if (!object) return nullptr;
    std::memset(object, 0, size);
    std::memcpy(object, desc, sizeof(qn_class_desc));
    prepare_object(object);
    if (desc->construct && desc->construct(object) != 0) {
        qn_free(object);
        return nullptr;
    }
    // List workers make row views while the GUI thread makes others of the same class.
    if (desc->live) std::atomic_ref<int32_t>(*desc->live).fetch_add(1);
    return object;
}

int32_t qn_class_destroy_object(void* object) {
    if (!object) return 0;
    const qn_class_desc& head = static_cast<qn_object*>(object)->head;
    if (head.destruct) {
        int32_t rc = head.destruct(object);
        // An object whose destruct fails is kept, and so is its count: the class still has a
        // live object and must not be unloaded under it.
        if (rc != 0) return rc;
    }
    if (head.live) std::atomic_ref<int32_t>(*head.live).fetch_sub(1);
    qn_free(object);
    return 0;
}

int32_t qn_class_module_unregister(const qn_class_desc* desc, const char* tag) {
    int32_t live = desc->live ? std::atomic_ref<int32_t>(*desc->live).load() : 0;
    if (live != 0) {
        qn_log_warn(tag, "Can't unload %d.\n", live);
        return -5;
    }
    qn_class_unregister(desc);
    return 0;
}
