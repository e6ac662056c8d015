/*
 * Simulates a set of USB HID receivers and mice behind one transport, each reachable by a path of
 * the form "sim/<id>/receiver", "sim/<id>/cable" or "sim/<id>/boot". Asynchronous packets from
 * send() are queued, held for the link's round trip, and handled by a worker thread that answers
 * through the packet sink. transact() answers request/reply commands, including the boot-mode
 * flashing sequence, directly on the caller's thread. m_ guards the device list, pathsM_ guards
 * the live path list and the armed cut and losses that send() consults, and qm_ guards the queue.
 * Every state change goes through announce(), which compares the online table and path list with
 * the last ones and calls the online and change sinks only on a difference.
 */
#include "platform/hidusb/simulator.h"
#include "platform/hidusb/firmwareimage.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace hidusb {
namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

// Product ID shown for any device in boot mode, both by enumerate() and by CmdGetAttribute.
constexpr std::uint16_t kBootPid = 0xB00F;
// How long a receiver stays in pair state 1 before handleTimers() settles the outcome.
constexpr int kPairMs = 1500;

} // namespace

// Link code that a receiver of the given kind reports in CmdGetInfo byte 2 and in
// CmdGetOnlineAddress; unlisted kinds give 0, and cabled mice report 2 without calling this.
int linkCodeOfKind(int kind)
{
    switch (kind) {
    case 2:
        return 4;
    case 4:
        return 1;
    case 8:
        return 5;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// The transport
// ---------------------------------------------------------------------------
SimTransport::SimTransport()
{
    // The worker starts at once and runs until halt() sets quit_; with no devices loaded it only
    // waits on qcv_.
    thread_ = std::thread([this] { run(); });
}

SimTransport::~SimTransport()
{
    // Halting here joins the worker and saves any dirty flash before the members go away.
    halt();
}

void SimTransport::halt()
{
    {
        std::lock_guard<std::mutex> lk(qm_);
        // quit_ is set under qm_ so that the worker, which tests it under qm_, cannot test it,
        // miss the notify and sleep forever.
        quit_ = true;
    }
    qcv_.notify_all();
    if (thread_.joinable())
        thread_.join();
    // Saved after the join, so no queued packet can dirty a device after this last save.
    std::lock_guard<std::mutex> lk(m_);
    saveDirty();
}

void SimTransport::load(std::vector<SimDevice> devices, int flashMs)
{
    std::lock_guard<std::mutex> lk(m_);
    // Pending flash writes of the outgoing devices are saved before the list is replaced.
    saveDirty();
    {
        std::lock_guard<std::mutex> plk(pathsM_);
        // Any armed cut or loss names a path of the old list, so all are disarmed; packets already
        // queued stay queued and are resolved against the new list by path.
        cutPath_.clear();
        cutLeft_ = -1;
        packetLoss_.clear();
        answerLoss_.clear();
    }
    roundTripMs_ = 0;
    devices_ = std::move(devices);
    flashMs_ = flashMs;
    for (SimDevice &d : devices_)
        restore(d);
    // Passing true lets the change sink fire when the new path list differs from the last one
    // announced.
    announce(true);
}

void SimTransport::setSinks(PacketSink packets, ChangeSink changes, OnlineSink online)
{
    std::lock_guard<std::mutex> lk(m_);
    packets_ = std::move(packets);
    changes_ = std::move(changes);
    online_ = std::move(online);
    // The current state becomes the baseline, so later announce() calls report only differences
    // from it, while the online sink gets the full table once straight away.
    lastOnline_ = onlineTable();
    lastPaths_ = pathList();
    {
        std::lock_guard<std::mutex> plk(pathsM_);
        livePaths_ = lastPaths_;
    }
    if (online_)
        online_(lastOnline_);
}

std::string SimTransport::normalPath(const SimDevice &d) const
{
    const std::string id = d.id.toStdString();
    // Normal paths differ by type only; the boot path is built separately wherever it is needed.
    return d.type == SimDevice::Receiver ? "sim/" + id + "/receiver" : "sim/" + id + "/cable";
}

std::vector<UsbDeviceEntry> SimTransport::enumerate()
{
    std::lock_guard<std::mutex> lk(m_);
    std::vector<UsbDeviceEntry> out;
    for (const SimDevice &d : devices_) {
        if (!d.plugged)
            continue;
        UsbDeviceEntry e;
        e.vendorId = d.vid;
        // The boot target, cid and mid are filled in both modes, so a device can be matched before
        // and after it enters boot mode.
        e.bootTarget = d.type == SimDevice::Receiver ? kTargetReceiver : kTargetMouse;
        e.bootCid = d.cid;
        e.bootMid = d.mid;
        if (d.bootMode) {
            e.path = "sim/" + d.id.toStdString() + "/boot";
            // In boot mode the entry carries kBootPid and leaves the version at its default.
            e.productId = kBootPid;
            e.bootMode = true;
        } else {
            e.path = normalPath(d);
            e.productId = d.pid;
            e.version = d.version;
        }
        out.push_back(e);
    }
    return out;
}

std::vector<std::string> SimTransport::pathList() const
{
    std::vector<std::string> out;
    for (const SimDevice &d : devices_) {
        // Same paths as enumerate(), in device order; announce() compares these lists and send()
        // accepts only paths on them.
        if (d.plugged)
            out.push_back(d.bootMode ? "sim/" + d.id.toStdString() + "/boot" : normalPath(d));
    }
    return out;
}

SimDevice *SimTransport::resolve(const std::string &path, Role *role)
{
    // Only plugged devices match, and a device in boot mode answers only its boot path, so its
    // normal path resolves to nothing. role is always written and must not be null.
    for (SimDevice &d : devices_) {
        if (!d.plugged)
            continue;
        if (d.bootMode) {
            if (path == "sim/" + d.id.toStdString() + "/boot") {
                *role = AsBoot;
                return &d;
            }
        } else if (path == normalPath(d)) {
            *role = d.type == SimDevice::Receiver ? AsReceiver : AsCable;
            return &d;
        }
    }
    *role = None;
    return nullptr;
}

SimDevice *SimTransport::find(const QString &id)
{
    // First device with the id, plugged or not; null when none has it.
    for (SimDevice &d : devices_)
        if (d.id == id)
            return &d;
    return nullptr;
}

const SimDevice *SimTransport::find(const QString &id) const
{
    for (const SimDevice &d : devices_)
        if (d.id == id)
            return &d;
    return nullptr;
}

// The mouse a receiver can talk to right now: paired, awake, not on its
// cable (a cabled mouse switches its radio off), not in boot mode.
SimDevice *SimTransport::reachableMouse(SimDevice &receiver)
{
    // A receiver that is unplugged, in boot mode or silent reaches no mouse. When several mice
    // qualify, the first in device order wins.
    if (!receiver.plugged || receiver.bootMode || receiver.answerNothing)
        return nullptr;
    for (SimDevice &m : devices_) {
        if (m.type == SimDevice::Mouse && m.pairedTo == receiver.id && !m.plugged && m.awake && !m.answerNothing
            && !m.bootMode)
            return &m;
    }
    return nullptr;
}

SimDevice *SimTransport::mouseBehind(const std::string &path)
{
    Role role = None;
    SimDevice *d = resolve(path, &role);
    if (!d)
        return nullptr;
    // Through a receiver the answer is the mouse it reaches; through a cable it is the mouse
    // itself if awake and answering; a boot path or an unknown path gives null.
    if (role == AsReceiver)
        return reachableMouse(*d);
    if (role == AsCable && d->awake && !d->answerNothing)
        return d;
    return nullptr;
}

std::string SimTransport::reportPath(const SimDevice &mouse) const
{
    // An empty path makes emitReport() drop the report, which is how a sleeping or silent mouse
    // stays quiet.
    if (mouse.answerNothing || mouse.bootMode || !mouse.awake)
        return std::string();
    if (mouse.plugged)
        return normalPath(mouse);
    // An unplugged mouse reports through its paired receiver, but only while that receiver is
    // plugged, out of boot mode and answering.
    const SimDevice *r = find(mouse.pairedTo);
    if (r && r->plugged && !r->bootMode && !r->answerNothing)
        return normalPath(*r);
    return std::string();
}

std::unordered_map<std::string, bool> SimTransport::onlineTable() const
{
    std::unordered_map<std::string, bool> t;
    for (const SimDevice &d : devices_) {
        if (!d.plugged)
            continue;
        if (d.bootMode) {
            // Boot paths are listed but always offline.
            t["sim/" + d.id.toStdString() + "/boot"] = false;
            continue;
        }
        bool online = false;
        if (d.type == SimDevice::Receiver) {
            // A receiver is online exactly when a mouse is reachable through it; a cabled mouse is
            // online when awake and answering.
            online = const_cast<SimTransport *>(this)->reachableMouse(const_cast<SimDevice &>(d)) != nullptr;
        } else {
            online = d.awake && !d.answerNothing;
        }
        t[normalPath(d)] = online;
    }
    return t;
}

// Called with m_ held, and the sinks run under it, so a sink must not call any method here that
// locks m_.
void SimTransport::announce(bool devicesChanged)
{
    {
        std::lock_guard<std::mutex> lk(pathsM_);
        // Refreshed on every call, so send() accepts or rejects a path according to the state just
        // set.
        livePaths_ = pathList();
    }
    std::unordered_map<std::string, bool> t = onlineTable();
    if (t != lastOnline_) {
        lastOnline_ = t;
        if (online_)
            online_(lastOnline_);
    }
    std::vector<std::string> paths = pathList();
    // Only callers passing true can fire the change sink; sleeping and waking pass false and reach
    // only the online sink.
    if (devicesChanged && paths != lastPaths_) {
        lastPaths_ = paths;
        if (changes_)
            changes_();
    }
}

void SimTransport::emitReport(const std::string &path, std::uint8_t kind, std::uint8_t status, std::uint8_t sub,
                              const std::uint8_t *payload, std::size_t length)
{
    // muteAnswers_ is set only while the worker handles a packet whose answer was armed to be
    // lost.
    if (path.empty() || muteAnswers_)
        return;
    // makeReport returns a vector of packets, so one report can span several; all share one
    // sequence number and each is counted and delivered to the same path.
    const std::vector<proto::Packet> packets = proto::makeReport(kind, seq_++, status, sub, payload, length);
    for (const proto::Packet &p : packets) {
        pktFrom_.fetch_add(1, std::memory_order_relaxed);
        bytesFrom_.fetch_add(proto::kPacketBytes, std::memory_order_relaxed);
        if (packets_)
            packets_(path, p);
    }
}

void SimTransport::emitAnswer(const std::string &path, const proto::Packet &answer)
{
    if (path.empty() || muteAnswers_)
        return;
    pktFrom_.fetch_add(1, std::memory_order_relaxed);
    bytesFrom_.fetch_add(proto::kPacketBytes, std::memory_order_relaxed);
    if (packets_)
        packets_(path, answer);
}

void SimTransport::emitStatusChange(SimDevice &mouse, int flag)
{
    // One bit per status flag: flag 2 gives the mask 0x04.
    const std::uint8_t mask = static_cast<std::uint8_t>(1u << flag);
    emitReport(reportPath(mouse), ReportStatusChanged, 0, 0, &mask, 1);
}

// Returns false only when the path is not live; a packet dropped by an armed loss still returns
// true and is counted as sent.
bool SimTransport::send(const std::string &path, const proto::Packet &packet)
{
    QString cutId;
    Cut cut = Cut::PullOut;
    bool lost = false;
    bool answerLost = false;
    {
        std::lock_guard<std::mutex> lk(pathsM_);
        // The live list is checked under pathsM_ rather than m_, so a send never waits for a
        // packet being handled.
        const auto live = std::find(livePaths_.begin(), livePaths_.end(), path);
        if (live == livePaths_.end())
            return false;
        // Loss and answer-loss are decided here at send time, in send order, not when the worker
        // handles the packet.
        lost = packetLoss_.take(path);
        answerLost = answerLoss_.take(path);
        // Example: cutAfter(id, 3) lets the third send to the cut path bring cutLeft_ to 0; that
        // packet is queued, then the cut item behind it.
        if (cutLeft_ > 0 && path == cutPath_ && --cutLeft_ == 0) {
            // The last packet before the cut: the device thread cuts the
            // link after handling it. A pulled-out device takes no later
            // send at all.
            if (cutHow_ == Cut::PullOut)
                livePaths_.erase(live);
            cutId = cutId_;
            cut = cutHow_;
            cutPath_.clear();
            cutLeft_ = -1;
        }
    }
    pktTo_.fetch_add(1, std::memory_order_relaxed);
    bytesTo_.fetch_add(proto::kPacketBytes, std::memory_order_relaxed);
    // The due time is fixed now, so changing the round trip later does not move packets already
    // queued.
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(roundTripMs_.load());
    {
        std::lock_guard<std::mutex> lk(qm_);
        if (!lost)
            queue_.push_back(Queued{path, packet, QString(), Cut::PullOut, due, answerLost});
        if (!cutId.isEmpty())
            queue_.push_back(Queued{std::string(), proto::Packet(), cutId, cut, due, false});
    }
    qcv_.notify_one();
    return true;
}

bool SimTransport::cutAfter(const QString &id, int packets, Cut how)
{
    // Only one cut can be armed; a new call replaces an armed one, and 0 cuts at once.
    if (packets < 0)
        return false;
    std::lock_guard<std::mutex> lk(m_);
    SimDevice *d = find(id);
    if (!d)
        return false;
    std::string path;
    // A silent cut only puts a mouse to sleep, so it counts sends on the path the mouse reports
    // through, which may be its receiver's path.
    if (how == Cut::Silent) {
        if (d->type != SimDevice::Mouse)
            return false;
        path = reportPath(*d);
    } else if (d->plugged) {
        // A pull-out counts sends to the device's normal path and needs the device plugged.
        path = normalPath(*d);
    }
    if (path.empty())
        return false;
    if (packets == 0) {
        cutLocked(*d, how);
        return true;
    }
    std::lock_guard<std::mutex> plk(pathsM_);
    cutPath_ = path;
    cutId_ = id;
    cutHow_ = how;
    cutLeft_ = packets;
    return true;
}

void SimTransport::endCut(const QString &id)
{
    {
        std::lock_guard<std::mutex> plk(pathsM_);
        // The armed countdown is dropped only when it belongs to this id; another device's cut
        // stays armed.
        if (cutLeft_ > 0 && cutId_ == id) {
            cutPath_.clear();
            cutLeft_ = -1;
        }
    }
    std::lock_guard<std::mutex> lk(qm_);
    // Cut items already queued for the id are removed too, while the packets queued before them
    // stay.
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [&](const Queued &q) { return q.cutId == id; }),
                 queue_.end());
}

