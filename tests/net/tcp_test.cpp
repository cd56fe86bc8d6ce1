/*
 * Exercises a TCP command channel over real sockets: a command's bytes arrive at a loopback
 * server, a port already in use is refused, failed connects leave no descriptors behind, and the
 * machine's other IPv4 addresses get no connection. Each test takes its own port from free_port
 * and passes it on as decimal text. Where a server is needed, it is opened before the client
 * connects, and its descriptor goes back to qn_tcp_server_close.
 */
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "quarn/net/net.h"
#include "tests/support/thread_count.h"

namespace {

// A free loopback port: bind port 0 and read back what the kernel chose.
std::string free_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // In and out: getsockname needs the buffer's size here before it writes the address.
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return std::to_string(ntohs(a.sin_port));
}

TEST(Tcp, CommandReachesTheServerOnLoopback) {
    std::string port = free_port();
    sockaddr_in address;
    int32_t server = qn_tcp_server_open(port.c_str(), &address);
    ASSERT_GE(server, 0);
    EXPECT_EQ(address.sin_family, AF_INET);
    EXPECT_EQ(ntohs(address.sin_port), std::stoi(port));
    std::string received;
    // accept blocks, so it runs beside the sender. The loop ends when recv returns 0, once the
    // sender's end is closed; the join then makes received safe to read without a lock.
    std::thread reader([&] {
        int c = accept(server, nullptr, nullptr);
        char buf[64];
        ssize_t n;
        while ((n = recv(c, buf, sizeof buf, 0)) > 0) received.append(buf, size_t(n));
        close(c);
    });
    EXPECT_EQ(qn_tcp_send_command(port.c_str(), "set_position@5@10", 0), 0);
    reader.join();
    EXPECT_EQ(received, "set_position@5@10");
    EXPECT_EQ(qn_tcp_server_close(server), 0);
}

TEST(Tcp, PortAlreadyBoundAnswersMinusTwo) {
    std::string port = free_port();
    sockaddr_in address;
    int32_t first = qn_tcp_server_open(port.c_str(), &address);
    ASSERT_GE(first, 0);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_tcp_server_open(port.c_str(), &address), -2);
    EXPECT_EQ(::testing::internal::GetCapturedStdout().rfind("Init Windows Socket Failed::", 0), 0u);
    qn_tcp_server_close(first);
}

TEST(Tcp, FailedConnectsPrintAndLeakNoDescriptor) {
    std::string port = free_port();  // nothing listens there
    const int32_t before = qn_test::settled_descriptor_count();
    for (int i = 0; i < 200; ++i) {
        ::testing::internal::CaptureStdout();
        // A refused connect still returns 0, so the printed text is what tells it from a delivered
        // command.
        EXPECT_EQ(qn_tcp_send_command(port.c_str(), "play", 0), 0);
        std::string out = ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(out.rfind("Connect Error::", 0), 0u) << out;
    }
    EXPECT_TRUE(qn_test::no_more_descriptors(before));
    char answer[8];
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_tcp_request(port.c_str(), "get_volume", 0, answer, sizeof answer), 0);
    ::testing::internal::GetCapturedStdout();
}

TEST(Tcp, AnotherAddressOfThisMachineCannotReachTheServer) {
    std::string port = free_port();
    sockaddr_in address;
    int32_t server = qn_tcp_server_open(port.c_str(), &address);
    ASSERT_GE(server, 0);
    ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    int tried = 0;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        sockaddr_in peer = *reinterpret_cast<sockaddr_in*>(i->ifa_addr);
        if ((ntohl(peer.sin_addr.s_addr) >> 24) == 127) continue;
        peer.sin_port = htons(uint16_t(std::stoi(port)));
        int s = socket(AF_INET, SOCK_STREAM, 0);
        // A listening socket completes connects without an accept, so a server bound to every
        // address would fail here.
        EXPECT_NE(connect(s, reinterpret_cast<sockaddr*>(&peer), sizeof peer), 0);
        close(s);
        ++tried;
    }
    freeifaddrs(list);
    qn_tcp_server_close(server);
    if (tried == 0) GTEST_SKIP() << "this machine has no address besides loopback";
}

}  // namespace
