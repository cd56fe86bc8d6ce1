// The player program itself on the null host, as shipped ("Remote control app" off): its link
// server listens on port 4001 from start-up, refuses a controller's session request and then lets
// the controller go at once, so the next one is not kept out; the player still stops cleanly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/guiservices/data_root.h"
#include "tests/orlolink/controller.h"
#include "tests/support/private_loopback.h"
#include "tests/support/spawn.h"
#include "tests/support/wait.h"

namespace {

pid_t start_player(const std::string& log) { return qn_test::spawn_logged(QN_PLAYER_BINARY, log); }

bool listening() {
    const int fd = link_wire::connect_loopback();
    if (fd < 0) return false;
    close(fd);
    return true;
}

TEST(PlayerLink, WithTheLinkOffASessionIsRefusedAndThePeerLetGo) {
    qn_test::temp_data_root tree;
    const std::string from = std::string(getenv("QN_SOURCE_DIR")) + "/data/res/MIREL/layout";
    std::filesystem::copy(from, tree.path("res/MIREL/layout"),
                          std::filesystem::copy_options::recursive);
    setenv("QN_LINK_ADDRESS", "127.0.0.1", 1);
    const pid_t pid = start_player(tree.path("result/player.log").string());
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(qn_test::eventually(listening)) << "nothing listens on port 4001";
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        link_controller::controller c;
        EXPECT_EQ(c.open_session(0), -1);
        EXPECT_TRUE(c.closed()) << "the refused controller is still connected";
    }
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);  // the suite's time-out is the only limit
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