void SimTransport::setRoundTrip(int ms)
{
    // Clamped to 0..60000: 90000 becomes 60000 and -5 becomes 0.
    roundTripMs_ = std::max(0, std::min(ms, 60000));
}

int SimTransport::roundTrip() const
{
    return roundTripMs_.load();
}

// Arms loss on the device's own normal path, so a mouse reached through its receiver cannot be
// armed by the mouse's id. A new arming replaces the previous one of the same kind.
bool SimTransport::armLoss(const QString &id, int packets, ArmedLoss &loss)
{
    if (packets < 0)
        return false;
    std::lock_guard<std::mutex> lk(m_);
    SimDevice *d = find(id);
    if (!d || !d->plugged)
        return false;
    // pathsM_ is taken because send() reads the armed losses under it without m_.
    std::lock_guard<std::mutex> plk(pathsM_);
    loss.path = normalPath(*d);
    loss.left = packets;
    return true;
}

bool SimTransport::dropPacketAfter(const QString &id, int packets)
{
    return armLoss(id, packets, packetLoss_);
}

bool SimTransport::dropAnswerAfter(const QString &id, int packets)
{
    return armLoss(id, packets, answerLoss_);
}

void SimTransport::cutLocked(SimDevice &d, Cut how)
{
    // A silent cut leaves the device plugged and its path live, so sends still succeed, but
    // mouseBehind() finds no mouse and requests go unanswered.
    if (how == Cut::Silent) {
        d.awake = false;
        announce(false);
    } else {
        pullOutLocked(d);
    }
}

