// The player program: the stop signals, the log, the host window, then the system on this
// same thread.
#include "app/system/system.h"
#include "quarn/host/host.h"

namespace {

// The loader, the sanitizer runtimes and the libraries' initialisers run for a noticeable time
// before `main` on a loaded machine. The stop handlers go in from the program's pre-initialiser,
// the first of its own code to run, so a stop from then on is a clean power-off; only one that
// comes while the loader still maps and relocates the libraries ends the process by the signal's
// default (status 143), before the program has opened or written any file.
void install_stop_signals_early() { qn_host_install_stop_signals(); }

__attribute__((section(".preinit_array"),
               used)) void (*const g_early_stop_signals)() = install_stop_signals_early;

}  // namespace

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
