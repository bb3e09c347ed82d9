// Codes and fixed sizes of the scanner's command protocol, as the device side sees them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace scanemu {

namespace Cmd {
constexpr uint8_t Abort = 0x06;
constexpr uint8_t Inquiry = 0x12;
constexpr uint8_t ExtendedInquiry = 0x13;
constexpr uint8_t Reserve = 0x16;
constexpr uint8_t Release = 0x17;
constexpr uint8_t CheckStartEvent = 0x20;
constexpr uint8_t TimeoutProtocol = 0x22;
constexpr uint8_t SetWindow = 0x24;
constexpr uint8_t ExtendedSetWindow = 0x25;
constexpr uint8_t Read = 0x28;
constexpr uint8_t ReadImage = 0x29;
constexpr uint8_t ObjectPosition = 0x31;
constexpr uint8_t ExchangePublicKey = 0x64;
constexpr uint8_t UserAuthentication = 0x66;
// Not a bulk command: the control request that wakes a USB scanner from power save. Fault rules and
// the command log name it "WAKE UP".
constexpr uint8_t WakeUp = 0x99;
}  // namespace Cmd

namespace Status {
constexpr uint8_t Good = 0;
constexpr uint8_t CheckCondition = 2;
constexpr uint8_t Cancel = 4;
constexpr uint8_t Busy = 8;
constexpr uint8_t ScannerInUse = 9;
constexpr uint8_t NotSupport = 255;
}  // namespace Status

namespace Msg {
constexpr uint8_t NoCode = 0x00;
constexpr uint8_t Info = 0x10;
constexpr uint8_t State = 0x20;
constexpr uint8_t Params = 0x30;
constexpr uint8_t ParamsPreview = 0x31;
constexpr uint8_t JpegHeaderBlock = 0x70;
constexpr uint8_t LinkBlock = 0x80;
constexpr uint8_t EndBlock = 0x81;
}  // namespace Msg

namespace State {
constexpr uint16_t Ready = 0x0001;
constexpr uint16_t NoDocument = 0x0010;
constexpr uint16_t DocumentJam = 0x0020;
constexpr uint16_t CoverOpen = 0x0040;
constexpr uint16_t WarmingUp = 0x0080;
constexpr uint16_t Locked = 0x0100;
constexpr uint16_t InvalidArea = 0x0200;
constexpr uint16_t Busy = 0x0400;
constexpr uint16_t SecurityError = 0x0800;
constexpr uint16_t Banknote = 0x1000;
constexpr uint16_t ExceededAccountQuota = 0x2000;
}  // namespace State

// Compression codes of SET WINDOW byte 20 and its reply byte 17.
namespace Compression {
constexpr uint8_t None = 0;
constexpr uint8_t Jbig = 4;
constexpr uint8_t JpegLossless = 5;
constexpr uint8_t JpegLossy = 6;
}  // namespace Compression

constexpr size_t kShortReplySize = 32;
constexpr size_t kLongReplySize = 255;
constexpr size_t kInquiryReplySize = 70;

// Total length of a command by its code; 0 for a code the scanner does not know.
size_t commandLength(uint8_t code);
// The length byte (offset 3) a host must send for a command of that total length.
uint8_t lengthByteFor(size_t totalLength);
// Upper-case command name for logs ("SET WINDOW"); "UNKNOWN 0xNN" for other codes.
std::string commandName(uint8_t code);

// Name <-> number for the values a fault script may give by name; false when unknown.
bool statusFromName(const std::string& name, uint8_t& value);
bool messageFromName(const std::string& name, uint8_t& value);
bool stateFromName(const std::string& name, uint16_t& value);
bool commandFromName(const std::string& name, uint8_t& code);

}  // namespace scanemu
