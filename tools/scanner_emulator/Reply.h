// Reply packets in the scanner's three fixed forms, and the fault edits that apply to all of them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/scanner_emulator/FaultRule.h"

namespace scanemu {

enum class ReplyForm {
    Short,    // 32 bytes: A8, status, 29, message code at 3, state word at 4-5
    Read,     // 32 bytes like Short, state word at 12-13
    Long,     // 255 bytes: A8, status, u32 249, message code at 6, state word at 7-8
    Inquiry,  // 70 bytes: A8, status, 67, message code at 3
};

struct Reply {
    ReplyForm form = ReplyForm::Short;
    std::vector<uint8_t> bytes;

    static Reply make(ReplyForm form, uint8_t status, uint8_t msg);
    static Reply fromBytes(ReplyForm form, std::vector<uint8_t> bytes);

    void setStatus(uint8_t status) { bytes[1] = status; }
    uint8_t status() const { return bytes[1]; }
    void setMessage(uint8_t msg);
    // Sets message STATE and the state word at the form's place.
    void setState(uint16_t word);
    void setLengthField(uint32_t value);

    // start, status, length, msg, state and raw bytes of a rule; state defaults the status to
    // CHECK_CONDITION.
    void applyFault(const FaultRule& rule);
};

}  // namespace scanemu
