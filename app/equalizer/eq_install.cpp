// Start-up wiring: the settings store reads and writes the file and re-applies the preset when
// the switch changes; the player re-applies it at every track open; the settings side menu
// opens the screen by name.
#include "app/equalizer/eq_private.h"
#include "app/music/music.h"
#include "app/settings/settings.h"
#include "quarn/sysdata/sysdata.h"

void qn_equalizer_install(void) {
    sys_data_hooks hooks{};
    hooks.qn_set_equalizer = [](int32_t type) { qn_set_equalizer(type); };
    hooks.qn_equalizer_read_file = qn_equalizer_read_file;
    hooks.qn_equalizer_write_file = qn_equalizer_write_file;
    sys_data_install_hooks(&hooks);
    qn_music_player_set_track_open_hook([] { qn_set_equalizer(int32_t(sys_data_get(SYS_DATA_EQ_TYPE))); });
    qn_settings_register_screen("orlo_equalizer", [](qn_activity* activity, const char* name) {
        return qn_eq_title_create(activity, name) ? int32_t(1) : int32_t(0);
    });
}
