// The theme dialog: the six built-in themes and the way to the theme packages on the card. A
// built-in choice lives in the dialog's working state and is applied only by the back area,
// where the whole interface restarts in the new theme; a tap outside discards it. The package
// entry opens the theme list when the card holds a package, else a notice.
#include <cstring>
#include <new>

#include "app/settings_dialogs/frame.h"
#include "app/settings_dialogs/services.h"
#include "app/settings_dialogs/theme_files.h"
#include "lists/listview/listview.h"
#include "quarn/sysdata/sysdata.h"

struct qn_settings_theme_state {
    int32_t chosen;  // built-in theme index
    int32_t apply;   // set by the back area
};

namespace {

using namespace qn_set_dialog;

constexpr const char* kName = "settings_theme";
constexpr int32_t kBuiltins = 6;
constexpr const char* kMarks[kBuiltins] = {
    "settings_theme_iv_1_select", "settings_theme_iv_2_select", "settings_theme_iv_3_select",
    "settings_theme_iv_4_select", "settings_theme_iv_5_select", "settings_theme_iv_6_select"};
constexpr const char* kGroups[kBuiltins] = {"settings_theme_vg_1", "settings_theme_vg_2",
                                            "settings_theme_vg_3", "settings_theme_vg_4",
                                            "settings_theme_vg_5", "settings_theme_vg_6"};
constexpr const char* kSelf = "settings_theme_iv_self";
constexpr const char* kPreview = "settings_theme_iv_detail";
constexpr const char* kSelfLabel = "settings_theme_tv_attr_self";
constexpr int32_t kNoticeMs = 2000;

void free_state(void* s) { delete static_cast<qn_settings_theme_state*>(s); }

const char16_t* extern_path() {
    return reinterpret_cast<const char16_t*>(sys_data_get(SYS_DATA_EXTERN_THEME_PATH));
}

// The package's file name without folder and extension; the layout's text stays when the
// stored path has no folder or no extension.
void show_package_name(qn_touch_dialog* d) {
    const char16_t* path = extern_path();
    qn_textview* tv = text(d, kSelfLabel);
    if (!path || !tv) return;
    const char16_t *slash = nullptr, *dot = nullptr;
    for (const char16_t* p = path; *p; ++p) {
        if (*p == u'\\') slash = p;
        if (*p == u'.') dot = p;
    }
    if (!slash || !dot || dot < slash) return;
    char16_t name[261] = {};
    const size_t n = std::min<size_t>(size_t(dot - slash - 1), 260);
    std::memcpy(name, slash + 1, n * sizeof(char16_t));
    tv->set_text(tv, name);
}

// While a package is in use no built-in theme is marked (the package shares its theme number
// with a built-in one).
void show_builtin(qn_touch_dialog* d, int32_t theme, bool draw) {
    const char16_t* path = extern_path();
    if (path && path[0]) theme = -1;
    for (int32_t i = 0; i < kBuiltins; ++i) select(d, kMarks[i], theme == i ? 1 : 0, draw);
    if (theme >= 0 && theme < kBuiltins) select(d, kPreview, theme, draw);
}

int32_t builtin_of(const char* group) {
    for (int32_t i = 0; i < kBuiltins; ++i)
        if (std::strcmp(group, kGroups[i]) == 0) return i;
    return 0;
}

int32_t on_builtin(wmt_view*, qn_view* view, wmt_event* event) {
    qn_touch_dialog* d = dialog_of(view);
    if (!event || !d) return 1;
    if (event->type == WMT_EV_ACTION_DOWN) redraw(d, view);
    if (event->type != WMT_EV_GESTURE_CLICK) return 1;
    const int32_t theme = builtin_of(view->name);
    for (const char* mark : kMarks) select(d, mark, 0);
    select(d, kMarks[theme], 1);
    select(d, kSelf, 0);
    if (auto* s = state_of<qn_settings_theme_state>(d)) set_locked(d, &s->chosen, theme);
    select(d, kPreview, theme);
    refresh_attribute(d, "sys_settings_tv_theme_attr");
    return 1;
}

int32_t on_back(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (!button_clicked(layer, view, event)) return 1;
    close_with(dialog_of(view), &qn_settings_theme_state::apply);
    return 1;
}

int32_t on_self(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (!button_clicked(layer, view, event)) return 1;
    qn_touch_dialog* d = dialog_of(view);
    qn_activity* a = activity_of(d);
    if (!find_theme_file(kThemePattern)) {
        // The dialog stays; the notice goes by itself only.
        if (qn_touch_dialog* notice = qn_touch_dialog_show("no_theme", a, kNoticeMs, nullptr))
            qn_touch_dialog_control(notice, QN_DIALOG_CTRL_KEEP_OPEN, 1);
        return 1;
    }
    close_with(d, &qn_settings_theme_state::apply, 0);
    if (a) qn_listview_create(a, "vg_listview_theme", u"theme");
    return 1;
}

void on_create(qn_touch_dialog* d, void*) {
    show_builtin(d, get(SYS_DATA_THEME), false);
    show_package_name(d);
    for (const char* group : kGroups) bind(d, group, QN_LAYOUT_KIND_VIEWGROUP, on_builtin);
    bind(d, "settings_theme_vg_self", QN_LAYOUT_KIND_VIEWGROUP, on_self);
    bind_back(d, kName, on_back);
}

void on_close(qn_touch_dialog* d, void*) {
    auto* s = state_of<qn_settings_theme_state>(d);
    d->user = 0;
    const bool apply = s && s->apply == 1 && s->chosen != get(SYS_DATA_THEME);
    const int32_t chosen = s ? s->chosen : 0;
    free_state(s);
    if (!apply) return;
    sys_data_set_theme(chosen);
    qn_settings_dialogs_svc().restart_main();
}

}  // namespace

qn_touch_dialog* qn_settings_theme_dialog_show(void*, qn_activity* activity) {
    auto* s = new (std::nothrow) qn_settings_theme_state{get(SYS_DATA_THEME), 0};
    return open(kName, activity, s, free_state, on_create, on_close);
}
