// Scanner faults through the Device: each maps to its SANE status and status text, the job ends with
// ABORT and RELEASE, and the Device starts the next job. A cancel from another thread, or from a
// signal handler on the reading thread itself, ends a blocked read or the start wait at once.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "DeviceFixture.h"

namespace devicetest {
namespace {

using SANEBackendVREX::ssData;
using SANEBackendVREX::ssEnd;
using SANEBackendVREX::ssError;
// A steady clock, so a change of the system time during a test cannot disturb the measured waits.
typedef std::chrono::steady_clock Clock;

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class DeviceFault : public DeviceFixture {
protected:
    // Waits up to three seconds for the emulator to have logged the command. The condition looks
    // through the whole log, so a command that arrived before the call counts as well.
    bool WaitForCommand(const std::string& name) {
        return emulator->log().waitFor(
            [&](const std::vector<scanemu::LogEntry>& e) {
                for (const scanemu::LogEntry& x : e)
                    if (x.kind == scanemu::LogEntry::Kind::Command && x.name == name) return true;
                return false;
            },
            std::chrono::milliseconds(3000));
    }
    std::string StatusText() {
        char text[SANEBackendVREX::kStatusTextSize];
        // Filled with a non-zero byte first, so the terminator found below must have been written
        // by status_description, also when the text is empty.
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(SANE_STATUS_GOOD, device->status_description(text));
        EXPECT_NE(nullptr, std::memchr(text, 0, sizeof text));
        return text;
    }
    // A new job on the same Device gives a whole page.
    void ExpectAWholeNextJob(PS::E source = PS::FLATBED) {
        Window w;
        w.source = source;
        ASSERT_EQ(SANE_STATUS_GOOD, StartJob(w));
        ASSERT_EQ(ssData, device->startPage());
        std::vector<uint8_t> page;
        ASSERT_EQ(ssEnd, ReadPage(32768, page));
        // The last page the emulator sent is the one just read; pages of the faulted job may stand
        // before it in the list. The bytes are compared exactly, so callers configure compressions
        // = 0x01, which sends raw data: a lossy page would differ.
        EXPECT_TRUE(SentRows(emulator->sentPages().size() - 1) == page);
        device->cancel();
        EXPECT_TRUE(EndsWithAbortAndRelease());
    }
};

struct FaultCase {
    const char* name;
    const char* config;
    PS::E source;
    bool atStart;  // the fault shows at the job's start, else while the page is read
    SANE_Status status;
    const char* text;
    // The job ends with ABORT and RELEASE: not when the scanner refused the reservation, nor when it
    // closed the connection (which gives the reservation up).
    bool abortAndRelease;
};

// The two feeder cases already fail in StartJob, because the first sheet is positioned inside the
// Device's start. Faults on READ and READ_IMAGE show while the page is read. Only the banknote has
// a status text of its own.
const FaultCase kFaults[] = {
    {"jam at the first sheet", "feeder_sheets = 2\nfault OBJECT_POSITION #1 state=DOCUMENT_JAM", PS::ADF,
     true, SANE_STATUS_JAMMED, "", true},
    {"jam mid-page", "fault READ #2 state=DOCUMENT_JAM", PS::FLATBED, false, SANE_STATUS_JAMMED, "", true},
    {"cover open", "fault READ #1 state=COVER_OPEN", PS::FLATBED, false, SANE_STATUS_COVER_OPEN, "", true},
    {"scanner in use", "fault RESERVE #1 status=SCANNER_IN_USE", PS::FLATBED, true, SANE_STATUS_DEVICE_BUSY,
     "", false},
    {"empty feeder", "feeder_sheets = 0", PS::ADF, true, SANE_STATUS_NO_DOCS, "", true},
    {"banknote", "fault READ #2 state=BANKNOTE", PS::FLATBED, false, SANE_STATUS_IO_ERROR,
     "Job canceled due to Banknote detection", true},
    {"connection closed mid-block", "fault READ_IMAGE #2 close_after=100", PS::FLATBED, false,
     SANE_STATUS_IO_ERROR, "", false},
};

TEST_F(DeviceFault, EveryFaultMapsToItsStatusEndsTheJobAndLeavesTheDeviceUsable) {
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.name);
        Start(std::string(c.config) + "\ncompressions = 0x01");
        Window w;
        w.source = c.source;
        const SANE_Status started = StartJob(w);
        if (c.atStart) {
            EXPECT_EQ(c.status, started);
        } else {
            ASSERT_EQ(SANE_STATUS_GOOD, started);
            ASSERT_EQ(ssData, device->startPage());
            std::vector<uint8_t> page;
            // ReadPage stops at the first status other than ssData, so the page holds whatever was
            // delivered before the fault, which must be less than a full page.
            EXPECT_EQ(ssError, ReadPage(1000, page));
            EXPECT_EQ(c.status, device->saneStatus());
            EXPECT_EQ(c.text, StatusText());
            EXPECT_LT(page.size(), pageBytes);
        }
        // Counted before the cancel, to show that it sends no further command when the job holds
        // no reservation to give back.
        const size_t before = Commands().size();
        device->cancel();
        const std::vector<std::string> commands = Commands();
        if (c.abortAndRelease) {
            EXPECT_TRUE(EndsWithAbortAndRelease()) << emulator->log().format();
        } else {
            EXPECT_EQ(before, commands.size());
        }
        // Gives the feeder cases a sheet for the next job; for "empty feeder" there would be
        // nothing to scan without it.
        emulator->loadFeeder(1);
        ExpectAWholeNextJob(c.source);
        EXPECT_EQ("", StatusText()) << "the text describes the latest result only";
        // Called by hand so that each case ends with its own check for protocol violations, and
        // the old emulator is stopped before Start replaces it.
        TearDown();
    }
}

