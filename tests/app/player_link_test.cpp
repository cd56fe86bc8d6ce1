// The player program itself on the null host, as shipped ("Remote control app" off): its link
// server listens on port 4001 from start-up, refuses a controller's session request and then lets
// the controller go at once, so the next one is not kept out; peers that connect and say too
// little to be served keep no controller waiting; the player still stops cleanly.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/guiservices/data_root.h"
#include "tests/orlolink/controller.h"
#include "tests/support/private_loopback.h"
#include "tests/support/spawn.h"
#include "tests/support/wait.h"

namespace {

using link_wire::bytes;

// The local port of a connected socket.
uint16_t local_port(int fd) {
    sockaddr_in own{};
    socklen_t size = sizeof own;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&own), &size) != 0) return 0;
    return ntohs(own.sin_port);
}

// The ports of the peers the link was handed to, in turn ("orlolink: link <n> accepted
// <address>:<port>"), from `from` on in the log.
std::vector<uint16_t> served_ports(const std::string& log, size_t from) {
    std::vector<uint16_t> ports;
    const std::string needle = " accepted 127.0.0.1:";
    for (size_t at = log.find(needle, from); at != std::string::npos; at = log.find(needle, at + 1))
        ports.push_back(uint16_t(std::atoi(log.c_str() + at + needle.size())));
    return ports;
}

bool listening() {
    const int fd = link_wire::connect_loopback();
    if (fd < 0) return false;
    close(fd);
    return true;
}

class PlayerLink : public testing::Test {
protected:
    void SetUp() override {
        const std::string from = std::string(getenv("QN_SOURCE_DIR")) + "/data/res/MIREL/layout";
        std::filesystem::copy(from, tree.path("res/MIREL/layout"),
                              std::filesystem::copy_options::recursive);
        setenv("QN_LINK_ADDRESS", "127.0.0.1", 1);
        pid = qn_test::spawn_logged(QN_PLAYER_BINARY, log_path());
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(qn_test::eventually(listening)) << "nothing listens on port 4001";
    }
    // SIGTERM, and the exit status it leaves.
    void stop() {
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);  // the suite's time-out is the only limit
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::string log_path() const { return tree.path("result/player.log").string(); }
    std::string log() const {
        std::ifstream in(log_path());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    qn_test::temp_data_root tree;
    pid_t pid = -1;
};

TEST_F(PlayerLink, WithTheLinkOffASessionIsRefusedAndThePeerLetGo) {
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        link_controller::controller c;
        EXPECT_EQ(c.open_session(0), -1);
        EXPECT_TRUE(c.closed()) << "the refused controller is still connected";
    }
    stop();
}

// Forty peers ahead of a controller, each connected with a byte or half a frame header and no
// more: the link is handed to the controller alone, first, and its session request answered;
// none of the peers was served in its place (a served peer would have held the link until the
// session limit, then been dropped for want of a session, and logged so).
TEST_F(PlayerLink, PeersThatSayTooLittleKeepNoControllerWaiting) {
    struct row {
        const char* what;
        bytes sent;
    } const rows[] = {{"one byte", bytes(1, 0x55)}, {"half a frame header", bytes(12, 0x55)}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::unique_ptr<link_controller::controller>> peers;
        for (int k = 0; k < 40; ++k) {
            peers.push_back(std::make_unique<link_controller::controller>());
            peers.back()->send_raw(r.sent);
        }
        const size_t from = log().size();
        link_controller::controller c;
        EXPECT_EQ(c.open_session(0), -1);
        // The link logs whom it takes before it reads the request, so the line is there by now.
        EXPECT_EQ(served_ports(log(), from), std::vector<uint16_t>{local_port(c.fd)})
            << log().substr(from);
        EXPECT_TRUE(c.closed());
    }
    stop();
    EXPECT_EQ(log().find("no session within"), std::string::npos) << log();
}

}  // namespace
