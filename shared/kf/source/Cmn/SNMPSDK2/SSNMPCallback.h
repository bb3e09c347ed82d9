#pragma once

#include "Cmn/SNMPSDK2/SSNMPRes.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

class SSNMPSession;
class SSNMPPDU;

// The outcome of an asynchronous request, called from inside SSNMPReactor::run. The PDU, and every
// value borrowed from it, lives only during the call. True ends the request; false keeps it open for
// further replies to the same request id (broadcasts) until it times out.
class SSNMPCallback {
public:
    virtual ~SSNMPCallback() {}
    virtual bool operator()(SSNMPRes::E result, SSNMPSession& session, unsigned int requestId,
                            const SSNMPPDU& pdu) = 0;
};

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
