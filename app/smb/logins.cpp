// The saved share logins: one per server, found by its ip text, with the shares mounted from it
// in this run. The system message thread saves, replays and clears them; the GUI thread asks
// for them; one lock guards the list, and no call into another module runs under it except the
// file writing (which touches only the file).
//
// "samba_password": a 4-byte count, then 800-byte records (ip, name, user, password, a zero
// word). Its passwords are in the clear by its format, so the file is made for its owner only
// and replaced whole through a temporary file: a failed write leaves the old one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/smb/smb.h"
#include "app/smb/smb_private.h"
#include "quarn/device/device.h"
#include "quarn/fs/fs.h"
#include "quarn/host/host.h"

namespace {

using qn_smb::terminate;

constexpr const char* kTag = "smbparse";
constexpr const char* kFile = "..\\..\\data\\result\\samba_password";

struct saved_login {
    smb_login login;
    std::vector<std::string> shares;  // mounted in this run
};

std::mutex g_lock;
std::optional<std::vector<saved_login>> g_logins;  // absent before init and after done

// The whole field is cleared first: what a longer old text left behind must not reach the file.
void cut_copy(char* to, size_t size, const char* from) {
    std::memset(to, 0, size);
    std::snprintf(to, size, "%s", from ? from : "");
}

saved_login* find(const char* ip) {
    if (!g_logins) return nullptr;
    for (saved_login& s : *g_logins)
        if (std::strncmp(s.login.ip, ip, SMB_IP_BYTES) == 0) return &s;
    return nullptr;
}


bool write_all(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// Caller holds the lock.
int32_t write_locked() {
    if (!g_logins) return -1;
    char path[1024];
    if (qf_map_host_path(path, kFile, sizeof path) != 0) return -1;
    const std::string temp = std::string(path) + ".new";
    qf_temp_note((std::string(kFile) + ".new").c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        qn_log_error(kTag, "samba_password not written\n");
        return -1;
    }
    ::fchmod(fd, 0600);  // a stale temporary file may have had other rights
    const int32_t count = int32_t(g_logins->size());
    bool ok = write_all(fd, &count, sizeof count);
    for (const saved_login& s : *g_logins) {
        if (!ok) break;
        smb_login r = s.login;
        terminate(r);
        ok = write_all(fd, &r, sizeof r);
        std::memset(&r, 0, sizeof r);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path) != 0) {
        ::unlink(temp.c_str());
        qn_log_error(kTag, "samba_password not written\n");
        return -1;
    }
    return 0;
}

}  // namespace

bool smb_is_ipv4(const char* ip) {
    if (!ip) return false;
    int32_t parts = 0;
    const char* p = ip;
    while (true) {
        int32_t digits = 0, value = 0;
        while (*p >= '0' && *p <= '9' && digits < 4) {
            value = value * 10 + (*p - '0');
            ++digits;
            ++p;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        ++parts;
        if (*p == 0) break;
        if (*p != '.' || parts == 4) return false;
        ++p;
    }
    return parts == 4 && p - ip < SMB_IP_BYTES;
}

bool smb_is_share_name(const char* name) {
    if (!name) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return std::strpbrk(name, "\\/:") == nullptr;
}

namespace qn_smb {

// Every field ends inside its width, whatever the file or the caller held.
void terminate(smb_login& r) {
    r.ip[SMB_IP_BYTES - 1] = 0;
    r.name[SMB_TEXT_BYTES - 1] = 0;
    r.user[SMB_TEXT_BYTES - 1] = 0;
    r.password[SMB_TEXT_BYTES - 1] = 0;
    r.unused = 0;
}

}  // namespace qn_smb

void smb_list_init(void) {
    qn_log_debug(kTag, "smb_list_init\n");
    std::lock_guard<std::mutex> guard(g_lock);
    g_logins.emplace();
    g_logins->reserve(8);
}

void smb_list_done(void) {
    qn_log_debug(kTag, "smb_list_done\n");
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_logins)
        for (saved_login& s : *g_logins) std::memset(&s.login, 0, sizeof s.login);
    g_logins.reset();
}

