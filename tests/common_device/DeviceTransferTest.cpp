// Transfers through SDevice over a scripted port: portions and per-call time-outs, partial counts,
// retries of port time-outs, the whole-operation time-out and the progress callback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceTestSupport.h"

using namespace KestrinFramework;
using namespace KestrinFramework::Common;
using fake::Kind;
using fake::Step;

namespace {

// Sends reads, gathered writes, exchanges and endpoint zero requests through an SDevice and checks
// what the fake port was asked for, what came back and what the callback heard. A test queues
// Steps on the link first; transfer calls take them in order, whatever their kind, so an exchange
// uses up steps for its write before those for its read. Calls past the end of the script succeed
// in full. Afterwards link.callsOf gives the recorded calls, which Sizes and Timeouts reduce to
// plain lists. Settings in info must be changed before openDevice, as the device takes them on
// open.
const Step kTimeout{SDevicePortRes::TIMEOUT, 0};
const Step kOk{SDevicePortRes::SUCCESS};

// These are the sizes asked for, not moved: a call for 10 bytes that moved 2 is listed as 10.
std::vector<uint32_t> Sizes(const std::vector<fake::Call>& calls) {
    std::vector<uint32_t> sizes;
    for (const fake::Call& call : calls) sizes.push_back(call.size);
    return sizes;
}

std::vector<uint32_t> Timeouts(const std::vector<fake::Call>& calls) {
    std::vector<uint32_t> timeouts;
    for (const fake::Call& call : calls) timeouts.push_back(call.timeoutMs);
    return timeouts;
}

}  // namespace

typedef DeviceTest DeviceTransfer;

TEST_F(DeviceTransfer, ReadsAreCutIntoPortionsWithAutomaticPerCallTimeouts) {
    // Zero asks for automatic time-outs. The expected values match 5000 ms plus one for each 50
    // bytes of the portion, rounded down: 65536 / 50 gives 1310, so 6310, and the remaining 34464
    // / 50 gives 689, so 5689.
    info.readCommandTimeout = 0;
    openDevice();
    std::vector<unsigned char> buffer(100000);
    uint32_t done = 0;
    EXPECT_EQ(device.read(buffer.data(), 100000, done, true), SDeviceRes::SUCCESS);
    EXPECT_EQ(done, 100000u);
    const auto reads = link.callsOf(Kind::READ);
    EXPECT_EQ(Sizes(reads), (std::vector<uint32_t>{65536, 34464}));
    EXPECT_EQ(Timeouts(reads), (std::vector<uint32_t>{6310, 5689}));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), incomingPrefix(100000));
}

TEST_F(DeviceTransfer, GatheredWriteSendsRangesInOrderAndEmptyRangesAsEmptyWrites) {
    info.dataPortionSize = 4;
    info.writeCommandTimeout = 0;
    openDevice();
    // With portions of 4, "abc" goes out whole, the empty range still costs one write of 0 bytes,
    // and "defgh" splits into 4 and 1. Portions do not run across ranges, or the first write would
    // have carried "abcd".
    const SConstByteRange ranges[] = {{"abc", 3}, {nullptr, 0}, {"defgh", 5}};
    uint32_t done = 0;
    EXPECT_EQ(device.writeGather(ranges, 3, done, true), SDeviceRes::SUCCESS);
    EXPECT_EQ(done, 8u);
    EXPECT_EQ(link.written, "abcdefgh");
    const auto writes = link.callsOf(Kind::WRITE);
    EXPECT_EQ(Sizes(writes), (std::vector<uint32_t>{3, 0, 4, 1}));
    EXPECT_EQ(Timeouts(writes), (std::vector<uint32_t>{5000, 5000, 5000, 5000}));
}

