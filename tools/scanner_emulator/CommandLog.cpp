/*
 * Keeps a timestamped, mutex-guarded list of what the emulator received. Both add methods build an
 * entry and hand it to push, which stamps it, appends it and wakes waiters. Readers take the lock
 * and return copies, so their results stay valid while other threads keep logging. The mutex is
 * not recursive, so code that holds it must not call another locking method.
 */
#include "tools/scanner_emulator/CommandLog.h"

#include <cstdio>

#include "tools/scanner_emulator/ProtocolCodes.h"

namespace scanemu {

CommandLog::CommandLog() : start_(std::chrono::steady_clock::now()) {}

void CommandLog::push(LogEntry entry) {
    // Overwrites any time already in the entry. ms counts from construction, and clear() leaves
    // start_ alone, so entries added after a clear continue on the same clock.
    entry.time = std::chrono::steady_clock::now();
    entry.ms = std::chrono::duration<double, std::milli>(entry.time - start_).count();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    // Notified after the lock is released, so a woken waiter can take the mutex at once.
    changed_.notify_all();
}

void CommandLog::addCommand(int connection, uint8_t code, std::vector<uint8_t> bytes,
                            std::vector<std::string> violations, std::string fault) {
    LogEntry e;
    e.kind = LogEntry::Kind::Command;
    e.connection = connection;
    e.code = code;
    e.name = commandName(code);
    e.bytes = std::move(bytes);
    e.violations = std::move(violations);
    e.fault = std::move(fault);
    push(std::move(e));
}

void CommandLog::addEvent(LogEntry::Kind kind, int connection, std::string text, uint8_t code) {
    LogEntry e;
    e.kind = kind;
    e.connection = connection;
    e.code = code;
    e.name = std::move(text);
    push(std::move(e));
}

std::vector<LogEntry> CommandLog::entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
}

std::vector<std::string> CommandLog::commandNames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> names;
    for (const auto& e : entries_) {
        if (e.kind == LogEntry::Kind::Command) names.push_back(e.name);
    }
    return names;
}

std::vector<std::string> CommandLog::violations() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const auto& e : entries_) {
        if (e.kind == LogEntry::Kind::Violation) out.push_back(e.name);
        // A violation inside a command is prefixed with the entry's name, as in "RESERVE: text"; a
        // Violation entry gives its text alone.
        for (const auto& v : e.violations) out.push_back(e.name + ": " + v);
    }
    return out;
}

size_t CommandLog::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

void CommandLog::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

bool CommandLog::waitFor(const std::function<bool(const std::vector<LogEntry>&)>& predicate,
                         std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // Tests the predicate before sleeping and again on each wake-up, with the mutex held, so the
    // predicate must not call this log's locking methods.
    return changed_.wait_for(lock, timeout, [&] { return predicate(entries_); });
}

std::string CommandLog::formatEntry(const LogEntry& e) {
    char head[64];
    std::snprintf(head, sizeof head, "+%.1f ms #%d ", e.ms, e.connection);
    std::string line = head;
    switch (e.kind) {
        case LogEntry::Kind::Connected:
            return line + "connected " + e.name;
        case LogEntry::Kind::Disconnected:
            return line + "disconnected " + e.name;
        case LogEntry::Kind::Violation:
            return line + "VIOLATION " + e.name;
        case LogEntry::Kind::Command:
            break;
    }
    line += e.name;
    // 20 bytes print as 16 and " ..."; exactly 16 print without the dots.
    const size_t shown = e.bytes.size() < 16 ? e.bytes.size() : 16;
    for (size_t i = 0; i < shown; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", e.bytes[i]);
        line += hex;
    }
    if (shown < e.bytes.size()) line += " ...";
    for (const auto& v : e.violations) line += " [VIOLATION " + v + "]";
    if (!e.fault.empty()) line += " [fault " + e.fault + "]";
    return line;
}

std::string CommandLog::format() const {
    std::string out;
    // entries() takes the lock itself and returns a copy, so this method must not hold the lock
    // here.
    for (const auto& e : entries()) out += formatEntry(e) + "\n";
    return out;
}

}  // namespace scanemu
