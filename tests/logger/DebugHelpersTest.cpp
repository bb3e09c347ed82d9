// The image code's trace hook: standard printf text, passed on unchanged to "debughelpers" at level 0.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "Cmn/Base/SLogger.h"
#include "Cmn/Base/TKFString.h"
#include "LogFileFixture.h"
#include "backend/debughelpers.h"

using KestrinFramework::TKFString;
using KestrinFramework::Logger::SLogger;
using ::testing::MatchesRegex;

namespace {

// Checks external_log_function by what it leaves in a real log file. A test calls configure first,
// which points log4cplus at a fresh file, then calls the hook, and then reads the file back.
// onlyMessage peels off the fixed leading fields and returns the bare message, so the tests
// compare only formatted text.
class DebugHelpersTest : public LogFileFixture {
protected:
    void configure(const std::string& rootLevel) {
        SLogger::Configure(TKFString<char>(writeConfig(rootLevel).c_str()));
    }
    // The message of the one event in the log, checked to come from the hook at trace level.
    std::string onlyMessage() {
        const std::string text = logText();
        const std::string head = "TRACE|debughelpers|";
        EXPECT_EQ(text.compare(0, head.size(), head), 0) << text;
        const std::string site = "|external_log_function|";
        const size_t at = text.find(site);
        if (at == std::string::npos) return "<no event>";
        EXPECT_THAT(text.substr(head.size(), at - head.size()),
                    MatchesRegex(".*debughelpers\\.cpp\\|[0-9]+"));
        // Only the newline that the layout appends is removed, so a message ending in its own
        // newline keeps it.
        const std::string message = text.substr(at + site.size());
        EXPECT_EQ(message.back(), '\n');
        return message.substr(0, message.size() - 1);
    }
};

TEST_F(DebugHelpersTest, StandardPrintfTextIsLoggedAsItIsNewlineIncluded) {
    configure("TRACE");
    external_log_function(" sourceWidth:%d\n", 2480);
    EXPECT_EQ(onlyMessage(), " sourceWidth:2480\n");
}

TEST_F(DebugHelpersTest, PercentSignsInTheTextAreNotFormattedAgain) {
    configure("TRACE");
    // A second formatting pass would treat the %d inside the argument as a directive. 2.25 is
    // exact in binary and ties round to even, hence 2.2.
    external_log_function("%s %lld %5.1f", "100%d %ts", 5000000000LL, 2.25);
    EXPECT_EQ(onlyMessage(), "100%d %ts 5000000000   2.2");
}

TEST_F(DebugHelpersTest, LongTextIsCutAfter254Characters) {
    configure("TRACE");
    // 253 a's plus b make 254 characters, so c is the first one lost.
    const std::string text = std::string(253, 'a') + "bc" + std::string(45, 'd');
    external_log_function("%s", text.c_str());
    EXPECT_EQ(onlyMessage(), std::string(253, 'a') + "b");
}

TEST_F(DebugHelpersTest, NothingIsLoggedWhenTraceIsOff) {
    configure("DEBUG");
    external_log_function("hidden %d", 1);
    EXPECT_EQ(logText(), "");
}

}  // namespace
