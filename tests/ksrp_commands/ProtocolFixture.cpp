/*
 * Turns the log into something tests can compare: each record is written with a mark and
 * bar-separated fields, then read back and split into level, logger, file, function and text. The
 * protocol fixture builds on that, so the log is set up before the device opens and torn down
 * after it closes. The log is parsed afresh on each query, which lets a test look at it between
 * commands.
 */
#include "ProtocolFixture.h"

#include "Cmn/Base/SLogger.h"

namespace ksrptest {

using KestrinFramework::TKFString;
using KestrinFramework::Logger::SLogger;
using KestrinFramework::Logger::SLoggerData;

namespace {
const char kRecordMark[] = "@@";
}

void LogCapture::SetUp() {
    LogFileFixture::SetUp();
    SLoggerData data;
    for (const auto& [name, value] : configProperties("TRACE"))
        data.setProperty(TKFString<char>(name.c_str()), TKFString<char>(value.c_str()));
    // Messages span lines, so each record starts with a mark.
    data.setProperty("log4cplus.appender.F.layout.ConversionPattern", "@@%p|%c|%F|%M|%m%n");
    // Puts each event in the file at once, so that records() can see it while the logger is still
    // running.
    data.setProperty("log4cplus.appender.F.ImmediateFlush", "true");
    SLogger::Configure(data);
}

std::vector<LogRecord> LogCapture::records() const {
    std::vector<LogRecord> out;
    const std::string text = logText();
    size_t at = text.find(kRecordMark);
    while (at != std::string::npos) {
        const size_t begin = at + 2;
        size_t end = text.find(kRecordMark, begin);
        std::string record = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        // Drops the newline that %n adds, and only that one: a message ending in its own newline
        // keeps it.
        if (!record.empty() && record.back() == '\n') record.pop_back();
        LogRecord r;
        std::string* fields[] = {&r.level, &r.logger, &r.file, &r.function};
        size_t pos = 0;
        // Only the first four bars split; later ones belong to the message.
        for (std::string* field : fields) {
            const size_t bar = record.find('|', pos);
            *field = record.substr(pos, bar - pos);
            pos = bar + 1;
        }
        r.text = record.substr(pos);
        out.push_back(r);
        at = end;
    }
    return out;
}

std::vector<std::string> LogCapture::texts() const {
    std::vector<std::string> out;
    for (const LogRecord& r : records()) out.push_back(r.text);
    return out;
}

bool LogCapture::logged(const std::string& text) const {
    for (const LogRecord& r : records())
        if (r.text == text) return true;
    return false;
}

ProtocolFixture::ProtocolFixture() : info(scanner), protocol(device, callback) {}

void ProtocolFixture::SetUp() {
    LogCapture::SetUp();
    ASSERT_EQ(device.open(info), KestrinFramework::Common::SDeviceRes::SUCCESS);
    protocol.setCmdWaitTimeout(kWindowMs);
    protocol.setCmdRetryDelay(kDelayMs);
    protocol.setReadCmdWaitTimeout(kWindowMs);
    protocol.setReadCmdRetryDelay(kDelayMs);
}

void ProtocolFixture::TearDown() {
    device.close();
    LogCapture::TearDown();
}

std::vector<int> ProtocolFixture::commandCodes() const {
    std::vector<int> out;
    // A command under three bytes gives -1, which keeps the indices in step with scanner.commands.
    for (const Bytes& command : scanner.commands) out.push_back(command.size() > 2 ? command[2] : -1);
    return out;
}

}  // namespace ksrptest
