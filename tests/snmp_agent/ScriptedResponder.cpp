/*
 * Answers SNMP v1 and v2c requests over UDP with a hand-written BER reader and writer, so that a
 * test controls each byte of the reply. The constructor binds the sockets and starts one thread,
 * which polls, records each datagram's arrival and hands it to the answer step. That step parses
 * the request, waits the set delay, and builds a reply from the request's own version, community
 * and OIDs, bent as the current reply kind asks. Settings and counters cross between the test's
 * thread and the responder's as atomics; the community and arrival times are guarded by the mutex.
 */
#include "snmp_agent/ScriptedResponder.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace SnmpTest {

namespace {

typedef std::vector<unsigned char> Bytes;

// ---- the little BER this needs ------------------------------------------------------------------

void PutLength(Bytes& out, size_t n) {
    // The shortest BER length form is chosen: 5 becomes 05, 200 becomes 81 C8, 300 becomes 82 01
    // 2C. Two length bytes are the most it writes, so n must stay below 65536.
    if (n < 0x80) {
        out.push_back(static_cast<unsigned char>(n));
    } else if (n < 0x100) {
        out.push_back(0x81);
        out.push_back(static_cast<unsigned char>(n));
    } else {
        out.push_back(0x82);
        out.push_back(static_cast<unsigned char>(n >> 8));
        out.push_back(static_cast<unsigned char>(n));
    }
}

// Nested structures are built from the inside out: the result of one call is the content, or part
// of it, of the next.
Bytes Tlv(unsigned char tag, const Bytes& content) {
    // Sized once and filled: GCC 12 warns falsely on growing a vector that started with one byte.
    Bytes length;
    PutLength(length, content.size());
    Bytes out(1 + length.size() + content.size());
    out[0] = tag;
    std::copy(length.begin(), length.end(), out.begin() + 1);
    std::copy(content.begin(), content.end(), out.begin() + 1 + static_cast<long>(length.size()));
    return out;
}

Bytes Integer(long value) {
    // Big-endian two's complement without redundant leading bytes.
    Bytes content;
    for (int shift = 56; shift >= 0; shift -= 8)
        content.push_back(static_cast<unsigned char>(value >> shift));
    // A leading byte may go only while the next one still carries the same sign. 5 shrinks to 05,
    // but 128 stays 00 80, because 80 alone would read back as -128.
    while (content.size() > 1 &&
           ((content[0] == 0x00 && !(content[1] & 0x80)) || (content[0] == 0xFF && (content[1] & 0x80))))
        content.erase(content.begin());
    return Tlv(0x02, content);
}

struct Reader {
    // Positions are absolute in the whole message, so nested readers share one buffer and differ
    // only in their range. The buffer must outlive the reader.
    const Bytes& data;
    size_t pos;
    size_t end;

