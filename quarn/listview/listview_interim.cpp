// INTERIM: the least the main activity needs of the list framework: a list view record per
// request, logged with its name and data key under the tag "interim". The list framework
// replaces this file.
#include <cstring>
#include <memory>
#include <vector>

#include "quarn/host/host.h"
#include "quarn/graphics/graphics.h"
#include "quarn/listview/listview.h"
#include "quarn/listview/registry.h"
#include "quarn/system/utf.h"

qn_listview* qn_listview_create(qn_activity* activity, const char* name, const char16_t* key) {
    if (!name || !name[0]) return nullptr;
    char narrow[1040] = "";
    if (key) qn_utf16_to_utf8(key, narrow, sizeof narrow);
    qn_log_debug("interim", "qn_listview_create %s %s\n", name, narrow);
    static std::vector<std::unique_ptr<qn_listview>> made;  // kept until the program ends
    auto* lv = made.emplace_back(std::make_unique<qn_listview>()).get();
    std::strncpy(lv->name, name, sizeof lv->name - 1);
    for (size_t i = 0; key && key[i] && i + 1 < std::size(lv->key); ++i) lv->key[i] = key[i];
    qn_activity_add_listview(activity, lv);
    return lv;
}

void qn_listview_destroy(qn_listview*) {}

void qn_language_listview_open(qn_activity*) {
    qn_log_debug("interim", "qn_language_listview_open\n");
}

void qn_listview_history_refresh(void) { qn_log_debug("interim", "qn_listview_history_refresh\n"); }

void qn_listview_move_all(qn_activity*, const wmt_rect* rect, uint32_t flags) {
    qn_log_debug("interim", "qn_listview_move_all %d 0x%x\n", rect ? rect->x : 0, flags);
}

int32_t qn_listview_has_feature(qn_listview* listview, int32_t bit) {
    return listview && bit >= 0 && bit < 32 && (listview->features >> bit & 1u) ? 1 : 0;
}

void qn_list_overlays_set_geometry(qn_activity*, const wmt_rect* rect, uint32_t flags) {
    qn_log_debug("interim", "qn_list_overlays_set_geometry %d 0x%x\n", rect ? rect->x : 0, flags);
}
