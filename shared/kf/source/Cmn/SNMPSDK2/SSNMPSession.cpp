/*
 * Runs SNMP v1, v2c and v3 client sessions on top of net-snmp. Opening fills a library session
 * template from the settings, lets the library open its transport, and for IPv6 or a fixed local
 * port swaps in a socket bound as asked. A request is cloned and handed to the library, whose
 * replies and timeouts come back through SessionCallback to the caller's SSNMPCallback; the
 * synchronous send is built on the asynchronous one with a private reactor. Library calls run
 * under SNetSNMPLock, and m_handle is non-null only between a successful open and close.
 */
#include "Cmn/SNMPSDK2/SSNMPSession.h"

#include <errno.h>
#include <fcntl.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "Cmn/SNMPSDK2/Inner/SNMPErrors.h"
#include "Cmn/SNMPSDK2/Inner/SNMPLog.h"
#include "Cmn/SNMPSDK2/Inner/SNetSNMPLibrary.h"
#include "Cmn/SNMPSDK2/Inner/SecretWipe.h"
#include "Cmn/SNMPSDK2/Inner/SessionSocket.h"
#include "Cmn/SNMPSDK2/Inner/USMUsers.h"
#include "Cmn/SNMPSDK2/SSNMP.h"
#include "Cmn/SNMPSDK2/SSNMPReactor.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

namespace {

// USM requires passphrases of at least 8 characters, and the library's key generation refuses
// shorter ones too; checking here gives a clearer log text.
const unsigned int kMinPassphraseLength = 8;
const unsigned int kMaxKeyLength = 32;
// An SNMP engine id is 5 to 32 octets long by standard; both the security and the context engine
// id are held to this.
const unsigned int kMinEngineIdLength = 5;
const unsigned int kMaxEngineIdLength = 32;
const uint16_t kStandardPort = 161;

// Levels outside the enum map to 0, which is none of the library's levels; FillUSM returns UNKNOWN
// for them, so a session with level 0 is never opened.
int TranslateSecurityLevel(SSNMPv3USM::SecurityLevel level) {
    switch (level) {
        case SSNMPv3USM::NoAuthNoPriv:
            return SNMP_SEC_LEVEL_NOAUTH;
        case SSNMPv3USM::AuthNoPriv:
            return SNMP_SEC_LEVEL_AUTHNOPRIV;
        case SSNMPv3USM::AuthPriv:
            return SNMP_SEC_LEVEL_AUTHPRIV;
        default:
            return 0;
    }
}

// Local-address consistency: every open checks it before anything else is done with the library.
bool OpenIsConsistent(const NetSDK::SEndpoint& remote, const NetSDK::SIPAddress& local, bool broadcast) {
    // An IPv4 remote needs a local address of the IPv4 family even when that address is only the
    // wildcard.
    if (remote.af() == AF_INET) {
        if (local.family() == NetSDK::SNet::IPv4) return true;
        KF_SNMP_LOG(
            0, "openIsConsistent",
            "[ERROR] SSNMPSession::openIsConsistent: local address must be of IPv4 type for IPv4 type "
            "remote endpoint");
        return false;
    }
    if (remote.af() == AF_INET6) {
        if (broadcast) {
            KF_SNMP_LOG(0, "openIsConsistent",
                        "[ERROR] SSNMPSession::openIsConsistent: IPv6 doesn't support broadcast");
            return false;
        }
        // An unspecified address passes whatever its family, so the IPv4 wildcard is accepted
        // here; sessionOpen later replaces it with the IPv6 one.
        if (local.isUnspecified() || local.family() == NetSDK::SNet::IPv6) return true;
        KF_SNMP_LOG(
            0, "openIsConsistent",
            "[ERROR] SSNMPSession::openIsConsistent: local address must be of IPv6 type for IPv6 type "
            "remote endpoint");
        return false;
    }
    // Remote endpoints of any other family are refused without a log line, and the callers turn
    // that into MISUSE.
    return false;
}

// The library's copies of the credentials, overwritten before it frees them.
void WipeLibrarySession(void* handle) {
    // snmp_sess_session gives the session structure the library owns, not the template it was
    // opened from, so the writes below reach the library's own buffers. It must run before
    // snmp_sess_close, which frees them.
    netsnmp_session* copy = snmp_sess_session(handle);
    if (copy == nullptr) return;
    Inner::WipeBytes(copy->community, copy->community_len);
    Inner::WipeBytes(copy->securityAuthKey, sizeof copy->securityAuthKey);
    Inner::WipeBytes(copy->securityPrivKey, sizeof copy->securityPrivKey);
    Inner::WipeBytes(copy->securityAuthLocalKey, copy->securityAuthLocalKeyLen);
    Inner::WipeBytes(copy->securityPrivLocalKey, copy->securityPrivLocalKeyLen);
}

// Clears the key arrays embedded in the caller's template. The other credentials in the template
// are pointers into the settings, which belong to the caller and are left alone.
void WipeTemplate(netsnmp_session& session) {
    Inner::WipeBytes(session.securityAuthKey, sizeof session.securityAuthKey);
    Inner::WipeBytes(session.securityPrivKey, sizeof session.securityPrivKey);
}

// The user name of an SNMPv3 session; empty for the other versions.
std::string USMUserOf(void* handle) {
    const netsnmp_session* copy = snmp_sess_session(handle);
    // Only version 3 sessions carry a USM user. The name is copied by its length into a string of
    // its own, so it stays usable after the library session is closed.
    if (copy == nullptr || copy->version != SNMP_VERSION_3 || copy->securityName == nullptr) return "";
    return std::string(copy->securityName, copy->securityNameLen);
}

// With the lock held.
void CloseLibrarySession(void* handle, bool retained) {
    // The order matters: the user name and the keys live in the library session, so the name is
    // copied and the keys are wiped before snmp_sess_close frees them. The user is released last,
    // once no session structure refers to it. Pass retained as false when RetainUSMUser has not
    // yet run for this handle, as on a failed open, or the two calls would no longer pair up.
    const std::string user = USMUserOf(handle);
    WipeLibrarySession(handle);
    snmp_sess_close(handle);
    if (retained) Inner::ReleaseUSMUser(user);
}

// The endpoint the session asks: port 0 stands for the standard port.
NetSDK::SEndpoint PeerOf(const NetSDK::SEndpoint& remote) {
    if (remote.port() != 0) return remote;
    return NetSDK::SEndpoint(remote.address(), kStandardPort);
}

// Answers to a broadcast or multicast request come from every responder.
bool AcceptsAnySender(const NetSDK::SEndpoint& remote, bool broadcast) {
    const NetSDK::SIPAddress address = remote.address();
    return broadcast || address.isBroadcast() || address.isMulticast();
}

// Collects the answer of one request for sendSync.
class SyncWaiter : public SSNMPCallback {
public:
    // UNKNOWN stands until an outcome arrives; sendSync looks at done first, so it never takes
    // this initial value for a real answer.
    SyncWaiter() : done(false), result(SSNMPRes::UNKNOWN) {}
    bool operator()(SSNMPRes::E outcome, SSNMPSession&, unsigned int, const SSNMPPDU& pdu) override {
        result = outcome;
        // The PDU is copied because the one passed in is only good for the duration of the
        // callback. Failures carry nothing that sendSync hands on, so the response stays empty for
        // them.
        if (outcome == SSNMPRes::SUCCESS) response = pdu;
        done = true;
        // True becomes 1 in SessionCallback, which tells the library that the request is finished.
        return true;
    }
    bool done;
    SSNMPRes::E result;
    SSNMPPDU response;
};

}  // namespace

