// Network shares: the saved share logins (kept in memory and in "samba_password"), the readers of
// the platform's result files, the server list "vg_listview_smb", the share list
// "vg_listview_share" and the explorer on a mounted share. The platform's SMB service answers
// through result files and the system message thread's reports; its screens run on the GUI
// thread, and the thread's callbacks reach them through the one-shot timer 27.
#pragma once

#include <cstdint>

struct qn_activity;
struct qn_list;

enum : int32_t {
    SMB_IP_BYTES = 16,
    SMB_TEXT_BYTES = 260,
    SMB_LOGIN_BYTES = 800,
    SMB_TIMER = 27,
    SMB_CONTEXT_KEY = 15,
};

// One server and its login, as the file stores it and as both lists show it (a share row
// carries the share's name in `name`). The last word held a pointer on the device; it is
// written 0 and ignored when read.
struct smb_login {
    char ip[SMB_IP_BYTES];
    char name[SMB_TEXT_BYTES];
    char user[SMB_TEXT_BYTES];
    char password[SMB_TEXT_BYTES];
    int32_t unused;
};
static_assert(sizeof(smb_login) == SMB_LOGIN_BYTES, "a share login is 800 bytes on file");

// The saved-login list lives from start-up to shutdown (created before the system message
// thread starts, destroyed after it stopped). Every call below takes its lock.
void smb_list_init(void);
void smb_list_done(void);
// Adds the login (1 when one for its ip existed: its user and password are updated and the
// file rewritten only when one of them changed; 0 when it was added and the file rewritten).
int32_t smb_list_save_login(const smb_login* login);
int32_t smb_list_has_login(const smb_login* ip);
// A copy of the saved login of that ip: 1, or 0 (and `out` zeroed) when there is none.
int32_t smb_list_find_login(const smb_login* ip, smb_login* out);
// The shares mounted in this run, by the row's ip and name: add answers 1 when it was already
// recorded, 0 when it was added or the server has no login; has answers 1 when recorded.
int32_t smb_list_add_share(const smb_login* row);
int32_t smb_list_has_share(const smb_login* row);
void smb_list_remove_share(const smb_login* row);
// Wi-Fi lost: every login and its shares leave memory; the file stays.
void smb_list_clear_shares(void);
// Wi-Fi found: the shares of every saved login not in memory are asked for again.
void smb_list_replay_logins(void);
// Rewrites "samba_password" from the logins in memory: 0, or -1 (the old file kept).
int32_t smb_list_write(void);
// The number of logins in memory.
int32_t smb_list_count(void);

// Fills `rows` (smb_login items): the search row, then a row per server of "samba_list.txt";
// -1 without a list, else 0.
int32_t smb_server_rows_load(qn_list* rows);
// Appends a row per share of the server's share file; 0.
int32_t smb_share_rows_load(qn_list* rows, const char* ip);

// Texts that go into a path: a dotted IPv4 address, and a share name without "\", "/" or ":"
// that is not "." or "..".
bool smb_is_ipv4(const char* ip);
bool smb_is_share_name(const char* name);
// The share file of a server: "..\..\data\result\samba_shares_<ip>.txt" (at most 259 bytes).
void smb_share_file(const char* ip, char* out, int32_t size);
// The explorer key of a share, "d:\<share>_<ip>\*" (at most 259 units): 0, or -1 for a row
// whose ip or name may not go into a path.
int32_t smb_explorer_key(const smb_login* row, char16_t* out, int32_t units);

// The lists, opened afresh each time so that they show the newest result files.
void smb_open_server_list(qn_activity* activity);
void smb_open_share_list(qn_activity* activity);
// Fills the list slots and registers the screen "smb" (at start-up).
void qn_smb_install(void);
// The rows of the list last loaded (0 server list, 1 share list): count and a copy of row n.
int32_t qn_smb_row_count(int32_t list);
int32_t qn_smb_row(int32_t list, int32_t row, smb_login* out);
// A tap on row n of the server list or the share list: 1.
int32_t qn_smb_server_tap(qn_activity* activity, int32_t row);
int32_t qn_smb_share_tap(qn_activity* activity, int32_t row);

// The login screen "vg_smb_login_orlo" (layout "orlo_smb_login") for the server of the row under
// context key 15: user and password with the keyboard, then a share request under the
// "logining" wait; on success it closes and the share list opens. `value` is kept, unread.
struct qn_smb_login;
qn_smb_login* qn_smb_login_create(qn_activity* activity, const char* layout, int32_t value);
// Closes the keyboard and the screen (also its live-view destroy function): 0, -1 for null.
int32_t qn_smb_login_destroy(qn_smb_login* screen);
