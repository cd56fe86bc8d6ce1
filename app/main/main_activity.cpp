// The main activity class: its slots, the registry lock of its list views, the two start modes
// and its on_destroy, which closes every live view (bounded, so a destroy function that fails
// to remove its entry cannot loop forever).
#include <cstdio>
#include <cstring>

#include "app/launcher/launcher.h"
#include "app/main/main_activity.h"
#include "app/music/music.h"
#include "app/playing_plane/playing_plane.h"
#include "app/pull_menu/pull_menu.h"
#include "app/settings/settings.h"
#include "app/tabbar/tabbar.h"
#include "app/topbar/topbar.h"
#include "lists/listview/listview.h"
#include "quarn/sysdata/sysdata.h"

namespace {

constexpr const char* kTag = "qn_activity_main";
// The class description carries this counter's address; unregistering is refused while it is above
// zero.
int32_t g_live = 0;

// An unchecked cast: it holds only for objects of this class, which is why registry_of compares
// on_create before using it.
qn_activity_main* main_of(qn_activity* a) { return static_cast<qn_activity_main*>(a); }

// Nothing is left to do here, since on_destroy releases what the activity holds.
int32_t destruct(void*) { return 0; }

const qn_class_desc kClass = {
    .name = "qn_activity_main",
    .parent = "qn_activity",
    .kind = QN_CLASS_ACTIVITY,
    .size = int32_t(sizeof(qn_activity_main)),
    .live = &g_live,
    .reserved = 0,
    .construct = qn_activity_main_construct,
    .destruct = destruct,
};

bool theme_has_pull_down() { return sys_data_get(SYS_DATA_THEME) == 0; }

// Clearing the resume flag makes a later qn_activity_main_resume return -1, so the language choice
// of a first run is not followed by a resumed track.
void first_run(qn_activity_main* a) {
    qn_language_listview_open(a);
    sys_data_set(SYS_DATA_BREAKPOINT_RESUME, 0);
}

void create_menus(qn_activity_main* a) {
    qn_pull_up_menu_create(a, "orlo_pull_up_menu");
    if (theme_has_pull_down()) qn_pull_down_menu_create(a, "orlo_pull_down_menu");
}

// The registry of the main activity only; other activities keep none.
qn_listview_entry* registry_of(qn_activity* a) {
    // The on_create slot serves as the type test. A null head.next means the registry is not set
    // up yet or has been torn down; an empty registry points to itself instead.
    if (a->on_create != qn_activity_main_on_create) return nullptr;
    qn_activity_main* m = main_of(a);
    return m->registry_head.next ? &m->registry_head : nullptr;
}

// Locking goes through the activity's own function pointers, so these must be set by
// qn_activity_main_init_registry before a hook is used.
const qn_listview_registry_hooks kRegistryHooks = {
    .head = registry_of,
    .lock = [](qn_activity* a) { return main_of(a)->lock(main_of(a)); },
    .unlock = [](qn_activity* a) { return main_of(a)->unlock(main_of(a)); },
};
}  // namespace

int32_t qn_activity_main_register(void) {
    qn_class_register(&kClass);
    qn_listview_registry_set_hooks(&kRegistryHooks);
    return 0;
}

// Returns -5 and changes nothing while activities are alive, because their class description and
// hooks are still in use.
int32_t qn_activity_main_unregister(void) {
    if (g_live > 0) {
        qn_log_warn(kTag, "Can't unload %d.\n", g_live);
        return -5;
    }
    qn_class_unregister(&kClass);
    qn_listview_registry_set_hooks(nullptr);
    return 0;
}

int32_t qn_activity_main_construct(void* object) {
    auto* a = static_cast<qn_activity*>(object);
    a->on_create = qn_activity_main_on_create;
    a->on_destroy = qn_activity_main_on_destroy;
    a->loop = qn_activity_main_loop;
    a->run = qn_activity_main_run;
    return 0;
}

// The steps go through the object's slots, so a replaced slot takes effect here. Their results are
// ignored: on_destroy runs even if the loop gave up for want of a screen.
int32_t qn_activity_main_run(qn_activity* a, intptr_t, intptr_t) {
    a->on_create(a);
    a->loop(a);
    a->on_destroy(a);
    return 0;
}

qn_activity* qn_activity_main_loop(qn_activity* a) {
    if (!a->screen) {
        qn_log_error(kTag, "code line=%d!", __LINE__);
        return nullptr;
    }
    return qn_activity_loop(a);
}

int32_t qn_activity_registry_lock(qn_activity_main* a) {
    // This read happens before the mutex is held and decides only whether a debug line is written.
    if (a->lock_depth > 0) qn_log_debug(kTag, "lock!!\n");
    qn_mutex_lock(a->registry_lock, QN_WAIT_FOREVER);
    ++a->lock_depth;
    return 0;
}