SSNMPSession::SSNMPSession() : m_handle(nullptr), m_broadcast(false), m_claimedLocal(false) {}

SSNMPSession::~SSNMPSession() {
    close();
}

void SSNMPSession::close() {
    // Makes a second close, and the destructor after an explicit close, do nothing.
    if (m_handle == nullptr) return;
    {
        Inner::SNetSNMPLock lock;
        // The session, and with it the socket, is closed before the claim on the local endpoint is
        // given up. Otherwise the port would count as free while still bound. One lock covers both
        // steps, so no other open can come between them.
        CloseLibrarySession(m_handle, true);
        if (m_claimedLocal) Inner::ReleaseLocalEndpoint(m_local);
    }
    // Forgetting the claim and the handle leaves the object as if newly built, so it can be opened
    // again.
    m_claimedLocal = false;
    m_handle = nullptr;
    m_remote = NetSDK::SEndpoint();
    m_broadcast = false;
}

// ---- opening ---------------------------------------------------------------------------------------

SSNMPRes::E SSNMPSession::open(const SSNMPv1SessionSettings& settings, const NetSDK::SEndpoint& remote,
                               const NetSDK::SIPAddress& local, bool broadcast) {
    // The overloads that take a plain address pass local port 0, which lets the system choose the
    // port and makes no claim on a local endpoint.
    return open(settings, remote, NetSDK::SEndpoint(local, 0), broadcast);
}

SSNMPRes::E SSNMPSession::open(const SSNMPv2cSessionSettings& settings, const NetSDK::SEndpoint& remote,
                               const NetSDK::SIPAddress& local, bool broadcast) {
    return open(settings, remote, NetSDK::SEndpoint(local, 0), broadcast);
}

SSNMPRes::E SSNMPSession::open(const SSNMPv3USMSessionSettings& settings, const NetSDK::SEndpoint& remote,
                               const NetSDK::SIPAddress& local, bool broadcast) {
    return open(settings, remote, NetSDK::SEndpoint(local, 0), broadcast);
}

