/*
 * Plays the scanner: each command changes the device state and yields a ReplyPlan with the bytes
 * to send and the transport faults to act out. The reservation, feeder, button, sleep flag and
 * list of sent pages are shared by all connections, while each connection has its own Job.
 * handle() holds mutex_ while the per-command methods run. In a scan, SET WINDOW fixes the layout,
 * OBJECT POSITION or the first READ takes a page, READ encodes a block into pending, and READ
 * IMAGE hands it over. One fault rule at most is picked per command and can alter the reply, the
 * effect or both.
 */
#include "tools/scanner_emulator/ScannerDevice.h"

#include <algorithm>
#include <cstdio>

#include "tools/scanner_emulator/BlockEncoder.h"
#include "tools/scanner_emulator/ByteOrder.h"
#include "tools/scanner_emulator/ProtocolCodes.h"
#include "tools/scanner_emulator/Reply.h"
#include "tools/scanner_emulator/WindowCommands.h"

namespace scanemu {

namespace {

// Largest page the emulator renders; bigger counts in a faulted SET WINDOW reply are cut to it.
constexpr uint32_t kMaxPixels = 65535;
constexpr uint32_t kMaxLines = 1u << 20;
// Rounding of inches and hundredths on the host side may overshoot an edge by a few bu.
constexpr uint32_t kAreaSlackBu = 12;
// The smallest image block a READ may announce with data in it.
constexpr size_t kSmallestImageBlock = 17;

// In place: moving a plan with empty optionals through a by-value call makes GCC warn at -O3.
void applyTransport(ReplyPlan& plan, const FaultRule* fault) {
    if (fault) {
        plan.silent = fault->silent;
        plan.delayMs = fault->delayMs;
        plan.split = fault->split;
        // The optional fields overwrite the plan only when the rule gives them, so the plan's own
        // defaults survive; silent, delayMs, split and stall are copied as they are.
        if (fault->shortBytes) plan.shortBytes = *fault->shortBytes;
        if (fault->closeAfter) plan.closeAfter = *fault->closeAfter;
        // A sign takes the place of the whole reply, so the zeros that READ IMAGE may have asked
        // for must go too, or they would follow the text.
        if (fault->sign) {
            plan.bytes.assign(fault->sign->begin(), fault->sign->end());
            plan.zeroPadding = 0;
        }
        plan.stall = fault->stall;
        if (fault->shortPacket) plan.shortPacket = *fault->shortPacket;
        if (fault->unplugAfter) plan.unplugAfter = *fault->unplugAfter;
    }
}

// Edits to the reply come before the transport settings, because a sign in the rule must replace
// the bytes already edited.
ReplyPlan finish(Reply reply, const FaultRule* fault) {
    if (fault) reply.applyFault(*fault);
    ReplyPlan plan;
    plan.bytes = std::move(reply.bytes);
    applyTransport(plan, fault);
    return plan;
}

// Guards the changes of job, reservation and feeder. A command whose rule blocks the effect is
// still answered and still counted by takeFault(), but the device stays as it was.
bool effective(const FaultRule* fault) {
    return !(fault && fault->blocksEffect());
}

// A composition other than 0, 1 or 3 is treated as colour, so an unexpected value still gives a
// layout that can be rendered.
PixelKind kindOf(uint8_t composition) {
    switch (composition) {
        case 0:
        case 1:
            return PixelKind::LineArt;
        case 3:
            return PixelKind::Grey;
        default:
            return PixelKind::Colour;
    }
}

// READ bytes 10-11 for raw data: bytes per line for line art and grey, pixels for colour.
uint32_t horizontalSize(const PageLayout& layout) {
    return layout.kind == PixelKind::LineArt ? uint32_t(layout.rowBytes()) : layout.width;
}

}  // namespace

// The sheet count and sleep flag are copies because they change while the emulator runs. They are
// read from config_, as the parameter has been moved from by then, so config_ must be declared
// before them in the class.
ScannerDevice::ScannerDevice(EmulatorConfig config, CommandLog& log)
    : config_(std::move(config)),
      log_(log),
      feederSheets_(config_.model.feederSheets),
      asleep_(config_.model.usbAsleep) {}

// holder_ uses 0 for nobody, so an id of 0 must never be handed out.
int ScannerDevice::openConnection(const std::string& peer) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int id = nextConnection_++;
    jobs_[id] = Job{};
    log_.addEvent(LogEntry::Kind::Connected, id, peer);
    return id;
}

