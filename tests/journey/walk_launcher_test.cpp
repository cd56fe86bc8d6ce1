// The navigation walk of the home screen, the side menu's last entry, as a new user tries it: the
// launcher's screens on both its pages (FM radio and its settings, steps, the system settings
// and their language list, about, Bluetooth, the recorder and a recording's name), each left by
// Back step by step to the launcher as it was, then its music icon back to the player, whose
// tab bar answers (walk.h).
//
// Not reachable on a fresh card: the recordings list's rows and the recorder's settings (no
// recording yet).
#include "tests/journey/walk.h"

namespace {

using namespace qn_walk;

const steps kSystem = {{tap(246, 308), "qn_listview_create vg_listview_sys_set "}};
const steps kFm = {{tap(246, 160), "create wmtview=vg_radio_orlo"}};
const steps kRecorder = {{tap(246, 308), "create wmtview=vg_record_orlo"}};

const std::vector<road> kLauncherRoads = {
    on_launcher(place::launcher_first, "launcher_fm_settings",
                kFm + steps{{tap(324, 60), "create wmtview=vg_radio_settings_orlo"}}, 2),
    on_launcher(place::launcher_first, "launcher_steps",
                {{tap(114, 308), "create wmtview=vg_step_orlo"}}, 1),
    // The system settings and Bluetooth once opened under the launcher: unseen, and a tap on
    // their rows went to the launcher's icons.
    on_launcher(
        place::launcher_first, "launcher_system_language",
        kSystem + steps{{tap(150, page_row_y(0)), "qn_listview_create vg_listview_sys_set_language"}},
        2),
    on_launcher(place::launcher_second, "launcher_about",
                {{tap(114, 160), "create wmtview=vg_about_dev_orlo"}}, 1),
    on_launcher(place::launcher_second, "launcher_bluetooth",
                {{tap(114, 308), "qn_listview_create vg_listview_bt"}}, 1),
    on_launcher(place::launcher_second, "launcher_recording_name",
                kRecorder + steps{{tap(180, 240), "create wmtview=vg_record_new_name_orlo"}}, 2),
};

}  // namespace

TEST(Journey, WalkLauncher) {
    walk_journey("walk_launcher", true, [](walker& w) {
        w.open_launcher();
        if (testing::Test::HasFatalFailure()) return;
        w.walk(kLauncherRoads);
        if (testing::Test::HasFatalFailure()) return;
        // The music icon: the player again, and its tab bar answers.
        w.walk(road{"launcher_player",
                    {{"drag 40 240 300 240 300 8"},
                     {tap(114, 160), "qn_listview_create vg_listview_all all"}}});
    });
}
