#include "snmp_agent/AgentNetwork.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "Cmn/SNMPSDK2/SSNMPDefaults.h"

namespace SnmpTest {

const char* const AgentCredentials::kCommunity = KestrinFramework::SNMPSDK2::kDefaultCommunity;
const char* const AgentCredentials::kNarrowCommunity = "narrowview";
const char* const AgentCredentials::kAuthUser = "vrexauth";
const char* const AgentCredentials::kAuthPassphrase = "vrex-auth-phrase";
const char* const AgentCredentials::kPrivUser = "vrexpriv";
const char* const AgentCredentials::kPrivPassphrase = "vrex-priv-phrase";
const char* const AgentCredentials::kNoAuthUser = "vrexnoauth";
const char* const AgentCredentials::kEngineIdText = "vrex-test-agent";

namespace {

std::string Hex(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "0x";
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WaitUntil(int limitMs, bool (*probe)(const std::string&), const std::string& argument) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
        if (probe(argument)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return probe(argument);
}

// /sys shows the namespace it was mounted in, so the flags are asked of the kernel.
bool InterfaceUp(const std::string& name) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    ifreq request;
    std::memset(&request, 0, sizeof request);
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    const bool running = ioctl(fd, SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags & IFF_RUNNING) != 0;
    close(fd);
    return running;
}

bool SnmpdReady(const std::string& log) {
    return ReadFile(log).find("NET-SNMP version") != std::string::npos;
}

void Stop(pid_t& pid, int signal) {
    if (pid <= 0) return;
    kill(pid, signal);
    int status = 0;
    // snmpd stops within a moment of SIGTERM; SIGKILL after a bounded wait.
    for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    pid = -1;
}

// The addresses of subnet `net`, the agent at host number `host`.
AgentLink Addresses(int net, int host, const std::string& clientInterface) {
    AgentLink link;
    const std::string n = std::to_string(net);
    const std::string h = std::to_string(host);
    link.clientInterface = clientInterface;
    link.clientIPv4 = "10.77." + n + ".1";
    link.agentIPv4 = "10.77." + n + "." + h;
    link.agentIPv4Broadcast = "10.77." + n + ".255";
    link.clientIPv6 = "fd77::" + n + ":1";
    link.agentIPv6 = "fd77::" + n + ":" + h;
    link.clientLinkLocal = "fe80::77:" + n + ":1";
    link.agentLinkLocal = "fe80::77:" + n + ":" + h;
    return link;
}

std::string ClientAddresses(const AgentLink& link) {
    return "ip addr add " + link.clientIPv4 + "/24 broadcast + dev " + link.clientInterface +
           " && ip -6 addr add " + link.clientIPv6 + "/112 dev " + link.clientInterface +
           " nodad && ip -6 addr add " + link.clientLinkLocal + "/64 dev " + link.clientInterface + " nodad";
}

std::string NetnsPath(pid_t pid) {
    return "/proc/" + std::to_string(pid) + "/ns/net";
}

}  // namespace

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string StandardAgentConfig(const std::string& sysName, const std::string& deviceId) {
    const std::string community = AgentCredentials::kCommunity;
    const std::string narrow = AgentCredentials::kNarrowCommunity;
    std::ostringstream c;
    c << "rocommunity " << community << " default\n"
      << "rocommunity6 " << community << " default\n"
      << "view narrowView included .1.3.6.1.2.1.1.5\n"
      << "rocommunity " << narrow << " default -V narrowView\n"
      << "rocommunity6 " << narrow << " default -V narrowView\n"
      << "exactEngineID " << Hex(AgentCredentials::kEngineIdText) << "\n"
      << "createUser " << AgentCredentials::kAuthUser << " MD5 \"" << AgentCredentials::kAuthPassphrase
      << "\"\n"
      << "createUser " << AgentCredentials::kPrivUser << " MD5 \"" << AgentCredentials::kAuthPassphrase
      << "\" DES \"" << AgentCredentials::kPrivPassphrase << "\"\n"
      << "createUser " << AgentCredentials::kNoAuthUser << "\n"
      << "rouser " << AgentCredentials::kAuthUser << " auth\n"
      << "rouser " << AgentCredentials::kPrivUser << " priv\n"
      << "rouser " << AgentCredentials::kNoAuthUser << " noauth\n"
      << "sysName " << sysName << "\n"
      << "sysLocation vrex test rack\n"
      << "sysContact nobody\n"
      // Printer objects: hrDeviceStatus running(2), hrPrinterStatus idle(3), prtGeneralSerialNumber.
      << "override .1.3.6.1.2.1.25.3.2.1.5.1 integer 2\n"
      << "override .1.3.6.1.2.1.25.3.5.1.1.1 integer 3\n"
      << "override .1.3.6.1.2.1.43.5.1.1.1.1 integer 1\n"
      << "override .1.3.6.1.2.1.43.5.1.1.17.1 octet_str \"SN-" << sysName << "\"\n";
    if (!deviceId.empty())
        c << "override .1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1 octet_str \"" << deviceId << "\"\n";
    return c.str();
}

AgentNetwork::~AgentNetwork() {
    for (Agent& agent : m_agents) {
        Stop(agent.snmpd, SIGTERM);
        Stop(agent.holder, SIGKILL);
        if (!agent.dir.empty()) Shell("rm -rf '" + agent.dir + "'");
    }
}

std::string AgentNetwork::create(int agents, Topology topology) {
    if (unshare(CLONE_NEWNET) != 0) return std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
    if (Shell("ip link set lo up") != 0) return "ip link set lo up failed (is iproute2 installed?)";
    Shell(
        "echo 0 > /proc/sys/net/ipv6/conf/all/accept_dad; echo 0 > "
        "/proc/sys/net/ipv6/conf/default/accept_dad");
    m_bridged = topology == Topology::Bridge;
    if (m_bridged) {
        if (Shell("ip link add br0 type bridge && ip link set br0 addrgenmode none && ip link set br0 up") !=
            0)
            return "the bridge could not be made";
        AgentLink client = Addresses(0, 1, "br0");
        if (Shell(ClientAddresses(client)) != 0) return "the bridge's addresses failed";
    }
    for (int i = 0; i < agents; ++i) {
        int ready[2];
        if (pipe(ready) != 0) return "pipe failed";
        const pid_t pid = fork();
        if (pid == 0) {
            // Holds the agent namespace for as long as the test lives.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const char ok = unshare(CLONE_NEWNET) == 0 ? 1 : 0;
            if (write(ready[1], &ok, 1) != 1) _exit(1);
            for (;;) pause();
        }
        close(ready[1]);
        char ok = 0;
        const bool started = read(ready[0], &ok, 1) == 1 && ok == 1;
        close(ready[0]);
        Agent agent;
        agent.holder = pid;
        m_agents.push_back(agent);
        if (!started) return "the agent namespace could not be made";
        const std::string why = linkUp(i);
        if (!why.empty()) return why;
    }
    if (agents > 0) {
        const AgentLink& first = m_links[0];
        if (Shell("ip route add default via " + first.agentIPv4 + " dev " + first.clientInterface) != 0)
            return "no IPv4 default route";
        if (Shell("ip -6 route add default via " + first.agentIPv6 + " dev " + first.clientInterface) != 0)
            return "no IPv6 default route";
    }
    return "";
}

std::string AgentNetwork::linkUp(int i) {
    const std::string n = std::to_string(i);
    // Links: one subnet per agent, the client .1 and the agent .2. Bridge: one subnet, the client .1
    // and agent i at .(i + 2).
    const AgentLink link = m_bridged ? Addresses(0, i + 2, "br0") : Addresses(i, 2, "vc" + n);
    AgentLink full = link;
    full.agentInterface = "va" + n;
    const std::string veth = "vc" + n;
    const std::string pid = std::to_string(m_agents[i].holder);
    // Both ends come up first: IPv6 addresses added before the carrier is there may never answer
    // neighbour solicitations.
    std::string client = "ip link add " + veth + " type veth peer name " + full.agentInterface + " netns " +
                         pid + " && ip link set " + veth + " addrgenmode none";
    if (m_bridged) client += " && ip link set " + veth + " master br0";
    client += " && ip link set " + veth + " up";
    if (Shell(client) != 0) return "client side of link " + n + " failed";
    m_links.push_back(full);
    const std::string agentUp =
        "ip link set lo up && echo 0 > /proc/sys/net/ipv6/conf/all/accept_dad && ip link set " +
        full.agentInterface + " addrgenmode none && ip link set " + full.agentInterface + " up";
    if (runInAgent(i, agentUp) != 0) return "agent side of link " + n + " failed";
    if (!WaitUntil(3000, InterfaceUp, veth)) return "link " + n + " did not come up";
    if (!m_bridged && Shell(ClientAddresses(full)) != 0) return "client addresses of link " + n + " failed";
    const std::string agentAddresses = "ip addr add " + full.agentIPv4 + "/24 broadcast + dev " +
                                       full.agentInterface + " && ip -6 addr add " + full.agentIPv6 +
                                       "/112 dev " + full.agentInterface + " nodad && ip -6 addr add " +
                                       full.agentLinkLocal + "/64 dev " + full.agentInterface + " nodad";
    if (runInAgent(i, agentAddresses) != 0) return "agent addresses of link " + n + " failed";
    m_links.back().clientInterfaceIndex = if_nametoindex(full.clientInterface.c_str());
    return "";
}

bool AgentNetwork::inAgentNamespace(int agent, const std::function<void()>& fn) const {
    const int client = open("/proc/thread-self/ns/net", O_RDONLY);
    const int target = open(NetnsPath(m_agents[agent].holder).c_str(), O_RDONLY);
    const bool entered = client >= 0 && target >= 0 && setns(target, CLONE_NEWNET) == 0;
    if (entered) {
        fn();
        if (setns(client, CLONE_NEWNET) != 0) std::abort();  // the test would go on in the wrong place
    }
    if (client >= 0) close(client);
    if (target >= 0) close(target);
    return entered;
}

int AgentNetwork::runInAgent(int agent, const std::string& command) const {
    std::string quoted;
    for (char c : command) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return Shell("nsenter --net=" + NetnsPath(m_agents[agent].holder) + " sh -c '" + quoted + "'");
}

std::string AgentNetwork::startSnmpd(int agent, const std::string& config) {
    Agent& a = m_agents[agent];
    stopSnmpd(agent);
    if (a.dir.empty()) {
        char pattern[] = "/tmp/vrex-snmpd-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return "mkdtemp failed";
        a.dir = pattern;
    }
    Shell("rm -rf '" + a.dir + "/state' '" + a.dir + "/log'");
    const std::string conf = a.dir + "/snmpd.conf";
    const std::string log = a.dir + "/log";
    std::ofstream(conf) << config;
    const std::string netns = NetnsPath(a.holder);
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int ns = open(netns.c_str(), O_RDONLY);
        if (ns < 0 || setns(ns, CLONE_NEWNET) != 0) _exit(126);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0) _exit(126);
        dup2(out, 1);
        dup2(out, 2);
        setenv("SNMP_PERSISTENT_DIR", (a.dir + "/state").c_str(), 1);
        setenv("MIBS", "", 1);
        setenv("MIBDIRS", (a.dir + "/no-mibs").c_str(), 1);
        execlp("snmpd", "snmpd", "-f", "-Lo", "-C", "-c", conf.c_str(), "udp:161,udp6:161",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    a.snmpd = pid;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!SnmpdReady(log)) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            a.snmpd = -1;
            return "snmpd exited: " + ReadFile(log);
        }
        if (std::chrono::steady_clock::now() > end) return "snmpd not ready: " + ReadFile(log);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
}

std::string AgentNetwork::snmpdLog(int agent) const {
    return ReadFile(m_agents[agent].dir + "/log");
}

void AgentNetwork::stopSnmpd(int agent) {
    Stop(m_agents[agent].snmpd, SIGTERM);
}

}  // namespace SnmpTest
