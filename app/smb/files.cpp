// The readers of the platform's result files, the paths built from their texts, and the
// explorer key of a share. Servers on the network choose their share names and the platform
// writes what they say: only a dotted IPv4 ip and a plain share name ever go into a path.
#include <cstdio>
#include <cstring>

#include "app/smb/smb.h"
#include "quarn/fs/fs.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"
#include "quarn/unicode/unicode.h"

namespace {

constexpr const char* kServers = "..\\..\\data\\result\\samba_list.txt";
constexpr const char* kSharesBase = "..\\..\\data\\result\\samba_shares";
constexpr int32_t kLineBytes = 260;  // 259 characters a line

// "ip:<ip>|name:<name>|": the ip up to the first "|", the name from right after it.
bool parse_server(const char* line, smb_login& row) {
    if (std::strncmp(line, "ip:", 3) != 0) return false;
    const char* ip = line + 3;
    const char* bar = std::strchr(ip, '|');
    if (!bar || bar - ip >= SMB_IP_BYTES) return false;
    std::memcpy(row.ip, ip, size_t(bar - ip));
    if (std::sscanf(bar + 1, "name:%259[^|]", row.name) != 1) return false;
    return row.name[0] != 0 && smb_is_ipv4(row.ip);
}

}  // namespace

void smb_share_file(const char* ip, char* out, int32_t size) {
    if (!out || size <= 0) return;
    out[0] = 0;
    const int32_t room = size < SMB_TEXT_BYTES ? size : SMB_TEXT_BYTES;
    // Each part joins only whole, while the path stays within its width.
    for (const char* part : {kSharesBase, "_", ip ? ip : "", ".txt"}) {
        const size_t used = std::strlen(out);
        if (used + std::strlen(part) + 1 > size_t(room)) break;
        std::memcpy(out + used, part, std::strlen(part) + 1);
    }
}

int32_t smb_server_rows_load(qn_list* rows) {
    if (!rows) return -1;
    qn_list_clear(rows);
    smb_login search{};
    char16_t text[SMB_TEXT_BYTES] = {};
    if (qn_get_text_from_ini("explorer.ini", "search", text, SMB_TEXT_BYTES) != 0) text[0] = 0;
    qn_ucs2_to_mbcs(3, text, search.name, SMB_TEXT_BYTES);
    qn_list_append(rows, &search);
    qf_file* f = qfopen(kServers, "r");
    if (!f) return 0;
    char line[kLineBytes];
    while (qfgets(line, sizeof line, f)) {
        smb_login row{};
        if (parse_server(line, row)) qn_list_append(rows, &row);
    }
    qfclose(f);
    return 0;
}

int32_t smb_share_rows_load(qn_list* rows, const char* ip) {
    if (!rows || !smb_is_ipv4(ip)) return 0;
    char path[SMB_TEXT_BYTES];
    smb_share_file(ip, path, sizeof path);
    qf_file* f = qfopen(path, "r");
    if (!f) return 0;
    char line[kLineBytes];
    while (qfgets(line, sizeof line, f)) {
        smb_login row{};
        std::snprintf(row.ip, sizeof row.ip, "%s", ip);
        // A line without ";" keeps the rest, its line end too; an empty name stays a row.
        std::sscanf(line, "name:%259[^;]", row.name);
        if (smb_is_share_name(row.name)) qn_list_append(rows, &row);
    }
    qfclose(f);
    return 0;
}

int32_t smb_explorer_key(const smb_login* row, char16_t* out, int32_t units) {
    if (!out || units <= 0) return -1;
    out[0] = 0;
    if (!row || !smb_is_ipv4(row->ip) || !smb_is_share_name(row->name)) return -1;
    char16_t name[SMB_TEXT_BYTES] = {}, ip[SMB_IP_BYTES] = {};
    qn_utf8_to_utf16(row->name, name, SMB_TEXT_BYTES);
    qn_utf8_to_utf16(row->ip, ip, SMB_IP_BYTES);
    const int32_t room = units < SMB_TEXT_BYTES ? units : SMB_TEXT_BYTES;
    int32_t used = 0;
    for (const char16_t* part : {u"d:\\", static_cast<const char16_t*>(name), u"_",
                                 static_cast<const char16_t*>(ip), u"\\*"}) {
        const int32_t n = int32_t(std::char_traits<char16_t>::length(part));
        if (used + n + 1 > room) {
            out[0] = 0;  // a cut key would name another folder
            return -1;
        }
        std::memcpy(out + used, part, size_t(n) * sizeof(char16_t));
        used += n;
        out[used] = 0;
    }
    return 0;
}