void ScannerDevice::closeConnection(int connection, const std::string& why) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Without this a host that drops the line would leave the reservation taken, and other
    // connections would get SCANNER_IN_USE on RESERVE.
    if (holder_ == connection) holder_ = 0;
    jobs_.erase(connection);
    log_.addEvent(LogEntry::Kind::Disconnected, connection, why);
}

void ScannerDevice::recordViolation(int connection, const std::string& text, uint8_t code) {
    log_.addEvent(LogEntry::Kind::Violation, connection, text, code);
}

std::vector<SentPage> ScannerDevice::sentPages() const {
    // The list is copied under the lock, recorded blocks included, so the caller's copy stays
    // still while further blocks are sent.
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
}

void ScannerDevice::loadFeeder(unsigned sheets) {
    std::lock_guard<std::mutex> lock(mutex_);
    feederSheets_ = sheets;
    // A new stack starts with a front side. A leftover flag would make the next duplex page the
    // back of a sheet that is gone, without using up a new one.
    backSidePending_ = false;
}

unsigned ScannerDevice::feederSheets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return feederSheets_;
}

void ScannerDevice::addFault(const FaultRule& rule) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Appending may move the rules in memory while takeFault() hands out pointers to them; holding
    // mutex_ for a whole command keeps those pointers valid. An earlier rule that also matches
    // wins over this one.
    config_.faults.push_back(rule);
}

void ScannerDevice::pressStartButton() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The press stays stored until a CHECK START EVENT takes effect, on whichever connection that
    // comes first.
    buttonPressed_ = true;
}

bool ScannerDevice::asleep() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return asleep_;
}

ReplyPlan ScannerDevice::controlRequest(int connection, uint8_t requestType, uint8_t request, uint16_t value,
                                        uint16_t index, uint16_t length, bool& known) {
    static const char kPowerSave[] = "MPS-MODE", kAwake[] = "WAKE-UP!", kNotSupported[] = "NOTSPPRT";
    std::lock_guard<std::mutex> lock(mutex_);
    const bool inquiryRequest = requestType == 0xC1 && request == 0xA8 && (value == 0 || value == 0x0100);
    const bool wakeUp = requestType == 0xC1 && request == Cmd::WakeUp;
    known = inquiryRequest || wakeUp;
    // Unknown requests leave before takeFault() and the log, so they use up no occurrence of a
    // rule.
    if (!known) return ReplyPlan{};
    // The log keeps the setup packet as the command's bytes.
    const std::vector<uint8_t> setup = {requestType,
                                        request,
                                        uint8_t(value & 0xFF),
                                        uint8_t(value >> 8),
                                        uint8_t(index & 0xFF),
                                        uint8_t(index >> 8),
                                        uint8_t(length & 0xFF),
                                        uint8_t(length >> 8)};
    std::vector<std::string> v;
    const uint8_t code = wakeUp ? Cmd::WakeUp : value == 0 ? Cmd::Inquiry : Cmd::ExtendedInquiry;
    // The counters are shared with handle(): an INQUIRY sent here and then one sent as a bulk
    // command are occurrences 1 and 2 for the same rule.
    const FaultRule* fault = takeFault(code);
    ReplyPlan plan;
    // The three texts are eight characters long, and their terminating zero is not sent.
    auto sign = [&plan](const char* text) { plan.bytes.assign(text, text + 8); };
    if (wakeUp) {
        if (value != 0 || index != 0) v.push_back("wake-up request with value or index not 0");
        sign(kAwake);
        // A rule that silences, stalls, replaces or shortens the answer, or blocks the effect,
        // leaves the scanner asleep, so a host that repeats the request still finds it in power
        // save.
        const bool answered = !(fault && (fault->silent || fault->stall || fault->sign || fault->shortBytes ||
                                          fault->blocksEffect()));
        if (answered) asleep_ = false;
    } else if (asleep_) {
        // Sleep is tested before usbEp0, so a sleeping model gives this text even if it would
        // otherwise answer that the request is not supported.
        sign(kPowerSave);
    } else if (!config_.model.usbEp0) {
        sign(kNotSupported);
    } else if (code == Cmd::Inquiry) {
        const ScannerModel& m = config_.model;
        Reply r = Reply::fromBytes(ReplyForm::Inquiry, buildInquiryReply(m, m.documentLoaded(feederSheets_)));
        // finish() is not used here, because applyTransport() runs once below for the plain text
        // answers as well.
        if (fault) r.applyFault(*fault);
        plan.bytes = std::move(r.bytes);
    } else {
        if (!(config_.model.additionals & 0x01)) v.push_back("the scanner does not offer EXTENDED INQUIRY");
        Reply r = Reply::fromBytes(ReplyForm::Long, buildExtendedInquiryReply(config_.model));
        if (fault) r.applyFault(*fault);
        plan.bytes = std::move(r.bytes);
    }
    applyTransport(plan, fault);
    log_.addCommand(connection, code, setup, std::move(v), fault ? describeFaultRule(*fault) : "");
    return plan;
}