namespace {

// The library's defaults, with what every version sets the same way.
void InitTemplate(SSNMPSession& self, long version, const SSNMPSessionSettings& settings,
                  netsnmp_session& session) {
    {
        // snmp_sess_init overwrites the whole structure with defaults, so it must come before any
        // field is set. The lock is held only for this call, because the rest touches just the
        // caller's template.
        Inner::SNetSNMPLock lock;
        snmp_sess_init(&session);
    }
    session.version = version;
    session.retries = static_cast<int>(settings.retries);
    // The library counts in microseconds, the settings in milliseconds: a timeout of 3000 becomes
    // 3000000.
    session.timeout = static_cast<long>(static_cast<uint32_t>(settings.timeout * 1000u));
    // SessionCallback finds its session through this pointer, so the SSNMPSession object must stay
    // at the same address for as long as it is open.
    session.myvoid = &self;
}

SSNMPRes::E OpenWithCommunity(SSNMPSession& self, long version, const SSNMPSessionSettings& settings,
                              const TKFString<char>& community, const NetSDK::SEndpoint& remote,
                              const NetSDK::SEndpoint& local, bool broadcast, netsnmp_session& session) {
    // The cheap checks come first: an open session, an empty community or a mismatched local
    // address ends with MISUSE before the template is touched. On those paths the template is
    // still uninitialized, so callers must not use it unless SUCCESS is returned.
    if (self.isOpened()) return SSNMPRes::MISUSE;
    if (community.isEmpty()) {
        KF_SNMP_LOG(3, "open", "Community is empty");
        return SSNMPRes::MISUSE;
    }
    if (!OpenIsConsistent(remote, local.address(), broadcast)) return SSNMPRes::MISUSE;
    InitTemplate(self, version, settings, session);
    // The library keeps its own copy; this one is never written.
    session.community = reinterpret_cast<u_char*>(const_cast<char*>(community.c_str()));
    // The community is passed by pointer and length, so the settings must stay alive until
    // sessionOpen has returned.
    session.community_len = community.length();
    return SSNMPRes::SUCCESS;
}

}  // namespace

SSNMPRes::E SSNMPSession::open(const SSNMPv1SessionSettings& settings, const NetSDK::SEndpoint& remote,
                               const NetSDK::SEndpoint& local, bool broadcast) {
    netsnmp_session session;
    const SSNMPRes::E ready = OpenWithCommunity(*this, SNMP_VERSION_1, settings, settings.community, remote,
                                                local, broadcast, session);
    // The template holds no valid data when ready is anything but SUCCESS.
    if (ready != SSNMPRes::SUCCESS) return ready;
    return sessionOpen(session, remote, local, broadcast);
}

SSNMPRes::E SSNMPSession::open(const SSNMPv2cSessionSettings& settings, const NetSDK::SEndpoint& remote,
                               const NetSDK::SEndpoint& local, bool broadcast) {
    netsnmp_session session;
    const SSNMPRes::E ready = OpenWithCommunity(*this, SNMP_VERSION_2c, settings, settings.community, remote,
                                                local, broadcast, session);
    if (ready != SSNMPRes::SUCCESS) return ready;
    return sessionOpen(session, remote, local, broadcast);
}