TEST_F(DeviceTransfer, PartialPortCountsAreContinued) {
    info.writeCommandTimeout = 77;
    openDevice();
    // The port takes 2 of 10, then 3 of the remaining 8, and the unscripted third call takes the
    // last 5. Retry is off here, which shows that carrying on after a short count is not a retry.
    link.script(1, Step{SDevicePortRes::SUCCESS, 2});
    link.script(1, Step{SDevicePortRes::SUCCESS, 3});
    const SConstByteRange range = {"0123456789", 10};
    uint32_t done = 0;
    EXPECT_EQ(device.writeGather(&range, 1, done, false), SDeviceRes::SUCCESS);
    EXPECT_EQ(link.written, "0123456789");
    EXPECT_EQ(Sizes(link.callsOf(Kind::WRITE)), (std::vector<uint32_t>{10, 8, 5}));
    EXPECT_EQ(Timeouts(link.callsOf(Kind::WRITE)), (std::vector<uint32_t>{77, 77, 77}));

    link.script(1, Step{SDevicePortRes::SUCCESS, 1});
    char buffer[6] = {};
    EXPECT_EQ(device.read(buffer, 6, done, false), SDeviceRes::SUCCESS);
    EXPECT_EQ(done, 6u);
    EXPECT_EQ(std::string(buffer, 6), incomingPrefix(6));
    EXPECT_EQ(Sizes(link.callsOf(Kind::READ)), (std::vector<uint32_t>{6, 5}));
}

TEST_F(DeviceTransfer, PortThatMovesNothingIsAFailureExceptForReadOnce) {
    openDevice();
    const SConstByteRange range = {"x", 1};
    char buffer[4];
    uint32_t done = 99;

    // If a write or a read carried on after a success that moved nothing, such a port could hold
    // it in a loop until the whole time-out, so both give up with UNKNOWN.
    link.script(1, Step{SDevicePortRes::SUCCESS, 0});
    EXPECT_EQ(device.writeGather(&range, 1, done, true), SDeviceRes::UNKNOWN);
    EXPECT_EQ(done, 0u);

    link.script(1, Step{SDevicePortRes::SUCCESS, 0});
    EXPECT_EQ(device.read(buffer, 4, done, true), SDeviceRes::UNKNOWN);

    link.script(1, Step{SDevicePortRes::SUCCESS, 0});
    done = 99;
    EXPECT_EQ(device.readOnce(buffer, 4, done, true), SDeviceRes::SUCCESS);
    EXPECT_EQ(done, 0u);

    // readOnce ends after the first good port call, whatever it brought.
    link.script(1, Step{SDevicePortRes::SUCCESS, 3});
    EXPECT_EQ(device.readOnce(buffer, 4, done, true), SDeviceRes::SUCCESS);
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(link.callsOf(Kind::READ).size(), 3u);
    EXPECT_TRUE(device.isOpened());
}

TEST_F(DeviceTransfer, TimeoutsAreRetriedTheRetryCountInARowOnly) {
    struct Case {
        const char* what;
        uint32_t retryCount;
        bool retry;
        std::vector<SDevicePortRes::E> script;
        SDeviceRes::E result;
        size_t portCalls;
    };
    const auto T = SDevicePortRes::TIMEOUT;
    const auto S = SDevicePortRes::SUCCESS;
    // Sixteen bytes in portions of 4 need four good calls, so recovery after two time-outs makes 2
    // + 4 = 6, while a port that keeps timing out with 2 retries gets 1 + 2 = 3. With one retry
    // and T, S, T, T, the S renews the retry, the third call uses it up and the fourth ends the
    // transfer.
    const Case cases[] = {
        {"always timing out", 2, true, {T, T, T, T, T}, SDeviceRes::TIMEOUT, 3},
        {"retry off", 2, false, {T, T}, SDeviceRes::TIMEOUT, 1},
        {"no retries", 0, true, {T, T}, SDeviceRes::TIMEOUT, 1},
        {"recovers on the last retry", 2, true, {T, T, S}, SDeviceRes::SUCCESS, 6},
        // Granted afresh after every good call: one time-out per portion never runs out.
        {"one time-out per portion", 1, true, {T, S, T, S, T, S, T, S}, SDeviceRes::SUCCESS, 8},
        {"two in a row with one retry", 1, true, {T, S, T, T, S, S}, SDeviceRes::TIMEOUT, 4},
        {"other failures are final", 2, true, {T, SDevicePortRes::IO_ERROR, S}, SDeviceRes::IO_ERROR, 2},
        {"access error", 2, true, {SDevicePortRes::ACCESS_ERROR}, SDeviceRes::ACCESS_ERROR, 1},
    };
    for (const Case& c : cases) {
        for (bool reading : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (reading ? " (read)" : " (write)"));
            // These locals hide the fixture's members, so steps left over from a row that stopped
            // early, such as the last two of the first row, do not leak into the next.
            fake::Link link;
            fake::FakeDeviceInfo info(link);
            info.errorRetryPause = 0;
            info.errorRetryCount = c.retryCount;
            info.dataPortionSize = 4;
            for (SDevicePortRes::E r : c.script) link.script(1, Step{r, r == S ? -1 : 0});
            SDevice device;
            ASSERT_EQ(device.open(info), SDeviceRes::SUCCESS);
            char buffer[16];
            const SConstByteRange range = {"0123456789abcdef", 16};
            uint32_t done = 0;
            const SDeviceRes::E result = reading ? device.read(buffer, 16, done, c.retry)
                                                 : device.writeGather(&range, 1, done, c.retry);
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(link.callsOf(reading ? Kind::READ : Kind::WRITE).size(), c.portCalls);
            EXPECT_TRUE(device.isOpened());
        }
    }
}