const FaultRule* ScannerDevice::takeFault(uint8_t code) {
    // Each code has its own count, starting at 1 and rising even when no rule matches, so this
    // must run exactly once per command. On the third READ n is 3, and the first rule in the list
    // that matches code and number is taken.
    const unsigned n = ++occurrences_[code];
    for (const auto& rule : config_.faults) {
        if (rule.matches(code, n)) return &rule;
    }
    return nullptr;
}

ReplyPlan ScannerDevice::handle(int connection, const std::vector<uint8_t>& packet,
                                std::vector<std::string> violations) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A packet shorter than three bytes gets code 0, which has no table entry, so it ends in the
    // default case.
    const uint8_t code = packet.size() > 2 ? packet[2] : 0;
    const FaultRule* fault = takeFault(code);
    const size_t expected = commandLength(code);
    // Beyond this check a known command has its full table size. A packet rejected here has
    // already been counted as an occurrence, though no fault is applied to it.
    if (expected != 0 && packet.size() != expected) {
        violations.push_back("packet of " + std::to_string(packet.size()) + " bytes, expected " +
                             std::to_string(expected) + ", not answered");
        log_.addCommand(connection, code, packet, std::move(violations), "");
        return ReplyPlan{};
    }
    const bool jobCommand = code == Cmd::SetWindow || code == Cmd::ExtendedSetWindow ||
                            code == Cmd::ObjectPosition || code == Cmd::Read || code == Cmd::ReadImage ||
                            code == Cmd::CheckStartEvent;
    // A missing reservation is only recorded; the command is carried out all the same.
    if (jobCommand && !holdsReservation(connection)) violations.push_back("sent without holding RESERVE");

    ReplyPlan plan;
    switch (code) {
        case Cmd::Inquiry:
            plan = inquiry(fault);
            break;
        case Cmd::ExtendedInquiry:
            plan = extendedInquiry(packet, fault, violations);
            break;
        case Cmd::Reserve:
            plan = reserve(connection, fault);
            break;
        case Cmd::Release:
            plan = release(connection, fault);
            break;
        case Cmd::Abort:
            plan = abort(connection, fault);
            break;
        case Cmd::CheckStartEvent:
            plan = checkStartEvent(connection, packet, fault, violations);
            break;
        case Cmd::ExtendedSetWindow:
            plan = extendedSetWindow(connection, packet, fault, violations);
            break;
        case Cmd::SetWindow:
            plan = setWindow(connection, packet, fault, violations);
            break;
        case Cmd::ObjectPosition:
            plan = objectPosition(connection, fault, violations);
            break;
        case Cmd::Read:
            plan = read(connection, fault, violations);
            break;
        case Cmd::ReadImage:
            plan = readImage(connection, violations);
            // Image data is not a Reply, so only the transport part of a rule applies to it. The
            // pending block is used up even when the rule blocks effects.
            applyTransport(plan, fault);
            break;
        case Cmd::TimeoutProtocol:
            // This command has no reply packet: plan stays as constructed, like that of an unknown
            // command.
            timeoutProtocol(connection, packet, violations);
            break;
        case Cmd::ExchangePublicKey:
        case Cmd::UserAuthentication:
            violations.push_back("this host never sends this command");
            plan = notSupported(fault);
            break;
        default:
            violations.push_back("unknown command code " + hexByte(code) + ", not answered");
            break;
    }
    // Logged after the switch because the command methods add to violations, which is moved away
    // here.
    log_.addCommand(connection, code, packet, std::move(violations), fault ? describeFaultRule(*fault) : "");
    return plan;
}