namespace {

bool EngineIdFits(const TKFString<char>& id) {
    const size_t n = id.length();
    // Length 0 means that no id was given and is accepted; the caller then leaves the library's
    // default in place. Lengths 4 and 33 are refused, 5 and 32 pass.
    return n == 0 || (n >= kMinEngineIdLength && n <= kMaxEngineIdLength);
}

// Stores the authentication key in the form the library expects for its type: a passphrase is
// hashed into a master key, a master key is copied, and a localized key is copied and marked as
// localized. FillUSM must have set the authentication protocol first, since the hashing depends on
// it. Missing input gives MISUSE, input of an unacceptable length SECURITY_ERROR.
SSNMPRes::E SetSessionAuthKey(const SSNMPv3USMCredentials& credentials, netsnmp_session& session) {
    switch (credentials.authKeyType) {
        case SSNMPv3USM::Passphrase: {
            const size_t n = credentials.authPassphrase.length();
            if (n == 0) {
                KF_SNMP_LOG(0, "SessionOpen",
                            "[ERROR] SessionOpen: security auth passphrase must be specified");
                return SSNMPRes::MISUSE;
            }
            // Seven characters are refused, eight are enough.
            if (n < kMinPassphraseLength) {
                KF_SNMP_LOG(
                    0, "SessionOpen",
                    "[ERROR] SessionOpen: security auth passphrase must be at least %d characters long",
                    static_cast<int>(kMinPassphraseLength));
                return SSNMPRes::SECURITY_ERROR;
            }
            // The library wants room for its longest digest, whatever the protocol.
            session.securityAuthKeyLen = sizeof session.securityAuthKey;
            int error;
            {
                // The key length is both input and output: it goes in as the room in the buffer
                // and comes back as the digest length, 16 bytes for MD5 and 20 for SHA1.
                Inner::SNetSNMPLock lock;
                error =
                    generate_Ku(session.securityAuthProto, static_cast<u_int>(session.securityAuthProtoLen),
                                reinterpret_cast<const u_char*>(credentials.authPassphrase.c_str()), n,
                                session.securityAuthKey, &session.securityAuthKeyLen);
            }
            if (error != SNMPERR_SUCCESS) {
                // The first lock ended with its block, so it is taken again for looking up the
                // error text.
                Inner::SNetSNMPLock lock;
                KF_SNMP_LOG(0, "SessionOpen", "[ERROR] SessionOpen auth generate_Ku error: %d, '%s'", error,
                            Inner::SNMPErrorToString(error));
                return SSNMPRes::SECURITY_ERROR;
            }
            return SSNMPRes::SUCCESS;
        }
        case SSNMPv3USM::MasterKey:
        case SSNMPv3USM::LocalizedKey: {
            const bool master = credentials.authKeyType == SSNMPv3USM::MasterKey;
            const size_t n = credentials.authKey.size();
            if (n == 0) {
                KF_SNMP_LOG(0, "SessionOpen",
                            master ? "[ERROR] SessionOpen: security auth master key must be specified"
                                   : "[ERROR] SessionOpen: security auth localized key must be specified");
                return SSNMPRes::MISUSE;
            }
            if (n > kMaxKeyLength) {
                KF_SNMP_LOG(0, "SessionOpen",
                            master
                                ? "[ERROR] SessionOpen: security auth master key cannot exceed %d bytes"
                                : "[ERROR] SessionOpen: security auth localized key cannot exceed %d bytes",
                            static_cast<int>(kMaxKeyLength));
                return SSNMPRes::SECURITY_ERROR;
            }
            // The length check above bounds this copy into the fixed array of the template.
            std::memcpy(session.securityAuthKey, credentials.authKey.data(), n);
            // The library still has to bind a master key to the engine id of the agent, while a
            // localized key is already bound to one engine and is used as it is.
            if (master) {
                session.securityAuthKeyLen = n;
            } else {
                // The pointer refers to the template's own array, so WipeTemplate clears a
                // localized key as well, and the template must not be copied or moved before the
                // library has taken its copy.
                session.securityAuthLocalKey = session.securityAuthKey;
                session.securityAuthLocalKeyLen = n;
            }
            return SSNMPRes::SUCCESS;
        }
        default:
            return SSNMPRes::UNKNOWN;
    }
}

SSNMPRes::E FillUSM(const SSNMPv3USMSessionSettings& settings, netsnmp_session& session) {
    session.engineBoots = settings.engineBoots;
    session.engineTime = settings.engineTime;
    // Nothing is cut to fit: an id of a wrong length stops the open with MISUSE before any socket
    // exists.
    if (!EngineIdFits(settings.securityEngineId)) {
        KF_SNMP_LOG(
            0, "open",
            "[ERROR] SSNMPSession::open: security engine id must be between 5 and 32 characters long");
        return SSNMPRes::MISUSE;
    }
    // Here and below, an empty setting leaves the field as snmp_sess_init set it. Values that are
    // given are borrowed by pointer, so the settings must outlive the sessionOpen call that
    // follows.
    if (!settings.securityEngineId.isEmpty()) {
        session.securityEngineID =
            reinterpret_cast<u_char*>(const_cast<char*>(settings.securityEngineId.c_str()));
        session.securityEngineIDLen = settings.securityEngineId.length();
    }
    if (!EngineIdFits(settings.contextEngineId)) {
        KF_SNMP_LOG(0, "open",
                    "[ERROR] SSNMPSession::open: context engine id must be between 5 and 32 characters long");
        return SSNMPRes::MISUSE;
    }
    if (!settings.contextEngineId.isEmpty()) {
        session.contextEngineID =
            reinterpret_cast<u_char*>(const_cast<char*>(settings.contextEngineId.c_str()));
        session.contextEngineIDLen = settings.contextEngineId.length();
    }
    if (!settings.contextName.isEmpty()) {
        session.contextName = const_cast<char*>(settings.contextName.c_str());
        session.contextNameLen = settings.contextName.length();
    }
    const SSNMPv3USMCredentials& credentials = settings.credentials;
    if (!credentials.securityName.isEmpty()) {
        session.securityName = const_cast<char*>(credentials.securityName.c_str());
        session.securityNameLen = credentials.securityName.length();
    }
    session.securityLevel = TranslateSecurityLevel(credentials.securityLevel);

    const SSNMPv3USM::SecurityLevel level = credentials.securityLevel;
    // Without authentication there is no protocol or key to set, so the key settings are not even
    // looked at.
    if (level == SSNMPv3USM::NoAuthNoPriv) return SSNMPRes::SUCCESS;
    if (level != SSNMPv3USM::AuthNoPriv && level != SSNMPv3USM::AuthPriv) return SSNMPRes::UNKNOWN;

    // The protocol constants are OID arrays, so their length is the number of elements and not of
    // bytes.
    if (credentials.authProtocol == SSNMPv3USM::MD5) {
        session.securityAuthProto = usmHMACMD5AuthProtocol;
        session.securityAuthProtoLen = sizeof usmHMACMD5AuthProtocol / sizeof usmHMACMD5AuthProtocol[0];
    } else if (credentials.authProtocol == SSNMPv3USM::SHA1) {
        if (!SSNMP::IsAdvancedCryptographySupported()) {
            KF_SNMP_LOG(0, "SessionOpen",
                        "[ERROR] SessionOpen: you need to have advanced cryptography support in order to use "
                        "HMACSHA1");
            return SSNMPRes::SECURITY_ERROR;
        }
        session.securityAuthProto = usmHMACSHA1AuthProtocol;
        session.securityAuthProtoLen = sizeof usmHMACSHA1AuthProtocol / sizeof usmHMACSHA1AuthProtocol[0];
    } else {
        return SSNMPRes::UNKNOWN;
    }
    // AuthPriv ends here with SECURITY_ERROR whatever the privacy settings hold, so only
    // AuthNoPriv goes on to the key setup.
    if (level == SSNMPv3USM::AuthPriv) {
        KF_SNMP_LOG(
            0, "SessionOpen",
            "[ERROR] SessionOpen: you need to have advanced cryptography support in order to use privacy");
        return SSNMPRes::SECURITY_ERROR;
    }
    return SetSessionAuthKey(credentials, session);
}

}  // namespace