TEST_F(DeviceTransfer, BytesMovedBeforeAPortTimeoutAreKept) {
    info.dataPortionSize = 8;
    openDevice();
    // The port takes 3 bytes, times out, then takes the rest of the portion.
    link.script(1, Step{SDevicePortRes::TIMEOUT, 3});
    const std::string command = "0123456789ABCDEFGHIJ";
    const SConstByteRange range = {command.data(), static_cast<uint32_t>(command.size())};
    uint32_t done = 0;
    EXPECT_EQ(device.writeGather(&range, 1, done, true), SDeviceRes::SUCCESS);
    EXPECT_EQ(link.written, command);
    EXPECT_EQ(done, command.size());
    EXPECT_EQ(Sizes(link.callsOf(Kind::WRITE)), (std::vector<uint32_t>{8, 8, 8, 1}));

    link.script(1, Step{SDevicePortRes::TIMEOUT, 5});
    std::vector<char> image(20);
    EXPECT_EQ(device.read(image.data(), 20, done, true), SDeviceRes::SUCCESS);
    EXPECT_EQ(std::string(image.begin(), image.end()), incomingPrefix(20));
    EXPECT_EQ(Sizes(link.callsOf(Kind::READ)), (std::vector<uint32_t>{8, 8, 7}));

    // When the time-out came after the last byte, nothing is left to retry.
    link.script(1, Step{SDevicePortRes::TIMEOUT, 4});
    EXPECT_EQ(device.read(image.data(), 4, done, false), SDeviceRes::SUCCESS);
    EXPECT_EQ(done, 4u);

    // Out of retries, done still counts what got through.
    link.script(3, Step{SDevicePortRes::TIMEOUT, 2});
    // Bytes that come with a time-out do not renew the retries: three calls bring 2 bytes each and
    // still end as TIMEOUT, with the default two retries spent.
    EXPECT_EQ(device.read(image.data(), 20, done, true), SDeviceRes::TIMEOUT);
    EXPECT_EQ(done, 6u);
}

TEST_F(DeviceTransfer, DefaultRetriesPauseOneSecondEach) {
    info.errorRetryPause = 1000;
    openDevice();
    // Three time-outs use up the first try and two retries, so there are two gaps to measure and
    // the test runs for about two seconds.
    link.script(3, kTimeout);
    char buffer[1];
    uint32_t done = 0;
    EXPECT_EQ(device.read(buffer, 1, done, true), SDeviceRes::TIMEOUT);
    const auto reads = link.callsOf(Kind::READ);
    ASSERT_EQ(reads.size(), 3u);
    for (size_t i = 1; i < reads.size(); ++i) {
        EXPECT_GE(reads[i].atMs - reads[i - 1].atMs, 999.0);
        EXPECT_LT(reads[i].atMs - reads[i - 1].atMs, 1500.0);
    }
}