void SimTransport::pullOutLocked(SimDevice &d)
{
    d.plugged = false;
    d.flashActive = false;
    // A pairing still in progress (state 1) is abandoned to 0; a finished outcome is kept.
    d.pairState = d.pairState == 1 ? 0 : d.pairState;
    announce(true);
}

void SimTransport::run()
{
    // qm_ is held except while the worker runs timers or handles an item; it never holds qm_ and
    // m_ together.
    std::unique_lock<std::mutex> lk(qm_);
    while (!quit_) {
        if (queue_.empty()) {
            // Timed work: pairing results.
            Clock::time_point next = Clock::time_point::max();
            {
                // qm_ is released before taking m_, so senders can queue while timers run and the
                // worker never waits on m_ while holding qm_.
                lk.unlock();
                std::lock_guard<std::mutex> slk(m_);
                handleTimers();
                saveDirty();
                for (const SimDevice &d : devices_)
                    if (d.pairState == 1)
                        next = std::min(next, d.pairDone);
                lk.lock();
            }
            // Sends that arrived while qm_ was released had their notify missed, so the queue is
            // checked again before sleeping.
            if (quit_ || !queue_.empty())
                continue;
            if (next == Clock::time_point::max())
                qcv_.wait(lk);
            else
                qcv_.wait_until(lk, next);
            continue;
        }
        // Packets wait out the link's round trip in the order they were
        // sent; one queued meanwhile waits behind them.
        const Clock::time_point due = queue_.front().due;
        // Only the front is tested, so a later item that is already due still waits behind it.
        if (Clock::now() < due) {
            qcv_.wait_until(lk, due);
            continue;
        }
        Queued item = std::move(queue_.front());
        queue_.pop_front();
        // busy_ keeps idle() from reporting idle between popping an item and finishing it.
        busy_ = true;
        lk.unlock();
        {
            std::lock_guard<std::mutex> slk(m_);
            if (!item.cutId.isEmpty()) {
                if (SimDevice *d = find(item.cutId))
                    cutLocked(*d, item.cut);
            } else {
                // The mute flag covers only this packet's handling, under m_, so reports from
                // other callers are not muted.
                muteAnswers_ = item.answerLost;
                handle(item.path, item.packet);
                muteAnswers_ = false;
            }
        }
        lk.lock();
        busy_ = false;
    }
}