SSNMPRes::E SSNMPSession::open(const SSNMPv3USMSessionSettings& settings, const NetSDK::SEndpoint& remote,
                               const NetSDK::SEndpoint& local, bool broadcast) {
    // These two exits come before any key is written to the template, so they need no wipe.
    if (isOpened()) return SSNMPRes::MISUSE;
    if (!OpenIsConsistent(remote, local.address(), broadcast)) return SSNMPRes::MISUSE;
    netsnmp_session session;
    InitTemplate(*this, SNMP_VERSION_3, settings, session);
    SSNMPRes::E result = FillUSM(settings, session);
    // From FillUSM on, success and failure both run through the wipe below. Keep it so when adding
    // steps: an early return here would leave key bytes on the stack.
    if (result == SSNMPRes::SUCCESS) result = sessionOpen(session, remote, local, broadcast);
    WipeTemplate(session);
    return result;
}

SSNMPRes::E SSNMPSession::sessionOpen(netsnmp_session& session, const NetSDK::SEndpoint& remote,
                                      const NetSDK::SEndpoint& requestedLocal, bool broadcast) {
    // The prefix chooses the library's IPv4 or IPv6 UDP transport. The session only points into
    // this string, so it has to live until snmp_sess_open has run.
    std::string peer;
    if (remote.af() == AF_INET)
        peer = "udp:";
    else if (remote.af() == AF_INET6)
        peer = "udp6:";
    else
        return SSNMPRes::UNKNOWN;
    peer += remote.toString().c_str();
    session.peername = &peer[0];

    // An IPv6 session asked to send from 0.0.0.0 sends from the IPv6 wildcard.
    NetSDK::SEndpoint local = requestedLocal;
    if (remote.af() == AF_INET6 && local.af() != AF_INET6)
        local = NetSDK::SEndpoint(local.port(), NetSDK::SNet::IPv6);

    std::string localName;
    // Just a specific IPv4 address is handed to the library; IPv6 addresses are bound further
    // down, on the session's own socket.
    if (!local.address().isUnspecified() && remote.af() == AF_INET) {
        localName = local.address().toString(true).c_str();
        session.localname = &localName[0];
    }
    if (broadcast) session.flags |= SNMP_FLAGS_UDP_BROADCAST;

    // Held to the end of the function. The client address changed below is shared by the whole
    // process, and another open must not see it while it is cleared. The claim on the local
    // endpoint and the USM user are also handled under this lock.
    Inner::SNetSNMPLock lock;
    // A process-wide "clientaddr" would bind every session to one address: the session's own choice
    // stands instead.
    const char* saved = netsnmp_ds_get_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_CLIENT_ADDR);
    // The value is copied because setting the option frees the string that saved points to. The
    // flag keeps an unset option apart from one set to an empty string.
    const bool hadClientAddress = saved != nullptr;
    const std::string savedClientAddress = hadClientAddress ? saved : "";
    netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_CLIENT_ADDR, nullptr);
    // Without this flag, opening a version 3 session with no engine id would send a discovery
    // probe and wait for the answer, all with the lock held.
    session.flags |= SNMP_FLAGS_DONT_PROBE;
    void* handle = snmp_sess_open(&session);
    // Restored before the handle is looked at, so a failed open puts the process-wide value back
    // too.
    netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_CLIENT_ADDR,
                          hadClientAddress ? savedClientAddress.c_str() : nullptr);
    if (handle == nullptr) {
        int libraryError = 0;
        int systemError = 0;
        char* text = nullptr;
        // With no handle, the error is read from the template, where the library left it. The text
        // is allocated for the caller, so it is freed even though only the code is used.
        snmp_error(&session, &systemError, &libraryError, &text);
        std::free(text);
        KF_SNMP_LOG(0, "SessionOpen", "[ERROR] SessionOpen error: %d, '%s'", libraryError,
                    Inner::SNMPErrorToString(libraryError));
        return Inner::TranslateSNMPError(libraryError);
    }

    SSNMPRes::E result = SSNMPRes::SUCCESS;
    netsnmp_transport* transport = snmp_sess_transport(handle);
    if (transport == nullptr) result = SSNMPRes::UNKNOWN;

    // The library binds its IPv6 socket to the wildcard, for both families and without a zone. IPv6
    // sessions, and sessions from a fixed local port, get a socket of their own bound as asked, under
    // the library's descriptor number so that the transport's close stays right whatever happens here.
    const bool ownSocket = local.af() == AF_INET6 || local.port() != 0;
    bool claimed = false;
    if (result == SSNMPRes::SUCCESS && ownSocket) {
        // Read from the library's socket before it is replaced, so that the new socket is given
        // the same broadcast setting.
        const bool broadcastFlag = Inner::GetBroadcastFlag(transport->sock);
        Inner::SocketStep step = Inner::SocketStep::None;
        NetSDK::SNetRes::E socketResult = NetSDK::SNetRes::SUCCESS;
        int systemError = 0;
        // Only fixed ports are claimed. A refused claim is reported below as a bind that failed
        // with EADDRINUSE, so a port held by a session of this process and one held elsewhere take
        // the same fallback.
        claimed = local.port() != 0 && Inner::ClaimLocalEndpoint(local);
        int fresh = -1;
        if (local.port() == 0 || claimed) {
            fresh = Inner::OpenBoundSocket(local, broadcastFlag, step, socketResult, systemError);
        } else {
            step = Inner::SocketStep::Bind;
            systemError = EADDRINUSE;  // another session of ours holds it
        }
        // Only a port in use leads to the fallback; any other failure, such as an address the host
        // does not have, is reported as it is. The address is kept and just the port is given up.
        if (fresh == -1 && local.port() != 0 && step == Inner::SocketStep::Bind &&
            systemError == EADDRINUSE) {
            // Another session or process holds the port: devices answer any source port, so take one
            // the system chooses rather than see no device at all.
            if (claimed) Inner::ReleaseLocalEndpoint(local);
            claimed = false;
            KF_SNMP_LOG(
                3, "SessionOpen",
                "[WARNING] SessionOpen: local port %d is in use, sending from a port the system chooses",
                static_cast<int>(local.port()));
            fresh = Inner::OpenBoundSocket(NetSDK::SEndpoint(local.address(), 0), broadcastFlag, step,
                                           socketResult, systemError);
        }
        // With a system-chosen port, a failure is put down to the address and gives ADDRESS_ERROR.
        // With a fixed port it gives IO_ERROR, even when the second try without the port is what
        // failed.
        if (fresh == -1 && local.port() == 0) {
            KF_SNMP_LOG(0, "SessionOpen", "[ERROR] SessionBind error '%ts",
                        NetSDK::SNetRes::ToString(socketResult));
            result = SSNMPRes::ADDRESS_ERROR;
        } else if (fresh == -1) {
            const char* format =
                step == Inner::SocketStep::Open   ? "[ERROR] SDatagramSocket.open error: %d, '%s'"
                : step == Inner::SocketStep::Bind ? "[ERROR] SDatagramSocket.bind error: %d, '%s'"
                                                  : "[ERROR] SDatagramSocket.setBroadcast error: %d, '%s'";
            KF_SNMP_LOG(0, "SessionOpen", format, static_cast<int>(socketResult),
                        NetSDK::SNetRes::ToString(socketResult));
            result = SSNMPRes::IO_ERROR;
        } else {
            // dup2 clears close-on-exec: the front end's children get no socket of ours.
            if (::dup2(fresh, transport->sock) == -1 || ::fcntl(transport->sock, F_SETFD, FD_CLOEXEC) == -1)
                result = SSNMPRes::IO_ERROR;
            ::close(fresh);
        }
    }

    // The handle has not reached m_handle yet, so neither close nor the destructor would free it.
    // The claim and the library session are given back here, with retained false because
    // RetainUSMUser has not run.
    if (result != SSNMPRes::SUCCESS) {
        if (claimed) Inner::ReleaseLocalEndpoint(local);
        CloseLibrarySession(handle, false);
        return result;
    }
    // Members are set only once nothing can fail any more, so a failed open leaves the object
    // closed and ready for another try. After the fallback m_local still names the port asked for,
    // but claimed is false, so close releases nothing.
    m_claimedLocal = claimed;
    m_local = local;
    // Pairs with the release in CloseLibrarySession when close runs.
    Inner::RetainUSMUser(USMUserOf(handle));
    m_handle = handle;
    m_remote = remote;
    m_broadcast = broadcast;
    return SSNMPRes::SUCCESS;
}

