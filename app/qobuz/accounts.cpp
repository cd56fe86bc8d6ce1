// The accounts' shared services. Credentials files keep the layout the login screen reads (two
// 260-byte NUL-padded fields) but are created readable by their owner only, and no password ever
// reaches a log line.
#include "app/qobuz/accounts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "quarn/fs/fs.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/system_record.h"
#include "quarn/host/host.h"
#include "quarn/system/utf.h"

namespace {

// Moves account names and passwords between the credentials files, one in-memory copy per service
// and the callers' buffers, and vets a playback address before the player gets it. Files and
// in-memory fields are both indexed by `account_service`, so the file table must keep the enum's
// order. The in-memory fields have a lock of their own, separate from `accounts_lock()`. For an
// address, `account_address_usable` comes first and posts the notice on failure;
// `account_write_url` expects one that passed.
constexpr int32_t kFieldBytes = 260;
constexpr int32_t kLoginBytes = 264;
constexpr int32_t kUrlUnits = 1024;

const char* const kLoginFiles[2] = {"z:\\tidal_info", "z:\\qobuz_info"};

struct login_fields {
    char user[kLoginBytes];
    char password[kLoginBytes];
};
login_fields g_login[2];
std::mutex g_login_lock;

// False also when the mapping succeeds but leaves an empty path, so no caller opens an empty file
// name.
bool host_path(account_service service, char* out, int32_t size) {
    return qf_map_host_path(out, kLoginFiles[service], size) == 0 && out[0] != 0;
}

// Zero-fills the whole field, then copies at most `room - 1` bytes: the result is terminated and
// nothing of an earlier, longer text remains. A null `from` gives an empty field.
void copy_field(char* to, const char* from, int32_t room) {
    std::memset(to, 0, size_t(room));
    if (from != nullptr) std::strncpy(to, from, size_t(room - 1));
}

}  // namespace

std::mutex& accounts_lock() {
    static std::mutex lock;
    return lock;
}

qn_system* accounts_system() { return qn_system_get(); }

// Leaves both outputs untouched when the path can't be mapped or the file can't be opened, so the
// caller must initialise them. Otherwise each output receives a full 260 bytes.
void account_read_login_file(account_service service, char* user, char* password) {
    char path[1024];
    if (!host_path(service, path, sizeof path)) return;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return;
    // A short file yields what it holds; the rest of both fields reads as empty.
    char record[2 * kFieldBytes] = {};
    const size_t got = std::fread(record, 1, sizeof record, file);
    std::fclose(file);
    (void)got;
    // Terminates both fields at offsets 259 and 519, whatever the file held there.
    record[kFieldBytes - 1] = record[2 * kFieldBytes - 1] = 0;
    std::memcpy(user, record, kFieldBytes);
    std::memcpy(password, record + kFieldBytes, kFieldBytes);
    std::memset(record, 0, sizeof record);
}

void account_write_login_file(account_service service, const char* user, const char* password) {
    char path[1024];
    if (!host_path(service, path, sizeof path)) return;
    char record[2 * kFieldBytes];
    copy_field(record, user, kFieldBytes);
    copy_field(record + kFieldBytes, password, kFieldBytes);
    // O_TRUNC empties the old file before the write, so a failed write leaves a short file, whose
    // missing bytes the reader takes as zero.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);  // an older file may have been made readable by others
        const ssize_t wrote = ::write(fd, record, sizeof record);
        if (wrote != ssize_t(sizeof record)) qn_log_error("account", "login file not written\n");
        ::close(fd);
    }
    std::memset(record, 0, sizeof record);
}

void account_set_login(account_service service, const char* user, const char* password) {
    std::lock_guard<std::mutex> hold(g_login_lock);
    copy_field(g_login[service].user, user, kLoginBytes);
    copy_field(g_login[service].password, password, kLoginBytes);
}

// Copies all 264 bytes of a field, four more than the file reader writes, so an output needs that
// much room. A null pointer skips its field.
void account_get_login(account_service service, char* user, char* password) {
    std::lock_guard<std::mutex> hold(g_login_lock);
    if (user != nullptr) std::memcpy(user, g_login[service].user, kLoginBytes);
    if (password != nullptr) std::memcpy(password, g_login[service].password, kLoginBytes);
}

void account_copy_unterminated(char* destination, const char* text, int32_t room) {
    if (text == nullptr) return;
    const size_t n = std::strlen(text);
    std::memcpy(destination, text, n < size_t(room) ? n : size_t(room));
}

int32_t account_check_url(const char* url, int32_t status) {
    // The player needs a terminated address: one that can't end inside the buffer is refused
    // rather than handed over cut.
    const int32_t needed = qn_utf8_to_utf16(url, nullptr, 0);
    if (needed < 0 || needed > kUrlUnits) {
        qn_gui_post_message_ex(QN_MSG_LOAD_FAIL, 0, status);
        return -1;
    }
    return 0;
}

void account_write_url(const char* url, char16_t* destination) {
    int32_t room = int32_t(2 * std::strlen(url) + 4);
    if (room > kUrlUnits) {
        qn_log_error("account", "the http url is too long (>1024)\n");
        room = kUrlUnits;
    }
    qn_utf8_to_utf16(url, destination, room);
}

bool account_address_usable(const char* url, int32_t status) {
    // A null address with status 200 returns false without any notice, because
    // `account_report_failure` stays silent for 200.
    if (url == nullptr) {
        account_report_failure(status);
        return false;
    }
    return account_check_url(url, status) == 0;
}

void account_report_failure(int32_t status) {
    if (status >= 5001 && status <= 5003)
        qn_gui_post_message_ex(QN_MSG_TIDAL_SUBSCRIPTION, 0, status);
    else if (status != 200)
        qn_gui_post_message_ex(QN_MSG_LOAD_FAIL, 0, status);
}