bool SimTransport::idle() const
{
    std::lock_guard<std::mutex> lk(qm_);
    // Pending pair timers are not counted, so idle() can be true while a receiver is still
    // pairing.
    return queue_.empty() && !busy_ && dirtyCount_.load() == 0;
}

void SimTransport::handleTimers()
{
    const Clock::time_point now = Clock::now();
    for (SimDevice &r : devices_) {
        // Only receivers in state 1 whose deadline has passed are settled.
        if (r.type != SimDevice::Receiver || r.pairState != 1 || now < r.pairDone)
            continue;
        SimDevice *mouse = nullptr;
        // A pairing succeeds only when pairOutcome is set and the requested cid equals the
        // receiver's own cid.
        if (r.pairOutcome && r.pairCid == r.cid) {
            // A mouse already paired to this receiver is preferred; this loop keeps overwriting,
            // so the last such mouse in device order wins.
            for (SimDevice &m : devices_)
                if (m.type == SimDevice::Mouse && m.pairedTo == r.id && !m.plugged)
                    mouse = &m;
            // Failing that, the first unpaired, unplugged mouse with the requested cid is taken.
            for (SimDevice &m : devices_)
                if (!mouse && m.type == SimDevice::Mouse && m.pairedTo.isEmpty() && !m.plugged && m.cid == r.pairCid)
                    mouse = &m;
        }
        // 3 when a mouse was matched, 2 otherwise, reported on the receiver's path; the matched
        // mouse is woken so it becomes reachable.
        std::uint8_t status = 2;
        if (mouse) {
            mouse->pairedTo = r.id;
            mouse->receiverId = r.receiverId;
            mouse->awake = true;
            status = 3;
        }
        r.pairState = status;
        emitReport(normalPath(r), ReportPairStatus, 0, 0, &status, 1);
        announce(false);
    }
}

