// Stream and datagram sockets against peers on the loopback addresses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "Cmn/Base/SCountedInitializer.h"
#include "Cmn/NetSDK/SDatagramSocket.h"
#include "Cmn/NetSDK/SSocketSystem.h"
#include "Cmn/NetSDK/SStreamSocket.h"
#include "netsdk/NetTestSupport.h"
#include "test_support/Unavailable.h"

using namespace KestrinFramework;
using namespace KestrinFramework::NetSDK;

namespace {

using NetTest::Clock;
using NetTest::MsSince;

// AF_INET6 selects IPv6 and anything else gives IPv4. Port 0 is passed on as it is, which in a
// bind leaves the choice of port to the kernel; the datagram tests use it that way.
SEndpoint Loopback(int family, int port) {
    return SEndpoint(SIPAddress::Loopback(family == AF_INET6 ? SNet::IPv6 : SNet::IPv4),
                     static_cast<uint16_t>(port));
}

// F_GETFD fails on a number that is not open and changes nothing on one that is. Descriptor
// numbers are reused, so a false result proves a close only while nothing else has been opened
// since.
bool IsOpenDescriptor(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

// Builds a throw-away listener on the IPv6 loopback and asks whether that worked, so a host
// without IPv6 is found out before a test starts.
bool Ipv6LoopbackWorks() {
    NetTest::TcpListener probe(AF_INET6);
    return probe.ok();
}

// The parameter is the address family, AF_INET or AF_INET6, and each TEST_P body runs once for
// either. DatagramSocketTest derives from this class to share the IPv6 check and family().
class StreamSocketTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (GetParam() == AF_INET6 && !Ipv6LoopbackWorks()) VREX_UNAVAILABLE("no IPv6 loopback");
    }
    int family() const { return GetParam(); }

    // Connects `socket` to a new peer; the peer's descriptor.
    int ConnectPair(NetTest::TcpListener& listener, SStreamSocket& socket) {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method
        // returns an int; callers test the descriptor instead. One thread is enough for both ends:
        // the kernel completes the handshake into the listener's backlog, so connect can return
        // before accept is called.
        EXPECT_EQ(SNetRes::SUCCESS, socket.connect(Loopback(family(), listener.port()), 2000));
        return listener.accept(2000);
    }
};

TEST_P(StreamSocketTest, EchoLeavesTheSocketBlockingWithBothEndpoints) {
    NetTest::TcpListener listener(family());
    ASSERT_TRUE(listener.ok());
    SStreamSocket socket;
    const int peer = ConnectPair(listener, socket);
    ASSERT_GE(peer, 0);
    // However the connect keeps its 2000 ms limit, it must hand the socket back with O_NONBLOCK
    // clear.
    EXPECT_EQ(0, fcntl(socket.descriptor(), F_GETFL) & O_NONBLOCK);

    SEndpoint local, remote;
    ASSERT_EQ(SNetRes::SUCCESS, socket.getLocalEndpoint(local));
    ASSERT_EQ(SNetRes::SUCCESS, socket.getRemoteEndpoint(remote));
    // The remote end is known exactly. The local port was picked by the kernel, so only the family
    // and the loopback address can be checked for that side.
    EXPECT_EQ(Loopback(family(), listener.port()), remote);
    EXPECT_EQ(remote.family(), local.family());
    EXPECT_TRUE(local.address().isLoopback());

    uint32_t sent = 0;
    ASSERT_EQ(SNetRes::SUCCESS, socket.send("ping", 4, 1000, sent));
    EXPECT_EQ(4u, sent);
    // Zeroed and longer than the four bytes read, so the text ends in a NUL for the string
    // comparison.
    char text[8] = {};
    ASSERT_TRUE(NetTest::ReadExactly(peer, text, 4, 2000));
    EXPECT_STREQ("ping", text);

    // Nothing to read yet: a zero time-out polls and gives up at once.
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(SNetRes::TIMEOUT, socket.canReceive(0));
    // The 100 ms leave room for a busy machine; a poll itself takes next to no time.
    EXPECT_LT(MsSince(start), 100);

    ASSERT_TRUE(NetTest::WriteAll(peer, "pong!", 5));
    char reply[16] = {};
    uint32_t received = 0;
    // Room for 16 bytes but only 5 arrive: receive must return with what is there and not wait for
    // a full buffer.
    ASSERT_EQ(SNetRes::SUCCESS, socket.receive(reply, sizeof(reply), 2000, received));
    EXPECT_EQ(5u, received);
    EXPECT_STREQ("pong!", reply);

    // A peer that closes gives a successful receive of nothing.
    close(peer);
    // `received` still holds 5 from the call above, so the 0 below shows that the count is written
    // at end of stream too.
    ASSERT_EQ(SNetRes::SUCCESS, socket.receive(reply, sizeof(reply), 2000, received));
    EXPECT_EQ(0u, received);
}