TEST_F(DeviceTransfer, WholeTimeoutEndsTheOperationWhateverRetriesRemain) {
    // Two retries come back at once and the third outlasts the whole time-out, so the count of calls
    // does not hang on how quickly this machine wakes a sleeper: only a stall of the whole time-out
    // between two immediate calls could change it.
    info.wholeTimeout = 300;
    info.errorRetryCount = 100;
    openDevice();
    RecordingCallback callback;
    device.setCallback(&callback);
    link.script(2, Step{SDevicePortRes::TIMEOUT, 0, 0});
    link.script(1, Step{SDevicePortRes::TIMEOUT, 0, 320});
    link.script(97, Step{SDevicePortRes::TIMEOUT, 0, 0});
    char buffer[8];
    uint32_t done = 0;
    EXPECT_EQ(device.read(buffer, 8, done, true), SDeviceRes::TIMEOUT);
    EXPECT_EQ(link.callsOf(Kind::READ).size(), 3u);
    EXPECT_EQ(link.steps.size(), 97u);
    ASSERT_FALSE(callback.calls.empty());
    EXPECT_EQ(callback.calls.back().lastResult, SDevicePortRes::TIMEOUT);
    // The third call alone lasts about 320 ms, but the reported time is capped at the whole
    // time-out, so a progress display does not run past its end.
    EXPECT_EQ(callback.calls.back().elapsedMs, 300u);
    for (const ProgressCall& call : callback.calls) {
        EXPECT_LE(call.elapsedMs, 300u);
        EXPECT_EQ(call.wholeTimeoutMs, 300u);
    }
}

TEST_F(DeviceTransfer, ZeroWholeTimeoutFailsEveryNonEmptyTransferBeforeAnyPortCall) {
    // The whole time-out is checked ahead of the port call, so 0 means no time at all and not no
    // limit, unlike a per-call time-out of 0, which asks for an automatic value.
    info.wholeTimeout = 0;
    openDevice();
    const SConstByteRange range = {"x", 1};
    char buffer[1];
    uint32_t done = 0;
    EXPECT_EQ(device.writeGather(&range, 1, done, true), SDeviceRes::TIMEOUT);
    EXPECT_EQ(device.read(buffer, 1, done, true), SDeviceRes::TIMEOUT);
    EXPECT_EQ(device.executeGather(&range, buffer, 1, 1, done, true), SDeviceRes::TIMEOUT);
    EXPECT_EQ(device.requestOnEndPointZero(0xC1, 0x99, 0, 0, buffer, 1, done, 1000, true),
              SDeviceRes::TIMEOUT);
    EXPECT_TRUE(link.callsOf(Kind::WRITE).empty());
    EXPECT_TRUE(link.callsOf(Kind::READ).empty());
    EXPECT_TRUE(link.callsOf(Kind::EP0).empty());
    // Nothing to move is no reason to time out.
    EXPECT_EQ(device.read(buffer, 0, done, true), SDeviceRes::SUCCESS);
    EXPECT_EQ(device.writeGather(&range, 0, done, true), SDeviceRes::SUCCESS);
}

