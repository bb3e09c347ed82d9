// Network namespaces with real snmpd agents for the SNMP and discovery tests. The test process
// itself moves into a new network namespace, the client's, which is joined to the agent namespaces
// by veth pairs: one link and subnet per agent, or all agents on one bridge and subnet (for
// broadcasts that several agents answer). Nothing touches the machine's own interfaces. Each side has
// IPv4, IPv6 (no duplicate address detection) and link-local addresses, and the client has default
// routes through the first agent.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace SnmpTest {

// Agent N's addresses as the client sees them. Links: subnet N, the agent at host 2. Bridge: subnet 0
// on "br0", the agent at host N + 2.
struct AgentLink {
    std::string clientInterface;  // "vc<N>", or "br0"
    std::string agentInterface;   // "va<N>"
    unsigned int clientInterfaceIndex = 0;
    std::string clientIPv4, agentIPv4;            // 10.77.N.1, 10.77.N.2 (/24)
    std::string clientIPv6, agentIPv6;            // fd77::N:1, fd77::N:2 (/112)
    std::string clientLinkLocal, agentLinkLocal;  // fe80::77:N:1, fe80::77:N:2, without a zone
    std::string agentIPv4Broadcast;               // 10.77.N.255
    // "fe80::77:N:2%vc<N>": the agent's link-local address as the client reaches it.
    std::string agentLinkLocalWithZone() const { return agentLinkLocal + "%" + clientInterface; }
    std::string clientLinkLocalWithZone() const { return clientLinkLocal + "%" + clientInterface; }
};

// The SNMPv3 users, communities and objects of StandardAgentConfig.
struct AgentCredentials {
    static const char* const kCommunity;        // the client's default community, full view
    static const char* const kNarrowCommunity;  // sees sysName only
    static const char* const kAuthUser;         // MD5 authentication, no privacy
    static const char* const kAuthPassphrase;
    static const char* const kPrivUser;  // MD5 and DES
    static const char* const kPrivPassphrase;
    static const char* const kNoAuthUser;
    // The agent's engine id as text; the configuration gives snmpd its bytes.
    static const char* const kEngineIdText;
};

// snmpd 5.9.3 cannot answer a broadcast (it replies from the broadcast address and the send fails):
// broadcast tests run ScriptedResponders on 0.0.0.0 in the agents' namespaces instead.
//
// Communities for v1 and v2c (full and narrow views), the v3 users, the engine id, and fixed objects
// the discovery code reads: system group, Host Resources device status (2, running) and printer status
// (3, idle), Printer MIB printer check (1) and serial number ("SN-" and the name), and the Printer Port
// Monitor MIB device-ID column when `deviceId` is not empty. Interfaces and their MAC addresses are
// snmpd's own. `sysName` names the agent. Tests append lines for further objects ("override OID TYPE
// VALUE").
std::string StandardAgentConfig(const std::string& sysName, const std::string& deviceId = "");

class AgentNetwork {
public:
    AgentNetwork() = default;
    ~AgentNetwork();
    AgentNetwork(const AgentNetwork&) = delete;
    AgentNetwork& operator=(const AgentNetwork&) = delete;

    enum class Topology { Links, Bridge };

    // Moves this process into a new network namespace and makes `agents` agent namespaces joined to
    // it. Empty on success, else the reason (such as missing privileges).
    std::string create(int agents, Topology topology = Topology::Links);
    const AgentLink& link(int agent) const { return m_links[agent]; }
    int agentCount() const { return static_cast<int>(m_links.size()); }

    // snmpd in the agent's namespace on UDP port 161 of all its addresses, with the configuration
    // text; waits until it is ready. Empty on success, else the reason with snmpd's log.
    std::string startSnmpd(int agent, const std::string& config);
    void stopSnmpd(int agent);
    // What snmpd has logged so far (one line per request it took).
    std::string snmpdLog(int agent) const;
    // Runs fn with the calling thread in the agent's namespace, then back in the client's: sockets
    // made by fn (such as a ScriptedResponder's) stay in the agent's. False when it cannot switch.
    bool inAgentNamespace(int agent, const std::function<void()>& fn) const;
    // A shell command inside the agent's namespace; its exit status.
    int runInAgent(int agent, const std::string& command) const;

private:
    struct Agent {
        pid_t holder = -1;
        pid_t snmpd = -1;
        std::string dir;
    };
    std::string linkUp(int index);

    std::vector<AgentLink> m_links;
    std::vector<Agent> m_agents;
    bool m_bridged = false;
};

// A shell command; its exit status.
int Shell(const std::string& command);

}  // namespace SnmpTest