TEST_P(StreamSocketTest, ResetByPeerIsAConnectionErrorWithoutSigpipe) {
    // The default action would end the process if a send raised the signal.
    signal(SIGPIPE, SIG_DFL);
    NetTest::TcpListener listener(family());
    SStreamSocket socket;
    const int peer = ConnectPair(listener, socket);
    ASSERT_GE(peer, 0);
    // Unlike the plain close in the echo test, a reset has to show up as an error and not as an
    // empty successful receive.
    NetTest::CloseWithReset(peer);

    char buffer[64];
    // 99 is a marker: the failing call has to overwrite it with 0. `sent` below starts the same
    // way.
    uint32_t received = 99;
    EXPECT_EQ(SNetRes::CONNECTION_ERROR, socket.receive(buffer, sizeof(buffer), 2000, received));
    EXPECT_EQ(0u, received);
    uint32_t sent = 99;
    // The receive has already collected the pending reset, so this send meets a dead connection,
    // the case in which a plain send raises SIGPIPE. Reaching the next line at all is part of the
    // test.
    EXPECT_EQ(SNetRes::CONNECTION_ERROR, socket.send("data", 4, 1000, sent));
    EXPECT_EQ(0u, sent);
    // A failed transfer leaves the socket open for its owner to close, whereas a failed connect
    // closes it.
    EXPECT_TRUE(socket.isOpened());
}

TEST_P(StreamSocketTest, RefusedConnectClosesTheSocket) {
    const int port = NetTest::UnusedPort(family());
    SStreamSocket fresh;
    EXPECT_EQ(SNetRes::CONNECTION_ERROR, fresh.connect(Loopback(family(), port), 2000));
    EXPECT_FALSE(fresh.isOpened());

    // Also a socket that was open before the call.
    SStreamSocket opened;
    ASSERT_EQ(SNetRes::SUCCESS, opened.open(family() == AF_INET6 ? SNet::IPv6 : SNet::IPv4));
    // Connect closes the socket on failure even though the caller opened it. Bind differs here:
    // see BindFailuresCloseOnlyWhatTheBindOpened.
    EXPECT_EQ(SNetRes::CONNECTION_ERROR, opened.connect(Loopback(family(), port), 2000));
    EXPECT_FALSE(opened.isOpened());
}

TEST_P(StreamSocketTest, ConnectTimesOutAgainstAFullBacklog) {
    NetTest::FullTcpListener full(family());
    ASSERT_TRUE(full.ok());
    SStreamSocket socket;
    const Clock::time_point start = Clock::now();
    // With its backlog full the listener neither accepts nor refuses, so only the caller's 300 ms
    // limit can end the attempt.
    EXPECT_EQ(SNetRes::TIMEOUT, socket.connect(Loopback(family(), full.port()), 300));
    const long elapsed = MsSince(start);
    // 290 and not 300 allows for rounding between the timer and the clock. The upper bound shows
    // that the given limit applies and not the kernel's far longer connect time-out.
    EXPECT_GE(elapsed, 290);
    EXPECT_LT(elapsed, 2000);
    EXPECT_FALSE(socket.isOpened());
}