TEST_F(DeviceFault, EveryProtocolResultHasItsSaneStatus) {
    Start();
    // Indexed by the numeric value of KSRPRes: entry 0 is the good result, entry 4 the jam, 29
    // entries in all. A value inserted in the middle of that enum shifts the ones after it, and
    // this table must follow.
    const SANE_Status expected[] = {
        SANE_STATUS_GOOD,          SANE_STATUS_CANCELLED,     SANE_STATUS_IO_ERROR,
        SANE_STATUS_NO_DOCS,       SANE_STATUS_JAMMED,        SANE_STATUS_COVER_OPEN,
        SANE_STATUS_DEVICE_BUSY,   SANE_STATUS_DEVICE_BUSY,   SANE_STATUS_IO_ERROR,
        SANE_STATUS_INVAL,         SANE_STATUS_ACCESS_DENIED, SANE_STATUS_ACCESS_DENIED,
        SANE_STATUS_ACCESS_DENIED, SANE_STATUS_ACCESS_DENIED, SANE_STATUS_ACCESS_DENIED,
        SANE_STATUS_ACCESS_DENIED, SANE_STATUS_ACCESS_DENIED, SANE_STATUS_NO_DOCS,
        SANE_STATUS_DEVICE_BUSY,   SANE_STATUS_DEVICE_BUSY,   SANE_STATUS_IO_ERROR,
        SANE_STATUS_DEVICE_BUSY,   SANE_STATUS_IO_ERROR,      SANE_STATUS_IO_ERROR,
        SANE_STATUS_IO_ERROR,      SANE_STATUS_IO_ERROR,      SANE_STATUS_IO_ERROR,
        SANE_STATUS_IO_ERROR,      SANE_STATUS_IO_ERROR};
    for (int r = 0; r < int(sizeof expected / sizeof expected[0]); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(expected[r], device->getSaneStatus(KSRPRes::E(r)));
        // getSaneStatus also sets the status text, so each call has to replace the text of the one
        // before; the result after BANKNOTE shows that it is cleared again.
        EXPECT_EQ(r == KSRPRes::BANKNOTE ? "Job canceled due to Banknote detection" : "", StatusText());
    }
    // A value outside the enum falls back to a general I/O error.
    EXPECT_EQ(SANE_STATUS_IO_ERROR, device->getSaneStatus(KSRPRes::E(-1)));
}

