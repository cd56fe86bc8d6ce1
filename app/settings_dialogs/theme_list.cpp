// The theme list "vg_listview_theme": the packages of "a:\theme\" in listing order, the one in
// use marked. A tap checks the package's "version.txt" (packages are outside input: they are
// only mounted read-only and read through the package reader) and switches the interface to
// it, or says "error_theme" and leaves the current theme alone.
#include <cstdint>
#include <cstring>

#include "app/settings/settings.h"
#include "app/settings_dialogs/services.h"
#include "app/settings_dialogs/settings_dialogs.h"
#include "app/settings_dialogs/theme_files.h"
#include "musicdb/media_record.h"
#include "quarn/activity/activity.h"
#include "quarn/dialog/dialog.h"
#include "quarn/fs/fs.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/rows.h"
#include "lists/listview/touch_listview.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/list.h"

namespace {

constexpr const char* kList = "vg_listview_theme";
constexpr int32_t kPathUnits = 260;
constexpr int32_t kErrorMs = 2000;
constexpr int32_t kAccepted = SYS_DATA_THEME_PRODUCT_OK | SYS_DATA_THEME_VERSION_OK;

const char16_t* extern_path() {
    return reinterpret_cast<const char16_t*>(sys_data_get(SYS_DATA_EXTERN_THEME_PATH));
}

bool same_text(const char16_t* a, const char16_t* b) {
    if (!a || !b) return false;
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

size_t length(const char16_t* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// Path "a:\theme\<file>" and name "<file>" without its extension; false when the path would
// not fit (such a file could never be opened by its path).
bool fill_record(const qf_find& entry, qn_media_record* r) {
    const size_t folder = length(kThemeFolder), name = length(entry.name);
    if (folder + name >= size_t(kPathUnits)) return false;
    std::memcpy(r->path, kThemeFolder, folder * sizeof(char16_t));
    std::memcpy(r->path + folder, entry.name, name * sizeof(char16_t));
    size_t stem = name;
    while (stem > 0 && entry.name[stem - 1] != u'.') --stem;
    std::memcpy(r->name, entry.name, (stem - 1) * sizeof(char16_t));
    return true;
}

int32_t load(qn_touch_listview* view, qn_list** slot, int32_t, int32_t* total) {
    if (!view || !slot || !total) return -1;
    if (*slot)
        qn_list_clear(*slot);
    else
        *slot = qn_list_create(16, int32_t(sizeof(qn_media_record)), 64);
    if (!*slot) return -1;
    qf_find entry{};
    if (qffindfirst(kThemePattern, &entry, 0) == 0) {
        do {
            qn_media_record r{};
            if (qn_is_theme_package(entry) && fill_record(entry, &r)) qn_list_append(*slot, &r);
        } while (qffindnext(&entry) == 0);
        qffindclose(&entry);
    }
    const int32_t count = qn_list_get_count(*slot);
    view->row_count = count;
    view->page_start = 0;
    view->block_size = count;
    view->page_size = count;
    *total = count;
    return count;
}

bool named(const qn_row_template& t, const char* fragment) { return std::strstr(t.name, fragment) != nullptr; }

void bind_row(qn_listview* lv, wmt_view* layer, qn_canvas* canvas, int32_t n) {
    qn_media_record r{};
    const bool has = qn_listview_row_record(lv, n, &r) == 0;
    const bool in_use = has && same_text(r.path, extern_path());
    const int32_t row_y = canvas->origin_y + n * lv->row_height;
    for (const qn_row_template& t : lv->row_templates) {
        if (!t.kind[0]) break;
        if (std::strcmp(t.kind, "textview") == 0)
            qn_listview_bind_text(lv, layer, canvas, has ? &r : nullptr, n, int32_t(&t - lv->row_templates), 0);
        else if (named(t, "_iv_cover") && in_use)
            qn_settings_draw_row_picture(canvas, &t, 0, row_y);
        else if (named(t, "_iv_line"))
            qn_settings_draw_row_picture(canvas, &t, 0, row_y);
    }
}

int32_t bind_visible(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect) {
    // No cap of its own: the binder stops at the list's row count.
    return qn_settings_bind_visible_rows(layer, view, canvas, rect, INT32_MAX, bind_row);
}

// Switches to the package; when it cannot be mounted after all, the theme in use before comes
// back and the switch counts as refused.
bool apply_package(const char16_t* path) {
    char16_t before[kPathUnits] = {};
    if (const char16_t* p = extern_path()) std::memcpy(before, p, length(p) * sizeof(char16_t));
    const int32_t theme_before = int32_t(sys_data_get(SYS_DATA_THEME));
    sys_data_set_extern_theme(path, 2);
    if (same_text(extern_path(), path)) return true;
    if (before[0])
        sys_data_set_extern_theme(before, theme_before);
    else
        sys_data_set_theme(theme_before);
    return false;
}

int32_t on_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = group && layer ? qn_listview_of_group(group, layer) : nullptr;
    if (!lv || !lv->touch) return 1;
    // Pushed aside by a sideways drag: the tap is not the list's.
    if (lv->root && layer->x > lv->root->rect.x) return -1;
    qn_activity* a = qn_activity_of(layer);
    if (a && a->scene && wmt_scene_scroll_finished(a->scene) == 0) return 1;
    const int32_t row = lv->touch->selected_row;
    if (row < 0 || row >= lv->touch->row_count) return 1;
    qn_media_record r{};
    if (qn_listview_row_record(lv, row, &r) != 0) return 1;
    if (same_text(r.path, extern_path())) return 1;
    if (sys_data_check_theme_package(r.path) == kAccepted && apply_package(r.path)) {
        qn_settings_dialogs_svc().restart_main();
        return 1;
    }
    qn_touch_dialog_show("error_theme", a ? a : lv->activity, kErrorMs, nullptr);
    return 1;
}

}  // namespace

void qn_theme_list_install(void) {
    qn_listview_fill_desc(kList, load, nullptr);
    qn_listview_fill_desc_rows(kList, nullptr, bind_visible, on_click);
}