TEST_P(StreamSocketTest, PartialSendsReportTheCountAndKeepTheBytesInOrder) {
    NetTest::TcpListener listener(family());
    SStreamSocket socket;
    const int peer = ConnectPair(listener, socket);
    ASSERT_GE(peer, 0);
    // A small send buffer makes the connection fill up after fewer bytes.
    ASSERT_EQ(SNetRes::SUCCESS, socket.setSockOpt(SOL_SOCKET, SO_SNDBUF, 4096));
    // The socket stays blocking: a send must still come back once the peer's window is full.
    ASSERT_EQ(0, fcntl(socket.descriptor(), F_GETFL) & O_NONBLOCK);

    std::vector<unsigned char> data(8 << 20);
    // The factor 7 alone repeats every 256 bytes; i >> 9 adds one more for each 512. Byte 0 is 0,
    // while byte 512 is 3584 + 1, which is 1 after the cut to eight bits, so a block that is lost
    // or moved shows up in the comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + (i >> 9));
    size_t total = 0;
    SNetRes::E result = SNetRes::SUCCESS;
    // Each round offers all that is left and moves on by the count reported. The loop is meant to
    // end by the break, when 50 ms pass without room; the bound on tries only keeps a faulty send
    // from looping for ever.
    for (int tries = 0; tries < 10000 && total < data.size(); ++tries) {
        uint32_t sent = 0;
        result = socket.send(&data[total], static_cast<uint32_t>(data.size() - total), 50, sent);
        if (result != SNetRes::SUCCESS) break;
        EXPECT_LT(sent, data.size() - total) << "the peer reads nothing, so a send cannot take it all";
        total += sent;
    }
    // Still SUCCESS here would mean that the loop ran out of data or tries without the connection
    // ever filling up.
    EXPECT_EQ(SNetRes::TIMEOUT, result) << "the buffers fill up while the peer does not read";
    ASSERT_GT(total, 0u);
    // Exactly the reported bytes are read back, so a count that is too high makes the read fail
    // and a wrong offset makes the comparison fail.
    std::vector<unsigned char> got(total);
    ASSERT_TRUE(NetTest::ReadExactly(peer, got.data(), total, 5000));
    EXPECT_EQ(0, std::memcmp(got.data(), data.data(), total));
    close(peer);
}

// The last argument names each instance after its family, in place of the bare index GoogleTest
// would use.
INSTANTIATE_TEST_SUITE_P(Loopback, StreamSocketTest, ::testing::Values(AF_INET, AF_INET6),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return NetTest::FamilyName(info.param);
                         });