TEST_F(DeviceTransfer, CallbackSeesAnExchangeAsOneOperation) {
    info.dataPortionSize = 4;
    openDevice();
    RecordingCallback callback;
    device.setCallback(&callback);
    // The callback is asked before each port call with the outcome of the previous one, and once
    // more at the end of each half. Four write calls and two read calls thus make 4 + 1 + 2 + 1 =
    // 8 entries; the two with 7 are the end of the write half and the start of the read half.
    link.script(1, kTimeout);
    const SConstByteRange ranges[] = {{"ab", 2}, {"cdefg", 5}};
    char reply[6];
    uint32_t done = 0;
    EXPECT_EQ(device.executeGather(ranges, reply, 2, 6, done, true), SDeviceRes::SUCCESS);
    // The caller's done counts just the reply, while the callback's done adds the 7 command bytes
    // and reaches 13.
    EXPECT_EQ(done, 6u);
    EXPECT_EQ(link.written, "abcdefg");
    EXPECT_EQ(std::string(reply, 6), incomingPrefix(6));

    // Writes: a time-out, then 2 + 4 + 1 bytes; the final call of the write half; then the reads on
    // top of the 7 written bytes, against one total of 13.
    const std::vector<std::pair<SDevicePortRes::E, uint32_t>> expected = {
        {SDevicePortRes::SUCCESS, 0},  {SDevicePortRes::TIMEOUT, 0},  {SDevicePortRes::SUCCESS, 2},
        {SDevicePortRes::SUCCESS, 6},  {SDevicePortRes::SUCCESS, 7},  {SDevicePortRes::SUCCESS, 7},
        {SDevicePortRes::SUCCESS, 11}, {SDevicePortRes::SUCCESS, 13},
    };
    ASSERT_EQ(callback.calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(callback.calls[i].lastResult, expected[i].first);
        EXPECT_EQ(callback.calls[i].done, expected[i].second);
        EXPECT_EQ(callback.calls[i].total, 13u);
        EXPECT_EQ(callback.calls[i].wholeTimeoutMs, 60000u);
    }
}

// Records what it is told and checks, each time, that the announced bytes are really in the buffer.
class ArrivalLog : public KestrinFramework::Common::ISDeviceReadProgress {
public:
    // Keeps the pointer, not a copy, since the bytes arrive later; the buffer must outlive the
    // log.
    ArrivalLog(const char* buffer, std::string expected)
        : m_buffer(buffer), m_expected(std::move(expected)) {}
    // The count runs from the start of the reply, so the whole prefix is compared again on each
    // call, and the buffer must hold at least that many bytes. The flag is not cleared again, so
    // one early announcement fails the test.
    void arrived(uint32_t received) override {
        counts.push_back(received);
        if (std::string(m_buffer, received) != m_expected.substr(0, received)) announcedTooEarly = true;
    }
    std::vector<uint32_t> counts;
    bool announcedTooEarly = false;

private:
    const char* m_buffer;
    std::string m_expected;
};

TEST_F(DeviceTransfer, ReadProgressFollowsEveryPortCallThatMovedBytes) {
    info.dataPortionSize = 4;
    openDevice();
    RecordingCallback callback;
    device.setCallback(&callback);
    // A full portion, 3 bytes then a time-out, a time-out with nothing, then the rest.
    link.script(1, Step{SDevicePortRes::SUCCESS, -1});  // the command
    link.script(1, Step{SDevicePortRes::SUCCESS, -1});
    // This time-out and the next follow one another and fit in the default two retries. The first
    // moves 3 bytes and is announced as 7, the second moves nothing and is not announced, and the
    // last call brings the missing 3.
    link.script(1, Step{SDevicePortRes::TIMEOUT, 3});
    link.script(1, kTimeout);
    const SConstByteRange range = {"cmd", 3};
    char reply[10] = {};
    ArrivalLog progress(reply, incomingPrefix(10));
    uint32_t done = 0;
    EXPECT_EQ(device.executeGather(&range, reply, 1, 10, done, true, &progress), SDeviceRes::SUCCESS);
    EXPECT_EQ(done, 10u);
    EXPECT_EQ(progress.counts, (std::vector<uint32_t>{4, 7, 10}));
    EXPECT_FALSE(progress.announcedTooEarly);
    // The observer is no callback: the callback saw the same transfer as without it.
    EXPECT_EQ(callback.calls.back().done, 13u);

    // A failed read reports what it got before failing.
    link.script(1, Step{SDevicePortRes::SUCCESS, -1});  // the command
    link.script(1, Step{SDevicePortRes::SUCCESS, 2});
    link.script(1, Step{SDevicePortRes::IO_ERROR, 0});
    // The first exchange used up bytes 0 to 9 of the incoming stream, so this one is compared with
    // the bytes from 10 on, although its counts start again at 0.
    ArrivalLog failing(reply, incomingPrefix(20).substr(10));
    EXPECT_EQ(device.executeGather(&range, reply, 1, 10, done, true, &failing), SDeviceRes::IO_ERROR);
    EXPECT_EQ(failing.counts, (std::vector<uint32_t>{2}));
    EXPECT_FALSE(failing.announcedTooEarly);
}

