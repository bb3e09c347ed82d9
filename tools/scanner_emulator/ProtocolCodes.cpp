/*
 * Holds the tables that tie command codes to lengths and names, and fault-script names to status,
 * message and state numbers. Framing and dispatch ask by code, fault scripts by name, and both
 * search small constant tables from front to back. A failed name lookup leaves the caller's
 * variable as it was.
 */
#include "tools/scanner_emulator/ProtocolCodes.h"

#include <cstdio>
#include <cstring>

namespace scanemu {

namespace {

struct CommandInfo {
    uint8_t code;
    size_t length;
    const char* name;
};

// Lengths are totals that include the four header bytes. No row may have length 0, because
// commandLength() uses 0 to say that a code is missing.
const CommandInfo kCommands[] = {
    {Cmd::Reserve, 4, "RESERVE"},
    {Cmd::Release, 4, "RELEASE"},
    {Cmd::Abort, 4, "ABORT"},
    {Cmd::ObjectPosition, 4, "OBJECT POSITION"},
    {Cmd::Read, 4, "READ"},
    {Cmd::ReadImage, 4, "READ IMAGE"},
    {Cmd::Inquiry, 4, "INQUIRY"},
    {Cmd::SetWindow, 25, "SET WINDOW"},
    {Cmd::CheckStartEvent, 255, "CHECK START EVENT"},
    {Cmd::TimeoutProtocol, 255, "TIMEOUT PROTOCOL"},
    {Cmd::ExtendedSetWindow, 255, "EXTENDED SET WINDOW"},
    {Cmd::ExtendedInquiry, 255, "EXTENDED INQUIRY"},
    {Cmd::ExchangePublicKey, 255, "EXCHANGE PUBLIC KEY"},
    {Cmd::UserAuthentication, 255, "USER AUTHENTICATION"},
};

// Kept out of kCommands so that commandLength(0x99) stays 0 and a bulk packet with that code
// counts as unknown. The two functions that translate command names therefore test for it
// separately.
const char* const kWakeUpName = "WAKE UP";

template <typename T>
struct Named {
    const char* name;
    T value;
};

// BUSY is 8 in this table and 0x0400 among the states, so the same word gives different numbers
// depending on the lookup function.
const Named<uint8_t> kStatuses[] = {
    {"GOOD", Status::Good}, {"CHECK_CONDITION", Status::CheckCondition}, {"CANCEL", Status::Cancel},
    {"BUSY", Status::Busy}, {"SCANNER_IN_USE", Status::ScannerInUse},    {"NOT_SUPPORT", Status::NotSupport}};

const Named<uint8_t> kMessages[] = {{"NO_CODE", Msg::NoCode},
                                    {"INFO", Msg::Info},
                                    {"STATE", Msg::State},
                                    {"PARAMS", Msg::Params},
                                    {"PARAMS_PREVIEW", Msg::ParamsPreview},
                                    {"JPEG_HEADER_BLOCK", Msg::JpegHeaderBlock},
                                    {"LINK_BLOCK", Msg::LinkBlock},
                                    {"END_BLOCK", Msg::EndBlock}};

const Named<uint16_t> kStates[] = {{"READY", State::Ready},
                                   {"NO_DOCUMENT", State::NoDocument},
                                   {"DOCUMENT_JAM", State::DocumentJam},
                                   {"COVER_OPEN", State::CoverOpen},
                                   {"WARMING_UP", State::WarmingUp},
                                   {"LOCKED", State::Locked},
                                   {"INVALID_AREA", State::InvalidArea},
                                   {"BUSY", State::Busy},
                                   {"SECURITY_ERROR", State::SecurityError},
                                   {"BANKNOTE", State::Banknote},
                                   {"EXCEEDED_ACCOUNT_QUOTA", State::ExceededAccountQuota}};

// The match is exact and case-sensitive. The table size is deduced, so a new row needs no count
// changed.
template <typename T, size_t N>
bool lookup(const Named<T> (&table)[N], const std::string& name, T& value) {
    for (const auto& entry : table) {
        if (name == entry.name) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

}  // namespace

size_t commandLength(uint8_t code) {
    for (const auto& c : kCommands) {
        if (c.code == code) return c.length;
    }
    return 0;
}

// This is a table and not a formula: 0x13 is 19, six below 25, while 0xFB is 251, four below 255.
// A new command length needs its own case.
uint8_t lengthByteFor(size_t totalLength) {
    switch (totalLength) {
        case 25:
            return 0x13;
        case 255:
            return 0xFB;
        default:
            return 0x00;
    }
}

std::string commandName(uint8_t code) {
    for (const auto& c : kCommands) {
        if (c.code == code) return c.name;
    }
    if (code == Cmd::WakeUp) return kWakeUpName;
    char text[32];
    std::snprintf(text, sizeof text, "UNKNOWN 0x%02X", code);
    return text;
}

bool statusFromName(const std::string& name, uint8_t& value) {
    return lookup(kStatuses, name, value);
}
bool messageFromName(const std::string& name, uint8_t& value) {
    return lookup(kMessages, name, value);
}
bool stateFromName(const std::string& name, uint16_t& value) {
    return lookup(kStates, name, value);
}

bool commandFromName(const std::string& name, uint8_t& code) {
    // Underscores become spaces in a copy, so SET_WINDOW and SET WINDOW both find the same row.
    std::string spaced = name;
    for (char& ch : spaced) {
        if (ch == '_') ch = ' ';
    }
    for (const auto& c : kCommands) {
        if (spaced == c.name) {
            code = c.code;
            return true;
        }
    }
    if (spaced == kWakeUpName) {
        code = Cmd::WakeUp;
        return true;
    }
    return false;
}

}  // namespace scanemu