// Signals aimed at the waiting thread while it waits.
class SignalStorm {
public:
    // The handler is installed before the thread starts, because the default action of SIGUSR1
    // would end the process. It is an empty function and not SIG_IGN, since an ignored signal
    // interrupts no system call.
    explicit SignalStorm(pthread_t target) : m_stop(false), m_delivered(0) {
        struct sigaction action = {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: the waits see EINTR
        sigaction(SIGUSR1, &action, &m_previous);
        m_thread = std::thread([this, target] {
            // At most 40 signals, 20 ms apart: about 800 ms of storm, or some 15 signals during a
            // 300 ms wait.
            for (int i = 0; i < 40 && !m_stop; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                pthread_kill(target, SIGUSR1);
                ++m_delivered;
            }
        });
    }
    // The thread is joined before the old action is restored; the other way round, a last signal
    // could arrive under the default action and kill the process. The join may take up to one 20
    // ms sleep.
    ~SignalStorm() {
        m_stop = true;
        m_thread.join();
        sigaction(SIGUSR1, &m_previous, nullptr);
    }
    int delivered() const { return m_delivered; }

private:
    // Atomic because the storm thread and the waiting thread both use these two while the storm
    // runs.
    std::atomic<bool> m_stop;
    std::atomic<int> m_delivered;
    struct sigaction m_previous;
    std::thread m_thread;
};

TEST(SocketWaits, SignalsDoNotEndAWait) {
    NetTest::TcpListener listener(AF_INET);
    SStreamSocket socket;
    ASSERT_EQ(SNetRes::SUCCESS, socket.connect(Loopback(AF_INET, listener.port()), 2000));
    const int peer = listener.accept(2000);
    ASSERT_GE(peer, 0);
    {
        SignalStorm storm(pthread_self());
        const Clock::time_point start = Clock::now();
        // A wait that gave up at the first EINTR would return after about 20 ms and fail the 290
        // ms check below.
        EXPECT_EQ(SNetRes::TIMEOUT, socket.canReceive(300));
        EXPECT_GE(MsSince(start), 290);
        // Guards the test itself: without signals during the wait the checks above would prove
        // nothing.
        EXPECT_GT(storm.delivered(), 3);
    }
    {
        SignalStorm storm(pthread_self());
        std::thread writer([peer] {
            // The data comes after 200 ms, when about ten signals have already hit the receiving
            // thread. They are aimed at that thread alone, so this writer sleeps undisturbed.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            NetTest::WriteAll(peer, "late", 4);
        });
        char text[8] = {};
        uint32_t received = 0;
        EXPECT_EQ(SNetRes::SUCCESS, socket.receive(text, sizeof(text), 3000, received));
        writer.join();
        EXPECT_EQ(4u, received);
    }
    {
        NetTest::FullTcpListener full(AF_INET);
        // Started after the full listener is set up, so that the signals meet the connect and not
        // the preparation.
        SignalStorm storm(pthread_self());
        SStreamSocket waiting;
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(SNetRes::TIMEOUT, waiting.connect(Loopback(AF_INET, full.port()), 300));
        EXPECT_GE(MsSince(start), 290);
    }
    close(peer);
}

// Descriptors at or above FD_SETSIZE are common in long-running front ends.
TEST(SocketWaits, DescriptorsAboveTheSelectLimit) {
    // With an FD_SETSIZE of 1024 this is descriptor 1500. An fd_set has no bit for it, so the
    // waits must work without select.
    const int high = FD_SETSIZE + 476;
    rlimit limit;
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &limit));
    // The limit is one more than the highest usable number, so descriptor 1500 needs at least
    // 1501. The soft limit may be raised up to the hard one without privileges.
    if (limit.rlim_cur <= static_cast<rlim_t>(high)) {
        if (limit.rlim_max <= static_cast<rlim_t>(high)) VREX_UNAVAILABLE("descriptor limit too low");
        limit.rlim_cur = high + 1;
        ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &limit));
    }
    NetTest::TcpListener listener(AF_INET);
    const int fd = NetTest::ConnectTo(AF_INET, listener.port());
    ASSERT_GE(fd, 0);
    const int peer = listener.accept(2000);
    // dup2 allows the number to be chosen. Once the original is closed, the high descriptor is the
    // only one for this end, and the socket object takes it over.
    ASSERT_EQ(high, dup2(fd, high));
    close(fd);
    SStreamSocket socket;
    socket.attach(high);
    EXPECT_EQ(SNetRes::TIMEOUT, socket.canReceive(20));
    EXPECT_EQ(SNetRes::SUCCESS, socket.canSend(1000));
    ASSERT_TRUE(NetTest::WriteAll(peer, "x", 1));
    EXPECT_EQ(SNetRes::SUCCESS, socket.canReceive(2000));
    close(peer);
}

TEST(SocketLifecycle, OwnershipOfTheDescriptor) {
    SStreamSocket socket;
    EXPECT_FALSE(socket.isOpened());
    // With nothing held, detach gives -1, and the close after it must be harmless.
    EXPECT_EQ(-1, socket.detach());
    socket.close();

    ASSERT_EQ(SNetRes::SUCCESS, socket.open(SNet::IPv4));
    const int first = socket.descriptor();
    // A second open is refused and must not replace or leak the descriptor already held.
    EXPECT_EQ(SNetRes::MISUSE, socket.open(SNet::IPv6));
    EXPECT_EQ(first, socket.descriptor());

    // Created while `first` is still open, so the two numbers differ and the check that `first`
    // was closed cannot be fooled by reuse.
    const int other = ::socket(AF_INET, SOCK_DGRAM, 0);
    socket.attach(other);
    EXPECT_FALSE(IsOpenDescriptor(first));
    EXPECT_EQ(other, socket.descriptor());
    // Detach hands the descriptor back without closing it; from here on the test owns it until
    // `owner` takes it and closes it in its destructor.
    EXPECT_EQ(other, socket.detach());
    EXPECT_FALSE(socket.isOpened());
    EXPECT_TRUE(IsOpenDescriptor(other));
    {
        SDatagramSocket owner;
        owner.attach(other);
    }
    EXPECT_FALSE(IsOpenDescriptor(other));
}

