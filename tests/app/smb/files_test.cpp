// The saved share logins and the result-file readers over a temporary data tree: the password
// file's bytes and rights, when it is rewritten, the replay of a damaged file, the rows of the
// server and share files, and which texts may go into a path.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/smb/smb.h"
#include "quarn/system/list.h"
#include "tests/guiservices/data_root.h"

namespace {

// Runs the login store and the row readers against real files in a folder of their own. Helpers
// build zero-filled login records and lay them out as the password file does, a 4-byte count
// followed by whole records, so a test can compare bytes or plant a damaged file. What the store
// asks of the platform shows only in what it prints, which captured collects and requests reduces
// to addresses. The file tests start each time from a freshly initialised in-memory list; the path
// test needs neither list nor folder.
constexpr const char* kPasswordFile = "result/samba_password";

smb_login login(const char* ip, const char* user, const char* password) {
    // Zeroing the record first keeps the bytes behind each text zero, which the byte-for-byte
    // comparisons with the saved file depend on. The share name stays empty until a test fills it.
    smb_login r{};
    std::snprintf(r.ip, sizeof r.ip, "%s", ip);
    std::snprintf(r.user, sizeof r.user, "%s", user);
    std::snprintf(r.password, sizeof r.password, "%s", password);
    return r;
}

int32_t save(const smb_login& r) { return smb_list_save_login(&r); }

std::string bytes_of(const smb_login& r) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// The count is passed apart from the records so that a header can claim more than the file holds,
// as the replay test does.
std::string file_of(std::vector<smb_login> records, int32_t count) {
    std::string out(reinterpret_cast<const char*>(&count), 4);
    for (const smb_login& r : records) out += bytes_of(r);
    return out;
}

// gtest allows one stdout capture at a time, so f must not start another.
template <typename F>
std::string captured(F f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}

// The ip of every share request the replay made, in order.
std::vector<std::string> requests(const std::string& log) {
    std::vector<std::string> out;
    const std::string mark = "system_if_smb_get_share ip = ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        const size_t start = at + mark.size();
        out.push_back(log.substr(start, log.find(' ', start) - start));
    }
    return out;
}

// The tree is a member, so it is made before SetUp and removed after TearDown: the list is live
// only while its folder exists.
class SmbFiles : public ::testing::Test {
protected:
    void SetUp() override { smb_list_init(); }
    void TearDown() override { smb_list_done(); }
    qn_test::temp_data_root tree;
};

