// Gives a test program that runs the link engine (its own transports, or the player program it
// starts) a loopback interface of its own.
//
// The server listens on the fixed port 4001 and the beacon goes to a fixed multicast group, so
// two such programs on one machine (a journey beside a link test, or another checkout's test run)
// would meet on the shared loopback: one engine fails to bind and its controllers talk to the
// other's, or a beacon arrives from the wrong engine. Before any test starts, the main thread
// moves into a network namespace of its own and brings its loopback up; every thread and program
// it starts later lives there too. Where namespaces are not allowed (no privilege), the tests stay
// on the shared loopback and CMake makes them take turns (qn_uses_link_port).
#pragma once

#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace private_loopback {

inline bool enter() {
    if (unshare(CLONE_NEWNET) != 0) return false;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    ifreq request{};
    std::snprintf(request.ifr_name, sizeof request.ifr_name, "lo");
    bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = short(request.ifr_flags | IFF_UP | IFF_RUNNING);
    up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    close(fd);
    return up;
}

class environment : public testing::Environment {
public:
    void SetUp() override {
        if (!enter())
            std::printf("private_loopback: no network namespace here, using the shared loopback\n");
    }
};

inline testing::Environment* const installed =
    testing::AddGlobalTestEnvironment(new environment);

}  // namespace private_loopback