TEST(SocketLifecycle, BlockingModeBothWays) {
    SStreamSocket socket;
    ASSERT_EQ(SNetRes::SUCCESS, socket.open(SNet::IPv4));
    ASSERT_EQ(SNetRes::SUCCESS, socket.setBlocking(false));
    EXPECT_NE(0, fcntl(socket.descriptor(), F_GETFL) & O_NONBLOCK);
    ASSERT_EQ(SNetRes::SUCCESS, socket.setBlocking(true));
    EXPECT_EQ(0, fcntl(socket.descriptor(), F_GETFL) & O_NONBLOCK);
    // The sense is the reverse of setBlocking: true here turns non-blocking mode on.
    ASSERT_EQ(SNetRes::SUCCESS, socket.setNonBlockAlternate(true));
    EXPECT_NE(0, fcntl(socket.descriptor(), F_GETFL) & O_NONBLOCK);
    EXPECT_EQ(-1, SetNonBlockingAlternative(-1, true));
}

TEST(SocketLifecycle, ClosedSocketsRefuseEverything) {
    SStreamSocket socket;
    char buffer[4];
    // A marker again: a refused transfer still has to set the count to 0.
    uint32_t count = 77;
    EXPECT_EQ(SNetRes::MISUSE, socket.canSend(0));
    EXPECT_EQ(SNetRes::MISUSE, socket.canReceive(0));
    EXPECT_EQ(SNetRes::MISUSE, socket.send(buffer, 4, 0, count));
    EXPECT_EQ(0u, count);
    count = 77;
    EXPECT_EQ(SNetRes::MISUSE, socket.receive(buffer, 4, 0, count));
    EXPECT_EQ(0u, count);
    SEndpoint endpoint;
    EXPECT_EQ(SNetRes::MISUSE, socket.getLocalEndpoint(endpoint));
    EXPECT_EQ(SNetRes::MISUSE, socket.getRemoteEndpoint(endpoint));
    bool on = true;
    EXPECT_EQ(SNetRes::MISUSE, socket.setReuseAddress(true));
    EXPECT_EQ(SNetRes::MISUSE, socket.getReuseAddress(on));
    EXPECT_EQ(SNetRes::MISUSE, socket.setBlocking(false));
    int value = 0;
    EXPECT_EQ(SNetRes::MISUSE, socket.ioControl(FIONBIO, value));
    // Unlike the transfer counts, the option value is left untouched when the getter fails.
    EXPECT_TRUE(on);
    EXPECT_FALSE(socket.isOpened());
}

TEST(SocketLifecycle, BindFailuresCloseOnlyWhatTheBindOpened) {
    NetTest::TcpListener listener(AF_INET);
    SStreamSocket socket;
    // The port is taken (no reuse on either side).
    EXPECT_EQ(SNetRes::ADDRESS_ERROR, socket.bind(Loopback(AF_INET, listener.port()), false));
    // The socket was closed before the call, so the bind opened a descriptor itself and has to
    // close it again on failure.
    EXPECT_FALSE(socket.isOpened());
    // 192.0.2.1 belongs to no local interface; binding sends nothing.
    SIPAddress foreign;
    ASSERT_TRUE(SIPAddress::FromString("192.0.2.1", foreign));
    ASSERT_EQ(SNetRes::SUCCESS, socket.open(SNet::IPv4));
    EXPECT_EQ(SNetRes::ADDRESS_ERROR, socket.bind(SEndpoint(foreign, 0), false));
    // Here the caller opened the socket, so the failed bind leaves it open, and the next bind can
    // use the same one.
    EXPECT_TRUE(socket.isOpened());
    EXPECT_EQ(SNetRes::SUCCESS, socket.bind(SEndpoint(0, SNet::IPv4), true));
    bool reuse = false;
    EXPECT_EQ(SNetRes::SUCCESS, socket.getReuseAddress(reuse));
    EXPECT_TRUE(reuse);
    // Cleared so that the second getter cannot pass on the value left by the first.
    reuse = false;
    EXPECT_EQ(SNetRes::SUCCESS, socket.getReusePort(reuse));
    EXPECT_TRUE(reuse);
}

// A socket whose kind refuses SO_REUSEPORT (local sockets), to fail a bind half way.
class LocalSocket : public SSocket {
public:
    // Keeps the descriptor's number after the base class has let go of it, so the test can check
    // whether it was closed.
    int created = -1;

protected:
    // The family is ignored; the result is a local socket whatever is asked for. Attach passes the
    // descriptor to the base class, which owns it from then on.
    SNetRes::E doOpen(SNet::Family) override {
        created = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        if (created < 0) return SNetRes::UNKNOWN;
        attach(created);
        return SNetRes::SUCCESS;
    }
};

