// list_test: a self-check of the list operations for a person reading the log; it logs the
// content each step should leave, then prints the real content below it. Not called by the
// system.
#include "quarn/host/host.h"
#include "quarn/system/list.h"

namespace {

const char kTag[] = "qn_list";

int32_t compare_int(const void* a, const void* b) {
    int32_t x = *static_cast<const int32_t*>(a);
    int32_t y = *static_cast<const int32_t*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

void put(qn_list* list, int32_t index, int32_t value) { list->insert(list, index, &value); }

}  // namespace

void list_test(void) {
    qn_log_debug(kTag, "list_test start\n");
    qn_list* list = qn_list_create(4, sizeof(int32_t), 5);
    if (!list) return;
    int32_t eight = 8;
    list->append(list, &eight);
    put(list, -5, 0);
    put(list, 1, 5);
    put(list, 2, 7);
    put(list, 1, 1);
    qn_log_debug(kTag, "insert:[ 0, 1, 5, 7, 8, ]\n");
    qn_list_print(list);

    int32_t nine = 9;
    list->append(list, &nine);
    list->remove(list, 5);
    qn_log_debug(kTag, "remove:[ 0, 1, 5, 7, 8, ]\n");
    qn_list_print(list);

    list->clear(list);
    put(list, 0, 8);
    put(list, 0, 7);
    put(list, 0, 5);
    put(list, 0, 1);
    put(list, 0, 0);
    int32_t three = 3;
    list->set(list, 12, &three);
    qn_log_debug(kTag, "set:[ 0, 1, 5, 7, 8, 9, 0, 0, 0, 0, 0, 0, 3, ]\n");
    qn_list_print(list);

    list->sort(list, compare_int, 0, list->get_count(list));
    qn_log_debug(kTag, "compare:[ 0, 0, 0, 0, 0, 0, 0, 1, 3, 5, 7, 8, 9, ]\n");
    qn_list_print(list);

    list->clear(list);
    qn_log_debug(kTag, "clear:[ ]\n");
    qn_list_print(list);
    qn_list_destroy(list);
    qn_log_debug(kTag, "list_test end\n");
}
