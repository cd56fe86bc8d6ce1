// INTERIM: the least the start-up and the main activity need of the network shares; each call is logged
// under the tag "interim" (tests read the order from the log). Its own work replaces this file.
#include "app/network/network.h"
#include "quarn/host/host.h"

void smb_list_init(void) {
    qn_log_debug("interim", "smb_list_init\n");
}

void smb_list_done(void) {
    qn_log_debug("interim", "smb_list_done\n");
}

// Only the address is traced: a share login's user and password never reach the log.
void smb_list_save_login(const smb_login* login) {
    if (login) qn_log_debug("interim", "smb_list_save_login %.15s\n", login->address);
}

void smb_list_clear_shares(void) { qn_log_debug("interim", "smb_list_clear_shares\n"); }

void smb_list_replay_logins(void) { qn_log_debug("interim", "smb_list_replay_logins\n"); }