// ---- requests --------------------------------------------------------------------------------------

bool SSNMPSession::IsRequestPDU(const SSNMPPDU& pdu) {
    // Lists the types that a manager sends and expects an answer to; anything else, such as a
    // response or a trap, would leave the caller waiting for a reply that does not come.
    switch (pdu.getType()) {
        case SSNMPPDU::TypeGet:
        case SSNMPPDU::TypeGetNext:
        case SSNMPPDU::TypeSet:
        case SSNMPPDU::TypeGetBulk:
            return true;
        default:
            return false;
    }
}

SSNMPRes::E SSNMPSession::checkRequest(const SSNMPPDU& request, const char* function) const {
    // A session that is not open and an invalid PDU are both misuse, found before the library is
    // called.
    if (m_handle == nullptr || !request.valid()) return SSNMPRes::MISUSE;
    if (!IsRequestPDU(request)) {
        KF_SNMP_LOG(0, function, "[ERROR] SSNMPSession::%s: PDU passed is not a request-PDU", function);
        return SSNMPRes::MISUSE;
    }
    return SSNMPRes::SUCCESS;
}

SSNMPRes::E SSNMPSession::sendAsync(const SSNMPPDU& request, SSNMPCallback& callback) {
    const SSNMPRes::E checked = checkRequest(request, "sendAsync");
    if (checked != SSNMPRes::SUCCESS) return checked;
    Inner::SNetSNMPLock lock;
    // A successful send hands the PDU to the library, which frees it, so a clone is sent and the
    // caller keeps the request.
    netsnmp_pdu* copy = snmp_clone_pdu(request.libraryPdu());
    if (copy == nullptr) return SSNMPRes::UNKNOWN;
    // The library returns the request id, or 0 on failure. Only the callback's address is stored,
    // so the callback object must live until it has been called for this request.
    if (snmp_sess_async_send(m_handle, copy, &SSNMPSession::SessionCallback, &callback) != 0)
        return SSNMPRes::SUCCESS;
    // After a failed send the clone still belongs to this function. The error is read first, under
    // the same lock, so no other call can change it in between.
    const int error = Inner::GetLastSNMPError(m_handle);
    snmp_free_pdu(copy);
    KF_SNMP_LOG(0, "sendAsync", "[ERROR] SSNMPSession::sendAsync error: %d, '%s'", error,
                Inner::SNMPErrorToString(error));
    return Inner::TranslateSNMPError(error);
}