TEST_F(DeviceFault, ACancelFromAnotherThreadEndsAStalledRead) {
    // The scanner stops answering the block's announcement, or the block itself.
    for (const char* command : {"READ", "READ_IMAGE"}) {
        SCOPED_TRACE(command);
        // A silent READ leaves the Device waiting for the announcement, a silent READ_IMAGE for
        // the data itself. These are two different waits, and a cancel has to end both.
        Start(std::string("fault ") + command + " #1 silent\ncompressions = 0x01");
        ASSERT_EQ(SANE_STATUS_GOOD, StartJob(Window()));
        ASSERT_EQ(ssData, device->startPage());
        std::atomic<long long> cancelMs{-1};
        Clock::time_point cancelledAt;
        std::thread canceller([&] {
            // The fault setting is spelled READ_IMAGE, while the log names the command "READ
            // IMAGE".
            ASSERT_TRUE(WaitForCommand(command == std::string("READ") ? "READ" : "READ IMAGE"));
            // The command is logged when the scanner gets it; the pause lets the reading thread
            // settle into its wait for the answer, so that the cancel meets a blocked read.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            cancelledAt = Clock::now();
            device->cancel();
            cancelMs = MsSince(cancelledAt);
        });
        std::vector<uint8_t> buf(4096);
        size_t len = 0;
        const SANEBackendVREX::StreamStatus s = device->read(buf.data(), buf.size(), len);
        canceller.join();
        // cancelledAt is a plain variable written by the other thread; it may be read here because
        // join comes first.
        EXPECT_LT(MsSince(cancelledAt), 1000);
        EXPECT_LT(cancelMs.load(), 100) << "cancel itself never waits for the read";
        EXPECT_EQ(ssError, s);
        EXPECT_EQ(SANE_STATUS_CANCELLED, device->saneStatus());
        // The job was closed in the reading thread, at the read's return.
        EXPECT_TRUE(EndsWithAbortAndRelease()) << emulator->log().format();
        // Another read on the cancelled job must report the same result from the Device's own
        // state, without a new wait on the silent scanner.
        const Clock::time_point again = Clock::now();
        EXPECT_EQ(ssError, device->read(buf.data(), buf.size(), len));
        EXPECT_EQ(SANE_STATUS_CANCELLED, device->saneStatus());
        EXPECT_LT(MsSince(again), 100);
        ExpectAWholeNextJob();
        TearDown();
    }
}

TEST_F(DeviceFault, ACancelledJobOfAScannerThatNoLongerAnswersEndsPromptly) {
    // Neither the image nor the closing commands are answered: the read still ends within a second.
    Start("fault READ_IMAGE #1 silent\nfault ABORT * silent\nfault RELEASE * silent\ncompressions = 0x01");
    ASSERT_EQ(SANE_STATUS_GOOD, StartJob(Window()));
    ASSERT_EQ(ssData, device->startPage());
    Clock::time_point cancelledAt = Clock::now();
    std::thread canceller([&] {
        ASSERT_TRUE(WaitForCommand("READ IMAGE"));
        cancelledAt = Clock::now();
        device->cancel();
    });
    std::vector<uint8_t> buf(4096);
    size_t len = 0;
    EXPECT_EQ(ssError, device->read(buf.data(), buf.size(), len));
    canceller.join();
    // The read returns after trying ABORT and RELEASE, neither of which is answered, so the limit
    // is wider than the 1000 ms used where the scanner answers them. The check below needs the
    // commands to be received, not answered.
    EXPECT_LT(MsSince(cancelledAt), 1500);
    EXPECT_EQ(SANE_STATUS_CANCELLED, device->saneStatus());
    EXPECT_TRUE(EndsWithAbortAndRelease()) << emulator->log().format();
}