int32_t smb_list_save_login(const smb_login* login) {
    if (!login) return 0;
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_logins) return 0;
    smb_login r = *login;
    terminate(r);
    if (saved_login* s = find(r.ip)) {
        bool changed = false;
        if (std::strcmp(s->login.user, r.user) != 0) {
            cut_copy(s->login.user, SMB_TEXT_BYTES, r.user);
            changed = true;
        }
        if (std::strcmp(s->login.password, r.password) != 0) {
            cut_copy(s->login.password, SMB_TEXT_BYTES, r.password);
            changed = true;
        }
        if (changed) write_locked();
        std::memset(&r, 0, sizeof r);
        return 1;
    }
    g_logins->push_back({r, {}});
    write_locked();
    std::memset(&r, 0, sizeof r);
    return 0;
}

int32_t smb_list_has_login(const smb_login* ip) {
    if (!ip) return 0;
    std::lock_guard<std::mutex> guard(g_lock);
    return find(ip->ip) ? 1 : 0;
}

int32_t smb_list_find_login(const smb_login* ip, smb_login* out) {
    if (!out) return 0;
    std::memset(out, 0, sizeof *out);
    if (!ip) return 0;
    std::lock_guard<std::mutex> guard(g_lock);
    const saved_login* s = find(ip->ip);
    if (!s) return 0;
    *out = s->login;
    return 1;
}

int32_t smb_list_add_share(const smb_login* row) {
    if (!row) return 0;
    std::lock_guard<std::mutex> guard(g_lock);
    saved_login* s = find(row->ip);
    if (!s) return 0;
    const std::string name(row->name, strnlen(row->name, SMB_TEXT_BYTES - 1));
    for (const std::string& share : s->shares)
        if (share == name) return 1;
    s->shares.push_back(name);
    return 0;
}

int32_t smb_list_has_share(const smb_login* row) {
    if (!row) return 0;
    std::lock_guard<std::mutex> guard(g_lock);
    const saved_login* s = find(row->ip);
    if (!s) return 0;
    const std::string name(row->name, strnlen(row->name, SMB_TEXT_BYTES - 1));
    for (const std::string& share : s->shares)
        if (share == name) return 1;
    return 0;
}

void smb_list_remove_share(const smb_login* row) {
    if (!row) return;
    std::lock_guard<std::mutex> guard(g_lock);
    saved_login* s = find(row->ip);
    if (!s) return;
    const std::string name(row->name, strnlen(row->name, SMB_TEXT_BYTES - 1));
    std::erase(s->shares, name);
}

void smb_list_clear_shares(void) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_logins) return;
    for (saved_login& s : *g_logins) std::memset(&s.login, 0, sizeof s.login);
    g_logins->clear();
}

int32_t smb_list_write(void) {
    std::lock_guard<std::mutex> guard(g_lock);
    return write_locked();
}

int32_t smb_list_count(void) {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_logins ? int32_t(g_logins->size()) : 0;
}

// A damaged file replays what it holds whole: the reading stops at the first short record,
// every field is cut inside its width and a record without a dotted IPv4 ip is passed over.
void smb_list_replay_logins(void) {
    qf_file* f = qfopen(kFile, "rb");
    if (!f) return;
    int32_t count = 0;
    if (qfread(&count, sizeof count, 1, f) != 1) count = 0;
    std::vector<smb_login> wanted;
    for (int32_t i = 0; i < count; ++i) {
        smb_login r{};
        if (qfread(&r, sizeof r, 1, f) != 1) break;
        terminate(r);
        if (!smb_is_ipv4(r.ip)) {
            std::memset(&r, 0, sizeof r);
            continue;
        }
        wanted.push_back(r);
        std::memset(&r, 0, sizeof r);
    }
    qfclose(f);
    for (smb_login& r : wanted) {
        bool known = false;
        {
            std::lock_guard<std::mutex> guard(g_lock);
            known = find(r.ip) != nullptr;
        }
        if (!known) system_if_smb_get_share(r.ip, r.user, r.password);
        std::memset(&r, 0, sizeof r);
    }
}