TEST(SocketLifecycle, FailedReuseOptionClosesOnlyWhatTheBindOpened) {
    const int probe = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_GE(probe, 0);
    const int one = 1;
    // Asks the kernel directly first, since the test needs the option to be refused; where it is
    // accepted there is no failure to provoke.
    const bool refused = setsockopt(probe, SOL_SOCKET, SO_REUSEPORT, &one, sizeof(one)) != 0;
    close(probe);
    if (!refused) GTEST_SKIP() << "this kernel takes SO_REUSEPORT on local sockets";

    LocalSocket closedBefore;
    EXPECT_EQ(SNetRes::NOT_SUPPORTED, closedBefore.bindSocket(SEndpoint(0, SNet::IPv4), true));
    EXPECT_FALSE(closedBefore.isOpened());
    ASSERT_GE(closedBefore.created, 0);
    EXPECT_FALSE(IsOpenDescriptor(closedBefore.created));

    LocalSocket openBefore;
    ASSERT_EQ(SNetRes::SUCCESS, openBefore.open(SNet::IPv4));
    EXPECT_EQ(SNetRes::NOT_SUPPORTED, openBefore.bindSocket(SEndpoint(0, SNet::IPv4), true));
    EXPECT_TRUE(openBefore.isOpened());
    // Equal numbers show that the bind kept the caller's descriptor; opening another would have
    // changed `created`.
    EXPECT_EQ(openBefore.created, openBefore.descriptor());
}

// A suite of its own with the set-up of the stream tests; GoogleTest does not run the base suite's
// test bodies again for it.
class DatagramSocketTest : public StreamSocketTest {};

TEST_P(DatagramSocketTest, AddressedSendsAndReceives) {
    const SNet::Family netFamily = family() == AF_INET6 ? SNet::IPv6 : SNet::IPv4;
    SDatagramSocket receiver, sender;
    ASSERT_EQ(SNetRes::SUCCESS, receiver.bind(Loopback(family(), 0), true));
    SEndpoint receiverAt;
    ASSERT_EQ(SNetRes::SUCCESS, receiver.getLocalEndpoint(receiverAt));
    ASSERT_NE(0, receiverAt.port());
    // The sender is bound as well, so that its address is known before it sends and can be
    // compared with the one receiveFrom reports.
    ASSERT_EQ(SNetRes::SUCCESS, sender.bind(Loopback(family(), 0), false));
    SEndpoint senderAt;
    ASSERT_EQ(SNetRes::SUCCESS, sender.getLocalEndpoint(senderAt));

    uint32_t sent = 0;
    ASSERT_EQ(SNetRes::SUCCESS, sender.sendTo("one", 3, 1000, receiverAt, sent));
    EXPECT_EQ(3u, sent);
    char buffer[16] = {};
    uint32_t received = 0;
    SEndpoint from;
    ASSERT_EQ(SNetRes::SUCCESS, receiver.receiveFrom(buffer, sizeof(buffer), 1000, received, &from));
    EXPECT_EQ(3u, received);
    EXPECT_STREQ("one", buffer);
    EXPECT_EQ(senderAt, from);
    EXPECT_EQ(netFamily, from.family());

    ASSERT_EQ(SNetRes::SUCCESS, sender.sendTo("two!", 4, 1000, receiverAt, sent));
    // The sender's address is optional: a null pointer means that the caller does not want it.
    ASSERT_EQ(SNetRes::SUCCESS, receiver.receiveFrom(buffer, sizeof(buffer), 1000, received, nullptr));
    EXPECT_EQ(4u, received);

    // A connected datagram socket sends to its fixed peer.
    SDatagramSocket connected;
    // The socket was never opened, so connect has to do that too. It takes no time-out because
    // connecting a datagram socket only fixes the peer and exchanges no packets.
    ASSERT_EQ(SNetRes::SUCCESS, connected.connect(receiverAt));
    ASSERT_EQ(SNetRes::SUCCESS, connected.send("three", 5, 1000, sent));
    ASSERT_EQ(SNetRes::SUCCESS, receiver.receive(buffer, sizeof(buffer), 1000, received));
    EXPECT_EQ(5u, received);

    // All three datagrams have been read, so the queue is empty; the count must fall from 5 to 0.
    EXPECT_EQ(SNetRes::TIMEOUT, receiver.receiveFrom(buffer, sizeof(buffer), 10, received, &from));
    EXPECT_EQ(0u, received);

    // Starts as the opposite of the expected answer, so a getter that writes nothing is noticed.
    bool on = true;
    ASSERT_EQ(SNetRes::SUCCESS, sender.getBroadcast(on));
    EXPECT_FALSE(on);
    ASSERT_EQ(SNetRes::SUCCESS, sender.setBroadcast(true));
    ASSERT_EQ(SNetRes::SUCCESS, sender.getBroadcast(on));
    EXPECT_TRUE(on);
}