SSNMPRes::E SSNMPSession::sendSync(const SSNMPPDU& request, SSNMPPDU& response) {
    const SSNMPRes::E checked = checkRequest(request, "sendSync");
    if (checked != SSNMPRes::SUCCESS) return checked;
    // The wait runs without the library lock, so other threads' sessions go on meanwhile; the library
    // gives up after the session's retries, which ends the loop.
    SyncWaiter waiter;
    const SSNMPRes::E sent = sendAsync(request, waiter);
    if (sent != SSNMPRes::SUCCESS) {
        KF_SNMP_LOG(0, "sendSync", "[ERROR] SSNMPSession::sendSync error: %d, '%ts'", static_cast<int>(sent),
                    SSNMPRes::ToString(sent));
        return sent;
    }
    // The reactor holds only this session, so the wait serves no other session's replies. It does
    // serve other requests pending on this session, whose callbacks may run on this thread.
    SSNMPReactor reactor;
    reactor.addSession(*this);
    while (!waiter.done) {
        if (reactor.run(1000) == 0 && !waiter.done) break;
    }
    reactor.removeSession(*this);
    if (!waiter.done) {
        KF_SNMP_LOG(0, "sendSync", "[ERROR] SSNMPSession::sendSync response is NULL");
        return SSNMPRes::UNKNOWN;
    }
    if (waiter.result == SSNMPRes::TIMEOUT) {
        KF_SNMP_LOG(0, "sendSync", "[ERROR] SSNMPSession::sendSync timeout");
        return SSNMPRes::TIMEOUT;
    }
    if (waiter.result != SSNMPRes::SUCCESS) return waiter.result;
    // Assigned only on success, so the caller's PDU keeps its old content on every failure.
    response = waiter.response;
    return SSNMPRes::SUCCESS;
}

