/*
 * Moves bytes between a caller and one device port, cutting them into portions, repeating
 * timed-out calls and asking a callback whether to go on. Writes, reads, exchanges and control
 * requests first pass checkUsable, then become a Transfer that knows how to make one port call and
 * count its result. runTries drives any Transfer and alone holds the time limit, the retries and
 * the error handling. open creates the port and copies the record's settings; close gives the port
 * back and restores the defaults. A link lost during a transfer gives the port up at once, but
 * leaves m_closing set until close is called.
 */
#include "Cmn/Common/Inner/SDeviceImpl.h"

#include <algorithm>

#include "Cmn/Base/SThread.h"
#include "Cmn/Common/Inner/DeviceTrace.h"

namespace KestrinFramework {
namespace Common {
namespace Inner {

namespace {

// Milliseconds added to the time worked out from the length, so that even an empty call has time
// to finish.
const uint32_t kMinimumCallTimeout = 5000;

}  // namespace

// One kind of transfer as the try loop sees it: a port call repeated until the transfer is done.
struct SDeviceImpl::Transfer {
    // MORE asks for another port call with a fresh set of retries, DONE ends the loop as a
    // success, and STALLED ends it as UNKNOWN, because repeating a call that moves nothing could
    // go on until the whole time-out.
    enum Outcome { MORE, DONE, STALLED };

    Transfer(const char* logName, bool timedAfter) : name(logName), elapsedAfterCall(timedAfter), done(0) {}
    virtual ~Transfer() {}

    virtual bool finished() const = 0;
    virtual void logTry() const {}
    virtual SDevicePortRes::E call(ISDevicePort& port, uint32_t& portDone) = 0;
    // After a port time-out: keeps what the port moved before it, so a retry neither sends bytes
    // again nor overwrites bytes received.
    virtual void keep(uint32_t portDone) = 0;
    // After a successful port call.
    virtual Outcome accept(uint32_t portDone) = 0;

    const char* name;
    // A write reports the time after its last port call, the others the time before it.
    bool elapsedAfterCall;
    // Bytes moved so far, including those kept from timed-out calls; the callers hand it out on
    // failure and cancel too.
    uint32_t done;
};

// Walks the ranges with index and offset, and a port call never spans two ranges. With ranges of
// 10 and 5 bytes and a portion of 8, the calls carry 8, 2 and 5 bytes.
struct SDeviceImpl::WriteTransfer : SDeviceImpl::Transfer {
    WriteTransfer(const SConstByteRange* r, uint32_t n, uint32_t portion, uint32_t timeout)
        : Transfer("DEVICE WRITE", true),
          ranges(r),
          count(n),
          index(0),
          offset(0),
          portionSize(portion),
          timeoutSetting(timeout),
          callSize(0) {}

    bool finished() const override { return index >= count; }
    // Reads ranges[index], so it may run only while finished() is false; runTries calls it right
    // after that test.
    void logTry() const override {
        KF_DEVICE_TRACE("DEVICE WRITE: buffer = %d, remaining size = %d", index, ranges[index].size - offset);
    }
    SDevicePortRes::E call(ISDevicePort& port, uint32_t& portDone) override {
        const SConstByteRange& range = ranges[index];
        callSize = std::min(portionSize, range.size - offset);
        return port.write(static_cast<const unsigned char*>(range.data) + offset, callSize, portDone,
                          CallTimeout(timeoutSetting, callSize));
    }
    void keep(uint32_t portDone) override { advance(portDone); }
    Outcome accept(uint32_t portDone) override {
        // Zero bytes are a stall only if some were offered: an empty range rightly moves nothing
        // and still has to be passed over.
        if (portDone == 0 && callSize > 0) {
            KF_DEVICE_TRACE("DEVICE WRITE: port didn't process data, unexpected behavior");
            return STALLED;
        }
        advance(portDone);
        return finished() ? DONE : MORE;
    }
    // A used-up range moves on to the next one, also an empty one, which gets its own port write.
    void advance(uint32_t portDone) {
        offset += portDone;
        done += portDone;
        // The offset goes back to 0 together with the step to the next range; a leftover offset
        // would skip the start of that range and make the size subtraction in call wrap.
        if (offset >= ranges[index].size) {
            ++index;
            offset = 0;
        }
    }

