// The sound-tuning effect is heard through the engine: the player hands the device layer's
// tuning calls to the engine binding's tuning stage. Registering replays what the device layer
// was told before the player started.
#include "app/music/music_private.h"
#include "audio/audio.h"
#include "quarn/device/device.h"

namespace {

const qn_vsef_hooks kTuningHooks = {
    .set_values = [](const int32_t* offsets, int32_t range) { av_set_tuning(offsets, range); },
    .set_enable = [](int32_t on) { av_set_tuning_enable(on); },
    .set_preset = [](int32_t preset) { av_set_tuning_preset(preset); },
};

}  // namespace

void qn_music_player_install_tuning(void) { system_if_set_vsef_hooks(&kTuningHooks); }