ReplyPlan ScannerDevice::inquiry(const FaultRule* fault) {
    const ScannerModel& m = config_.model;
    // The document flag comes from the current feeder count and not from the configured one, so it
    // changes as sheets are taken or loaded.
    Reply r = Reply::fromBytes(ReplyForm::Inquiry, buildInquiryReply(m, m.documentLoaded(feederSheets_)));
    return finish(r, fault);
}

ReplyPlan ScannerDevice::extendedInquiry(const std::vector<uint8_t>& p, const FaultRule* fault,
                                         std::vector<std::string>& v) {
    checkZeroBytes(p, 4, p.size(), v);
    if (!(config_.model.additionals & 0x01)) v.push_back("the scanner does not offer EXTENDED INQUIRY");
    return finish(Reply::fromBytes(ReplyForm::Long, buildExtendedInquiryReply(config_.model)), fault);
}

ReplyPlan ScannerDevice::reserve(int connection, const FaultRule* fault) {
    // The holder itself may reserve again; that passes this test and clears its job further down.
    if (holder_ != 0 && holder_ != connection) {
        return finish(Reply::make(ReplyForm::Short, Status::ScannerInUse, Msg::NoCode), fault);
    }
    const unsigned warmUp = config_.model.warmUpMs;
    // A rule that blocks the effect skips the warm-up altogether: it neither starts the clock nor
    // gets the WARMING_UP answer.
    if (warmUp > 0 && effective(fault)) {
        const auto now = std::chrono::steady_clock::now();
        // The clock starts at the first RESERVE, not when the emulator starts, and is common to
        // all connections.
        if (!warmUpStart_) warmUpStart_ = now;
        const auto done = std::chrono::duration_cast<std::chrono::milliseconds>(now - *warmUpStart_).count();
        if (done < long(warmUp)) {
            Reply r = Reply::make(ReplyForm::Short, Status::CheckCondition, Msg::State);
            r.setState(State::WarmingUp);
            // Remaining time in units of 10 ms, rounded up so that it is never 0 while the scanner
            // still warms up. With 5000 ms in all and 1234 gone, (3766 + 9) / 10 gives 377. Longer
            // waits are capped to what 16 bits hold.
            const unsigned left10 = unsigned((warmUp - done + 9) / 10);
            putU16(&r.bytes[6], static_cast<uint16_t>(std::min(left10, 0xFFFFu)));
            if (fault && fault->warmUp) putU16(&r.bytes[6], *fault->warmUp);
            return finish(r, fault);
        }
    }
    Reply r = Reply::make(ReplyForm::Short, Status::Good, Msg::NoCode);
    if (fault && fault->warmUp) putU16(&r.bytes[6], *fault->warmUp);
    if (effective(fault)) {
        holder_ = connection;
        // Each reservation begins with an empty job, so a window from an earlier one cannot be
        // scanned by mistake.
        job(connection) = Job{};
    }
    return finish(r, fault);
}

ReplyPlan ScannerDevice::release(int connection, const FaultRule* fault) {
    // A connection that does not hold the reservation also gets GOOD, but changes nothing, so it
    // cannot free another host's scanner.
    if (effective(fault) && holdsReservation(connection)) {
        holder_ = 0;
        job(connection) = Job{};
    }
    return finish(Reply::make(ReplyForm::Short, Status::Good, Msg::NoCode), fault);
}