    const SConstByteRange* ranges;
    uint32_t count;
    uint32_t index;
    uint32_t offset;
    uint32_t portionSize;
    uint32_t timeoutSetting;
    // Size offered by the latest call, kept because accept must tell an empty write from a stalled
    // one.
    uint32_t callSize;
};

// Fills one buffer from its start, with done as both the byte count and the next write position. A
// read of 0x18000 bytes in portions of 0x10000 asks for 0x10000 and then 0x8000, or for more calls
// if the port returns less.
struct SDeviceImpl::ReadTransfer : SDeviceImpl::Transfer {
    ReadTransfer(void* d, uint32_t n, bool onlyOnce, uint32_t portion, uint32_t timeout,
                 ISDeviceReadProgress* observer)
        : Transfer("DEVICE READ", false),
          data(static_cast<unsigned char*>(d)),
          size(n),
          once(onlyOnce),
          portionSize(portion),
          timeoutSetting(timeout),
          progress(observer) {}

    bool finished() const override { return done >= size; }
    void logTry() const override { KF_DEVICE_TRACE("DEVICE READ: remaining size = %d", size - done); }
    SDevicePortRes::E call(ISDevicePort& port, uint32_t& portDone) override {
        const uint32_t n = std::min(portionSize, size - done);
        return port.read(data + done, n, portDone, CallTimeout(timeoutSetting, n));
    }
    void keep(uint32_t portDone) override { add(portDone); }
    Outcome accept(uint32_t portDone) override {
        // A single-shot read takes whatever the first successful call brings, even 0 bytes, so the
        // end of the data is a success here and a stall in a full read.
        if (once) {
            add(portDone);
            return DONE;
        }
        if (portDone == 0) {
            KF_DEVICE_TRACE("DEVICE READ: port returned EOF, unexpected behavior");
            return STALLED;
        }
        add(portDone);
        return finished() ? DONE : MORE;
    }
    void add(uint32_t portDone) {
        done += portDone;
        // Reached from keep as well as accept, so the observer also hears of bytes that came in
        // before a time-out.
        if (progress != nullptr && portDone != 0) progress->arrived(done);
    }

    unsigned char* data;
    uint32_t size;
    bool once;
    uint32_t portionSize;
    uint32_t timeoutSetting;
    ISDeviceReadProgress* progress;
};

// A control transfer moves all or nothing, so a retry starts it afresh.
struct SDeviceImpl::EndpointZeroTransfer : SDeviceImpl::Transfer {
    EndpointZeroTransfer(uint8_t type, uint8_t req, uint16_t val, uint16_t idx, void* d, uint16_t len,
                         uint32_t timeout)
        : Transfer("DEVICE EP0 request", false),
          requestType(type),
          request(req),
          value(val),
          index(idx),
          data(d),
          length(len),
          timeoutMs(timeout),
          ended(false) {}

    bool finished() const override { return ended; }
    // Passes on the caller's own time-out as it is; the read and write settings play no part in
    // control requests.
    SDevicePortRes::E call(ISDevicePort& port, uint32_t& portDone) override {
        return port.requestOnEndpointZero(requestType, request, value, index, data, length, portDone,
                                          timeoutMs);
    }
    void keep(uint32_t) override {}
    // Ends after one successful call whatever its byte count, so a request without a data stage is
    // also complete; the caller sees a short answer in done.
    Outcome accept(uint32_t portDone) override {
        done = portDone;
        ended = true;
        return DONE;
    }

