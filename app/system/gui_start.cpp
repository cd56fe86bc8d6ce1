// The GUI's start-up and shutdown inside the data and GUI part: code pages, theme package and
// configuration, font and widget classes, GUI fonts, the dialog list, both activities, the GUI
// queue and the key thread; and the run of the activities with the manager-running flag.
#include "app/charge/charge.h"
#include "app/gui_message/gui_message.h"
#include "app/main/main_activity.h"
#include "app/music/lyrics.h"
#include "app/music/music.h"
#include "app/system/system.h"
#include "quarn/activity/activity.h"
#include "quarn/graphics/graphics.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/input/input.h"
#include "lists/listview/listview.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/unicode/unicode.h"
#include "quarn/widgets/widgets.h"
#include "quarn/window/window.h"

namespace {

// Brings the GUI up, runs its activities and takes it down again. qn_gui_init registers fonts,
// activities and widget classes first, then creates the activity manager and the message queue,
// and starts input last because input is given that queue. qn_gui_done begins at the other end:
// input stops, the manager and queue go, and only then are the classes and fonts withdrawn.
// qn_gui_run_activities belongs between the two.
constexpr const char* kTag = "qn_guimain";

void register_widgets() {
    qn_viewgroup_register();
    qn_imageview_register();
    qn_textview_register();
    qn_imagebutton_register();
    qn_progress_bar_register();
    qn_keyboardview_register();
    qn_adjust_bar_register();
    // The digits are loaded before the class that draws with them is registered;
    // unregister_widgets frees them only after that class is gone.
    qn_numview_load_digits();
    qn_numview_register();
    qn_loadview_register();
}

void unregister_widgets() {
    qn_keyboardview_unregister();
    qn_numview_unregister();
    qn_loadview_unregister();
    qn_numview_free_digits();
    qn_adjust_bar_unregister();
    qn_imagebutton_unregister();
    qn_progress_bar_unregister();
    qn_imageview_unregister();
    qn_textview_unregister();
    qn_viewgroup_unregister();
}

}  // namespace

void qn_gui_init(qn_system* system) {
    qn_converts_init();
    // The theme is mounted before its configuration is loaded, and unmounted near the very end of
    // qn_gui_done.
    sys_data_theme_mount();
    qn_theme_config_load();
    qn_font_log_register();
    qn_font_ft2_register();
    qn_font_def_register();
    qn_activity_main_register();
    qn_activity_charge_register();
    qn_guimain_init_fonts();
    register_widgets();
    qn_dialog_list_create();
    qn_lyric_view_register();
    qn_id3msg_view_register();
    qn_touch_listview_register();
    qn_log_debug(kTag, "qn_topbar_init\n");
    qn_activity_mng_create();
    qn_log_debug(kTag, "qn_activity_mng_init\n");
    qn_messager* queue = qn_gui_queue_create();
    qn_ial_init(queue);
    // A null `system` is accepted: the queue still exists and serves input, but is not published.
    if (system) system->gui_queue = queue;
    qn_log_debug(kTag, "qn_ial_init\n");
}

void qn_gui_done(qn_system* system) {
    // Must precede qn_gui_queue_destroy, since input was started with that queue.
    qn_ial_done();
    qn_log_debug(kTag, "qn_ial_done\n");
    qn_activity_mng_free();
    qn_log_debug(kTag, "qn_activity_mng_done\n");
    qn_gui_queue_destroy();
    // Cleared so that `system` does not keep pointing to a destroyed queue.
    if (system) system->gui_queue = nullptr;
    qn_log_debug(kTag, "qn_messager_close\n");
    qn_id3msg_view_unregister();
    qn_lyric_view_unregister();
    qn_dialog_list_destroy();
    unregister_widgets();
    qn_guimain_free_fonts();
    qn_activity_main_unregister();
    qn_activity_charge_unregister();
    qn_font_log_unregister();
    qn_font_ft2_unregister();
    qn_font_def_unregister();
    qn_touch_listview_unregister();
    sys_data_theme_unmount();
    qn_converts_done();
}

int32_t qn_gui_run_activities(qn_system* system) {
    qn_gui_set_manager_running(1);
    // Returns when the manager's run ends; the result is held so that the flag can drop to 0
    // before the caller gets it.
    const int32_t result = qn_activity_mng_run(system);
    qn_gui_set_manager_running(0);
    return result;
}