ReplyPlan ScannerDevice::abort(int connection, const FaultRule* fault) {
    // Clears the job but keeps holder_, so the host can send a new SET WINDOW without another
    // RESERVE. A sheet already taken does not return to the feeder.
    if (effective(fault)) job(connection) = Job{};
    return finish(Reply::make(ReplyForm::Short, Status::Good, Msg::NoCode), fault);
}

ReplyPlan ScannerDevice::checkStartEvent(int connection, const std::vector<uint8_t>& p,
                                         const FaultRule* fault, std::vector<std::string>& v) {
    checkZeroBytes(p, 8, p.size(), v);
    Job& j = job(connection);
    const bool hostStart = p.size() > 7 && p[7] == 1;
    const int polls = config_.model.startButtonPolls;
    // With startButtonPolls at 3 the first three polls find startPolls at 0, 1 and 2 and get BUSY,
    // and the fourth gets GOOD. A negative value turns this automatic press off, leaving the
    // host's own start byte and pressStartButton().
    const bool pressed = hostStart || buttonPressed_ || (polls >= 0 && j.startPolls >= polls);
    Reply r = Reply::make(ReplyForm::Long, pressed ? Status::Good : Status::Busy, Msg::NoCode);
    if (pressed) putU16(&r.bytes[9], config_.model.startEventCode);
    if (effective(fault)) {
        if (pressed) {
            // The press is used up and the count starts over, so the next event needs a new press
            // or another full round of polls. With the effect blocked the press is kept for a
            // later poll.
            j.startPolls = 0;
            buttonPressed_ = false;
        } else {
            ++j.startPolls;
        }
    }
    return finish(r, fault);
}

ReplyPlan ScannerDevice::extendedSetWindow(int connection, const std::vector<uint8_t>& p,
                                           const FaultRule* fault, std::vector<std::string>& v) {
    const ExtendedSetWindowRequest request = decodeExtendedSetWindow(p, v);
    if (!(config_.model.additionals & 0x10)) v.push_back("the scanner does not offer EXTENDED SET WINDOW");
    if (effective(fault)) {
        Job& j = job(connection);
        j.extendedWindow = true;
        // timeoutProtocol() checks this flag later; RESERVE, RELEASE and ABORT clear it with the
        // rest of the job.
        j.timeoutProtocolAsked = request.timeoutProtocol;
    }
    return finish(Reply::make(ReplyForm::Long, Status::Good, Msg::NoCode), fault);
}

