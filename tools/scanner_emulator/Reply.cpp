/*
 * Builds fixed-size reply packets and edits them in place, with the form deciding where length,
 * message and state go. make() starts from zeros and fills the header, fromBytes() adopts a
 * finished packet, and applyFault() comes last so that a rule can override what the command wrote.
 */
#include "tools/scanner_emulator/Reply.h"

#include "tools/scanner_emulator/ByteOrder.h"
#include "tools/scanner_emulator/ProtocolCodes.h"

namespace scanemu {

namespace {

size_t sizeOf(ReplyForm form) {
    switch (form) {
        case ReplyForm::Long:
            return kLongReplySize;
        case ReplyForm::Inquiry:
            return kInquiryReplySize;
        default:
            return kShortReplySize;
    }
}

size_t messageOffset(ReplyForm form) {
    return form == ReplyForm::Long ? 6 : 3;
}

size_t stateOffset(ReplyForm form) {
    switch (form) {
        case ReplyForm::Long:
            return 7;
        case ReplyForm::Read:
            return 12;
        default:
            return 4;
    }
}

}  // namespace

Reply Reply::make(ReplyForm form, uint8_t status, uint8_t msg) {
    Reply r;
    r.form = form;
    r.bytes.assign(sizeOf(form), 0);
    r.bytes[0] = 0xA8;
    r.bytes[1] = status;
    // The field counts the bytes that follow it: 255 - 6 = 249 for Long, 32 - 3 = 29 for Short and
    // Read, 70 - 3 = 67 for Inquiry.
    r.setLengthField(form == ReplyForm::Long ? uint32_t(kLongReplySize - 6) : uint32_t(r.bytes.size() - 3));
    r.setMessage(msg);
    return r;
}

Reply Reply::fromBytes(ReplyForm form, std::vector<uint8_t> bytes) {
    Reply r;
    r.form = form;
    r.bytes = std::move(bytes);
    // Cut or zero-filled to the form's size, so the fixed offsets used by the setters stay inside
    // the vector.
    r.bytes.resize(sizeOf(form), 0);
    return r;
}

void Reply::setMessage(uint8_t msg) {
    bytes[messageOffset(form)] = msg;
}

void Reply::setState(uint16_t word) {
    setMessage(Msg::State);
    putU16(&bytes[stateOffset(form)], word);
}

void Reply::setLengthField(uint32_t value) {
    if (form == ReplyForm::Long)
        putU32(&bytes[2], value);
    else
        bytes[2] = static_cast<uint8_t>(value);
}

void Reply::applyFault(const FaultRule& rule) {
    // Order matters: the state writes message STATE and a default status, which an explicit msg or
    // status then replaces. Raw bytes go last and win over the named fields; offsets beyond the
    // packet are ignored.
    if (rule.state) {
        setState(*rule.state);
        if (!rule.status) setStatus(Status::CheckCondition);
    }
    if (rule.msg) setMessage(*rule.msg);
    if (rule.status) setStatus(*rule.status);
    if (rule.startCode) bytes[0] = *rule.startCode;
    if (rule.lengthField) setLengthField(*rule.lengthField);
    for (const auto& [offset, value] : rule.bytes) {
        if (offset < bytes.size()) bytes[offset] = value;
    }
}

}  // namespace scanemu