    // The next element's tag and content range; false when it does not fit.
    bool next(unsigned char& tag, size_t& start, size_t& length) {
        if (pos + 2 > end) return false;
        tag = data[pos++];
        size_t n = data[pos++];
        // Long form: the low seven bits count the length bytes that follow, so 82 01 2C gives 300.
        // The indefinite form (80) and more than three length bytes are refused, which keeps n
        // below 2^24.
        if (n & 0x80) {
            const int bytes = n & 0x7F;
            if (bytes == 0 || bytes > 3 || pos + bytes > end) return false;
            n = 0;
            for (int i = 0; i < bytes; ++i) n = (n << 8) | data[pos++];
        }
        // Checked against this reader's own end, so an inner element cannot reach past the element
        // that encloses it.
        if (pos + n > end) return false;
        start = pos;
        length = n;
        pos += n;
        return true;
    }
};

long ReadInteger(const Bytes& data, size_t start, size_t length) {
    // Starting from -1 for a set top bit extends the sign: the single byte 80 gives -256 | 128 =
    // -128. Empty content gives 0.
    long value = (length != 0 && (data[start] & 0x80)) ? -1 : 0;
    for (size_t i = 0; i < length; ++i) value = (value << 8) | data[start + i];
    return value;
}

struct Request {
    long version = 0;
    Bytes community;
    long requestId = 0;
    std::vector<Bytes> names;  // each OID element whole (tag, length, content)
};

// Walks version, community, PDU, request id and bindings in their fixed order, and returns false
// at the first wrong tag. An SNMPv3 message fails at the community, where it has a sequence
// instead, and so gets no reply.
bool Parse(const Bytes& data, Request& out) {
    Reader message{data, 0, data.size()};
    unsigned char tag;
    size_t start, length;
    if (!message.next(tag, start, length) || tag != 0x30) return false;
    Reader inner{data, start, start + length};
    if (!inner.next(tag, start, length) || tag != 0x02) return false;
    out.version = ReadInteger(data, start, length);
    if (!inner.next(tag, start, length) || tag != 0x04) return false;
    out.community.assign(data.begin() + start, data.begin() + start + length);
    // The mask lets through any constructed context-specific tag, so Get, GetNext, GetBulk and Set
    // requests are all accepted, and the kind is not kept.
    if (!inner.next(tag, start, length) || (tag & 0xE0) != 0xA0) return false;
    Reader pdu{data, start, start + length};
    if (!pdu.next(tag, start, length) || tag != 0x02) return false;
    out.requestId = ReadInteger(data, start, length);
    // Passes over error-status and error-index, which in a GetBulk are non-repeaters and
    // max-repetitions.
    if (!pdu.next(tag, start, length) || !pdu.next(tag, start, length)) return false;
    if (!pdu.next(tag, start, length) || tag != 0x30) return false;
    Reader bindings{data, start, start + length};
    while (bindings.next(tag, start, length)) {
        Reader binding{data, start, start + length};
        if (!binding.next(tag, start, length) || tag != 0x06) return false;
        // Stepping back two bytes takes in the tag and a one-byte length, so Build can copy the
        // element into a reply unchanged.
        out.names.push_back(Bytes(data.begin() + (start - 2), data.begin() + start + length));
    }
    return true;
}

// The request id is a parameter of its own because WrongRequestId sends a different one. The
// bindings are written whatever the status, so error replies carry the "scripted" values too.
Bytes Build(const Request& request, unsigned char pduTag, long requestId, long status, long index) {
    Bytes bindings;
    const Bytes text{'s', 'c', 'r', 'i', 'p', 't', 'e', 'd'};
    for (const Bytes& name : request.names) {
        Bytes binding = name;
        const Bytes value = Tlv(0x04, text);
        binding.insert(binding.end(), value.begin(), value.end());
        const Bytes wrapped = Tlv(0x30, binding);
        bindings.insert(bindings.end(), wrapped.begin(), wrapped.end());
    }
    Bytes pdu = Integer(requestId);
    for (const Bytes& part : {Integer(status), Integer(index), Tlv(0x30, bindings)})
        pdu.insert(pdu.end(), part.begin(), part.end());
    Bytes message = Integer(request.version);
    for (const Bytes& part : {Tlv(0x04, request.community), Tlv(pduTag, pdu)})
        message.insert(message.end(), part.begin(), part.end());
    return Tlv(0x30, message);
}

// On success port is overwritten with the port really bound, which matters when 0 was passed in.
// On failure the result is -1, no descriptor stays open and port keeps its value. Only numeric
// addresses are taken.
int OpenBound(const std::string& address, int& port) {
    sockaddr_storage storage;
    std::memset(&storage, 0, sizeof storage);
    socklen_t length;
    int family;
    if (address.find(':') == std::string::npos) {
        family = AF_INET;
        sockaddr_in* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) != 1) return -1;
        length = sizeof *v4;
    } else {
        family = AF_INET6;
        sockaddr_in6* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) != 1) return -1;
        length = sizeof *v6;
    }
    const int fd = socket(family, SOCK_DGRAM, 0);
    if (fd < 0) return -1;
    // Room for a burst of requests from thousands of sessions; beyond the system's limit when root.
    const int room = 8 << 20;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    if (bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
        close(fd);
        return -1;
    }
    getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
    port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                   : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
    return fd;
}

}  // namespace

ScriptedResponder::ScriptedResponder(const std::string& address, const std::string& otherAddress, int port)
    : m_fd(-1),
      m_otherFd(-1),
      m_port(port),
      m_reply(Reply::Normal),
      m_delayMs(0),
      m_maxBindings(0),
      m_received(0),
      m_stop(false) {
    // m_port goes in by reference, so port() reports the system's choice after a request for port
    // 0.
    m_fd = OpenBound(address, m_port);
    if (!otherAddress.empty()) {
        // The second socket always gets a port of the system's choosing. Its failure does not show
        // in ok(); FromOtherAddress then sends nothing.
        int any = 0;
        m_otherFd = OpenBound(otherAddress, any);
    }
    if (m_fd >= 0) m_thread = std::thread([this] { loop(); });
}

