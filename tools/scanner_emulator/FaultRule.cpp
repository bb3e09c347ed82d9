/*
 * Converts fault rules between their one-line script form and FaultRule. parseFaultRule splits the
 * line at white space into a command, an occurrence range and actions, and passes each key=value
 * action to applySetting, which picks the parser for that field. Most fields are optional, so an
 * absent action stays distinct from one set to zero. describeFaultRule goes the other way and
 * prints the actions that are set, with numbers in decimal.
 */
#include "tools/scanner_emulator/FaultRule.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <vector>

#include "tools/scanner_emulator/ProtocolCodes.h"

namespace scanemu {

namespace {

bool parseUnsigned(const std::string& text, uint64_t max, uint64_t& value) {
    // strtoull accepts a minus sign and wraps the result, so "-1" would become a huge positive
    // number if signs were not refused first.
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v > max) return false;
    value = v;
    return true;
}

bool parseSigned(const std::string& text, int& value) {
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 0);
    // Without the empty test, "" would pass as 0, since strtol then stops at the terminator
    // without an error. The range test matters where long is wider than int.
    if (text.empty() || errno != 0 || *end != '\0' || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(v);
    return true;
}

template <typename T>
bool parseInto(const std::string& text, std::optional<T>& out) {
    uint64_t v;
    // The target type sets the upper limit: 256 fails for uint8_t and fits uint16_t. On failure
    // out keeps its old value.
    if (!parseUnsigned(text, std::numeric_limits<T>::max(), v)) return false;
    out = static_cast<T>(v);
    return true;
}

// A state word given as names joined by '|' or '+', numbers allowed among them.
bool parseState(const std::string& text, std::optional<uint16_t>& out) {
    uint16_t word = 0;
    std::string alternative;
    std::istringstream in(text);
    bool any = false;
    // '|' and '+' both combine bits by OR; the two nested loops only split at one sign each.
    // "0x1|0x4+0x8" gives 0x000D.
    while (std::getline(in, alternative, '|')) {
        std::istringstream plus(alternative);
        std::string name;
        while (std::getline(plus, name, '+')) {
            uint16_t bit;
            std::optional<uint16_t> number;
            // Names are tried before numbers.
            if (stateFromName(name, bit)) {
                word |= bit;
            } else if (parseInto(name, number)) {
                word |= *number;
            } else {
                return false;
            }
            any = true;
        }
    }
    // Refuses text that yields no piece at all, such as "" or "|", rather than setting a state of
    // 0.
    if (!any) return false;
    out = word;
    return true;
}

bool parseOccurrence(const std::string& text, FaultRule& rule) {
    if (text == "*") {
        rule.first = 1;
        // A last of 0 means no end, so "*" is the same range as "#1-".
        rule.last = 0;
        return true;
    }
    if (text.size() < 2 || text[0] != '#') return false;
    std::string body = text.substr(1);
    size_t dash = body.find('-');
    uint64_t a, b;
    if (dash == std::string::npos) {
        // Occurrences count from 1, so "#0" is refused. The 1u << 30 limit keeps the value within
        // a 32-bit unsigned.
        if (!parseUnsigned(body, 1u << 30, a) || a == 0) return false;
        rule.first = rule.last = static_cast<unsigned>(a);
        return true;
    }
    if (!parseUnsigned(body.substr(0, dash), 1u << 30, a) || a == 0) return false;
    std::string rest = body.substr(dash + 1);
    if (rest.empty()) {
        // "#2-" leaves the range open. An explicit end goes through the b < a test, so "#2-0" is
        // an error and cannot be taken for an open range.
        b = 0;
    } else if (!parseUnsigned(rest, 1u << 30, b) || b < a) {
        return false;
    }
    rule.first = static_cast<unsigned>(a);
    rule.last = static_cast<unsigned>(b);
    return true;
}

// A code given by its protocol name or as a number.
bool parseCode(const std::string& value, bool (*fromName)(const std::string&, uint8_t&),
               std::optional<uint8_t>& out) {
    // The protocol name is looked up first; otherwise the value must be a number from 0 to 255.
    uint8_t code;
    if (fromName(value, code)) {
        out = code;
        return true;
    }
    return parseInto(value, out);
}

bool applySetting(const std::string& key, const std::string& value, FaultRule& r) {
    if (key == "status") return parseCode(value, statusFromName, r.status);
    if (key == "msg") return parseCode(value, messageFromName, r.msg);
    if (key == "state") return parseState(value, r.state);
    if (key.rfind("byte.", 0) == 0) {
        uint64_t offset;
        std::optional<uint8_t> v;
        if (!parseUnsigned(key.substr(5), 254, offset) || !parseInto(value, v)) return false;
        // Appended, not merged: a repeated offset keeps both entries in script order.
        r.bytes.emplace_back(unsigned(offset), *v);
        return true;
    }
    if (key == "start") return parseInto(value, r.startCode);
    if (key == "length") return parseInto(value, r.lengthField);
    if (key == "warmup") return parseInto(value, r.warmUp);
    if (key == "pixels") return parseInto(value, r.pixels);
    if (key == "lines") return parseInto(value, r.lines);
    // The two _add settings are the ones that take a negative number.
    if (key == "pixels_add") return parseSigned(value, r.pixelsAdd);
    if (key == "lines_add") return parseSigned(value, r.linesAdd);
    if (key == "compression") return parseInto(value, r.compression);
    if (key == "source") return parseInto(value, r.source);
    if (key == "mirror") return parseInto(value, r.mirror);
    if (key == "size") return parseInto(value, r.blockSize);
    if (key == "vsize") return parseInto(value, r.vsize);
    if (key == "hsize") return parseInto(value, r.hsize);
    if (key == "truncate") return parseInto(value, r.truncate);
    if (key == "corrupt") {
        size_t colon = value.find(':');
        // "corrupt=10" keeps the rule's default XOR value of 0xFF, while "corrupt=10:0x01" sets
        // offset 10 and XOR value 1.
        if (colon == std::string::npos) return parseInto(value, r.corruptOffset);
        std::optional<uint8_t> x;
        if (!parseInto(value.substr(0, colon), r.corruptOffset) || !parseInto(value.substr(colon + 1), x))
            return false;
        r.corruptXor = *x;
        return true;
    }
    if (key == "jbig_width") return parseInto(value, r.jbigWidth);
    if (key == "jbig_height") return parseInto(value, r.jbigHeight);
    if (key == "jpeg_width") return parseInto(value, r.jpegWidth);
    if (key == "jpeg_height") return parseInto(value, r.jpegHeight);
    if (key == "delay_ms") {
        // delayMs is a plain unsigned, so the number goes through a temporary optional to reuse
        // parseInto.
        std::optional<uint32_t> d;
        if (!parseInto(value, d)) return false;
        r.delayMs = *d;
        return true;
    }
    if (key == "short") return parseInto(value, r.shortBytes);
    if (key == "sign") {
        if (value.size() > 255) return false;
        // "sign=" stores an empty string, which differs from leaving sign unset. A sign cannot
        // contain spaces, because the line was already split at them.
        r.sign = value;
        return true;
    }
    if (key == "short_packet") return parseInto(value, r.shortPacket);
    if (key == "unplug_after") return parseInto(value, r.unplugAfter);
    if (key == "close_after") return parseInto(value, r.closeAfter);
    return false;
}

}  // namespace