ReplyPlan ScannerDevice::setWindow(int connection, const std::vector<uint8_t>& p, const FaultRule* fault,
                                   std::vector<std::string>& v) {
    const ScannerModel& m = config_.model;
    const SetWindowRequest w = decodeSetWindow(p, v);
    const uint8_t asked = w.compression;
    if (w.pageCount != 0 && !(m.scannerType & 0x80))
        v.push_back("page count sent to a scanner without PAGE_COUNT");

    const PixelKind kind = kindOf(w.composition);
    uint8_t compression = Compression::None;
    // The asked code is granted only if its bit is set in the model's mask and an encoder exists
    // for this kind of pixel; code 6 tests bit 6. Otherwise the page is sent uncompressed, and the
    // host learns that from reply byte 17.
    if (asked < 8 && (m.compressions >> asked) & 1 && encodingFor(asked, kind) != BlockEncoding::Raw)
        compression = asked;

    // Source 0x80 leaves the choice to the scanner: the feeder if a document is loaded, the
    // flatbed if not.
    const bool feeder = w.source == 0x20 || w.source == 0x10 || w.source == 0x11 ||
                        (w.source == 0x80 && m.documentLoaded(feederSheets_));
    const uint32_t pixels = w.pixels();
    const uint32_t lines = w.lines();

    uint32_t sourceLength = feeder ? m.maxAdfLength : m.maxFlatbedLength;
    // A model without a separate length limit for the chosen source falls back to its general one.
    if (sourceLength == 0) sourceLength = m.maxLength;
    const bool turned = m.rotationSupport != 0;  // the host may swap sides; no area check then
    // The sums are made in 64 bits, since a huge offset plus the width could wrap round in 32 bits
    // and look small. With the slack, an edge 12 bu past the limit is accepted and one 13 bu past
    // it is not.
    const bool outside = pixels == 0 || lines == 0 ||
                         (!turned && (uint64_t(w.xOffsetBu) + w.widthBu > m.maxWidth + kAreaSlackBu ||
                                      uint64_t(w.yOffsetBu) + w.heightBu > sourceLength + kAreaSlackBu));
    // Returns before the job is touched, so a window set earlier stays in force.
    if (outside) {
        Reply r = Reply::make(ReplyForm::Short, Status::CheckCondition, Msg::State);
        r.setState(State::InvalidArea);
        return finish(r, fault);
    }

    Reply r = Reply::make(ReplyForm::Short, Status::Good, Msg::Params);
    r.bytes[6] = feeder ? 1 : 0;
    uint32_t sentLines = lines, sentPixels = pixels;
    if (fault) {
        if (fault->lines) sentLines = *fault->lines;
        if (fault->pixels) sentPixels = *fault->pixels;
        // A fixed value from the rule is set first and the difference is added to it. The sum goes
        // through int64_t so that a negative linesAdd subtracts: 3300 with -100 gives 3200.
        sentLines = uint32_t(int64_t(sentLines) + fault->linesAdd);
        sentPixels = uint32_t(int64_t(sentPixels) + fault->pixelsAdd);
        if (fault->compression) compression = *fault->compression;
        if (fault->source) r.bytes[6] = *fault->source;
        if (fault->mirror) r.bytes[16] = *fault->mirror;
    }
    putU32(&r.bytes[8], sentLines);
    putU32(&r.bytes[12], sentPixels);
    r.bytes[17] = compression;
    r.bytes[18] = m.sensorVendorId;
    // The job takes over the size and compression as announced, faults included, so the blocks
    // that follow agree with this reply. Only the layout is cut to the emulator's limits; the
    // reply keeps the full numbers.
    if (effective(fault)) {
        Job& j = job(connection);
        j.windowSet = true;
        j.window = w;
        j.layout.kind = kind;
        j.layout.width = std::min(sentPixels, kMaxPixels);
        j.layout.lines = std::min(sentLines, kMaxLines);
        j.compression = compression;
        j.fromFeeder = feeder;
        j.pagesPositioned = 0;
        // A limit of 0 means no limit, which also applies to models without PAGE_COUNT whatever
        // the host sent.
        j.pageLimit = (m.scannerType & 0x80) ? w.pageCount : 0;
        j.pageLoaded = false;
        // A block announced for the old window but not fetched is dropped.
        j.pending.reset();
    }
    return finish(r, fault);
}

// Takes the next page for the job and opens its record in sent_. Every false return comes before
// the first change, so a refused call leaves feeder and job untouched. Two duplex sheets give four
// pages: front and back of the first, front and back of the second, then false.
bool ScannerDevice::positionPage(int connection, Job& j) {
    const uint8_t source = j.window.source;
    const bool duplex = source == 0x10 || source == 0x11;
    bool back = false;
    if (j.pageLimit != 0 && j.pagesPositioned >= j.pageLimit) return false;
    if (!j.fromFeeder) {
        if (j.pagesPositioned > 0) return false;  // one document on the glass per job
    } else if (duplex && backSidePending_) {
        // The back belongs to a sheet already counted, so feederSheets_ is not reduced again. The
        // flag is kept per device, so a back side left over by one job goes to the next duplex
        // job.
        backSidePending_ = false;
        back = true;
    } else {
        if (feederSheets_ == 0) return false;
        --feederSheets_;
        // A simplex page clears the flag, and with it a back side still waiting from an earlier
        // duplex job.
        backSidePending_ = duplex;
    }
    // Pages are numbered from 0, while pagesPositioned afterwards holds their count for the limit
    // test.
    j.layout.page = j.pagesPositioned++;
    j.pageLoaded = true;
    j.pageDone = false;
    j.nextLine = 0;
    j.pending.reset();
    SentPage page;
    page.layout = j.layout;
    page.connection = connection;
    page.fromFeeder = j.fromFeeder;
    page.backSide = back;
    page.compression = j.compression;
    sent_.push_back(page);
    // An index and not a pointer, because sent_ may move in memory as pages are added, also by
    // other connections.
    j.sentIndex = sent_.size() - 1;
    return true;
}

