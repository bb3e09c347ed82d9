/*
 * Turns host and service names into endpoints, and endpoints back into names, over getaddrinfo and
 * getnameinfo. The list methods empty `out`, refuse an empty host or service, and answer at once
 * when the text is numeric; otherwise ResolveInternal asks the system and AddrInfoToEndpointMap
 * gathers the answer in a map, whose keys give the order and drop duplicates. The single forms run
 * the list form and keep its first entry. Failure codes from both system calls become results
 * through TranslateResolverError.
 */
#include "Cmn/NetSDK/SResolver.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>

#include "Cmn/Base/KFStringRoutines.h"
#include "Cmn/NetSDK/Inner/NetLog.h"

namespace KestrinFramework {
namespace NetSDK {

namespace {

const char kFile[] = "Cmn/NetSDK/SResolver";

void freeaddrinfo_thunk(addrinfo* list) {
    if (list != nullptr) freeaddrinfo(list);
}

typedef std::unique_ptr<addrinfo, void (*)(addrinfo*)> AddrInfoHolder;
typedef std::map<SEndpoint, SNet::Protocol> EndpointMap;

// 1 to 65535, else 0.
uint16_t NumericService(const TKFString<char>& service) {
    // A number above the port range gives 0, not a truncated port: 65537 would otherwise become 1.
    // Callers read 0 as not numeric and leave the text to the system.
    const uint32_t port = KFStringRoutines::StrToUInt32(service.c_str(), 0, 10);
    return port <= 0xFFFF ? static_cast<uint16_t>(port) : 0;
}

// At least one of host and service must be given; an empty one is passed as null. `holder` takes
// the list only on success and frees it when the caller returns.
SNetRes::E ResolveInternal(SNet::Family family, bool familySet, SNet::Protocol protocol,
                           const TKFString<char>& host, const TKFString<char>& service, bool numericHost,
                           bool numericService, AddrInfoHolder& holder) {
    if (host.isEmpty() && service.isEmpty()) {
        KF_NET_LOG(kFile, "ResolveInternal",
                   "[ERROR] NET ResolveInternal: either host_name or service_name must be specified");
        return SNetRes::MISUSE;
    }
    addrinfo hints = {};
    if (!host.isEmpty() && numericHost) hints.ai_flags |= AI_NUMERICHOST;
    if (!service.isEmpty() && numericService) hints.ai_flags |= AI_NUMERICSERV;
    hints.ai_family = familySet ? (family == SNet::IPv4 ? AF_INET : AF_INET6) : AF_UNSPEC;
    if (protocol == SNet::TCP) {
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
    } else if (protocol == SNet::UDP) {
        hints.ai_socktype = SOCK_DGRAM;
        hints.ai_protocol = IPPROTO_UDP;
    }
    addrinfo* list = nullptr;
    const int code = getaddrinfo(host.isEmpty() ? nullptr : host.c_str(),
                                 service.isEmpty() ? nullptr : service.c_str(), &hints, &list);
    if (code != 0) {
        KF_NET_LOG(kFile, "ResolveInternal", "[ERROR] NET ResolveInternal: getaddrinfo error: %d", code);
        return SResolver::TranslateResolverError(code);
    }
    holder.reset(list);
    return SNetRes::SUCCESS;
}

// Folds the system's list into one entry per endpoint. A node of another transport than `filter`
// is dropped, and one without a transport takes the filter's.
void AddrInfoToEndpointMap(const addrinfo* list, SNet::Protocol filter, bool wildcard, EndpointMap& map) {
    for (const addrinfo* node = list; node != nullptr; node = node->ai_next) {
        if (node->ai_addr == nullptr || node->ai_addrlen == 0) continue;
        SNet::Protocol protocol;
        if (node->ai_protocol == IPPROTO_TCP)
            protocol = SNet::TCP;
        else if (node->ai_protocol == IPPROTO_UDP)
            protocol = SNet::UDP;
        else if (node->ai_protocol == 0)
            protocol = SNet::ANY_PROTOCOL;
        else
            continue;
        if (filter != SNet::ANY_PROTOCOL && protocol != SNet::ANY_PROTOCOL && protocol != filter) continue;
        SEndpoint endpoint;
        if (!SEndpoint::FromRaw(node->ai_addr, node->ai_addrlen, endpoint)) continue;
        // For services the address does not matter; without it, nodes that differ only in address
        // share a key.
        if (wildcard) endpoint = SEndpoint(endpoint.port(), endpoint.family());

        EndpointMap::iterator found = map.find(endpoint);
        if (found == map.end()) {
            map.emplace(endpoint, protocol == SNet::ANY_PROTOCOL ? filter : protocol);
        } else if (filter == SNet::ANY_PROTOCOL) {
            // The same endpoint found for TCP and then for UDP becomes ANY_PROTOCOL, and stays so
            // whatever follows. With a filter set this is skipped, as the entry already holds the
            // filter's value.
            if (found->second != protocol || protocol == SNet::ANY_PROTOCOL)
                found->second = SNet::ANY_PROTOCOL;
        }
    }
}

// `out` must come in empty, since an empty `out` at the end is taken to mean that nothing usable
// was found.
SNetRes::E HostEntries(const AddrInfoHolder& holder, SNet::Protocol filter, std::vector<SHostEntry>& out) {
    EndpointMap map;
    AddrInfoToEndpointMap(holder.get(), filter, false, map);
    for (const EndpointMap::value_type& entry : map) {
        SHostEntry host;
        host.endpoint = entry.first;
        host.protocol = entry.second;
        out.push_back(host);
    }
    return out.empty() ? SNetRes::ADDRESS_ERROR : SNetRes::SUCCESS;
}

// The first entry of a list operation; UNKNOWN for a successful empty list.
template <typename Entry>
SNetRes::E TakeFirst(SNetRes::E result, const std::vector<Entry>& list, Entry& out) {
    if (result != SNetRes::SUCCESS) return result;
    if (list.empty()) return SNetRes::UNKNOWN;
    out = list.front();
    return SNetRes::SUCCESS;
}

}  // namespace

SResolver::SResolver(SNet::Family family)
    : m_family(family), m_familySet(true), m_protocol(SNet::ANY_PROTOCOL) {}

// IPv4 here is only a filler: m_familySet is false, and the family counts only when that flag is
// true.
SResolver::SResolver(SNet::Protocol protocol)
    : m_family(SNet::IPv4), m_familySet(false), m_protocol(protocol) {}

SResolver::SResolver(SNet::Family family, SNet::Protocol protocol)
    : m_family(family), m_familySet(true), m_protocol(protocol) {}

bool SResolver::parseNumericHost(const TKFString<char>& host, SIPAddress& address) const {
    return m_familySet ? SIPAddress::FromString(host, m_family, address)
                       : SIPAddress::FromString(host, address);
}

SNetRes::E SResolver::resolve(const TKFString<char>& host, const TKFString<char>& service,
                              std::vector<SHostEntry>& out) const {
    out.clear();
    if (host.isEmpty() || service.isEmpty()) return SNetRes::MISUSE;
    SIPAddress address;
    const bool numericHost = parseNumericHost(host, address);
    const uint16_t port = NumericService(service);
    const bool numericService = port != 0;
    if (numericHost && numericService) {
        SHostEntry entry;
        entry.endpoint = SEndpoint(address, port);
        entry.protocol = m_protocol;
        out.push_back(entry);
        return SNetRes::SUCCESS;
    }
    AddrInfoHolder holder(nullptr, freeaddrinfo_thunk);
    const SNetRes::E result = ResolveInternal(m_family, m_familySet, m_protocol, host, service, numericHost,
                                              numericService, holder);
    if (result != SNetRes::SUCCESS) return result;
    return HostEntries(holder, m_protocol, out);
}

SNetRes::E SResolver::resolveSingle(const TKFString<char>& host, const TKFString<char>& service,
                                    SHostEntry& out) const {
    std::vector<SHostEntry> list;
    // `list` is taken by reference, so TakeFirst sees it after resolve has filled it, whatever
    // order the arguments are evaluated in.
    return TakeFirst(resolve(host, service, list), list, out);
}

SNetRes::E SResolver::resolveHost(const TKFString<char>& host, std::vector<SHostEntry>& out) const {
    out.clear();
    if (host.isEmpty()) return SNetRes::MISUSE;
    SIPAddress address;
    if (parseNumericHost(host, address)) {
        SHostEntry entry;
        entry.endpoint = SEndpoint(address, 0);
        entry.protocol = m_protocol;
        out.push_back(entry);
        return SNetRes::SUCCESS;
    }
    AddrInfoHolder holder(nullptr, freeaddrinfo_thunk);
    // With no service the system leaves the ports at 0, as in the numeric branch above. The
    // numeric flag is false because a numeric host has already returned.
    const SNetRes::E result =
        ResolveInternal(m_family, m_familySet, m_protocol, host, TKFString<char>(), false, false, holder);
    if (result != SNetRes::SUCCESS) return result;
    return HostEntries(holder, m_protocol, out);
}

SNetRes::E SResolver::resolveHostSingle(const TKFString<char>& host, SHostEntry& out) const {
    std::vector<SHostEntry> list;
    return TakeFirst(resolveHost(host, list), list, out);
}

SNetRes::E SResolver::resolveService(const TKFString<char>& service, std::vector<SServiceEntry>& out) const {
    out.clear();
    if (service.isEmpty()) return SNetRes::MISUSE;
    const uint16_t port = NumericService(service);
    if (port != 0) {
        SServiceEntry entry;
        entry.port = port;
        entry.protocol = m_protocol;
        // Without a set family, "80" gives two entries that differ only in family, IPv4 first, so
        // resolveServiceSingle returns the IPv4 one.
        if (!m_familySet || m_family == SNet::IPv4) {
            entry.family = SNet::IPv4;
            out.push_back(entry);
        }
        if (!m_familySet || m_family != SNet::IPv4) {
            entry.family = SNet::IPv6;
            out.push_back(entry);
        }
        return SNetRes::SUCCESS;
    }
    AddrInfoHolder holder(nullptr, freeaddrinfo_thunk);
    const SNetRes::E result =
        ResolveInternal(m_family, m_familySet, m_protocol, TKFString<char>(), service, false, false, holder);
    if (result != SNetRes::SUCCESS) return result;
    EndpointMap map;
    // With a null host and no AI_PASSIVE, getaddrinfo answers with loopback addresses, which say
    // nothing about the service; the wildcard form keeps only port and family.
    AddrInfoToEndpointMap(holder.get(), m_protocol, true, map);
    for (const EndpointMap::value_type& found : map) {
        SServiceEntry entry;
        entry.port = found.first.port();
        entry.family = found.first.family();
        entry.protocol = found.second;
        out.push_back(entry);
    }
    return out.empty() ? SNetRes::ADDRESS_ERROR : SNetRes::SUCCESS;
}

SNetRes::E SResolver::resolveServiceSingle(const TKFString<char>& service, SServiceEntry& out) const {
    std::vector<SServiceEntry> list;
    return TakeFirst(resolveService(service, list), list, out);
}

// Asks getnameinfo for both texts in one call and writes the outputs only on success. A host
// without a name comes back as its numeric text, still as SUCCESS, since NI_NAMEREQD is not set.
SNetRes::E SResolver::Resolve(const SEndpoint& endpoint, bool fullyQualified, TKFString<char>* host,
                              TKFString<char>* service) {
    if (host == nullptr && service == nullptr) return SNetRes::MISUSE;
    int flags = 0;
    if (host != nullptr) {
        // An output the caller did not ask for is requested in numeric form, so that no lookup is
        // made for it.
        if (service == nullptr) flags |= NI_NUMERICSERV;
    } else {
        flags |= NI_NUMERICHOST;
    }
    if (!fullyQualified) flags |= NI_NOFQDN;
    char hostBuffer[1025] = {};
    char serviceBuffer[32] = {};
    const int code = getnameinfo(endpoint.raw(), endpoint.rawLength(), hostBuffer, sizeof(hostBuffer),
                                 serviceBuffer, sizeof(serviceBuffer), flags);
    if (code != 0) {
        KF_NET_LOG(kFile, "Resolve", "[ERROR] NET SResolver::Resolve: getnameinfo error: %d", code);
        return TranslateResolverError(code);
    }
    if (host != nullptr) *host = hostBuffer;
    if (service != nullptr) *service = serviceBuffer;
    return SNetRes::SUCCESS;
}

SNetRes::E SResolver::Resolve(const SIPAddress& address, bool fullyQualified, TKFString<char>& host) {
    return Resolve(SEndpoint(address, 0), fullyQualified, &host, nullptr);
}

SNetRes::E SResolver::GetHostName(TKFString<char>& name) {
    char buffer[1024] = {};
    // The size is one less than the zeroed buffer, so that a name cut off by gethostname still
    // ends in a null.
    if (gethostname(buffer, sizeof(buffer) - 1) != 0) return SNetRes::UNKNOWN;
    name = buffer;
    return SNetRes::SUCCESS;
}

// The EAI codes are not errno values, so SSocket::TranslateError cannot take them. Call this only
// for a failure: 0 would come out as UNKNOWN, as does a temporary failure (EAI_AGAIN).
SNetRes::E SResolver::TranslateResolverError(int code) {
    switch (code) {
        case EAI_NONAME:
        case EAI_NODATA:
        case EAI_SERVICE:
        case EAI_ADDRFAMILY:
            return SNetRes::ADDRESS_ERROR;
        case EAI_BADFLAGS:
            return SNetRes::MISUSE;
        case EAI_FAMILY:
        case EAI_SOCKTYPE:
            return SNetRes::NOT_SUPPORTED;
        default:
            return SNetRes::UNKNOWN;
    }
}

}  // namespace NetSDK
}  // namespace KestrinFramework