void SimTransport::handle(const std::string &path, const proto::Packet &p)
{
    Role role = None;
    SimDevice *dev = resolve(path, &role);
    // Packets to boot paths or to silent devices get no answer.
    if (!dev || dev->answerNothing || role == AsBoot)
        return;
    SimDevice *mouse = mouseBehind(path);
    const std::uint8_t arg = p.sub();
    switch (p.kind()) {
    case proto::CmdSetDriverStatus:
        // Driver status is set on the addressed device and on the mouse behind it, if any, and
        // gets no answer.
        dev->driverStatus = arg != 0;
        if (mouse)
            mouse->driverStatus = arg != 0;
        return;
    case proto::CmdReadPairStatus: {
        if (role != AsReceiver)
            return;
        const std::uint8_t status = static_cast<std::uint8_t>(dev->pairState);
        emitReport(path, ReportPairStatus, 0, 0, &status, 1);
        return;
    }
    case proto::CmdEnterPairOnlyCid: {
        if (role != AsReceiver)
            return;
        // Starting again while pairing restarts the deadline and replaces the cid.
        dev->pairState = 1;
        dev->pairCid = arg;
        dev->pairDone = Clock::now() + std::chrono::milliseconds(kPairMs);
        const std::uint8_t status = 1;
        emitReport(path, ReportPairStatus, 0, 0, &status, 1);
        return;
    }
    default:
        break;
    }
    // A block write is always answered. Checks run in order: no link, then busy (which uses up one
    // rejectWrites), then length and block index.
    if (p.kind() == proto::CmdWriteBlock) {
        std::uint8_t ack[2] = {p.payload()[0], p.payload()[1]};
        // The block index is little-endian in the first two payload bytes: 0x03, 0x01 gives block
        // 259.
        const int block = p.payload()[0] | (p.payload()[1] << 8);
        std::uint8_t status = proto::StatusOk;
        if (!mouse)
            status = proto::StatusNoLink;
        else if (mouse->rejectWrites > 0) {
            --mouse->rejectWrites;
            status = proto::StatusBusy;
        } else if (p.payloadLength() != 2 + proto::kImageBlockBytes || block >= proto::kImageBlocks)
            status = proto::StatusRefused;
        else {
            // Writes go into the active slot's image only.
            Image &img = mouse->flash[static_cast<std::size_t>(mouse->activeSlot)];
            std::memcpy(img.data() + block * proto::kImageBlockBytes, p.payload() + 2, proto::kImageBlockBytes);
            // dirtyCount_ rises once per mouse, on its first write after its dirty flag was last
            // cleared, and keeps idle() false until the image is saved.
            if (!mouse->dirty) {
                mouse->dirty = true;
                dirtyCount_.fetch_add(1);
            }
        }
        emitAnswer(path, proto::makePacket(proto::AnsWriteAck, p.seq(), status, 0, ack, 2));
        return;
    }
    if (!mouse)
        return; // the mouse does not answer: requests go unanswered
    // All reads below come from the active slot's image.
    const Image &img = mouse->flash[static_cast<std::size_t>(mouse->activeSlot)];
    switch (p.kind()) {
    case proto::CmdReadAllFlash:
        emitReport(path, ReportData, 0, DataFullDump, img.data(), img.size());
        break;
    case proto::CmdReadBattery: {
        const std::uint8_t b[2] = {static_cast<std::uint8_t>(mouse->battery),
                                   mouse->charging ? std::uint8_t(1) : std::uint8_t(0)};
        emitReport(path, ReportBattery, 0, 0, b, 2);
        break;
    }
    case proto::CmdReadConfig: {
        const std::uint8_t s = static_cast<std::uint8_t>(mouse->activeSlot);
        emitReport(path, ReportConfigSlot, 0, 0, &s, 1);
        break;
    }
    case proto::CmdReadCurrentDpi:
        // Byte 2 of the image is the active DPI stage, byte 1 the stage count (see pressDpi) and
        // byte 0 the report rate.
        emitReport(path, ReportData, 0, DataActiveStage, img.data() + 2, 1);
        break;
    case proto::CmdReadDpiLed: {
        std::uint8_t b[kDpiLedPayloadSize] = {};
        // Four bytes from offset 96, padded with zeros to the payload size.
        std::memcpy(b, img.data() + 96, 4);
        emitReport(path, ReportData, 0, DataDpiLed, b, sizeof b);
        break;
    }
    case proto::CmdReadLedBar: {
        std::uint8_t b[kLightBarPayloadSize] = {};
        // Seven bytes from offset 100, padded with zeros to the payload size.
        std::memcpy(b, img.data() + 100, 7);
        emitReport(path, ReportData, 0, DataLightBar, b, sizeof b);
        break;
    }
    case proto::CmdReadReportRate:
        emitReport(path, ReportData, 0, DataReportRate, img.data(), 1);
        break;
    case proto::CmdReadVersion: {
        const std::uint8_t v[2] = {static_cast<std::uint8_t>(mouse->version & 0xFF),
                                   static_cast<std::uint8_t>(mouse->version >> 8)};
        emitReport(path, ReportVersion, 0, 0, v, 2);
        break;
    }
    case proto::CmdSetCurrentConfig: {
        // An out-of-range slot is ignored with no report.
        if (arg >= kConfigSlots)
            break;
        // Re-selecting the current slot still reports it, but neither persists nor raises a status
        // change.
        const bool changed = mouse->activeSlot != arg;
        mouse->activeSlot = arg;
        const std::uint8_t s = arg;
        emitReport(path, ReportConfigSlot, 0, 0, &s, 1);
        if (changed) {
            persist(*mouse);
            emitStatusChange(*mouse, StatusConfig);
        }
        break;
    }
    case proto::CmdSetBatteryOptimize:
        mouse->batteryOptimize = arg != 0;
        persist(*mouse);
        break;
    case proto::CmdClearSetting: {
        // Every slot gets the factory image; unlike factoryReset(), the active slot is kept and
        // the saved file is left alone.
        Image fresh{};
        dump::recordToImage(dump::factoryRecord(), fresh.data());
        for (Image &s : mouse->flash)
            s = fresh;
        persist(*mouse);
        emitReport(path, ReportSettingsCleared, 0, 0, nullptr, 0);
        break;
    }
    default:
        break;
    }
}