INSTANTIATE_TEST_SUITE_P(Loopback, DatagramSocketTest, ::testing::Values(AF_INET, AF_INET6),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return NetTest::FamilyName(info.param);
                         });

TEST(SocketResults, ErrorNumbersByName) {
    // The last rows matter as much as the first: EAGAIN, EINTR and EINPROGRESS have no result of
    // their own, so code that waits has to deal with them before it translates an error.
    const struct {
        int error;
        SNetRes::E result;
    } cases[] = {
        {0, SNetRes::SUCCESS},
        {EINVAL, SNetRes::MISUSE},
        {EISCONN, SNetRes::MISUSE},
        {EAFNOSUPPORT, SNetRes::NOT_SUPPORTED},
        {ENOPROTOOPT, SNetRes::NOT_SUPPORTED},
        {EADDRINUSE, SNetRes::ADDRESS_ERROR},
        {EADDRNOTAVAIL, SNetRes::ADDRESS_ERROR},
        {EPIPE, SNetRes::CONNECTION_ERROR},
        {ECONNRESET, SNetRes::CONNECTION_ERROR},
        {ECONNREFUSED, SNetRes::CONNECTION_ERROR},
        {EHOSTUNREACH, SNetRes::CONNECTION_ERROR},
        {ENOTCONN, SNetRes::CONNECTION_ERROR},
        {ETIMEDOUT, SNetRes::TIMEOUT},
        {ENETDOWN, SNetRes::UNKNOWN},
        {EAGAIN, SNetRes::UNKNOWN},
        {EINTR, SNetRes::UNKNOWN},
        {EBADF, SNetRes::UNKNOWN},
        {EINPROGRESS, SNetRes::UNKNOWN},
        {-5, SNetRes::UNKNOWN},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, SSocket::TranslateError(c.error)) << c.error;

    const char* names[] = {"SUCCESS",       "UNKNOWN",       "MISUSE",  "NOT_SUPPORTED",
                           "ADDRESS_ERROR", "NO_CONNECTION", "TIMEOUT", "UNDEFINED"};
    // The array position is the number passed in; 7 and -1 both give UNDEFINED.
    for (int i = 0; i < 8; ++i) EXPECT_STREQ(names[i], SNetRes::ToString(i));
    EXPECT_STREQ("UNDEFINED", SNetRes::ToString(-1));
}

TEST(SocketSystem, IgnoresSigpipeOnceStarted) {
    // Set to the default first, so that SIG_IGN below can only come from Initialize.
    signal(SIGPIPE, SIG_DFL);
    ASSERT_TRUE(SCountedInitializer<SSocketSystem>::Initialize());
    struct sigaction action;
    ASSERT_EQ(0, sigaction(SIGPIPE, nullptr, &action));
    EXPECT_EQ(SIG_IGN, action.sa_handler);
    SCountedInitializer<SSocketSystem>::Deinitialize();
    ASSERT_EQ(0, sigaction(SIGPIPE, nullptr, &action));
    // The signal stays ignored after the last Deinitialize, though the counter is back at 0. The
    // test itself puts the default back for those that follow.
    EXPECT_EQ(SIG_IGN, action.sa_handler);
    EXPECT_EQ(0u, SSocketSystem::DoGetCounter());
    signal(SIGPIPE, SIG_DFL);
}

}  // namespace