ReplyPlan ScannerDevice::objectPosition(int connection, const FaultRule* fault, std::vector<std::string>& v) {
    Job& j = job(connection);
    if (!j.windowSet) {
        v.push_back("sent before SET WINDOW");
        Reply r = Reply::make(ReplyForm::Short, Status::CheckCondition, Msg::State);
        r.setState(State::InvalidArea);
        return finish(r, fault);
    }
    Reply r = Reply::make(ReplyForm::Short, Status::Good, Msg::State);
    r.setState(State::Ready);
    // With the effect blocked no page is taken, yet the reply still says READY.
    if (effective(fault) && !positionPage(connection, j)) {
        r.setStatus(Status::CheckCondition);
        r.setState(State::NoDocument);
    }
    return finish(r, fault);
}

// Encodes the lines from j.nextLine on but does not advance it; read() does that once the effect
// is allowed, so a blocked READ can be repeated for the same lines.
bool ScannerDevice::encodeNextBlock(Job& j, const FaultRule* fault, Block& block, uint32_t& lines,
                                    std::string& error) {
    const ScannerModel& m = config_.model;
    // A blockLines of 0 stands for 64. A page of 200 lines gives blocks of 64, 64, 64 and 8.
    // nextLine must not exceed the line count, or the unsigned difference would wrap.
    lines = std::min(m.blockLines ? m.blockLines : 64u, j.layout.lines - j.nextLine);
    switch (encodingFor(j.compression, j.layout.kind)) {
        case BlockEncoding::Raw:
            block.data = encodeRaw(m, j.layout, j.nextLine, lines);
            // A block that carries image data is at least 17 bytes: a smaller window's lines are
            // followed by zeros, as a scanner must send them.
            if (block.data.size() < kSmallestImageBlock) block.data.resize(kSmallestImageBlock, 0);
            break;
        case BlockEncoding::Jbig:
            if (!encodeJbig(m, j.layout, j.nextLine, lines, block.data, error)) return false;
            if (fault)
                patchJbigSize(block.data, fault->jbigWidth ? &*fault->jbigWidth : nullptr,
                              fault->jbigHeight ? &*fault->jbigHeight : nullptr);
            break;
        case BlockEncoding::Jpeg:
            if (!encodeJpeg(m, j.layout, j.nextLine, lines, block.data, error)) return false;
            if (fault)
                patchJpegSize(block.data, fault->jpegWidth ? &*fault->jpegWidth : nullptr,
                              fault->jpegHeight ? &*fault->jpegHeight : nullptr);
            break;
    }
    // The offset counts in the uncut block, as truncation comes after, and an offset beyond the
    // data does nothing. The byte is changed by XOR, so a corruptXor of 0 leaves it alone.
    if (fault && fault->corruptOffset && *fault->corruptOffset < block.data.size())
        block.data[*fault->corruptOffset] ^= fault->corruptXor;
    // read() measures the block after this cut, so the announced size shrinks with it, while the
    // announced line count does not.
    if (fault && fault->truncate && *fault->truncate < block.data.size()) block.data.resize(*fault->truncate);
    return true;
}