// Returns false when no reply is given (unknown path, silent device, or a command not valid for
// the role); true carries the status in the reply, which may be Busy or Refused. Armed cuts and
// losses apply only to send().
bool SimTransport::transact(const std::string &path, const proto::Packet &req, proto::Packet *reply)
{
    // The request is counted even when no reply comes.
    pktTo_.fetch_add(1, std::memory_order_relaxed);
    bytesTo_.fetch_add(proto::kPacketBytes, std::memory_order_relaxed);
    // A question's answer takes the link's round trip too.
    if (const int roundTrip = roundTripMs_.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(roundTrip));
    std::lock_guard<std::mutex> lk(m_);
    Role role = None;
    SimDevice *dev = resolve(path, &role);
    if (!dev || dev->answerNothing)
        return false;
    std::uint8_t out[proto::kMaxPayload] = {};
    int outLen = 0;
    std::uint8_t status = proto::StatusOk;
    const std::uint8_t *in = req.payload();
    const int inLen = req.payloadLength();
    SimDevice *mouse = mouseBehind(path);
    const bool receiver = role == AsReceiver;
    // Uses up one rejectWrites and sets Busy; a rejected write still gets a reply.
    auto takeWrite = [&]() {
        if (dev->rejectWrites > 0) {
            --dev->rejectWrites;
            status = proto::StatusBusy;
            return false;
        }
        return true;
    };
    // The receiver's own records (LED information, light bar, indicator
    // LEDs): read back whole, written whole when the length is the record's.
    struct RecordPlace
    {
        void *at;
        int size;
    };
    // Any command other than the LED and bar ones maps to the indicator LEDs, which covers
    // CmdGetIndicator and CmdSetIndicator.
    auto receiverRecord = [&](std::uint8_t command) -> RecordPlace {
        switch (command) {
        case proto::CmdGetDongleRgb:
        case proto::CmdSetDongleRgb:
            return {&dev->rgb, static_cast<int>(sizeof dev->rgb)};
        case proto::CmdGetBarMode:
        case proto::CmdSetBarMode:
            return {&dev->bar, static_cast<int>(sizeof dev->bar)};
        default:
            return {&dev->leds, static_cast<int>(sizeof dev->leds)};
        }
    };
    bool devicesChanged = false;
    switch (req.kind()) {
    case proto::CmdGetInfo: {
        if (role == AsBoot)
            return false;
        ++dev->idAsked;
        // With idAnswersAfter 3, the first two calls answer cid and mid as 0 and the third and
        // later calls answer the real ones.
        const bool answers = dev->idAsked >= dev->idAnswersAfter;
        out[0] = answers ? dev->cid : 0;
        out[1] = answers ? dev->mid : 0;
        out[2] = static_cast<std::uint8_t>(receiver ? linkCodeOfKind(dev->kind) : 2);
        outLen = 3;
        break;
    }
    case proto::CmdGetAttribute: {
        UsbDeviceAttribute a{};
        a.size = 12;
        a.vendorId = dev->vid;
        // Also answered in boot mode, with kBootPid and version 0.
        a.productId = role == AsBoot ? kBootPid : dev->pid;
        a.interfaceNumber = 1;
        a.version = role == AsBoot ? 0 : dev->version;
        std::memcpy(out, &a, sizeof a);
        outLen = sizeof a;
        break;
    }
    case proto::CmdGetOnlineAddress: {
        if (role == AsBoot)
            return false;
        UsbAddressInfo info{};
        info.vendorId = dev->vid;
        info.productId = dev->pid;
        info.linkCode = static_cast<unsigned char>(receiver ? linkCodeOfKind(dev->kind) : 2);
        // 1 when a mouse is reachable over this path.
        info.online = mouse ? 1 : 0;
        std::memcpy(info.receiverId, dev->receiverId.data(), 3);
        std::memcpy(out, &info, sizeof info);
        outLen = sizeof info;
        break;
    }
    case proto::CmdGetVersion:
        // The version of the mouse behind the path, little-endian; without a reachable mouse there
        // is no reply.
        if (!mouse)
            return false;
        out[0] = static_cast<std::uint8_t>(mouse->version & 0xFF);
        out[1] = static_cast<std::uint8_t>(mouse->version >> 8);
        outLen = 2;
        break;
    case proto::CmdGetSlaveVersion:
        if (!receiver)
            return false;
        // The receiver's own version, little-endian.
        out[0] = static_cast<std::uint8_t>(dev->version & 0xFF);
        out[1] = static_cast<std::uint8_t>(dev->version >> 8);
        outLen = 2;
        break;
    case proto::CmdGetDongleRgb:
    case proto::CmdGetBarMode:
    case proto::CmdGetIndicator: {
        if (!receiver)
            return false;
        const RecordPlace record = receiverRecord(req.kind());
        std::memcpy(out, record.at, static_cast<std::size_t>(record.size));
        outLen = record.size;
        break;
    }
    case proto::CmdSetDongleRgb:
    case proto::CmdSetBarMode:
    case proto::CmdSetIndicator: {
        const RecordPlace record = receiverRecord(req.kind());
        // The payload must be exactly the record's size, otherwise there is no reply.
        if (!receiver || inLen != record.size)
            return false;
        if (takeWrite()) {
            std::memcpy(record.at, in, static_cast<std::size_t>(record.size));
            persist(*dev);
        }
        break;
    }
    case proto::CmdGetLongRange:
        if (!receiver)
            return false;
        out[0] = dev->longRange ? 1 : 0;
        outLen = 1;
        break;
    case proto::CmdSetLongRange:
        if (!receiver)
            return false;
        if (takeWrite()) {
            dev->longRange = req.sub() != 0;
            persist(*dev);
        }
        break;
    case proto::CmdSetDongleId:
        // Accepted only over a mouse's cable and only with at least three payload bytes.
        if (role != AsCable || inLen < 3)
            return false;
        if (takeWrite()) {
            // The pairing record carries the receiver's ID last byte first;
            // the mouse keeps it in the order the receiver reports it.
            dev->receiverId = {{in[2], in[1], in[0]}};
            // The pairing is recomputed from the stored ID: the last receiver with an equal ID
            // wins, and none leaves the mouse unpaired.
            dev->pairedTo.clear();
            for (const SimDevice &r : devices_)
                if (r.type == SimDevice::Receiver && r.receiverId == dev->receiverId)
                    dev->pairedTo = r.id;
            persist(*dev);
        }
        break;
    case proto::CmdEnterBoot:
        // A device already in boot mode gets an Ok reply and no change.
        if (role == AsBoot)
            break;
        dev->bootMode = true;
        dev->flashActive = false;
        persist(*dev);
        // The device's path becomes its boot path, so the change sink fires.
        devicesChanged = true;
        break;
    case proto::CmdFlashBegin: {
        // Payload: 4-byte little-endian total, then target, cid and mid, then a 4-byte
        // little-endian version.
        if (role != AsBoot || inLen < 11)
            return false;
        const std::uint32_t total = static_cast<std::uint32_t>(in[0] | (in[1] << 8) | (in[2] << 16))
                                    | (static_cast<std::uint32_t>(in[3]) << 24);
        const std::uint8_t target = in[4], cid = in[5], mid = in[6];
        const std::uint32_t version = static_cast<std::uint32_t>(in[7] | (in[8] << 8) | (in[9] << 16))
                                      | (static_cast<std::uint32_t>(in[10]) << 24);
        const std::uint8_t mine = dev->type == SimDevice::Receiver ? kTargetReceiver : kTargetMouse;
        // A refusal leaves any flash session already running untouched.
        if (target != mine || cid != dev->cid || mid != dev->mid || total == 0) {
            status = proto::StatusRefused;
            break;
        }
        dev->flashActive = true;
        dev->flashTotal = total;
        dev->flashReceived = 0;
        // Only the low 16 bits of the version are kept: bytes 0x34, 0x12, 0, 0 give 0x1234.
        dev->flashVersion = static_cast<std::uint16_t>((((version >> 8) & 0xFF) << 8) | (version & 0xFF));
        dev->flashStart = Clock::now();
        break;
    }
    case proto::CmdFlashChunk: {
        // Payload: 4-byte little-endian offset, then the chunk data.
        if (role != AsBoot || inLen < 4)
            return false;
        if (!dev->flashActive) {
            status = proto::StatusRefused;
            break;
        }
        // Writing flash takes time: the device is busy until its share of
        // the whole flash time has passed.
        const auto due = dev->flashStart
                         + std::chrono::milliseconds(static_cast<long long>(flashMs_) * dev->flashReceived
                                                     / std::max<std::uint32_t>(1, dev->flashTotal));
        if (Clock::now() < due) {
            status = proto::StatusBusy;
            break;
        }
        const std::uint32_t offset = static_cast<std::uint32_t>(in[0] | (in[1] << 8) | (in[2] << 16))
                                     | (static_cast<std::uint32_t>(in[3]) << 24);
        const std::uint32_t n = static_cast<std::uint32_t>(inLen - 4);
        // Chunks must arrive in order and fit in the total; a gap, a repeat or an overrun refuses
        // the chunk and ends the session.
        if (offset != dev->flashReceived || offset + n > dev->flashTotal) {
            status = proto::StatusRefused;
            dev->flashActive = false;
            break;
        }
        const int percentAfter = static_cast<int>(100ull * (offset + n) / dev->flashTotal);
        // With failFlashAt 50 and total 1000, the chunk ending at byte 500 reaches 50% and is
        // refused, ending the session; a negative value disables this.
        if (dev->failFlashAt >= 0 && percentAfter >= dev->failFlashAt) {
            status = proto::StatusRefused;
            dev->flashActive = false;
            break;
        }
        dev->flashReceived = offset + n;
        break;
    }
    case proto::CmdFlashFinish:
        if (role != AsBoot)
            return false;
        // Finishing needs every announced byte; the device then adopts the flashed version and
        // returns to its normal path.
        if (!dev->flashActive || dev->flashReceived != dev->flashTotal) {
            status = proto::StatusRefused;
            break;
        }
        dev->flashActive = false;
        dev->version = dev->flashVersion;
        dev->bootMode = false;
        persist(*dev);
        devicesChanged = true;
        break;
    default:
        // Unknown commands get no reply and are not counted as answered.
        return false;
    }
    pktFrom_.fetch_add(1, std::memory_order_relaxed);
    bytesFrom_.fetch_add(proto::kPacketBytes, std::memory_order_relaxed);
    if (reply)
        *reply = proto::makePacket(req.kind(), req.seq(), status, req.sub(), out, outLen);
    // Announcing after each answered request lets flag changes such as boot mode reach the sinks.
    announce(devicesChanged);
    return true;
}