bool parseFaultRule(const std::string& text, FaultRule& rule, std::string& error) {
    std::istringstream in(text);
    std::vector<std::string> words;
    // Runs of spaces or tabs count as one separator. "READ #2-3 size=0 split" gives four words.
    for (std::string w; in >> w;) words.push_back(w);
    if (words.size() < 3) {
        error = "fault needs a command, an occurrence and at least one action: '" + text + "'";
        return false;
    }
    // Filled locally and copied out at the end, so the caller's rule is unchanged when any word is
    // bad.
    FaultRule r;
    if (!commandFromName(words[0], r.command)) {
        error = "unknown command '" + words[0] + "'";
        return false;
    }
    if (!parseOccurrence(words[1], r)) {
        error = "bad occurrence '" + words[1] + "' (use #n, #n-m, #n- or *)";
        return false;
    }
    for (size_t i = 2; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "split") {
            r.split = true;
        } else if (w == "silent") {
            r.silent = true;
        } else if (w == "stall") {
            r.stall = true;
        } else {
            size_t eq = w.find('=');
            // Splits at the first '=', and a word without one that is not a flag above is an
            // error, not ignored.
            if (eq == std::string::npos || !applySetting(w.substr(0, eq), w.substr(eq + 1), r)) {
                error = "bad fault action '" + w + "'";
                return false;
            }
        }
    }
    rule = r;
    return true;
}

std::string describeFaultRule(const FaultRule& r) {
    std::ostringstream out;
    out << commandName(r.command);
    // Tested first because 0 stands for an open range: "*" is printed as "#1-".
    if (r.last == 0)
        out << " #" << r.first << "-";
    else if (r.last == r.first)
        out << " #" << r.first;
    else
        out << " #" << r.first << "-" << r.last;
    auto num = [&out](const char* key, auto& v) {
        // The cast makes a uint8_t print as a number; a stream would otherwise write it as a
        // character. An optional holding 0 is still printed, as in "size=0".
        if (v) out << " " << key << "=" << static_cast<uint64_t>(*v);
    };
    num("start", r.startCode);
    num("status", r.status);
    num("length", r.lengthField);
    num("msg", r.msg);
    num("state", r.state);
    num("warmup", r.warmUp);
    for (const auto& [offset, value] : r.bytes) out << " byte." << offset << "=" << unsigned(value);
    num("pixels", r.pixels);
    num("lines", r.lines);
    // Zero is the default and changes nothing, so it is left out.
    if (r.pixelsAdd) out << " pixels_add=" << r.pixelsAdd;
    if (r.linesAdd) out << " lines_add=" << r.linesAdd;
    num("compression", r.compression);
    num("source", r.source);
    num("mirror", r.mirror);
    num("size", r.blockSize);
    num("vsize", r.vsize);
    num("hsize", r.hsize);
    num("truncate", r.truncate);
    num("corrupt", r.corruptOffset);
    num("jbig_width", r.jbigWidth);
    num("jbig_height", r.jbigHeight);
    num("jpeg_width", r.jpegWidth);
    num("jpeg_height", r.jpegHeight);
    if (r.delayMs) out << " delay_ms=" << r.delayMs;
    num("short", r.shortBytes);
    num("close_after", r.closeAfter);
    if (r.sign) out << " sign=" << *r.sign;
    num("short_packet", r.shortPacket);
    num("unplug_after", r.unplugAfter);
    if (r.split) out << " split";
    if (r.silent) out << " silent";
    if (r.stall) out << " stall";
    return out.str();
}

}  // namespace scanemu
