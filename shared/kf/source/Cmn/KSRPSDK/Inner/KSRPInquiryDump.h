#pragma once

#include "Cmn/KSRPSDK/Inner/KSRPInquiryPackets.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

// Write the fields of an inquiry reply to the log, with a line for each value that looks wrong.
// They only log: a doubtful reply still serves.
void CheckAndDumpInquiryResponse(const KSRPInquiryResponse& reply);
void CheckAndDumpExtendedInquiryResponse(const KSRPExtendedInquiryResponse& reply);

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