TransportCounters SimTransport::counters() const
{
    TransportCounters c;
    // Each counter is loaded separately, so the four values are not one snapshot.
    c.packetsToDevice = pktTo_.load();
    c.bytesToDevice = bytesTo_.load();
    c.packetsFromDevice = pktFrom_.load();
    c.bytesFromDevice = bytesFrom_.load();
    return c;
}

void SimTransport::resetCounters()
{
    pktTo_ = 0;
    bytesTo_ = 0;
    pktFrom_ = 0;
    bytesFrom_ = 0;
}

// ---------------------------------------------------------------------------
// Control
// ---------------------------------------------------------------------------
bool SimTransport::control(const QString &id, const std::function<bool(SimDevice &)> &fn)
{
    // fn runs under m_ and must not call methods that lock m_; the announce follows whatever fn
    // returns, so its changes always reach the sinks.
    std::lock_guard<std::mutex> lk(m_);
    SimDevice *d = find(id);
    if (!d)
        return false;
    const bool ok = fn(*d);
    announce(true);
    return ok;
}

bool SimTransport::inspect(const QString &id, const std::function<void(const SimDevice &)> &fn) const
{
    // Read-only access under m_; nothing is announced.
    std::lock_guard<std::mutex> lk(m_);
    const SimDevice *d = find(id);
    if (!d)
        return false;
    fn(*d);
    return true;
}

QStringList SimTransport::ids() const
{
    std::lock_guard<std::mutex> lk(m_);
    QStringList out;
    for (const SimDevice &d : devices_)
        out << d.id;
    return out;
}