TEST_F(SmbFiles, SavedLoginsAreWrittenOwnerOnlyAndRewrittenOnlyOnAChange) {
    const smb_login nas = login("192.168.1.5", "guest", "pw1");
    EXPECT_EQ(smb_list_save_login(&nas), 0);
    EXPECT_EQ(save(login("192.168.1.9", "ann", "s3cret")), 0);
    // Records lie in the order they were first saved, under a count of 2.
    std::string expected = file_of({nas, login("192.168.1.9", "ann", "s3cret")}, 2);
    EXPECT_EQ(tree.read(kPasswordFile), expected);
    // The comparison is exact, so a read bit for group or others fails it as surely as a missing
    // owner bit.
    EXPECT_EQ(std::filesystem::status(tree.path(kPasswordFile)).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // The cases build on each other and must stay in this order: the third starts from the
    // guest/pw2 that the second stored.
    struct {
        const char* what;
        smb_login again;
        bool rewritten;
        smb_login stored;
    } cases[] = {
        {"same user and password", login("192.168.1.5", "guest", "pw1"), false, nas},
        {"new password keeps the user", login("192.168.1.5", "guest", "pw2"), true,
         login("192.168.1.5", "guest", "pw2")},
        {"new user", login("192.168.1.5", "bob", "pw2"), true, login("192.168.1.5", "bob", "pw2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // With the file gone, its existence after the save tells whether the save wrote it. The
        // result is 1 either way, for a server already known, against 0 for a new one.
        std::filesystem::remove(tree.path(kPasswordFile));
        EXPECT_EQ(smb_list_save_login(&c.again), 1);
        EXPECT_EQ(std::filesystem::exists(tree.path(kPasswordFile)), c.rewritten);
        smb_login found{};
        // The lookup goes by address: the changed login finds the record it has just replaced.
        ASSERT_EQ(smb_list_find_login(&c.again, &found), 1);
        EXPECT_EQ(bytes_of(found), bytes_of(c.stored));
    }
    // The first record starts after the 4-byte count and is 800 bytes long. Finding bob there,
    // with the count still 2, shows that a change replaces the record in place and adds none.
    EXPECT_EQ(tree.read(kPasswordFile).substr(4, 800), bytes_of(login("192.168.1.5", "bob", "pw2")));
    EXPECT_EQ(smb_list_count(), 2);
}

TEST_F(SmbFiles, AFailedWriteKeepsTheOldFile) {
    save(login("10.0.0.1", "u", "p"));
    const std::string before = tree.read(kPasswordFile);
    // The temporary file cannot be made: the rename never happens.
    std::filesystem::create_directories(tree.path("result/samba_password.new"));
    // The failure is only logged here; the direct write below reports it as -1.
    EXPECT_NE(captured([] { save(login("10.0.0.2", "v", "q")); }).find("samba_password not written"),
              std::string::npos);
    EXPECT_EQ(tree.read(kPasswordFile), before);
    EXPECT_EQ(smb_list_write(), -1);
}

TEST_F(SmbFiles, ReplayAsksOnlyForValidRecordsNotInMemoryAndStopsAtAShortRead) {
    smb_login unterminated = login("10.0.0.3", "", "");
    // Both fields are filled to their last byte with no terminating zero, so the replay has to
    // bound the texts by the field sizes.
    std::memset(unterminated.user, 'u', sizeof unterminated.user);
    std::memset(unterminated.password, 'p', sizeof unterminated.password);
    const std::string file =
        file_of({login("10.0.0.1", "a", "x"), login("nas.local", "b", "y"),
                 login("10.0.0.300", "c", "z"), unterminated, login("10.0.0.2", "d", "w")},
                1000)  // a count far beyond the records
        + bytes_of(login("10.0.0.4", "e", "v")).substr(0, 400);  // a record cut short
    tree.write(kPasswordFile, file);
    std::string log = captured([] { smb_list_replay_logins(); });
    EXPECT_EQ(requests(log), (std::vector<std::string>{"10.0.0.1", "10.0.0.3", "10.0.0.2"}));
    EXPECT_EQ(log.find("uuuu"), log.find(std::string(259, 'u'))) << "the user is cut to 259";
    EXPECT_EQ(log.find("pppp"), std::string::npos) << "no password reaches the log";

    // A login back in memory is not asked for again; one lost with Wi-Fi is.
    save(login("10.0.0.1", "a", "x"));
    // Saving a new login has just rewritten the file from memory, so the damaged one is put back.
    // The other two addresses are asked for again because a replay only sends requests; it puts no
    // login into memory.
    tree.write(kPasswordFile, file);
    EXPECT_EQ(requests(captured([] { smb_list_replay_logins(); })),
              (std::vector<std::string>{"10.0.0.3", "10.0.0.2"}));
    // This drops the logins along with the shares, which is why all three addresses are asked for
    // once more.
    smb_list_clear_shares();
    EXPECT_EQ(smb_list_count(), 0);
    EXPECT_EQ(tree.read(kPasswordFile), file) << "losing Wi-Fi leaves the file";
    EXPECT_EQ(requests(captured([] { smb_list_replay_logins(); })).size(), 3u);

    std::filesystem::remove(tree.path(kPasswordFile));
    EXPECT_TRUE(requests(captured([] { smb_list_replay_logins(); })).empty());
}

TEST_F(SmbFiles, MountedSharesAreRecordedPerLoginUntilWifiIsLost) {
    smb_login share = login("10.0.0.1", "", "");
    std::snprintf(share.name, sizeof share.name, "music");
    EXPECT_EQ(smb_list_add_share(&share), 0);
    // Adding returns 0 both for a share newly recorded and for one without a login, so only this
    // lookup tells them apart. A repeated add returns 1.
    EXPECT_EQ(smb_list_has_share(&share), 0) << "no login for the server: nothing recorded";
    save(login("10.0.0.1", "u", "p"));
    EXPECT_EQ(smb_list_add_share(&share), 0);
    EXPECT_EQ(smb_list_add_share(&share), 1);
    EXPECT_EQ(smb_list_has_share(&share), 1);
    smb_list_remove_share(&share);
    EXPECT_EQ(smb_list_has_share(&share), 0);
    smb_list_add_share(&share);
    smb_list_clear_shares();
    EXPECT_EQ(smb_list_has_share(&share), 0);
    EXPECT_EQ(smb_list_has_login(&share), 0);
}

// Owns a list of whole login records, as the row loaders fill it, and shows each as "ip/name".
struct rows {
    qn_list* list = qn_list_create(16, sizeof(smb_login), 64);
    ~rows() { qn_list_destroy(list); }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (int32_t i = 0; i < qn_list_get_count(list); ++i) {
            auto* r = static_cast<const smb_login*>(qn_list_get(list, i));
            out.push_back(std::string(r->ip) + "/" + r->name);
        }
        return out;
    }
};

TEST_F(SmbFiles, ServerRowsFollowTheSearchRow) {
    rows r;
    EXPECT_EQ(smb_server_rows_load(nullptr), -1);
    EXPECT_EQ(smb_server_rows_load(r.list), 0);
    EXPECT_EQ(r.texts().size(), 1u) << "no result file: the search row alone";
    tree.write("result/samba_list.txt",
               "ip:192.168.1.5|name:NAS|\n"
               "ip:192.168.1.6|name:|\n"            // empty name
               "ip:192.168.1.7|host:Printer|\n"     // no "name:" after the first "|"
               "ip:192.168.1.8|name:Media Box\n"    // no closing "|": the line end stays
               "ip:../../etc|name:Evil|\n"          // not an address
               "ip:192.168.1.9|name:Desk|extra|\n"
               "name:Lost|\n");
    // This second load goes into the list that already holds a search row, yet one is expected:
    // loading replaces the rows. The search row has neither address nor name, hence "/".
    EXPECT_EQ(smb_server_rows_load(r.list), 0);
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"/", "192.168.1.5/NAS", "192.168.1.8/Media Box\n",
                                                   "192.168.1.9/Desk"}));
}

