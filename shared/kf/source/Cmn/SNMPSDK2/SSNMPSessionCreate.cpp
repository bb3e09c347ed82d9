/*
 * Opens an SNMP session from what a configuration storage holds. The storage's version number
 * picks the settings type, a template loads that type and lays the caller's timeout and retries
 * over it, and the matching open overload does the rest. A storage reporting version 0 leads to
 * SNMPv1 with the default community, which can be written back. The shorter Create overload fills
 * in defaults and forwards to the longer one, so logging of the outcome sits in one place.
 */
#include "Cmn/SNMPSDK2/Inner/SNMPLog.h"
#include "Cmn/SNMPSDK2/SSNMPDefaults.h"
#include "Cmn/SNMPSDK2/SSNMPSession.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

namespace {

// The Settings type selects both the loadSettings and the open overload, so one body serves the
// three versions. The object lives on the stack, so the secrets it loaded are wiped by its
// destructors on either return path.
template <typename Settings>
SSNMPRes::E LoadAndOpen(SSNMPSession& session, SSNMPConfigStorage& storage, const NetSDK::SEndpoint& remote,
                        bool broadcast, const NetSDK::SEndpoint& local, unsigned int timeoutMs,
                        unsigned int retries) {
    Settings settings;
    const SSNMPRes::E loaded = storage.loadSettings(settings);
    if (loaded != SSNMPRes::SUCCESS) {
        KF_SNMP_LOG(4, "Create", "SSNMPSession::Create: cannot read session settings!");
        return loaded;
    }
    // Set after the load, so that the caller's values win over any that loadSettings filled in.
    settings.timeout = timeoutMs;
    settings.retries = retries;
    return session.open(settings, remote, local, broadcast);
}

}  // namespace

// Returns MISUSE for a null storage, the load error when the settings cannot be read, UNKNOWN for
// a version other than 0 to 3, and otherwise what open returned. In the first and third cases the
// session is not touched.
SSNMPRes::E SSNMPSession::Create(SSNMPSession& session, const NetSDK::SEndpoint& remote,
                                 const SSharedPtr<SSNMPConfigStorage>& storage, bool broadcast,
                                 const NetSDK::SEndpoint& local, unsigned int timeoutMs, unsigned int retries,
                                 bool saveDefault) {
    if (!storage) {
        KF_SNMP_LOG(4, "Create", "SSNMPSession::Create: configurator is Null!");
        return SSNMPRes::MISUSE;
    }
    SSNMPRes::E result;
    const int version = storage->getVersion();
    switch (version) {
        case 1:
            result = LoadAndOpen<SSNMPv1SessionSettings>(session, *storage, remote, broadcast, local,
                                                         timeoutMs, retries);
            break;
        case 2:
            result = LoadAndOpen<SSNMPv2cSessionSettings>(session, *storage, remote, broadcast, local,
                                                          timeoutMs, retries);
            break;
        case 3:
            result = LoadAndOpen<SSNMPv3USMSessionSettings>(session, *storage, remote, broadcast, local,
                                                            timeoutMs, retries);
            break;
        case 0: {
            SSNMPv1SessionSettings settings;
            settings.community = kDefaultCommunity;
            settings.timeout = timeoutMs;
            settings.retries = retries;
            result = session.open(settings, remote, local, broadcast);
            // The save is tried whatever open returned. Its own failure is logged but never
            // reaches result, so a caller learns about the session and not about the storage.
            if (saveDefault) {
                const SSNMPRes::E saved = storage->saveSettings(settings);
                if (saved != SSNMPRes::SUCCESS)
                    KF_SNMP_LOG(4, "Create", "SSNMPSession::Create: cannot save parameters, %ts!",
                                SSNMPRes::ToString(saved));
            }
            break;
        }
        default:
            KF_SNMP_LOG(4, "Create", "SSNMPSession::Create: unsupported SNMP version %d!", version);
            result = SSNMPRes::UNKNOWN;
            break;
    }
    if (result == SSNMPRes::SUCCESS)
        KF_SNMP_LOG(2, "Create", "SSNMPSession::Create: SUCCESS!");
    else
        KF_SNMP_LOG(4, "Create", "SSNMPSession::Create: cannot open session, err = '%ts'!",
                    SSNMPRes::ToString(result));
    return result;
}

// Port 0 stands for the standard SNMP port, and the default-constructed local endpoint leaves the
// local address and port unfixed.
SSNMPRes::E SSNMPSession::Create(SSNMPSession& session, const NetSDK::SIPAddress& remote,
                                 const SSharedPtr<SSNMPConfigStorage>& storage, unsigned int timeoutMs,
                                 unsigned int retries, bool saveDefault) {
    return Create(session, NetSDK::SEndpoint(remote, 0), storage, false, NetSDK::SEndpoint(), timeoutMs,
                  retries, saveDefault);
}

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