int32_t qn_activity_registry_unlock(qn_activity_main* a) {
    // The depth changes only while the mutex is held: it is raised after locking and lowered
    // before unlocking.
    --a->lock_depth;
    return qn_mutex_unlock(a->registry_lock);
}

void qn_activity_main_init_registry(qn_activity_main* a) {
    a->registry_lock = qn_mutex_create(1);
    a->lock = qn_activity_registry_lock;
    a->unlock = qn_activity_registry_unlock;
    // An empty ring is a head linked to itself, so inserting and removing entries needs no special
    // case for the first or last.
    a->registry_head.next = a->registry_head.prev = &a->registry_head;
    qn_listview_registry_set_hooks(&kRegistryHooks);
}

// The registry and its lock are set up first, so that they are ready before the layout is loaded
// and list views are opened.
int32_t qn_activity_main_on_create(qn_activity* activity) {
    qn_activity_main* a = main_of(activity);
    const intptr_t theme = sys_data_get(SYS_DATA_THEME);
    qn_activity_main_init_registry(a);
    char layout[64];
    // Layout folders count from 1 while the stored theme counts from 0: theme 0 loads
    // z:\layout\theme1\main.json.
    std::snprintf(layout, sizeof layout, "z:\\layout\\theme%d\\main.json", int(theme + 1));
    qn_activity_on_create(a, layout);
    char mode[QN_CONTEXT_START_MODE_BYTES] = "";
    qn_context_get(QN_CONTEXT_START_MODE, mode, int32_t(sizeof mode));
    // Only the exact text "launcher" chooses the launcher; an empty or unknown mode starts the
    // player.
    if (std::strcmp(mode, "launcher") == 0)
        qn_activity_main_show_launcher(a);
    else
        qn_activity_main_show_player(a);
    if (a->intent.arg && std::strcmp(a->intent.arg, "usb_insert") == 0) {
        qn_gui_usb_message(0);
        qn_log_debug(kTag, "recall usb insert\n");
    }
    return 0;
}

void qn_activity_main_show_launcher(qn_activity_main* a) {
    qn_launcher_create(a, "orlo_launcher");
    qn_launcher_index_create(a, "orlo_launcher_index");
    create_menus(a);
    if (sys_data_get(SYS_DATA_FIRST_RUN) == 1) first_run(a);
}

// The playing plane must exist before the top bar can be attached to its view, and the attachment
// is skipped if there is no view. A first run ends after the menus, with no resume and no list
// restored.
void qn_activity_main_show_player(qn_activity_main* a) {
    qn_icon_create(a, "orlo_icon");
    qn_settings_create(a, "orlo_settings");
    qn_module_label_create(a, "orlo_module_label");
    // The side menu rests a tenth of the tab bar's x away, 20 pixels left of home.
    qn_settings_set_geometry(a, WMT_GEOM_X);
    qn_playing_plane_set_page_drag(qn_module_label_on_scroll);
    a->playing_plane = qn_playing_plane_view_create(a, "orlo_playing_plane");
    if (wmt_view* view = qn_playing_plane_get_view(a->playing_plane))
        qn_topbar_attach(a, "topbar", view);
    create_menus(a);
    if (sys_data_get(SYS_DATA_FIRST_RUN) == 1) {
        first_run(a);
        return;
    }
    // The key starts empty because resume may leave it untouched; the restore then falls back to
    // the "all" list.
    char16_t key[QN_LIST_KEY_UNITS] = {};
    const int32_t index = qn_activity_main_resume(key);
    qn_activity_main_restore_lists(a, key, index);
}

// The views are closed while the registry and its lock still work. Then the leftover entries are
// freed, the head is cleared so registry_of answers null, and the mutex goes. The base destroy
// comes last because the steps before it still use the object.
int32_t qn_activity_main_on_destroy(qn_activity* activity) {
    qn_activity_main* a = main_of(activity);
    qn_activity_close_all_live(a, kTag);
    // The registry never owns its list views: only the entries left are freed.
    for (qn_listview_entry* e = a->registry_head.next; e && e != &a->registry_head;) {
        // The successor is read before the entry is freed, as the entry cannot be touched
        // afterwards.
        qn_listview_entry* next = e->next;
        qn_free(e);
        e = next;
    }
    a->registry_head.next = a->registry_head.prev = nullptr;
    if (a->registry_lock) qn_mutex_destroy(a->registry_lock);
    a->registry_lock = nullptr;
    qn_activity_destroy(a);
    return 0;
}