TEST_F(DeviceTransfer, CallbackCancelStopsAtOnceAndKeepsThePortOpen) {
    info.dataPortionSize = 4;
    openDevice();
    // The callback refuses its third call. That one comes after two portions of 4 and before the
    // third read, hence 8 bytes and two port calls.
    RecordingCallback callback(3);
    device.setCallback(&callback);
    char buffer[16];
    uint32_t done = 0;
    EXPECT_EQ(device.read(buffer, 16, done, true), SDeviceRes::CANCEL);
    EXPECT_EQ(done, 8u);
    EXPECT_EQ(link.callsOf(Kind::READ).size(), 2u);
    EXPECT_EQ(callback.calls.size(), 3u);  // no final call after the cancel
    EXPECT_TRUE(device.isOpened());
    EXPECT_TRUE(link.callsOf(Kind::CLOSE).empty());

    // A cancel in the final call turns a finished transfer into a cancel.
    RecordingCallback atEnd(2);
    device.setCallback(&atEnd);
    // A 4-byte read asks twice, before its single port call and at the end, so the refusal comes
    // when the data is already in the buffer and done is 4.
    EXPECT_EQ(device.read(buffer, 4, done, true), SDeviceRes::CANCEL);
    EXPECT_EQ(done, 4u);
}

TEST_F(DeviceTransfer, EmptyWriteAsksNothingAndEmptyReadAsksOnceAtTheEnd) {
    openDevice();
    RecordingCallback callback;
    device.setCallback(&callback);
    uint32_t done = 1;
    EXPECT_EQ(device.writeGather(nullptr, 0, done, true), SDeviceRes::SUCCESS);
    EXPECT_TRUE(callback.calls.empty());
    EXPECT_EQ(device.read(nullptr, 0, done, true), SDeviceRes::SUCCESS);
    ASSERT_EQ(callback.calls.size(), 1u);
    EXPECT_EQ(callback.calls[0].total, 0u);
    EXPECT_TRUE(link.callsOf(Kind::READ).empty());
}

TEST_F(DeviceTransfer, OnlyAPlainEmptyCallbackIsSkipped) {
    // A class derived from the empty callback has its own answer and is asked.
    struct Refusing : SEmptyDeviceCallback {
        bool operator()(SDevicePortRes::E, uint32_t, uint32_t, uint32_t, uint32_t) override { return false; }
    };
    openDevice();
    Refusing refusing;
    SEmptyDeviceCallback empty;
    char buffer[4];
    uint32_t done = 0;
    // Refusing says no on the first call, so CANCEL proves that it was asked. A check that skipped
    // whatever derives from SEmptyDeviceCallback would give SUCCESS instead.
    device.setCallback(&refusing);
    EXPECT_EQ(device.read(buffer, 4, done, true), SDeviceRes::CANCEL);
    EXPECT_EQ(device.setCallback(&empty), &refusing);
    EXPECT_EQ(device.read(buffer, 4, done, true), SDeviceRes::SUCCESS);
    EXPECT_EQ(device.getCallback(), &empty);
}

TEST_F(DeviceTransfer, FinalElapsedIsTakenAfterTheLastWriteButBeforeTheLastRead) {
    openDevice();
    RecordingCallback callback;
    device.setCallback(&callback);
    const SConstByteRange range = {"abcd", 4};
    uint32_t done = 0;
    // The third value is how long the port call takes, here 60 ms. For a write the final report
    // includes it; the bound of 59 leaves 1 ms for rounding.
    link.script(1, Step{SDevicePortRes::SUCCESS, -1, 60});
    EXPECT_EQ(device.writeGather(&range, 1, done, true), SDeviceRes::SUCCESS);
    ASSERT_EQ(callback.calls.size(), 2u);
    EXPECT_GE(callback.calls[1].elapsedMs, 59u);

    callback.calls.clear();
    link.script(1, Step{SDevicePortRes::SUCCESS, -1, 60});
    char buffer[4];
    EXPECT_EQ(device.read(buffer, 4, done, true), SDeviceRes::SUCCESS);
    ASSERT_EQ(callback.calls.size(), 2u);
    // This port call took 60 ms as well, yet the final report stays below 50, because a read takes
    // the time before its port call and reuses it at the end.
    EXPECT_LT(callback.calls[1].elapsedMs, 50u);
}