ScriptedResponder::~ScriptedResponder() {
    m_stop = true;
    // The thread must have ended before the descriptors are closed, since it polls and sends on
    // them. The wait is at most one poll interval plus a reply in progress with its delay.
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) close(m_fd);
    if (m_otherFd >= 0) close(m_otherFd);
}

std::string ScriptedResponder::lastCommunity() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastCommunity;
}

std::vector<long long> ScriptedResponder::arrivalsMs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_arrivals;
}

void ScriptedResponder::loop() {
    Bytes buffer(65536);
    while (!m_stop) {
        pollfd entry = {m_fd, POLLIN, 0};
        // The 20 ms limit is what lets the loop notice m_stop when no datagram comes.
        if (poll(&entry, 1, 20) <= 0) continue;
        sockaddr_storage from;
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            recvfrom(m_fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n <= 0) continue;
        {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_arrivals.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
        }
        // Counts each non-empty datagram, even one Parse rejects. The arrival time is stored
        // first, so a test that sees received() reach n finds at least n arrival times.
        ++m_received;
        answer(Bytes(buffer.begin(), buffer.begin() + n), from, fromLength);
    }
}

void ScriptedResponder::answer(const Bytes& data, const sockaddr_storage& from, socklen_t fromLength) {
    Request request;
    if (!Parse(data, request)) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastCommunity.assign(request.community.begin(), request.community.end());
    }
    // The sleep blocks the only thread, so later requests queue in the socket meanwhile and their
    // arrival times are taken late. The reply kind is read after it, so a setReply during the
    // delay still counts.
    if (m_delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
    const Reply reply = m_reply;
    Bytes out;
    int fd = m_fd;
    const int maxBindings = m_maxBindings;
    // With a limit of 10, a request of 10 bindings goes on to the switch and one of 11 ends here.
    if (maxBindings > 0 && request.names.size() > static_cast<size_t>(maxBindings)) {
        out = Build(request, 0xA2, request.requestId, 1, 0);
        sendto(fd, out.data(), out.size(), 0, reinterpret_cast<const sockaddr*>(&from), fromLength);
        return;
    }
    switch (reply) {
        case Reply::Normal:
            out = Build(request, 0xA2, request.requestId, 0, 0);
            break;
        case Reply::TooBig:
            out = Build(request, 0xA2, request.requestId, 1, 0);
            break;
        case Reply::GenErr:
            out = Build(request, 0xA2, request.requestId, 5, 1);
            break;
        case Reply::GenErrNoIndex:
            out = Build(request, 0xA2, request.requestId, 5, 0);
            break;
        case Reply::GenErrBadIndex:
            // For a request of two bindings the index is 7, well past the last one.
            out = Build(request, 0xA2, request.requestId, 5, static_cast<long>(request.names.size()) + 5);
            break;
        case Reply::ShortByOne: {
            Request shorter = request;
            if (!shorter.names.empty()) shorter.names.pop_back();
            out = Build(shorter, 0xA2, request.requestId, 0, 0);
            break;
        }
        case Reply::FromOtherAddress:
            out = Build(request, 0xA2, request.requestId, 0, 0);
            fd = m_otherFd;
            break;
        case Reply::Malformed:
            out = {0x30, 0x05, 0x02, 0x01, 0x01, 0x04, 0x7F, 0xFF, 0x00};
            break;
        case Reply::Truncated:
            out = Build(request, 0xA2, request.requestId, 0, 0);
            // The outer length still states the full size, so the message claims more bytes than
            // arrive.
            out.resize(out.size() / 2);
            break;
        case Reply::HugeLength:
            out = Build(request, 0xA2, request.requestId, 0, 0);
            // 84 announces four length bytes. Three are inserted and the old length byte is
            // erased, so the byte after it serves as the fourth: with a short-form length that is
            // the version's tag 02, giving 7FFFFF02.
            out.insert(out.begin() + 1, {0x84, 0x7F, 0xFF, 0xFF});
            out.erase(out.begin() + 5);
            break;
        case Reply::WrongRequestId:
            out = Build(request, 0xA2, request.requestId + 1, 0, 0);
            break;
        case Reply::NotAResponse:
            out = Build(request, 0xA0, request.requestId, 0, 0);
            break;
        case Reply::Silence:
            return;
    }
    if (fd < 0) return;
    sendto(fd, out.data(), out.size(), 0, reinterpret_cast<const sockaddr*>(&from), fromLength);
}

}  // namespace SnmpTest