QString SimTransport::pathOf(const QString &id) const
{
    std::lock_guard<std::mutex> lk(m_);
    const SimDevice *d = find(id);
    // Unknown and unplugged devices give an empty path; otherwise the path follows the same rules
    // as enumerate().
    if (!d || !d->plugged)
        return QString();
    if (d->bootMode)
        return "sim/" + d->id + "/boot";
    return QString::fromStdString(normalPath(*d));
}

void SimTransport::setFlashDuration(int ms)
{
    std::lock_guard<std::mutex> lk(m_);
    // Also affects a session in progress, because each chunk's pacing is computed from the current
    // value.
    flashMs_ = std::max(0, ms);
}

// A button pressed on the mouse wakes it. Returns the mouse, or null when
// the id names no mouse. Called with m_ held.
SimDevice *SimTransport::pressButtonOn(const QString &id)
{
    SimDevice *m = find(id);
    if (!m || m->type != SimDevice::Mouse)
        return nullptr;
    // Waking can put a receiver online, which reaches the online sink only.
    m->awake = true;
    announce(false);
    return m;
}

bool SimTransport::pressDpi(const QString &id, int step)
{
    std::lock_guard<std::mutex> lk(m_);
    SimDevice *m = pressButtonOn(id);
    if (!m)
        return false;
    Image &img = m->flash[static_cast<std::size_t>(m->activeSlot)];
    // The stage count in byte 1 is clamped to 1..8 and the stage wraps both ways: with 4 stages,
    // stage 3 plus 1 gives 0, and stage 0 minus 1 gives ((-1) % 4 + 4) % 4 = 3.
    const int count = std::max(1, std::min<int>(8, img[1]));
    int stage = img[2] % count;
    stage = ((stage + step) % count + count) % count;
    img[2] = static_cast<std::uint8_t>(stage);
    persist(*m);
    emitStatusChange(*m, StatusDpiStage);
    return true;
}

bool SimTransport::pressSlot(const QString &id)
{
    std::lock_guard<std::mutex> lk(m_);
    SimDevice *m = pressButtonOn(id);
    if (!m)
        return false;
    // Cycles through the slots, wrapping after the last one.
    m->activeSlot = (m->activeSlot + 1) % kConfigSlots;
    persist(*m);
    const std::uint8_t s = static_cast<std::uint8_t>(m->activeSlot);
    const std::string path = reportPath(*m);
    emitReport(path, ReportConfigSlot, 0, 0, &s, 1);
    emitStatusChange(*m, StatusConfig);
    return true;
}

bool SimTransport::pressRate(const QString &id)
{
    std::lock_guard<std::mutex> lk(m_);
    SimDevice *m = pressButtonOn(id);
    if (!m)
        return false;
    static const std::uint8_t rates[4] = {8, 4, 2, 1};
    Image &img = m->flash[static_cast<std::size_t>(m->activeSlot)];
    int i = 0;
    // Rates cycle 8, 4, 2, 1 and back to 8; a value not in the list leaves i at 4 and becomes
    // rates[1], which is 4.
    while (i < 4 && rates[i] != img[0])
        ++i;
    img[0] = rates[(i + 1) % 4];
    persist(*m);
    emitStatusChange(*m, StatusReportRate);
    return true;
}

bool SimTransport::battery(const QString &id, int level, bool charging)
{
    std::lock_guard<std::mutex> lk(m_);
    SimDevice *m = find(id);
    // Accepts 0..100; it neither wakes the mouse nor persists, and raises a status change only
    // when level or charging differs.
    if (!m || m->type != SimDevice::Mouse || level < 0 || level > 100)
        return false;
    const bool changed = m->battery != level || m->charging != charging;
    m->battery = level;
    m->charging = charging;
    if (changed)
        emitStatusChange(*m, StatusBattery);
    return true;
}

bool SimTransport::receiverLedButton(const QString &id)
{
    std::lock_guard<std::mutex> lk(m_);
    SimDevice *r = find(id);
    if (!r || r->type != SimDevice::Receiver || !r->plugged || r->bootMode || r->answerNothing)
        return false;
    // Cycles 1, 2, 3, 1; a stored 0 gives 1.
    r->rgb.ledInfoChoice = static_cast<unsigned char>(r->rgb.ledInfoChoice % 3 + 1);
    persist(*r);
    emitReport(normalPath(*r), ReportReceiverLed, 0, 0, &r->rgb.ledInfoChoice, 1);
    return true;
}

bool SimTransport::longRangeOff(const QString &id)
{
    std::lock_guard<std::mutex> lk(m_);
    SimDevice *r = find(id);
    if (!r || r->type != SimDevice::Receiver || !r->plugged || r->bootMode || r->answerNothing)
        return false;
    r->longRange = false;
    persist(*r);
    // Byte 0 stays zero, bytes 1 to 3 carry the receiver ID, and the rest stays zero.
    std::uint8_t payload[kLongRangeOffPayloadSize] = {};
    std::memcpy(payload + 1, r->receiverId.data(), 3);
    emitReport(normalPath(*r), ReportLongRangeOff, 0, 0, payload, sizeof payload);
    return true;
}

bool SimTransport::factoryReset(const QString &id)
{
    std::lock_guard<std::mutex> lk(m_);
    SimDevice *d = find(id);
    if (!d)
        return false;
    // The saved flash file is removed, so the factory image is what the device has until it is
    // written again.
    QFile::remove(flashFile(d->id));
    Image fresh{};
    dump::recordToImage(dump::factoryRecord(), fresh.data());
    for (Image &s : d->flash)
        s = fresh;
    d->activeSlot = 0;
    // Leaving boot mode can move the device back to its normal path, hence announce(true); the
    // device need not be plugged.
    d->bootMode = false;
    announce(true);
    return true;
}

} // namespace sim
} // namespace hidusb
