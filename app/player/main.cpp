// The player program: the log, the host window, then the system on this same thread.
#include "app/system/system.h"
#include "quarn/host/host.h"

int main() {
    qn_log_open("stdout");
    qn_window_init(360, 480);
    system_main_thread();
    qn_window_done();
    qn_log_close();
    return 0;
}