bool SSNMPSession::isFromPeer(snmp_pdu* pdu) const {
    // Must come first: a device answering a broadcast replies from its own address, which never
    // equals the address asked.
    if (AcceptsAnySender(m_remote, m_broadcast)) return true;
    NetSDK::SEndpoint sender;
    if (!SSNMPPDU(pdu).getRemoteEndpoint(sender)) return false;
    const NetSDK::SEndpoint peer = PeerOf(m_remote);
    // Both the port and the address have to match. The families are compared before the bytes,
    // because the raw length differs, 4 bytes for IPv4 and 16 for IPv6.
    if (sender.port() != peer.port()) return false;
    const NetSDK::SIPAddress from = sender.address();
    const NetSDK::SIPAddress to = peer.address();
    if (from.family() != to.family()) return false;
    if (std::memcmp(from.raw(), to.raw(), to.rawLength()) != 0) return false;
    // A peer named without its zone matches on any interface.
    return to.scopeId() == 0 || from.scopeId() == to.scopeId();
}

int SSNMPSession::SessionCallback(int operation, snmp_session* librarySession, int requestId, snmp_pdu* pdu,
                                  void* magic) {
    // The session comes from myvoid, set when the template was made, and the callback from the
    // magic pointer given to the send. The return value steers the library: 1 ends the request, 0
    // keeps it pending.
    SSNMPSession* self = static_cast<SSNMPSession*>(librarySession->myvoid);
    SSNMPCallback* callback = static_cast<SSNMPCallback*>(magic);
    if (self == nullptr || callback == nullptr) return 1;
    SSNMPRes::E result;
    if (operation == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE) {
        if (pdu == nullptr) return 1;
        // Returning 0 leaves the request open, so the true peer can still answer, and if it does
        // not, the normal retries and timeout apply.
        if (!self->isFromPeer(pdu)) {
            // The next requests would carry the community to whoever answered: wait for the peer.
            KF_SNMP_LOG(0, "SessionCallback",
                        "[ERROR] SSNMPSession::SessionCallback: reply %d from another address dropped",
                        requestId);
            return 0;
        }
        // A report is how an SNMPv3 engine refuses a message, for example for an unknown user or a
        // wrong digest, so it becomes an error result and not an answer.
        if (pdu->command == SNMP_MSG_REPORT) {
            const int report = snmpv3_get_report_type(pdu);
            result = Inner::TranslateSNMPError(report);
            KF_SNMP_LOG(0, "SessionCallback", "[ERROR] SSNMPSession::SessionCallback error: %d, '%s'", report,
                        Inner::SNMPErrorToString(report));
        } else if (pdu->command == SNMP_MSG_RESPONSE) {
            // SUCCESS means that a response came. An error status inside the PDU is not looked at
            // here and is left to the callback.
            result = SSNMPRes::SUCCESS;
            KF_SNMP_LOG(0, "SessionCallback", "[SUCCESS] SSNMPSession::SessionCallback: response %d received",
                        requestId);
        } else {
            result = SSNMPRes::PROTOCOL_ERROR;
            KF_SNMP_LOG(0, "SessionCallback",
                        "[ERROR] SSNMPSession::SessionCallback error: expected RESPONSE-PDU but got %s-PDU",
                        snmp_pdu_type(pdu->command));
        }
        // Declared before the unlock, so it is destroyed after the lock has been taken back. The
        // callback itself runs without the lock, which lets it wait or send again without holding
        // up other sessions.
        const SSNMPPDU received(static_cast<void*>(pdu));
        Inner::SNetSNMPUnlock unlock;
        return (*callback)(result, *self, static_cast<unsigned int>(requestId), received) ? 1 : 0;
    }
    if (operation == NETSNMP_CALLBACK_OP_TIMED_OUT) {
        KF_SNMP_LOG(0, "SessionCallback", "[ERROR] SSNMPSession::SessionCallback error: request %d timed out",
                    requestId);
        // A timeout has no PDU to show, so the callback gets an empty one.
        const SSNMPPDU nothing;
        Inner::SNetSNMPUnlock unlock;
        return (*callback)(SSNMPRes::TIMEOUT, *self, static_cast<unsigned int>(requestId), nothing) ? 1 : 0;
    }
    // Other operations of the library are acknowledged and do not reach the callback.
    return 1;
}

NetSDK::SEndpoint SSNMPSession::getLocalEndpoint() const {
    NetSDK::SEndpoint none(0, m_remote.family());
    // A closed session gives a default endpoint, while an open one whose address cannot be read
    // gives port 0 in the family of the remote.
    if (m_handle == nullptr) return NetSDK::SEndpoint();
    Inner::SNetSNMPLock lock;
    netsnmp_transport* transport = snmp_sess_transport(m_handle);
    if (transport == nullptr) return none;
    // Large enough for an IPv4 address as well; the length that getsockname writes back tells
    // FromRaw how much is filled.
    sockaddr_in6 storage;
    std::memset(&storage, 0, sizeof storage);
    socklen_t length = sizeof storage;
    if (::getsockname(transport->sock, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return none;
    NetSDK::SEndpoint out;
    if (!NetSDK::SEndpoint::FromRaw(reinterpret_cast<const sockaddr*>(&storage), length, out)) return none;
    return out;
}

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