TEST_F(DeviceFault, ACancelFromAnotherThreadEndsTheStartWait) {
    Start("scanner_type = 0x4D\nstart_button_polls = -1\ncompressions = 0x01");
    Window w;
    w.startFromScanner = true;
    Clock::time_point cancelledAt = Clock::now();
    // The wait for the start event runs inside StartJob, on this thread, so the cancelling thread
    // has to be running before it is called.
    std::thread canceller([&] {
        ASSERT_TRUE(WaitForCommand("CHECK START EVENT"));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancelledAt = Clock::now();
        device->cancel();
    });
    const SANE_Status s = StartJob(w);
    canceller.join();
    EXPECT_EQ(SANE_STATUS_CANCELLED, s);
    EXPECT_LT(MsSince(cancelledAt), 1000);
    EXPECT_TRUE(EndsWithAbortAndRelease()) << emulator->log().format();
    // This job uses a default Window, which does not start from the scanner, so it runs without
    // waiting for the start event.
    ExpectAWholeNextJob();
}

// A signal handler gets nothing but the signal number, so the Device reaches it through this
// global. It must be set before the handler is installed.
SANEBackendVREX::Device* g_signalled = nullptr;
void CancelOnSignal(int) {
    g_signalled->cancel();
}

TEST_F(DeviceFault, ACancelFromASignalHandlerOnTheReadingThreadEndsTheRead) {
    // As a front end does on Ctrl-C: its handler cancels on the very thread that is inside the read.
    Start("fault READ_IMAGE #1 silent\ncompressions = 0x01");
    ASSERT_EQ(SANE_STATUS_GOOD, StartJob(Window()));
    ASSERT_EQ(ssData, device->startPage());
    g_signalled = device.get();
    struct sigaction action, previous;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = CancelOnSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART the system resumes restartable calls after the handler returns, so the read
    // cannot rely on a failed call to notice the cancel.
    action.sa_flags = SA_RESTART;
    // Must be in place before the signaller starts: the default action of SIGUSR1 ends the
    // process.
    ASSERT_EQ(0, sigaction(SIGUSR1, &action, &previous));
    // Taken here because pthread_self inside the lambda would name the signalling thread.
    const pthread_t reader = pthread_self();
    Clock::time_point signalledAt = Clock::now();
    std::thread signaller([&] {
        ASSERT_TRUE(WaitForCommand("READ IMAGE"));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        signalledAt = Clock::now();
        // Sends the signal to the reading thread itself; one sent to the process could be handled
        // on any thread that does not block it.
        pthread_kill(reader, SIGUSR1);
    });
    std::vector<uint8_t> buf(4096);
    size_t len = 0;
    const SANEBackendVREX::StreamStatus s = device->read(buf.data(), buf.size(), len);
    signaller.join();
    // Restored after the join, when no further signal can come from the other thread.
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(ssError, s);
    EXPECT_EQ(SANE_STATUS_CANCELLED, device->saneStatus());
    EXPECT_LT(MsSince(signalledAt), 1000);
    EXPECT_TRUE(EndsWithAbortAndRelease()) << emulator->log().format();
    ExpectAWholeNextJob();
}

TEST_F(DeviceFault, ACancelWhileNoReadRunsEndsTheJobAtOnce) {
    Start("compressions = 0x01");
    ASSERT_EQ(SANE_STATUS_GOOD, StartJob(Window()));
    ASSERT_EQ(ssData, device->startPage());
    // The default page is 200 x 150 grey pixels, 30000 bytes, so after this one read of 1000 the
    // job is still in the middle of its page.
    std::vector<uint8_t> buf(1000);
    size_t len = 0;
    ASSERT_EQ(ssData, device->read(buf.data(), buf.size(), len));
    device->cancel();
    // With no read to interrupt, cancel closes the job itself before it returns, so the commands
    // can be checked straight away.
    EXPECT_TRUE(EndsWithAbortAndRelease());
    EXPECT_EQ(0u, device->pageNumber());
    EXPECT_EQ(ssError, device->read(buf.data(), buf.size(), len));
    EXPECT_EQ(SANE_STATUS_CANCELLED, device->saneStatus());
    // A read of nothing asks nothing.
    len = 123;
    // A size of zero succeeds even on the cancelled job and leaves len as it was, which the odd
    // start value shows.
    EXPECT_EQ(ssData, device->read(buf.data(), 0, len));
    EXPECT_EQ(123u, len);
    ExpectAWholeNextJob();
}

}  // namespace
}  // namespace devicetest
