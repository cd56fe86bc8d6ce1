// The system main thread as it stands before the activities exist: platform start, the settings
// record and the audio engine, an idle screen, the host loop until power-off (the power key, or SIGINT/SIGTERM), the
// settings saved, platform end.
#include <vector>

#include "quarn/activity/activity.h"
#include "quarn/audio/audio.h"
#include "quarn/guiservices/guiservices.h"
#include "quarn/platform/platform.h"

namespace {

constexpr uint32_t kIdleBackground = 0xFF101216;

void show_idle_screen() {
    std::vector<uint32_t> pixels(360 * 480, kIdleBackground);
    qn_blit_rect rect = {0, 0, 360, 480, pixels.data(), 0, 360 * 4, 0};
    qn_display_flush(0, 1, &rect);
}

// The power key's release stands for the power-off message until the GUI message queue runs.
bool power_key_released(qn_event_win32* source) {
    qn_input_event* ev = source ? source->get_event(source) : nullptr;
    return ev && ev->type == QN_INPUT_KEY && (uint32_t(ev->value2) & QN_KEY_POWER);
}

}  // namespace

int32_t qn_system_nop(int32_t, int32_t) { return 0; }

void system_main_thread(void) {
    qn_os_init();
    qn_thread_set_name("system_main_thread");
    qn_platform_init();
    sys_data_init();
    // Interim: the real start-up loads the engine at this point too; it goes on whatever the
    // loader answers.
    sa_library_load("./OrloMusicD.dll");
    auto* source =
        static_cast<qn_event_win32*>(qn_class_create_object(QN_CLASS_EVENT_SOURCE, nullptr));
    show_idle_screen();
    wmt_event event{};
    while (!qn_host_take_stop_request()) {
        qn_display_poll_event(&event);
        if (power_key_released(source)) break;
    }
    qn_class_destroy_object(source);
    sys_data_deinit();
    sa_library_unload();
    qn_platform_done();
    qn_os_done();
}
