// Lines of the test log ("level|logger|file|line|function|message") without the file and line
// fields, which change with every edit of the sources.
#pragma once

#include <string>
#include <vector>

inline std::string WithoutFileAndLine(const std::string& line) {
    const size_t level = line.find('|');
    const size_t logger = line.find('|', level + 1);
    const size_t file = line.find('|', logger + 1);
    const size_t number = line.find('|', file + 1);
    if (number == std::string::npos) return line;
    return line.substr(0, logger + 1) + line.substr(number + 1);
}

// The lines of one logger, shortened as above.
inline std::vector<std::string> LinesOf(const std::vector<std::string>& lines, const std::string& logger) {
    std::vector<std::string> result;
    for (const std::string& line : lines) {
        const size_t level = line.find('|');
        if (line.compare(level + 1, logger.size() + 1, logger + "|") == 0)
            result.push_back(WithoutFileAndLine(line));
    }
    return result;
}
