// The player program: the stop signals, the log, the host window, then the system on this
// same thread.
#include "app/system/system.h"
#include "quarn/host/host.h"

int main() {
    // Before anything else, so that SIGINT or SIGTERM during start-up still ends in a clean stop.
    qn_host_install_stop_signals();
    qn_log_open("stdout");
    qn_window_init(360, 480);
    system_main_thread();
    qn_window_done();
    qn_log_close();
    return 0;
}