TEST_F(DeviceTransfer, ExchangePausesBetweenItsHalvesAndReportsReadFailures) {
    info.betweenWriteAndReadPause = 40;
    openDevice();
    const SConstByteRange range = {"cmd", 3};
    char reply[4];
    uint32_t done = 0;
    EXPECT_EQ(device.executeGather(&range, reply, 1, 4, done, true), SDeviceRes::SUCCESS);
    const auto write = link.callsOf(Kind::WRITE).at(0);
    const auto read = link.callsOf(Kind::READ).at(0);
    EXPECT_GE(read.atMs - write.atMs, 39.0);

    device.setBetweenWriteAndReadPause(0);
    link.script(1, kOk);
    link.script(1, Step{SDevicePortRes::SUCCESS, 2});
    link.script(1, Step{SDevicePortRes::IO_ERROR, 0});
    EXPECT_EQ(device.executeGather(&range, reply, 1, 4, done, true), SDeviceRes::IO_ERROR);
    // A failed read keeps what came before the error, and the 3 command bytes are not part of the
    // count.
    EXPECT_EQ(done, 2u);

    // A failed write half ends the exchange before any read.
    const size_t readsBefore = link.callsOf(Kind::READ).size();
    link.script(1, Step{SDevicePortRes::NOT_SUPPORTED, 0});
    EXPECT_EQ(device.executeGather(&range, reply, 1, 4, done, true), SDeviceRes::NOT_SUPPORTED);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(link.callsOf(Kind::READ).size(), readsBefore);
}

TEST_F(DeviceTransfer, EndpointZeroRequestPassesTheCallersRequestAndRetriesTimeouts) {
    // Both settings would show up if this kind of request used them: the automatic time-out would
    // be 5000 or more, and a portion of 1 would cut the request into pieces.
    info.readCommandTimeout = 0;
    info.dataPortionSize = 1;
    openDevice();
    link.script(1, kTimeout);
    // The reply is shorter than the 16 bytes offered and still ends the request, where read would
    // go on asking for the other 6.
    link.script(1, Step{SDevicePortRes::SUCCESS, -1, 0, "0123456789"});
    unsigned char reply[16] = {};
    uint32_t done = 0;
    EXPECT_EQ(device.requestOnEndPointZero(0xA1, 0x00, 0x0102, 0x0304, reply, 16, done, 1234, true),
              SDeviceRes::SUCCESS);
    EXPECT_EQ(done, 10u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply), 10), "0123456789");
    const auto requests = link.callsOf(Kind::EP0);
    ASSERT_EQ(requests.size(), 2u);
    for (const fake::Call& call : requests) {
        EXPECT_EQ(call.requestType, 0xA1);
        EXPECT_EQ(call.request, 0x00);
        EXPECT_EQ(call.value, 0x0102);
        EXPECT_EQ(call.index, 0x0304);
        EXPECT_EQ(call.size, 16u);         // no portions
        EXPECT_EQ(call.timeoutMs, 1234u);  // no automatic time-out
    }

    link.script(1, kTimeout);
    EXPECT_EQ(device.requestOnEndPointZero(0xA1, 0x00, 0, 0, reply, 16, done, 1234, false),
              SDeviceRes::TIMEOUT);
    link.script(1, Step{SDevicePortRes::NOT_SUPPORTED, 0});
    EXPECT_EQ(device.requestOnEndPointZero(0xA1, 0x00, 0, 0, reply, 16, done, 1234, true),
              SDeviceRes::NOT_SUPPORTED);
    // Two calls from the first request, one with retry off, and one for NOT_SUPPORTED, which is
    // final even with retry on: 2 + 1 + 1 = 4.
    EXPECT_EQ(link.callsOf(Kind::EP0).size(), 4u);
}
