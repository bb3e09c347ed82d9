#pragma once

#include <cstdint>
#include <vector>

#include "Cmn/Base/TKFString.h"
#include "Cmn/NetSDK/SEndpoint.h"
#include "Cmn/NetSDK/SNetRes.h"

namespace KestrinFramework {
namespace NetSDK {

struct SHostEntry {
    SEndpoint endpoint;
    // TCP or UDP when found for that transport only; ANY_PROTOCOL when for both or unspecified.
    SNet::Protocol protocol = SNet::ANY_PROTOCOL;
};

struct SServiceEntry {
    uint16_t port = 0;
    SNet::Family family = SNet::IPv4;
    SNet::Protocol protocol = SNet::ANY_PROTOCOL;
};

// Names and numeric texts to endpoints, and back. Numeric hosts and services are answered without
// asking the system. Lists come in endpoint order (IPv4 first, then numeric order, then ports) with
// no duplicates; every list operation first empties `out`.
class SResolver {
public:
    explicit SResolver(SNet::Family family);
    // Any family the system answers with.
    explicit SResolver(SNet::Protocol protocol);
    SResolver(SNet::Family family, SNet::Protocol protocol);

    SNetRes::E resolve(const TKFString<char>& host, const TKFString<char>& service,
                       std::vector<SHostEntry>& out) const;
    SNetRes::E resolveSingle(const TKFString<char>& host, const TKFString<char>& service,
                             SHostEntry& out) const;
    // Endpoints with port 0.
    SNetRes::E resolveHost(const TKFString<char>& host, std::vector<SHostEntry>& out) const;
    SNetRes::E resolveHostSingle(const TKFString<char>& host, SHostEntry& out) const;
    SNetRes::E resolveService(const TKFString<char>& service, std::vector<SServiceEntry>& out) const;
    SNetRes::E resolveServiceSingle(const TKFString<char>& service, SServiceEntry& out) const;

    // Reverse lookup; either output may be null, not both.
    static SNetRes::E Resolve(const SEndpoint& endpoint, bool fullyQualified, TKFString<char>* host,
                              TKFString<char>* service);
    static SNetRes::E Resolve(const SIPAddress& address, bool fullyQualified, TKFString<char>& host);
    static SNetRes::E GetHostName(TKFString<char>& name);
    // getaddrinfo and getnameinfo codes to results, by the codes' names.
    static SNetRes::E TranslateResolverError(int code);

private:
    bool parseNumericHost(const TKFString<char>& host, SIPAddress& address) const;

    SNet::Family m_family;
    bool m_familySet;
    SNet::Protocol m_protocol;
};

}  // namespace NetSDK
}  // namespace KestrinFramework