    uint8_t requestType;
    uint8_t request;
    uint16_t value;
    uint16_t index;
    void* data;
    uint16_t length;
    uint32_t timeoutMs;
    bool ended;
};

SDeviceImpl::SDeviceImpl() : m_port(nullptr), m_closing(0), m_callback(nullptr) {
    resetSettings();
}

// SDevice closes before it destroys its implementation.
SDeviceImpl::~SDeviceImpl() {}

void SDeviceImpl::resetSettings() {
    m_writeCommandTimeout = ISDeviceInfo::kDefaultWriteCommandTimeout;
    m_readCommandTimeout = ISDeviceInfo::kDefaultReadCommandTimeout;
    m_betweenWriteAndReadPause = ISDeviceInfo::kDefaultBetweenWriteAndReadPause;
    m_wholeTimeout = ISDeviceInfo::kDefaultWholeTimeout;
    m_errorRetryPause = ISDeviceInfo::kDefaultErrorRetryPause;
    m_errorRetryCount = ISDeviceInfo::kDefaultErrorRetryCount;
    m_dataPortionSize = ISDeviceInfo::kDefaultDataPortionSize;
}

// Succeeds at once when already open, and then ignores the given record. Settings changed before a
// real open are lost, since the record's values replace them.
SDeviceRes::E SDeviceImpl::open(const ISDeviceInfo& info) {
    if (isOpened()) return SDeviceRes::SUCCESS;
    // A port that has lost its link on its own is still ours to close and give back.
    if (m_port != nullptr) closeInternal(false);
    ISDevicePort* port = info.createPort();
    if (port == nullptr) return SDeviceRes::UNKNOWN;
    m_port = port;
    // Handed over before the port opens, so that a port able to watch the flag has it for the
    // connect wait too.
    m_port->setInterruptFlag(m_interrupt);
    m_writeCommandTimeout = info.writeCommandTimeout;
    m_readCommandTimeout = info.readCommandTimeout;
    m_betweenWriteAndReadPause = info.betweenWriteAndReadPause;
    m_wholeTimeout = info.wholeTimeout;
    m_errorRetryPause = info.errorRetryPause;
    m_errorRetryCount = info.errorRetryCount;
    m_dataPortionSize = info.dataPortionSize;
    KF_DEVICE_TRACE(
        "Open parameters:\n  write timeout (ms): %d\n  read timeout (ms): %d\n  pause between write and read "
        "(ms): %d\n  whole timeout (ms): %d\n  retry pause (ms): %d\n  retry count: %d\n  data portion size "
        "(b): %d",
        m_writeCommandTimeout, m_readCommandTimeout, m_betweenWriteAndReadPause, m_wholeTimeout,
        m_errorRetryPause, m_errorRetryCount, m_dataPortionSize);
    const SDevicePortRes::E result = m_port->open();
    // The port is already in m_port, so close also releases one that failed to open; the result
    // was saved first and still tells the caller why.
    if (result != SDevicePortRes::SUCCESS) close();
    return TranslateError(result);
}

bool SDeviceImpl::close() {
    const bool closed = closeInternal(false);
    m_closing = 0;
    return closed;
}

// Gives the port back even if closing it failed, and reports true only when both steps succeed.
// With markClosing the object goes on counting as open without a port, so close() has to run
// before open() will make a new one.
bool SDeviceImpl::closeInternal(bool markClosing) {
    if (m_port == nullptr) return true;
    if (markClosing) m_closing = 1;
    const bool closed = m_port->close();
    const bool released = m_port->releasePort();
    resetSettings();
    // releasePort has destroyed the port by now, so the pointer must not be used again.
    m_port = nullptr;
    return released ? closed : false;
}

bool SDeviceImpl::isOpened() const {
    if (m_closing != 0) return true;
    return m_port != nullptr && m_port->isOpened();
}

// Tells two unusable states apart: MISUSE when there is no open port, IO_ERROR when the link was
// lost during an earlier transfer. The order matters little to the caller but isOpened() is true
// in the second state, so m_closing needs its own test.
SDeviceRes::E SDeviceImpl::checkUsable() const {
    if (!isOpened()) return SDeviceRes::MISUSE;
    if (m_closing != 0) return SDeviceRes::IO_ERROR;
    return SDeviceRes::SUCCESS;
}

bool SDeviceImpl::askCallback(SDevicePortRes::E lastResult, uint32_t done, uint32_t total, uint32_t elapsed,
                              uint32_t wholeTimeout) const {
    // The type must match exactly: a class derived from SEmptyDeviceCallback is still asked.
    if (m_callback == nullptr || SEmptyDeviceCallback::IsEmpty(*m_callback)) return true;
    return (*m_callback)(lastResult, done, total, elapsed, wholeTimeout);
}

// Repeats port calls until the transfer finishes, fails, runs out of time or is cancelled. Base is
// added to the progress count, so the second half of an exchange continues where the first
// stopped. The clock comes from the caller and may already have run for a while.
SDeviceRes::E SDeviceImpl::runTries(Transfer& transfer, bool retry, const SElapser& clock, uint32_t base,
                                    uint32_t total) {
    // A lost link resets the settings while the transfer still reports against them.
    const uint32_t wholeTimeout = m_wholeTimeout;
    const uint32_t retryPause = m_errorRetryPause;
    const uint32_t retries = retry ? m_errorRetryCount : 0;
    uint32_t retriesLeft = retries;
    SDevicePortRes::E last = SDevicePortRes::SUCCESS;
    // Replaced by every try; only a transfer with nothing to move reports this one.
    uint32_t reported = transfer.finished() ? std::min(wholeTimeout, clock.elapsed()) : 0;

    while (!transfer.finished()) {
        transfer.logTry();
        const uint32_t elapsed = clock.elapsed();
        // Checked only between calls, so a call under way may overrun the limit, and a transfer
        // completed by that call still succeeds. A whole time-out of 0 expires before the first
        // call.
        if (wholeTimeout <= elapsed) {
            last = SDevicePortRes::TIMEOUT;
            reported = wholeTimeout;
            break;
        }
        if (!askCallback(last, transfer.done + base, total, elapsed, wholeTimeout)) return SDeviceRes::CANCEL;
        // Only a time-out gets back here with an error, so the pause comes before retries and
        // never between successful portions.
        if (last != SDevicePortRes::SUCCESS) SThread::Sleep(retryPause);

        uint32_t portDone = 0;
        last = transfer.call(*m_port, portDone);
        reported = std::min(wholeTimeout, transfer.elapsedAfterCall ? clock.elapsed() : elapsed);

        if (last == SDevicePortRes::TIMEOUT) {
            KF_DEVICE_TRACE("%ts: error: %ts", transfer.name, "TIMEOUT");
            transfer.keep(portDone);
            if (transfer.finished()) {
                // Everything went through before the port's time-out.
                last = SDevicePortRes::SUCCESS;
                break;
            }
            // Running out of retries leaves TIMEOUT in last. With 2 retries a call may time out
            // three times in a row before the transfer fails.
            if (retriesLeft == 0) break;
            --retriesLeft;
            continue;
        }
        if (last != SDevicePortRes::SUCCESS) {
            KF_DEVICE_TRACE("%ts: unrecoverable error: %ts", transfer.name, SDevicePortRes::toString(last));
            // This destroys the port, so the loop must end here without another call; the local
            // copies keep the final report correct.
            if (last == SDevicePortRes::CORRUPTED) closeInternal(true);
            break;
        }
        const Transfer::Outcome outcome = transfer.accept(portDone);
        if (outcome == Transfer::STALLED) {
            last = SDevicePortRes::UNKNOWN;
            break;
        }
        if (outcome == Transfer::DONE) break;
        // Progress restores the full number of retries, so the limit applies to time-outs in a row
        // and not to the whole transfer.
        retriesLeft = retries;
    }

    // A refusal here turns even a completed transfer into CANCEL, while its byte count still
    // reaches the caller.
    if (!askCallback(last, transfer.done + base, total, reported, wholeTimeout)) return SDeviceRes::CANCEL;
    return TranslateError(last);
}

SDeviceRes::E SDeviceImpl::writeChunked(const SConstByteRange* ranges, uint32_t count, uint32_t& done,
                                        bool retry, const SElapser& clock, uint32_t base, uint32_t total) {
    done = 0;
    const SDeviceRes::E state = checkUsable();
    if (state != SDeviceRes::SUCCESS) return state;
    // No ranges means success without asking the callback, whereas a read of 0 bytes still asks it
    // once.
    if (count == 0) return SDeviceRes::SUCCESS;
    WriteTransfer transfer(ranges, count, m_dataPortionSize, m_writeCommandTimeout);
    const SDeviceRes::E result = runTries(transfer, retry, clock, base, total);
    done = transfer.done;
    return result;
}

SDeviceRes::E SDeviceImpl::readChunked(void* data, uint32_t size, uint32_t& done, bool retry, bool once,
                                       const SElapser& clock, uint32_t base, uint32_t total,
                                       ISDeviceReadProgress* progress) {
    done = 0;
    const SDeviceRes::E state = checkUsable();
    if (state != SDeviceRes::SUCCESS) return state;
    ReadTransfer transfer(data, size, once, m_dataPortionSize, m_readCommandTimeout, progress);
    const SDeviceRes::E result = runTries(transfer, retry, clock, base, total);
    done = transfer.done;
    return result;
}

SDeviceRes::E SDeviceImpl::writeGather(const SConstByteRange* ranges, uint32_t count, uint32_t& done,
                                       bool retry) {
    const SElapser clock;
    return writeChunked(ranges, count, done, retry, clock, 0, GetTotalSize(ranges, count));
}

SDeviceRes::E SDeviceImpl::read(void* data, uint32_t size, uint32_t& done, bool retry, bool once) {
    const SElapser clock;
    return readChunked(data, size, done, retry, once, clock, 0, size, nullptr);
}

// Sends the ranges, pauses, then reads exactly readSize bytes. One clock covers both halves and
// the pause, so they share the whole time-out. Writing 10 bytes and reading 20 gives a total of
// 30, and the read's progress starts at 10. Done counts the read bytes alone and stays 0 if the
// write fails.
SDeviceRes::E SDeviceImpl::executeGather(const SConstByteRange* ranges, void* readData, uint32_t count,
                                         uint32_t readSize, uint32_t& done, bool retry,
                                         ISDeviceReadProgress* progress) {
    done = 0;
    const SDeviceRes::E state = checkUsable();
    if (state != SDeviceRes::SUCCESS) return state;
    const uint32_t writeSize = GetTotalSize(ranges, count);
    const uint32_t total = writeSize + readSize;
    const SElapser clock;

    uint32_t written = 0;
    SDeviceRes::E result = writeChunked(ranges, count, written, retry, clock, 0, total);
    if (result != SDeviceRes::SUCCESS) return result;
    if (written != writeSize) return SDeviceRes::UNKNOWN;
    SThread::Sleep(m_betweenWriteAndReadPause);
    result = readChunked(readData, readSize, done, retry, false, clock, writeSize, total, progress);
    if (result != SDeviceRes::SUCCESS) return result;
    return done == readSize ? SDeviceRes::SUCCESS : SDeviceRes::UNKNOWN;
}

SDeviceRes::E SDeviceImpl::requestOnEndPointZero(uint8_t requestType, uint8_t request, uint16_t value,
                                                 uint16_t index, void* data, uint16_t length, uint32_t& done,
                                                 uint32_t timeoutMs, bool retry) {
    done = 0;
    const SDeviceRes::E state = checkUsable();
    if (state != SDeviceRes::SUCCESS) return state;
    const SElapser clock;
    EndpointZeroTransfer transfer(requestType, request, value, index, data, length, timeoutMs);
    const SDeviceRes::E result = runTries(transfer, retry, clock, 0, length);
    done = transfer.done;
    return result;
}

bool SDeviceImpl::resetReadBuffer() {
    return m_port != nullptr && m_port->resetReadBuffer();
}

// Keeps the pointer without owning it, so the callback must live until it is replaced; the
// returned one lets a caller put the earlier callback back.
ISDeviceCallback* SDeviceImpl::setCallback(ISDeviceCallback* callback) {
    ISDeviceCallback* previous = m_callback;
    m_callback = callback;
    return previous;
}

namespace {

// In the order of SDeviceImpl::Setting.
const char* const kChangeFormats[] = {
    "Write timeout change: %d -> %d",     "Read timeout change: %d -> %d",
    "Write/read pause change: %d -> %d",  "Whole timeout change: %d -> %d",
    "Retry pause change: %d -> %d",       "Retry count change: %d -> %d",
    "Data portion size change: %d -> %d",
};

}  // namespace

// The array follows the order of Setting, as kChangeFormats does; a new setting needs its entry at
// the same place in both. The index is not checked.
uint32_t& SDeviceImpl::settingField(Setting setting) {
    uint32_t* const fields[] = {&m_writeCommandTimeout, &m_readCommandTimeout, &m_betweenWriteAndReadPause,
                                &m_wholeTimeout,        &m_errorRetryPause,    &m_errorRetryCount,
                                &m_dataPortionSize};
    return *fields[setting];
}

bool SDeviceImpl::setSetting(Setting setting, uint32_t value) {
    uint32_t& field = settingField(setting);
    // Logged before the assignment, because field refers to the live setting and would otherwise
    // show the new value twice.
    KF_DEVICE_TRACE(kChangeFormats[setting], field, value);
    field = value;
    return true;
}

uint32_t SDeviceImpl::getSetting(Setting setting) const {
    // The cast only lets both accessors share one table; nothing is changed through it.
    return const_cast<SDeviceImpl*>(this)->settingField(setting);
}

// Values 0 to 6 mean the same in both enumerations and are cast. CORRUPTED is 7, which is CANCEL
// on the other side, so it needs its own case; values outside the enumeration become UNKNOWN.
SDeviceRes::E SDeviceImpl::TranslateError(SDevicePortRes::E result) {
    switch (result) {
        case SDevicePortRes::SUCCESS:
        case SDevicePortRes::UNKNOWN:
        case SDevicePortRes::MISUSE:
        case SDevicePortRes::NOT_SUPPORTED:
        case SDevicePortRes::ACCESS_ERROR:
        case SDevicePortRes::TIMEOUT:
        case SDevicePortRes::IO_ERROR:
            return static_cast<SDeviceRes::E>(result);
        case SDevicePortRes::CORRUPTED:
            return SDeviceRes::IO_ERROR;
    }
    return SDeviceRes::UNKNOWN;
}

uint32_t SDeviceImpl::GetTotalSize(const SConstByteRange* ranges, uint32_t count) {
    uint32_t total = 0;
    for (uint32_t i = 0; i < count; ++i) total += ranges[i].size;
    return total;
}

// A nonzero setting is used as it is, even below 5000; with 0 the time grows with n from a base of
// 5000 ms.
uint32_t SDeviceImpl::CallTimeout(uint32_t setting, uint32_t n) {
    return setting != 0 ? setting : n / m_bytes_per_second + kMinimumCallTimeout;
}

}  // namespace Inner
}  // namespace Common
}  // namespace KestrinFramework