ReplyPlan ScannerDevice::read(int connection, const FaultRule* fault, std::vector<std::string>& v) {
    Job& j = job(connection);
    auto stateReply = [&](uint16_t word) {
        Reply r = Reply::make(ReplyForm::Read, Status::CheckCondition, Msg::State);
        r.setState(word);
        return finish(r, fault);
    };
    if (!j.windowSet) {
        v.push_back("sent before SET WINDOW");
        return stateReply(State::InvalidArea);
    }
    // pageLoaded is cleared with a page's last block, so a further READ without OBJECT POSITION
    // finds pagesPositioned above 0 and gets NO_DOCUMENT.
    if (!j.pageLoaded) {
        // Without OBJECT POSITION the first READ of a job takes the page itself.
        if (j.pagesPositioned > 0 || !effective(fault) || !positionPage(connection, j))
            return stateReply(State::NoDocument);
    }
    if (j.pageDone) {
        v.push_back("READ after the page's last block");
        return stateReply(State::NoDocument);
    }
    Block block;
    uint32_t lines = 0;
    std::string error;
    // The block is encoded even if the rule blocks the effect, because the reply must announce its
    // size.
    if (!encodeNextBlock(j, fault, block, lines, error)) {
        v.push_back("emulator could not encode the block: " + error);
        return stateReply(State::DocumentJam);
    }
    // On a page of 200 lines, nextLine 192 plus 8 lines reaches the end and gives END_BLOCK; the
    // blocks before it are sent as LINK_BLOCK.
    const bool last = j.nextLine + lines >= j.layout.lines;
    Reply r = Reply::make(ReplyForm::Read, Status::Good, last ? Msg::EndBlock : Msg::LinkBlock);
    uint64_t announced = block.data.size();
    if (fault && fault->blockSize) announced = *fault->blockSize;
    putU32(&r.bytes[4], uint32_t(announced));
    // vsize and hsize alter the reply only; nextLine still moves on by the real number of lines.
    putU16(&r.bytes[8], fault && fault->vsize ? *fault->vsize : uint16_t(lines));
    putU16(&r.bytes[10], fault && fault->hsize ? *fault->hsize : uint16_t(horizontalSize(j.layout)));
    if (effective(fault)) {
        // Makes READ IMAGE deliver exactly the announced size. For 1200 bytes of data, a blockSize
        // of 1000 cuts the block to 1000, and 1500 adds 300 zeros, held as a count and not stored.
        if (announced < block.data.size()) block.data.resize(announced);
        block.padding = announced - block.data.size();
        SentPage& page = sent_[j.sentIndex];
        ++page.blocksSent;
        // Counts the announced bytes, padding included, already at READ and not when the host
        // fetches them. The recorded block below has the data without the padding.
        page.bytesSent += announced;
        if (config_.model.recordBlocks) page.blocks.push_back(block.data);
        j.nextLine += lines;
        if (last) {
            j.pageDone = true;
            j.pageLoaded = false;
            page.complete = true;
        }
        // Kept after the block has been fetched, so that a surplus READ IMAGE can still be
        // answered with the same length.
        j.lastAnnounced = announced;
        // Replaces a block that the host announced by READ but never fetched, so at most one is
        // waiting.
        j.pending = std::move(block);
    }
    return finish(r, fault);
}

ReplyPlan ScannerDevice::readImage(int connection, std::vector<std::string>& v) {
    Job& j = job(connection);
    ReplyPlan plan;
    if (j.pending) {
        // The data is moved out and pending cleared, so each block can be fetched once.
        plan.bytes = std::move(j.pending->data);
        plan.zeroPadding = j.pending->padding;
        j.pending.reset();
    } else {
        v.push_back("READ IMAGE without a block announced by READ");
        // Zeros of the last announced length stand in for the missing block, so the host gets as
        // many bytes as it was last told to expect.
        plan.zeroPadding = j.lastAnnounced;
    }
    return plan;
}

// Only checks the packet and records violations; no device state changes.
void ScannerDevice::timeoutProtocol(int connection, const std::vector<uint8_t>& p,
                                    std::vector<std::string>& v) {
    checkZeroBytes(p, 4, p.size(), v);
    if (!(config_.model.additionals & 0x08)) v.push_back("the scanner does not offer TIMEOUT PROTOCOL");
    const Job& j = job(connection);
    // The flag comes from the last effective EXTENDED SET WINDOW of this job.
    if (!j.timeoutProtocolAsked) v.push_back("not asked for in EXTENDED SET WINDOW");
}

ReplyPlan ScannerDevice::notSupported(const FaultRule* fault) {
    return finish(Reply::make(ReplyForm::Long, Status::NotSupport, Msg::NoCode), fault);
}

}  // namespace scanemu
