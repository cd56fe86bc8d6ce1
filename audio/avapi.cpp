// The thin playback layer: the player's open, play, pause, seek, close, fade, gapless,
// notification and equalizer requests as engine calls, each logged under "old_avapi".
#include "audio/audio.h"
#include "quarn/host/host.h"
#include "quarn/system/utf.h"

namespace {

constexpr const char* kTag = "old_avapi";
// av_open ORs these bits into whatever flags the options carry, so a caller can add flags but
// cannot clear these.
constexpr int32_t kAlwaysFlags = 0xA0;
constexpr int32_t kSeekFadeTime = 300;

}  // namespace

// Returns the engine instance, or 0 when sa_render reports an error; the code itself goes to error
// when that pointer is given, and a success writes 0 there. While no library is loaded sa_render
// answers -1, so the result is 0 and error holds -1.
int32_t av_open(const char16_t* path, const char* source, const av_render_options* options,
                int32_t* error) {
    sa_render_arg arg{};
    arg.flags = kAlwaysFlags | (options ? options->flags : 0);
    arg.track = options ? options->track : -1;
    // A start of 0 leaves SA_RENDER_START clear and both bounds at zero; a start of 90000 sets the
    // flag, start = 90000 and end = -1.
    if (options && options->start_ms != 0) {
        arg.flags |= SA_RENDER_START;
        arg.start = options->start_ms;
        arg.end = -1;
    }
    // One line an open, naming what is opened: how often a file was opened can be counted.
    char narrow[1024] = {};
    // The narrow copy serves the log line alone; sa_render receives the UTF-16 path as given.
    if (path) qn_utf16_to_utf8(path, narrow, int32_t(sizeof narrow));
    qn_log_debug(kTag, "av_open %s %s\n", source ? source : "", narrow);
    int32_t err = sa_render(source, path, &arg);
    if (error) *error = err;
    if (err != 0) {
        qn_log_error(kTag, "Render failed: err = %d\n", err);
        return 0;
    }
    qn_log_debug(kTag, "arg.inst = 0x%08x\n", uint32_t(arg.inst));
    return arg.inst;
}

int32_t av_play(void) {
    qn_log_debug(kTag, "sa_play\n");
    return sa_control(SA_CTRL_PLAY, 0, nullptr);
}

int32_t av_pause(int32_t flag) {
    qn_log_debug(kTag, "sa_pause\n");
    return sa_control(SA_CTRL_PAUSE, flag ? 1 : 0, nullptr);
}

int32_t av_seek(int32_t ms) {
    qn_log_debug(kTag, "sa_seek\n");
    return sa_control(SA_CTRL_SEEK, ms, nullptr);
}

int32_t av_close(void) {
    qn_log_debug(kTag, "SA_CLOSE: close a file.\n");
    return sa_control(SA_CTRL_CLOSE, 0, nullptr);
}

int32_t av_stop(void) {
    qn_log_debug(kTag, "sa_stop\n");
    return sa_control(SA_CTRL_CLOSE, 0, nullptr);
}

int32_t av_get_state(void) {
    // Starts at 0 because sa_control leaves the pointer untouched while no library is loaded, so
    // the state then reads 0.
    int32_t word = 0;
    sa_control(SA_CTRL_STATE, 0, &word);
    return word;
}

int32_t av_set_notify(sa_notify_fn callback, void* context) {
    qn_log_debug(kTag, "av_set_notify\n");
    return sa_control(SA_CTRL_NOTIFY, reinterpret_cast<intptr_t>(callback), context);
}

int32_t av_set_gapless(int32_t on) {
    qn_log_debug(kTag, "av_set_gapless = %d\n", on);
    return sa_control(SA_CTRL_GAPLESS, on, nullptr);
}

int32_t av_set_fade(int32_t seek_fade, int32_t track_fade) {
    qn_log_debug(kTag, "seek_fade = %d track_fade = %d\n", seek_fade, track_fade);
    sa_control(SA_CTRL_TRACK_FADE, track_fade, nullptr);
    sa_control(SA_CTRL_SEEK_FADE, seek_fade, nullptr);
    // The fade time follows the seek fade alone: av_set_fade(1, 0) sends 300, av_set_fade(0, 1)
    // sends 0.
    sa_control(SA_CTRL_FADE_TIME, seek_fade != 0 ? kSeekFadeTime : 0, nullptr);
    return 0;
}

int32_t av_set_equalizer_enable(int32_t on) {
    if (!on) qn_log_debug(kTag, "sa_equalizer_off\n");
    return sa_equalizer_set_enable(on ? 1 : 0);
}

// Setting gains also switches the equalizer on, and the result is that of the switch. A non-null
// pointer must lead to ten floats, since an active recorder reads that many.
int32_t av_set_equalizer_gain(const float* gains) {
    sa_equalizer_set_gain(gains);
    return sa_equalizer_set_enable(1);
}

int32_t av_equalizer_get_gain(intptr_t word) {
    qn_log_debug(kTag, "av_equalizer_get_gain\n");
    return sa_equalizer_get_gain(word);
}

int32_t av_set_tuning(const int32_t* offsets, int32_t range) {
    if (!offsets) return SAE_ARG;
    sa_tuning tuning{};
    for (int32_t i = 0; i < SA_TUNING_SLIDERS; ++i) tuning.offsets[i] = offsets[i];
    tuning.range = range;
    // The record lives in this stack frame, so the pointer is good only until this function
    // returns.
    return sa_control(SA_CTRL_TUNING, 0, &tuning);
}

int32_t av_set_tuning_enable(int32_t on) { return sa_control(SA_CTRL_TUNING_ENABLE, on ? 1 : 0, nullptr); }

int32_t av_set_tuning_preset(int32_t preset) { return sa_control(SA_CTRL_TUNING_PRESET, preset, nullptr); }