TEST_F(SmbFiles, ShareRowsKeepEveryPlainName) {
    rows r;
    tree.write("result/samba_shares_192.168.1.5.txt",
               "name:music;\n"
               "name:photos\n"    // no ";": the rest of the line, its end included
               "name:;\n"         // an empty name is still a row
               "name:..;\n"       // names that would leave the mount folder
               "name:a\\b;\n"
               "name:c/d;\n"
               "name:e:f;\n");
    EXPECT_EQ(smb_share_rows_load(r.list, "192.168.1.5"), 0);
    // Each row carries the address given to the loader, since the file holds names alone.
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"192.168.1.5/music", "192.168.1.5/photos\n",
                                                   "192.168.1.5/"}));
    rows none;
    // The address becomes part of the file name, so one that is not plain yields no rows.
    smb_share_rows_load(none.list, "192.168.1.5/../x");
    EXPECT_TRUE(none.texts().empty());
}

TEST(SmbPaths, OnlyPlainTextsGoIntoAPath) {
    // The two checks are independent: an empty text is no address but passes as a share name, and
    // "..." passes where "." and ".." do not.
    struct {
        const char* text;
        bool ip;
        bool share;
    } cases[] = {
        {"192.168.1.5", true, true}, {"0.0.0.0", true, true},      {"255.255.255.255", true, true},
        {"256.1.1.1", false, true},  {"1.2.3", false, true},        {"1.2.3.4.5", false, true},
        {"1..2.3", false, true},     {"1.2.3.4 ", false, true},     {"", false, true},
        {".", false, false},         {"..", false, false},          {"a/b", false, false},
        {"a\\b", false, false},      {"c:", false, false},          {"...", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(smb_is_ipv4(c.text), c.ip);
        EXPECT_EQ(smb_is_share_name(c.text), c.share);
    }
    smb_login row = login("10.1.2.3", "", "");
    std::snprintf(row.name, sizeof row.name, "Musik \xc3\xbc");
    char16_t key[260];
    ASSERT_EQ(smb_explorer_key(&row, key, 260), 0);
    // The two UTF-8 bytes of the u-umlaut become one UTF-16 unit.
    EXPECT_EQ(std::u16string(key), u"d:\\Musik \u00fc_10.1.2.3\\*");
    // The key would need 3 units for the drive, 250 for the name, 1 for the underscore, 8 for the
    // address and 2 for the ending: 264 before the terminator, over the 260 given.
    std::memset(row.name, 'n', 250);
    EXPECT_EQ(smb_explorer_key(&row, key, 260), -1) << "a key that would be cut";
    char path[260];
    smb_share_file("10.1.2.3", path, sizeof path);
    EXPECT_STREQ(path, "..\\..\\data\\result\\samba_shares_10.1.2.3.txt");
}

}  // namespace
