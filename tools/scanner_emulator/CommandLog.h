// Everything the emulator received, with arrival times, for tests to assert on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace scanemu {

struct LogEntry {
    enum class Kind { Command, Violation, Connected, Disconnected };
    Kind kind = Kind::Command;
    std::chrono::steady_clock::time_point time;
    double ms = 0;               // milliseconds since the emulator was created
    int connection = 0;          // 1 for the first accepted connection
    uint8_t code = 0;            // command code (Command entries, and Violation entries that have one)
    std::string name;            // "RESERVE", or the text of a violation
    std::vector<uint8_t> bytes;  // the command as received
    std::vector<std::string> violations;  // what the host got wrong in this command
    std::string fault;                    // the fault rule applied to the reply, if any
};

class CommandLog {
public:
    CommandLog();

    void addCommand(int connection, uint8_t code, std::vector<uint8_t> bytes,
                    std::vector<std::string> violations, std::string fault);
    void addEvent(LogEntry::Kind kind, int connection, std::string text, uint8_t code = 0);

    std::vector<LogEntry> entries() const;
    // Names of the command entries in order of arrival ("INQUIRY", "RESERVE", ...).
    std::vector<std::string> commandNames() const;
    // Every violation text, those inside commands included.
    std::vector<std::string> violations() const;
    size_t size() const;
    void clear();

    // Waits until the predicate holds over the entries, or the time-out passes; returns the predicate.
    bool waitFor(const std::function<bool(const std::vector<LogEntry>&)>& predicate,
                 std::chrono::milliseconds timeout) const;
    // The log as text lines ("+12.3 ms #1 RESERVE 1b a8 16 00"), for the program and for test failures.
    std::string format() const;
    static std::string formatEntry(const LogEntry& entry);

private:
    void push(LogEntry entry);

    const std::chrono::steady_clock::time_point start_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<LogEntry> entries_;
};

}  // namespace scanemu
