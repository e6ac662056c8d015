/*
 * Runs a simulated HID transport loaded from a JSON scenario and talks to one session device at a
 * time through it, on a set of worker threads. A record goes out block by block, and each block
 * keeps a queue of writes not yet answered. The packet thread matches write acknowledgements to
 * those queues by sequence number, resends once what seems lost, assembles reports and updates the
 * library's picture of the device image. Whole reports then pass to the report thread, which hands
 * them to the session callback, while separate threads run notifications, firmware upgrade jobs
 * and the write watches. sessionM_ guards the image picture and imageCv_ wakes anyone waiting on
 * it; stop() joins every thread before clearing state, and start() must follow it before the
 * library is used again.
 */
#include "platform/hidusb/library.h"

#include "platform/hidusb/firmwareimage.h"

#include "platform/hidusb/dumpformat.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <limits>

namespace hidusb {

namespace {

// Set at the start of each of the library's own thread loops; journal entries and
// onLibraryThread() use it to tell library threads from callers' threads.
thread_local bool tlLibraryThread = false;
// While the watch thread tells a send that its writes moved: their blocks.
thread_local const std::vector<int> *tlMovedBlocks = nullptr;
// The journal holds at most this many entries; pushing one more drops the oldest.
constexpr std::size_t kJournalLimit = 20000;
// When a block's queue already holds this many unanswered writes, send() forgets them and the
// block's confirmed copy before queuing the next.
constexpr std::size_t kInflightLimit = 16;
// How often the packet thread looks for writes that went unanswered.
constexpr std::chrono::milliseconds kUnansweredLook{2};

// Prefers the scenario the environment names; when that fails with an error it warns and uses the
// default devices. An empty result with no error also falls back to the default, without a
// warning.
QByteArray startScenario()
{
    QString error;
    const QByteArray json = sim::environmentScenario(&error);
    if (!json.isEmpty())
        return json;
    if (!error.isEmpty())
        qWarning("VELMORAX_DEVICES: scenario %s not used (%s); using the default devices",
                 qgetenv("VELMORAX_DEVICES").constData(), qPrintable(error));
    return sim::defaultScenario();
}

} // namespace

bool onLibraryThread()
{
    return tlLibraryThread;
}

Library &Library::instance()
{
    // Created on first use and never destroyed: callbacks may still be
    // running on its threads while the process ends.
    static Library *library = [] {
        auto *created = new Library();
        // Registers shutdown() to run when the Qt application object is torn down; it only halts
        // the transport and joins no thread.
        qAddPostRoutine([] { Library::instance().shutdown(); });
        return created;
    }();
    return *library;
}

Library::Library()
{
    // The scenario is loaded before start(), because start() parses scenario_.
    scenario_ = startScenario();
    start();
}

void Library::start()
{
    std::vector<sim::SimDevice> devices;
    int flashMs = 3000;
    QString error;
    // A scenario that no longer parses is replaced by the default one, so the transport is always
    // given a device list.
    if (!sim::parseScenario(scenario_, &devices, &flashMs, &error)) {
        scenario_ = sim::defaultScenario();
        sim::parseScenario(scenario_, &devices, &flashMs, &error);
    }
    transport_.reset(new sim::SimTransport());
    transport_->load(std::move(devices), flashMs);
    // The quit flags are cleared before any thread starts, so no loop sees a leftover flag from an
    // earlier stop() and exits at once.
    quit_ = false;
    noteQuit_ = false;
    upQuit_ = false;
    // Packets go to onPacket, device-list changes to onChange and online tables to onOnline; these
    // may run before the threads below exist, since they only queue items under locks.
    transport_->setSinks([this](const std::string &path, const proto::Packet &p) { onPacket(path, p); },
                         [this]() { onChange(); },
                         [this](const std::unordered_map<std::string, bool> &t) { onOnline(t); });
    packetThread_ = std::thread([this] { packetLoop(); });
    reportThread_ = std::thread([this] { reportLoop(); });
    noteThread_ = std::thread([this] { notifyLoop(); });
    upThread_ = std::thread([this] { upgradeLoop(); });
    {
        std::lock_guard<std::mutex> lk(sessionM_);
        // watchQuit_ is kept under sessionM_ because watchLoop tests it while holding that mutex.
        watchQuit_ = false;
    }
    watchThread_ = std::thread([this] { watchLoop(); });
}

// Halts the transport only; the threads keep running, which is why the instance is never
// destroyed.
void Library::shutdown()
{
    if (transport_)
        transport_->halt();
}

void Library::stop()
{
    // Releases a held resend and drops a pending send hook first, so a packet thread parked in
    // waitWhileResendHeld can reach its quit check.
    holdResends(false);
    beforeNextSend(nullptr);
    {
        std::lock_guard<std::mutex> lk(inM_);
        // Each quit flag is set under the mutex its loop waits on, so the notify that follows
        // cannot be missed between the loop's check and its wait.
        quit_ = true;
    }
    inCv_.notify_all();
    outCv_.notify_all();
    {
        std::lock_guard<std::mutex> lk(noteM_);
        noteQuit_ = true;
    }
    noteCv_.notify_all();
    {
        std::lock_guard<std::mutex> lk(upM_);
        upQuit_ = true;
    }
    upCv_.notify_all();
    {
        std::lock_guard<std::mutex> lk(sessionM_);
        watchQuit_ = true;
    }
    imageCv_.notify_all();
    // The watch thread goes first; on its way out it tells every remaining watch that its write
    // failed.
    if (watchThread_.joinable())
        watchThread_.join();
    if (packetThread_.joinable())
        packetThread_.join();
    if (reportThread_.joinable())
        reportThread_.join();
    if (noteThread_.joinable())
        noteThread_.join();
    if (upThread_.joinable())
        upThread_.join();
    // The transport is dropped only after every thread that calls into it has been joined.
    transport_.reset();
    {
        // State is cleared after the joins, so nothing refills it; a later start() begins with
        // empty queues and no callbacks.
        std::lock_guard<std::mutex> lk(inM_);
        inbound_.clear();
        outbound_.clear();
        assemblers_.clear();
        takingIn_ = false;
        delivering_ = false;
        checkUnanswered_ = false;
        lookingForLost_ = false;
        notTakenIn_ = 0;
    }
    {
        std::lock_guard<std::mutex> lk(sessionM_);
        sessionPath_.clear();
        callback_ = nullptr;
        resetImageLocked();
        awaitingRead_ = false;
        watches_.clear();
        answers_.clear();
    }
    {
        std::lock_guard<std::mutex> lk(noteM_);
        noteCallback_ = nullptr;
        onlineChanged_ = false;
        noteInitial_ = noteChange_ = noteCalling_ = false;
    }
    {
        std::lock_guard<std::mutex> lk(upM_);
        jobs_.clear();
        upBusy_ = false;
    }
    {
        std::lock_guard<std::mutex> lk(onlineM_);
        online_.clear();
    }
}

void Library::restart()
{
    // scenario_ survives the stop, so start() brings back the devices of the last scenario loaded.
    stop();
    start();
}

bool Library::loadScenario(const QByteArray &json, QString *error)
{
    std::vector<sim::SimDevice> devices;
    int flashMs = 3000;
    // A scenario that does not parse changes nothing: the old scenario and devices stay.
    if (!sim::parseScenario(json, &devices, &flashMs, error))
        return false;
    scenario_ = json;
    transport_->load(std::move(devices), flashMs);
    {
        std::lock_guard<std::mutex> lk(sessionM_);
        // The image picture described devices that were just replaced, so it is forgotten; the
        // threads keep running.
        resetImageLocked();
        // A configuration an earlier device reported switching to says
        // nothing of the devices loaded now.
        awaitingRead_ = false;
    }
    // Waiters in confirmed() and the watch thread re-evaluate against the emptied picture.
    imageCv_.notify_all();
    return true;
}

QByteArray Library::scenario() const
{
    return scenario_;
}

// ---------------------------------------------------------------------------
// Journal
// ---------------------------------------------------------------------------
void Library::journal(const char *function, const char *path, const QString &arguments, const QString &result)
{
    // Returns at once when journalling is off; the flag is read without taking journalM_.
    if (!journalOn_.load(std::memory_order_relaxed))
        return;
    sim::JournalEntry e = journalEntry(function, path, arguments);
    e.result = result;
    std::lock_guard<std::mutex> lk(journalM_);
    pushJournalLocked(std::move(e));
}

sim::JournalEntry Library::journalEntry(const char *function, const char *path, const QString &arguments)
{
    sim::JournalEntry e;
    e.function = QString::fromLatin1(function);
    // A null path leaves the entry's path empty.
    if (path)
        e.path = QString::fromLocal8Bit(path);
    e.arguments = arguments;
    // Tags the entry by the calling thread: one of the library's own loops, or anyone else.
    e.thread = tlLibraryThread ? QStringLiteral("library") : QStringLiteral("caller");
    return e;
}

void Library::pushJournalLocked(sim::JournalEntry entry)
{
    // journalPushed_ counts every entry ever pushed, not the current size, so it serves as a
    // 1-based place number that stays valid while old entries drop off the front. The caller holds
    // journalM_.
    journal_.push_back(std::move(entry));
    if (journal_.size() > kJournalLimit)
        journal_.pop_front();
    ++journalPushed_;
}

std::uint64_t Library::journalPlace(const char *function, const char *path, const QString &arguments)
{
    // Pushes an entry with no result yet and returns its place for journalResult; 0 when
    // journalling is off, which journalResult ignores.
    if (!journalOn_.load(std::memory_order_relaxed))
        return 0;
    sim::JournalEntry e = journalEntry(function, path, arguments);
    std::lock_guard<std::mutex> lk(journalM_);
    pushJournalLocked(std::move(e));
    return journalPushed_;
}

void Library::journalResult(std::uint64_t place, const QString &result)
{
    if (place == 0)
        return;
    std::lock_guard<std::mutex> lk(journalM_);
    // Entries before `journal_.front()` were dropped (or cleared).
    const std::uint64_t first = journalPushed_ - journal_.size() + 1;
    if (place >= first && place <= journalPushed_)
        journal_[static_cast<std::size_t>(place - first)].result = result;
}

QVector<sim::JournalEntry> Library::journalEntries() const
{
    std::lock_guard<std::mutex> lk(journalM_);
    return QVector<sim::JournalEntry>(journal_.begin(), journal_.end());
}

void Library::clearJournal()
{
    std::lock_guard<std::mutex> lk(journalM_);
    // journalPushed_ is left as it is, so places handed out before the clear fall below the
    // computed first and are ignored.
    journal_.clear();
}

// ---------------------------------------------------------------------------
// Online table
// ---------------------------------------------------------------------------
void Library::onOnline(const std::unordered_map<std::string, bool> &table)
{
    std::string session;
    {
        std::lock_guard<std::mutex> lk(sessionM_);
        // The session path is copied and sessionM_ released before onlineM_ is taken, so the two
        // are not held together here.
        session = sessionPath_;
    }
    bool changed = false;
    bool turned = false;
    {
        std::lock_guard<std::mutex> lk(onlineM_);
        const auto onlineIn = [&session](const std::unordered_map<std::string, bool> &t) {
            const auto it = t.find(session);
            return it != t.end() && it->second;
        };
        // Whether the session device's online state flipped; a path missing from a table counts as
        // offline. Example: session "a", online_ {a: true}, table {} gives true against false, so
        // it turned.
        turned = !session.empty() && onlineIn(online_) != onlineIn(table);
        for (const auto &entry : table) {
            const auto it = online_.find(entry.first);
            // A change is a path whose value differs, a new path reported online, or (below) an
            // online path that disappeared; a new path reported offline, or an offline path
            // dropping out, is no change.
            changed = changed || (it == online_.end() ? entry.second : it->second != entry.second);
        }
        for (const auto &entry : online_)
            changed = changed || (entry.second && table.find(entry.first) == table.end());
        online_ = table;
    }
    if (turned) {
        // The transport tells it from the thread that hands the packets
        // over: queued among them, the turn stands where it happened, after
        // every answer the device gave before it.
        {
            std::lock_guard<std::mutex> lk(inM_);
            Inbound turn;
            // A turn item carries no packet; packetLoop counts it into onlineTurns_ in its place
            // among the packets.
            turn.turn = true;
            inbound_.push_back(std::move(turn));
        }
        inCv_.notify_one();
    }
    // A mouse that went silent or came back may have dropped writes.
    doubtInFlight();
    if (changed) {
        {
            std::lock_guard<std::mutex> lk(noteM_);
            // Set only when a callback is registered, so a change nobody listened for is not
            // replayed to a callback set later.
            onlineChanged_ = onlineCallback_ != nullptr;
        }
        noteCv_.notify_all();
    }
}

void Library::setOnlineCallback(UsbOnlineCallback callback)
{
    std::lock_guard<std::mutex> lk(noteM_);
    // The pending flag is cleared so a new callback is not called for a change that happened
    // before it was set.
    onlineCallback_ = callback;
    onlineChanged_ = false;
}

bool Library::online(const char *path) const
{
    // A null path, like a path never reported, counts as offline.
    if (!path)
        return false;
    std::lock_guard<std::mutex> lk(onlineM_);
    const auto it = online_.find(path);
    return it != online_.end() && it->second;
}

// ---------------------------------------------------------------------------
// Session
// ---------------------------------------------------------------------------
void Library::resetImageLocked()
{
    // Forgets everything known of the device image: confirmed blocks, writes in flight, last
    // writes and asked record reads. Unlike moveInFlightLocked it records no Moved answer, so a
    // watch whose write vanishes here ends as Failed.
    confirmedValid_.fill(false);
    for (auto &q : inflight_)
        q.clear();
    // Writes of another configuration or session say nothing about a
    // record read from now on.
    for (LastWrite &w : lastWrite_)
        w.valid = false;
    recordReadsAsked_.clear();
}

void Library::noteRecordReadLocked()
{
    // A read a silent device never answered stays on the list and makes
    // the next answer count as older than it is: at worst a record is
    // asked for once more. Only the last few reads are kept, so such
    // leftovers cannot pile up over a long session.
    constexpr std::size_t kReadsKept = 4;
    // At most four reads are kept; asking a fifth drops the oldest.
    if (recordReadsAsked_.size() >= kReadsKept)
        recordReadsAsked_.pop_front();
    // Each read gets the next number and the count of writes sent so far, so handedRecordOutdated
    // can tell which writes came after it was asked.
    recordReadsAsked_.push_back(AskedRead{++lastReadNumber_, writesSent_});
}

void Library::noteWriteLocked(int block, const InFlight &write)
{
    // The block index must be in range; the newest write's order and data replace the block's
    // previous last write.
    LastWrite &last = lastWrite_[static_cast<std::size_t>(block)];
    last.order = write.order;
    last.data = write.data;
    last.valid = true;
}

bool Library::startSession(const std::string &path, UsbReportCallback callback)
{
    bool exists = false;
    // The session is set whether or not the path is enumerated; the return value only says whether
    // it was.
    for (const UsbDeviceEntry &e : transport_->enumerate())
        exists = exists || e.path == path;
    {
        std::lock_guard<std::mutex> lk(sessionM_);
        // Starting a session again on the same path keeps the image picture; another path starts
        // it empty.
        if (path != sessionPath_)
            resetImageLocked();
        sessionPath_ = path;
        callback_ = callback;
    }
    imageCv_.notify_all();
    return exists;
}

void Library::exitSession()
{
    {
        std::lock_guard<std::mutex> lk(sessionM_);
        // Clearing the path makes send(), sendToSession() and confirmationLocked() refuse, and
        // observe() and deliver() drop reports, until a new session starts.
        sessionPath_.clear();
        callback_ = nullptr;
        resetImageLocked();
    }
    imageCv_.notify_all();
}

bool Library::sendToSession(std::uint8_t command, std::uint8_t arg, std::uint64_t *readNumber)
{
    if (readNumber)
        *readNumber = 0;
    bool sent = false;
    {
        std::lock_guard<std::mutex> lk(sessionM_);
        if (sessionPath_.empty())
            return false;
        if (command == proto::CmdSetCurrentConfig || command == proto::CmdClearSetting) {
            // The next record goes whole; earlier writes' answers speak of
            // the old one, and a write still on its way lands in the new one.
            moveInFlightLocked();
            // A record read asked for before this command is answered with
            // the old configuration, also one already on its way to the
            // program: counted as a write, the command makes it outdated.
            // The reads stay on the list to be recognised.
            const std::deque<AskedRead> readsAsked = recordReadsAsked_;
            // resetImageLocked empties the read list, so it is saved above and put back here.
            resetImageLocked();
            recordReadsAsked_ = readsAsked;
            // The command takes a write order number of its own. Any read asked before it has
            // writesBefore below configChangedAt_ and counts as outdated; a read asked after it
            // has writesBefore at least as large and does not.
            configChangedAt_ = ++writesSent_;
        }
        sent = transport_->send(sessionPath_, proto::makePacket(command, seq_++, 0, arg));
        // Only a read that the transport accepted goes on the list and gets a number.
        if (sent && command == proto::CmdReadAllFlash) {
            noteRecordReadLocked();
            if (readNumber)
                *readNumber = lastReadNumber_;
        }
    }
    // Wakes confirmed() and the watch thread, which may now see writes moved or an emptied
    // picture.
    imageCv_.notify_all();
    return sent;
}

bool Library::update(const FlashDataMap &record)
{
    // A plain whole-record send with no watch.
    return send(record, nullptr);
}

bool Library::send(const FlashDataMap &record, Watch *watch, SendScope scope, const FlashDataMap *from)
{
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lk(holdM_);
        // A hook set by beforeNextSend is taken and cleared under holdM_ and then run once,
        // outside every lock.
        hook.swap(beforeSend_);
    }
    if (hook)
        hook();
    std::uint8_t image[dump::kImageSize];
    // A record that cannot be encoded sends nothing and returns false before any lock is taken.
    if (!dump::recordToImage(record, image))
        return false;
    // The blocks the change sets; a record it was made on that cannot be
    // encoded says nothing, and every block is looked at.
    bool changed[proto::kImageBlocks];
    const bool *only = nullptr;
    // Under Changes with a base record that encodes, only blocks differing from that base are
    // considered; otherwise only stays null and every block is looked at.
    if (scope == SendScope::Changes && from) {
        std::uint8_t base[dump::kImageSize];
        if (dump::recordToImage(*from, base)) {
            for (int b = 0; b < proto::kImageBlocks; ++b)
                changed[b] = std::memcmp(image + b * proto::kImageBlockBytes, base + b * proto::kImageBlockBytes,
                                         proto::kImageBlockBytes)
                             != 0;
            only = changed;
        }
    }
    // A waiter for an earlier record learns at once that this one follows it.
    struct WakeWaiters
    {
        // Its destructor notifies imageCv_ on every return from here on, early false returns
        // included; declared before lk, it runs after lk has released sessionM_.
        std::condition_variable &cv;
        ~WakeWaiters() { cv.notify_all(); }
    } wake{imageCv_};
    std::unique_lock<std::mutex> lk(sessionM_);
    if (sessionPath_.empty())
        return false;
    // What the device holds now is another configuration than the one the
    // record was made from: sent now, its blocks would overwrite it.
    if (awaitingRead_)
        return false;
    // A block this session has never written, or whose picture was reset since, is never sent
    // under Repairs.
    if (scope == SendScope::Repairs) {
        // Only where this session's last write of a block differs from the
        // record: what the device reported or was read with since is its
        // own, and newer than a copy the caller may not have heard of yet.
        for (int b = 0; b < proto::kImageBlocks; ++b) {
            const LastWrite &last = lastWrite_[static_cast<std::size_t>(b)];
            changed[b] =
                last.valid
                && std::memcmp(last.data.data(), image + b * proto::kImageBlockBytes, proto::kImageBlockBytes) != 0;
        }
        only = changed;
    }
    std::uint64_t sent = 0;
    bool ok = true;
    // The loop stops at the first send the transport refuses; blocks written before it stay queued
    // and watched by nobody.
    for (int b = 0; b < proto::kImageBlocks && ok; ++b) {
        if (only && !only[b])
            continue;
        const std::uint8_t *data = image + b * proto::kImageBlockBytes;
        auto &queue = inflight_[static_cast<std::size_t>(b)];
        // On the device (or on its way there over a working link) already.
        const std::uint8_t *held = nullptr;
        // An untrusted last write counts as not held, so the same data is sent again; with an
        // empty queue the confirmed copy, if valid, is what the device holds.
        if (!queue.empty()) {
            if (queue.back().trusted)
                held = queue.back().data.data();
        } else if (confirmedValid_[static_cast<std::size_t>(b)]) {
            held = confirmed_[static_cast<std::size_t>(b)].data();
        }
        if (held && std::memcmp(held, data, proto::kImageBlockBytes) == 0)
            continue;
        std::uint8_t payload[2 + proto::kImageBlockBytes];
        // The payload is the block index as two little-endian bytes, then the block's bytes.
        payload[0] = static_cast<std::uint8_t>(b & 0xFF);
        payload[1] = static_cast<std::uint8_t>(b >> 8);
        std::memcpy(payload + 2, data, proto::kImageBlockBytes);
        // The sequence number is kept as 8 bits; acknowledge matches answers only against the
        // queue of the block the answer names.
        const std::uint8_t seq = seq_++;
        ok =
            transport_->send(sessionPath_, proto::makePacket(proto::CmdWriteBlock, seq, 0, 0, payload, sizeof payload));
        if (!ok)
            break;
        ++sent;
        if (queue.size() >= kInflightLimit) {
            // The device stopped confirming: forget what it may hold.
            queue.clear();
            confirmedValid_[static_cast<std::size_t>(b)] = false;
        }
        InFlight write;
        write.seq = seq;
        // order rises over every write of the session; origin keeps the first send's order, and
        // resends copy it, so a watch recognises a resent write as its own.
        write.order = ++writesSent_;
        write.origin = write.order;
        std::memcpy(write.data.data(), data, proto::kImageBlockBytes);
        noteWriteLocked(b, write);
        queue.push_back(write);
    }
    // Counts only writes the transport accepted.
    blocksWritten_.fetch_add(sent);
    // Registered before the lock goes: an answer taken in right after it
    // is kept for the watch.
    if (ok && watch)
        addWatchLocked(std::move(*watch), image, only);
    lk.unlock();
    if (sent > 0) {
        // The packet thread watches for answers that never come.
        {
            std::lock_guard<std::mutex> in(inM_);
            checkUnanswered_ = true;
        }
        inCv_.notify_one();
    }
    return ok;
}

// For each block whose last write is trusted and older than answeredOrder: the first time, the
// same data goes again under a new seq and order but the same origin; a second time, or when the
// transport refuses, the write is marked untrusted instead. Example: writes of blocks 3 (order 10)
// and 5 (order 11), and 11 is answered; 10 is older, so block 3 goes again as order 12. Returns
// whether anything was resent.
bool Library::resendUnansweredLocked(std::uint64_t answeredOrder)
{
    bool resent = false;
    for (int b = 0; b < proto::kImageBlocks; ++b) {
        auto &queue = inflight_[static_cast<std::size_t>(b)];
        if (queue.empty())
            continue;
        InFlight &last = queue.back();
        if (!last.trusted || last.order >= answeredOrder)
            continue;
        if (last.resent) {
            last.trusted = false; // unanswered twice: the link does not carry it
            continue;
        }
        std::uint8_t payload[2 + proto::kImageBlockBytes];
        payload[0] = static_cast<std::uint8_t>(b & 0xFF);
        payload[1] = static_cast<std::uint8_t>(b >> 8);
        std::memcpy(payload + 2, last.data.data(), proto::kImageBlockBytes);
        InFlight again = last;
        again.seq = seq_++;
        again.resent = true;
        if (!transport_->send(sessionPath_,
                              proto::makePacket(proto::CmdWriteBlock, again.seq, 0, 0, payload, sizeof payload))) {
            last.trusted = false;
            continue;
        }
        again.order = ++writesSent_;
        noteWriteLocked(b, again);
        // The original stays in the queue behind which the copy sits, so a late answer to the
        // original still matches its seq.
        queue.push_back(again);
        resent = true;
    }
    return resent;
}

void Library::holdResends(bool hold)
{
    {
        std::lock_guard<std::mutex> lk(holdM_);
        // While set, the packet thread stops before each check for unanswered writes until this is
        // called with false.
        holdResends_ = hold;
    }
    holdCv_.notify_all();
}

bool Library::waitResendHeld(int timeoutMs)
{
    std::unique_lock<std::mutex> lk(holdM_);
    // Returns true once the packet thread is parked in waitWhileResendHeld, false when timeoutMs
    // passes first.
    return holdCv_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [this] { return resendHeld_; });
}

void Library::beforeNextSend(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lk(holdM_);
    // One-shot: the next send() takes the hook, clears it and runs it.
    beforeSend_ = std::move(hook);
}

bool Library::waitAwaitingRead(int timeoutMs)
{
    std::unique_lock<std::mutex> lk(sessionM_);
    // Waits up to timeoutMs for observe() to see a configuration change; returns false on timeout.
    return imageCv_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [this] { return awaitingRead_; });
}

void Library::waitWhileResendHeld()
{
    std::unique_lock<std::mutex> lk(holdM_);
    if (!holdResends_)
        return;
    // Runs on the packet thread with inM_ released; resendHeld_ tells waitResendHeld that the
    // thread has parked.
    resendHeld_ = true;
    holdCv_.notify_all();
    holdCv_.wait(lk, [this] { return !holdResends_; });
    resendHeld_ = false;
}

void Library::checkUnansweredWrites()
{
    bool watchOn = false;
    {
        std::lock_guard<std::mutex> lk(sessionM_);
        // Runs after kUnansweredLook passed with no packet. While packets are still being taken in
        // or the transport is busy, answers may still come, so the check is simply repeated later.
        if (notTakenIn_.load() != 0 || !transport_->idle()) {
            watchOn = true; // answers may still come
        } else {
            bool unanswered = false;
            for (const auto &queue : inflight_)
                unanswered = unanswered || (!queue.empty() && queue.back().trusted);
            // Once quiet, every trusted last write is treated as older than any answer: it is
            // resent once or marked untrusted, and the watch goes on only if something was resent.
            watchOn = unanswered && resendUnansweredLocked(std::numeric_limits<std::uint64_t>::max());
        }
    }
    // Waiters in confirmed() and the watch thread see writes that just became untrusted.
    imageCv_.notify_all();
    std::lock_guard<std::mutex> in(inM_);
    // ORed in, so a request set by send() while this ran is not lost.
    checkUnanswered_ = watchOn || checkUnanswered_;
}

Library::Confirmation Library::confirmationLocked(const std::uint8_t *image) const
{
    // Held when every block equals the image with nothing in flight, Pending while some block's
    // matching last write can still be answered, Never otherwise; with no session it is always
    // Never.
    if (sessionPath_.empty())
        return Confirmation::Never;
    bool pending = false;
    for (int b = 0; b < proto::kImageBlocks; ++b) {
        const std::size_t block = static_cast<std::size_t>(b);
        const std::uint8_t *data = image + b * proto::kImageBlockBytes;
        const auto &queue = inflight_[block];
        if (queue.empty()) {
            // A block with nothing in flight needs a valid confirmed copy equal to the image.
            if (!confirmedValid_[block] || std::memcmp(confirmed_[block].data(), data, proto::kImageBlockBytes) != 0)
                return Confirmation::Never;
            continue;
        }
        // Only the last write of a block decides what the device ends with.
        const InFlight &last = queue.back();
        if (std::memcmp(last.data.data(), data, proto::kImageBlockBytes) != 0)
            return Confirmation::Never;
        // lastAnswered_ is the highest answered order; answers come in write order, so a
        // still-queued write below it was skipped.
        if (last.order < lastAnswered_)
            return Confirmation::Never; // a later write was answered: this one was lost
        // The link failed since it was sent: only an answer already on its
        // way can still confirm it.
        if (!last.trusted && notTakenIn_.load() == 0)
            return Confirmation::Never;
        pending = true;
    }
    return pending ? Confirmation::Pending : Confirmation::Held;
}

bool Library::confirmed(const FlashDataMap &record, int timeoutMs)
{
    std::uint8_t image[dump::kImageSize];
    if (!dump::recordToImage(record, image))
        return false;
    // A negative timeout counts as 0: the state is checked, and if Pending it is checked once more
    // after the immediate timeout.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    std::unique_lock<std::mutex> lk(sessionM_);
    for (;;) {
        const Confirmation state = confirmationLocked(image);
        if (state != Confirmation::Pending)
            return state == Confirmation::Held;
        if (imageCv_.wait_until(lk, deadline) == std::cv_status::timeout)
            return confirmationLocked(image) == Confirmation::Held;
    }
}

bool Library::updateWatched(const FlashDataMap &record, SendScope scope, const FlashDataMap *from, int timeoutMs,
                            UsbWriteCallback callback, unsigned long long token)
{
    Watch watch;
    watch.callback = callback;
    watch.token = token;
    // The watch thread calls the callback once with Held, Moved or Failed, Failed at the latest
    // when this deadline passes while writes are pending; when send returns false it is never
    // called.
    watch.deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    return send(record, &watch, scope, from);
}

void Library::addWatchLocked(Watch watch, const std::uint8_t *image, const bool *only)
{
    // Records, for each block in scope, the block and the origin of the write that decides it. A
    // block already confirmed equal adds nothing; a watch with no entries at all is Held at once.
    for (int b = 0; b < proto::kImageBlocks; ++b) {
        if (only && !only[b])
            continue;
        const std::size_t block = static_cast<std::size_t>(b);
        const auto &queue = inflight_[block];
        if (!queue.empty()) {
            // The block's last write decides what the device ends with:
            // this send's, or the same data already on its way.
            watch.writes.emplace_back(b, queue.back().origin);
        } else if (!confirmedValid_[block]
                   || std::memcmp(confirmed_[block].data(), image + b * proto::kImageBlockBytes,
                                  proto::kImageBlockBytes)
                          != 0) {
            // A block neither queued nor confirmed equal is marked with -1, which makes
            // watchStateLocked report the watch as Failed.
            watch.writes.emplace_back(-1, 0); // cannot happen after a send that went whole
        }
    }
    watches_.push_back(std::move(watch));
}

int Library::readsPending()
{
    std::lock_guard<std::mutex> lk(sessionM_);
    // Reads asked and not yet matched to a full dump: at most four.
    return static_cast<int>(recordReadsAsked_.size());
}

bool Library::awaitingRead()
{
    std::lock_guard<std::mutex> lk(sessionM_);
    // True from a reported configuration change until the next full dump or a scenario load;
    // send() refuses meanwhile.
    return awaitingRead_;
}

int Library::movedBlocks(unsigned char *moved, int count) const
{
    // Only set while the watch thread calls a write callback with Moved; anywhere else this
    // returns 0.
    const std::vector<int> *blocks = tlMovedBlocks;
    if (!blocks || !moved || count <= 0)
        return 0;
    std::memset(moved, 0, static_cast<std::size_t>(count));
    int set = 0;
    // Fills moved[0..count) with 1 for each moved block in range, once each, and returns how many
    // were set. Example: blocks {2, 2, 9} with count 8 set moved[2] only and return 1.
    for (const int block : *blocks)
        if (block >= 0 && block < count && !moved[block]) {
            moved[block] = 1;
            ++set;
        }
    return set;
}

bool Library::watchedLocked(std::uint64_t origin) const
{
    // A linear search over every write of every watch.
    for (const Watch &watch : watches_)
        for (const auto &write : watch.writes)
            if (write.second == origin)
                return true;
    return false;
}

void Library::moveInFlightLocked()
{
    // Every queued write that a watch still waits for and that has no answer yet is recorded as
    // Moved; an answer already recorded is kept. Then all queues are emptied.
    for (auto &queue : inflight_) {
        for (const InFlight &write : queue)
            if (watchedLocked(write.origin) && answers_.find(write.origin) == answers_.end())
                answers_[write.origin] = Answer::Moved;
        queue.clear();
    }
}

std::optional<Library::Answer> Library::watchStateLocked(const Watch &watch) const
{
    // Failed as soon as any write failed, even after a Moved one was seen; else Moved if any
    // moved; else nullopt while any is pending; else Held.
    bool pending = false;
    bool moved = false;
    for (const auto &write : watch.writes) {
        if (write.first < 0)
            return Answer::Failed;
        const auto answer = answers_.find(write.second);
        if (answer != answers_.end()) {
            if (answer->second == Answer::Failed)
                return Answer::Failed;
            moved = moved || answer->second == Answer::Moved;
            continue;
        }
        const auto &queue = inflight_[static_cast<std::size_t>(write.first)];
        const auto last = std::find_if(queue.rbegin(), queue.rend(),
                                       [&write](const InFlight &w) { return w.origin == write.second; });
        // The write must still be its block's last: a newer write of the block, even one made by
        // another send, makes this watch fail. A resend shares the origin and sits last, so it
        // still counts.
        if (last == queue.rend() || last != queue.rbegin())
            return Answer::Failed; // lost on the way, forgotten, or another write of the block came after it
        if (last->order < lastAnswered_)
            return Answer::Failed; // a later write was answered: this one was lost
        if (!last->trusted && notTakenIn_.load() == 0)
            return Answer::Failed; // the link failed since it was sent
        pending = true;
    }
    if (moved)
        return Answer::Moved;
    if (pending)
        return std::nullopt;
    return Answer::Held;
}

void Library::watchLoop()
{
    // Holds sessionM_ for its whole life, letting it go only to wait and to call callbacks.
    tlLibraryThread = true;
    std::unique_lock<std::mutex> lk(sessionM_);
    while (!watchQuit_) {
        struct Ended
        {
            UsbWriteCallback callback;
            unsigned long long token;
            Answer answer;
            std::vector<int> moved; // blocks whose writes were on their way
        };
        std::vector<Ended> ended;
        Clock::time_point next = Clock::time_point::max();
        const Clock::time_point now = Clock::now();
        for (auto it = watches_.begin(); it != watches_.end();) {
            std::optional<Answer> state = watchStateLocked(*it);
            // The deadline only matters while the watch is still pending; a settled state wins
            // even after it.
            if (!state && now >= it->deadline)
                state = Answer::Failed;
            if (!state) {
                next = std::min(next, it->deadline);
                ++it;
                continue;
            }
            std::vector<int> moved;
            // A Moved watch collects its blocks whose answer is Moved, for movedBlocks to hand out
            // during the callback.
            if (*state == Answer::Moved)
                for (const auto &write : it->writes) {
                    const auto answer = answers_.find(write.second);
                    if (write.first >= 0 && answer != answers_.end() && answer->second == Answer::Moved)
                        moved.push_back(write.first);
                }
            ended.push_back(Ended{it->callback, it->token, *state, std::move(moved)});
            it = watches_.erase(it);
        }
        if (!ended.empty()) {
            // Answers nobody waits for any more are dropped.
            for (auto it = answers_.begin(); it != answers_.end();)
                it = watchedLocked(it->first) ? std::next(it) : answers_.erase(it);
            // Callbacks run without sessionM_, so one that calls a method taking that mutex does
            // not deadlock.
            lk.unlock();
            for (const Ended &e : ended) {
                // The pointer refers to the vector inside ended and is cleared again before the
                // next call.
                tlMovedBlocks = e.answer == Answer::Moved ? &e.moved : nullptr;
                if (e.callback)
                    e.callback(e.token, e.answer == Answer::Held    ? UsbWriteHeld
                                        : e.answer == Answer::Moved ? UsbWriteMoved
                                                                    : UsbWriteFailed);
                tlMovedBlocks = nullptr;
            }
            lk.lock();
            // Looks again at once: the callbacks may have added or settled watches.
            continue;
        }
        // With no pending deadline it waits for a notify; an early or spurious wake only reruns
        // the pass.
        if (next == Clock::time_point::max())
            imageCv_.wait(lk);
        else
            imageCv_.wait_until(lk, next);
    }
    // Nobody hears of these any more: the library is going away or starting
    // again, and every write on its way with it.
    std::vector<Watch> left;
    // Taken under the lock, called outside it, like the callbacks above.
    left.swap(watches_);
    answers_.clear();
    lk.unlock();
    for (const Watch &watch : left)
        if (watch.callback)
            watch.callback(watch.token, UsbWriteFailed);
}

void Library::acknowledge(const std::string &path, const proto::Packet &p)
{
    // The first two payload bytes name the block, little-endian; a short payload, an out-of-range
    // block or another path's answer is ignored.
    if (p.payloadLength() < 2)
        return;
    const int block = p.payload()[0] | (p.payload()[1] << 8);
    if (block >= proto::kImageBlocks)
        return;
    std::lock_guard<std::mutex> lk(sessionM_);
    if (path != sessionPath_)
        return;
    auto &queue = inflight_[static_cast<std::size_t>(block)];
    // Answers come in the order of the writes: the writes of this block
    // sent before the answered one and never answered were lost on the way.
    const auto answered =
        std::find_if(queue.begin(), queue.end(), [&p](const InFlight &w) { return w.seq == p.seq(); });
    if (answered == queue.end())
        return; // a write forgotten since (another session or configuration)
    const Block data = answered->data;
    const std::uint64_t order = answered->order;
    const std::uint64_t answeredOrigin = answered->origin;
    lastAnswered_ = std::max(lastAnswered_, order);
    const bool lostBefore = answered != queue.begin();
    // Erases the answered write and every older one of the block. Example: seqs [7, 9, 12] with an
    // answer to 9 drop 7 as lost and 9 as answered, leave [12] and set lostBefore.
    queue.erase(queue.begin(), answered + 1);
    // Writes of other blocks sent before this one and still unanswered were
    // lost on the way: they go again once before anyone is told the mouse
    // did not take them.
    resendUnansweredLocked(order);
    if (watchedLocked(answeredOrigin))
        answers_[answeredOrigin] = p.status() == proto::StatusOk ? Answer::Held : Answer::Failed;
    if (p.status() == proto::StatusOk) {
        // The confirmed copy moves to the answered data even with later writes still queued;
        // confirmationLocked and send() consult the queue before it.
        confirmed_[static_cast<std::size_t>(block)] = data;
        confirmedValid_[static_cast<std::size_t>(block)] = true;
    } else {
        writesRejected_.fetch_add(1);
        // A rejection keeps the confirmed copy unless earlier writes were skipped, since one of
        // them may have changed the block.
        if (lostBefore) // one of the lost writes may have landed
            confirmedValid_[static_cast<std::size_t>(block)] = false;
    }
}

// Keeps the library's picture of the device image in step with what the
// device reports about itself.
std::optional<Library::AskedRead> Library::observe(const std::string &path, const proto::Report &r)
{
    // Kind, status and sub-kind are read from fixed header positions.
    const std::uint8_t kind = r.header[1];
    const std::uint8_t status = r.header[3];
    const std::uint8_t sub = r.header[4];
    std::optional<AskedRead> answered;
    std::lock_guard<std::mutex> lk(sessionM_);
    if (path != sessionPath_)
        return answered;
    // Writes report bytes into the confirmed copy, across block boundaries if needed, but only
    // into blocks already known; an unknown block stays unknown.
    auto patch = [this](int offset, const std::uint8_t *bytes, int n) {
        for (int i = 0; i < n; ++i) {
            const int o = offset + i;
            const std::size_t block = static_cast<std::size_t>(o / proto::kImageBlockBytes);
            if (confirmedValid_[block])
                confirmed_[block][static_cast<std::size_t>(o % proto::kImageBlockBytes)] = bytes[i];
        }
    };
    if (kind == ReportData && status == 0) {
        const int n = static_cast<int>(r.payload.size());
        // A full dump answers the oldest asked read, first in first out; a dump nobody asked for
        // answers none. The whole image becomes confirmed, even blocks with writes still in
        // flight.
        if (sub == DataFullDump && n == kDumpSize) {
            // Which read this record answers: the oldest one not answered.
            if (!recordReadsAsked_.empty()) {
                answered = recordReadsAsked_.front();
                recordReadsAsked_.pop_front();
            }
            awaitingRead_ = false;
            for (int b = 0; b < proto::kImageBlocks; ++b) {
                std::memcpy(confirmed_[static_cast<std::size_t>(b)].data(),
                            r.payload.data() + b * proto::kImageBlockBytes, proto::kImageBlockBytes);
                confirmedValid_[static_cast<std::size_t>(b)] = true;
            }
        } else if (sub == DataReportRate && n == 1) {
            // Single settings patch fixed offsets of the image when their payload has the expected
            // length; any other length changes nothing.
            patch(0, r.payload.data(), 1);
        } else if (sub == DataActiveStage && n == 1) {
            patch(2, r.payload.data(), 1);
        } else if (sub == DataDpiLed && n == kDpiLedPayloadSize) {
            patch(96, r.payload.data(), 4);
        } else if (sub == DataLightBar && n == kLightBarPayloadSize) {
            patch(100, r.payload.data(), 7);
        }
    } else if (kind == ReportSettingsCleared
               || (kind == ReportStatusChanged && !r.payload.empty() && (r.payload[0] & (1u << StatusConfig)))) {
        // The device now holds another configuration: until the program has
        // read it, its picture of the device is unknown, and a write still on
        // its way lands in the new configuration.
        confirmedValid_.fill(false);
        moveInFlightLocked();
        // Makes send() refuse until a full dump arrives or a scenario is loaded.
        awaitingRead_ = true;
    }
    return answered;
}

// ---------------------------------------------------------------------------
// Report thread
// ---------------------------------------------------------------------------
void Library::onPacket(const std::string &path, const proto::Packet &packet)
{
    // Raised before the packet is queued and lowered only after the packet thread has applied it,
    // so in between an untrusted write still counts as possibly answered.
    ++notTakenIn_;
    {
        std::lock_guard<std::mutex> lk(inM_);
        inbound_.push_back(Inbound{path, packet, false});
    }
    inCv_.notify_one();
}

void Library::packetLoop()
{
    tlLibraryThread = true;
    std::unique_lock<std::mutex> lk(inM_);
    for (;;) {
        // With writes waiting for answers, the wait is short; kUnansweredLook without a packet
        // triggers the resend check.
        const auto ready = [this] { return quit_ || !inbound_.empty(); };
        if (checkUnanswered_) {
            if (!inCv_.wait_for(lk, kUnansweredLook, ready)) {
                // Busy from here until the blocks sent again are on the
                // transport: between the two the library would look idle.
                checkUnanswered_ = false;
                lookingForLost_ = true;
                lk.unlock();
                waitWhileResendHeld();
                checkUnansweredWrites();
                lk.lock();
                lookingForLost_ = false;
                continue;
            }
        } else {
            inCv_.wait(lk, [this] { return quit_ || !inbound_.empty() || checkUnanswered_; });
            // Woken by checkUnanswered_ alone: the next pass takes the timed wait.
            if (!quit_ && inbound_.empty())
                continue; // writes went out: watch for their answers
        }
        // Quit wins over queued items; stop() clears them after the join.
        if (quit_)
            return;
        Inbound item = std::move(inbound_.front());
        inbound_.pop_front();
        if (item.turn) {
            // inM_ is released before sessionM_ is taken; the turn is counted in its place among
            // the packets around it.
            lk.unlock();
            {
                std::lock_guard<std::mutex> slk(sessionM_);
                ++onlineTurns_;
            }
            lk.lock();
            continue;
        }
        // Keeps idle() false while the packet is handled outside the lock.
        takingIn_ = true;
        lk.unlock();
        proto::Report report;
        bool whole = false;
        std::optional<AskedRead> read;
        std::uint64_t turns = 0;
        if (item.packet.kind() == proto::AnsWriteAck) {
            acknowledge(item.path, item.packet);
        } else if (assemblers_[item.path].feed(item.packet, &report)) {
            // A report the protocol does not know is counted and dropped, neither observed nor
            // delivered.
            if (proto::knownReport(report.header[1], report.header[4], report.payload.size())) {
                read = observe(item.path, report);
                turns = onlineTurns_; // only this thread changes it
                whole = true;
            } else {
                droppedReports_.fetch_add(1);
            }
        }
        {
            std::lock_guard<std::mutex> slk(sessionM_);
            // Lowered under sessionM_ after the packet's effects are applied, so a waiter checking
            // under that mutex sees both together.
            --notTakenIn_;
        }
        imageCv_.notify_all();
        lk.lock();
        if (whole) {
            // Queued for delivery only after the picture includes it, so the callback and the
            // picture agree.
            outbound_.push_back(Outbound{std::move(item.path), std::move(report), read, turns});
            outCv_.notify_one();
        }
        takingIn_ = false;
    }
}

void Library::reportLoop()
{
    tlLibraryThread = true;
    std::unique_lock<std::mutex> lk(inM_);
    for (;;) {
        // A single thread takes reports in queue order, so callbacks see them in arrival order.
        outCv_.wait(lk, [this] { return quit_ || !outbound_.empty(); });
        if (quit_)
            return;
        Outbound item = std::move(outbound_.front());
        outbound_.pop_front();
        // Keeps idle() false while a callback runs.
        delivering_ = true;
        lk.unlock();
        deliver(item);
        lk.lock();
        delivering_ = false;
    }
}

void Library::deliver(const Outbound &item)
{
    const proto::Report &report = item.report;
    UsbReportCallback callback = nullptr;
    {
        std::lock_guard<std::mutex> lk(sessionM_);
        // Reports for a path that is no longer the session's are dropped, as are all reports when
        // no callback is set.
        if (item.path != sessionPath_)
            return;
        callback = callback_;
        // Set for the duration of the callback, so it can call handedRecordOutdated and
        // handedRecordMark; cleared afterwards.
        handedRecordRead_ = item.read;
        handedRecordTurns_ = item.turns;
    }
    if (!callback)
        return;
    // The payload buffer is never shorter than one packet and zero past the
    // payload, so readers of fixed-size payloads stay inside it.
    std::vector<unsigned char> payload(std::max<std::size_t>(report.payload.size(), proto::kPacketBytes), 0);
    if (!report.payload.empty())
        std::memcpy(payload.data(), report.payload.data(), report.payload.size());
    unsigned char header[kReportHeaderSize];
    std::memcpy(header, report.header.data(), kReportHeaderSize);
    callback(header, kReportHeaderSize, payload.data(), static_cast<int>(report.payload.size()));
    std::lock_guard<std::mutex> lk(sessionM_);
    handedRecordRead_.reset();
    handedRecordTurns_ = 0;
}

bool Library::handedRecordOutdated(const std::uint8_t *image)
{
    std::lock_guard<std::mutex> lk(sessionM_);
    // False outside the delivery of a dump that answered an asked read.
    if (!image || !handedRecordRead_)
        return false;
    const std::uint64_t writesBefore = handedRecordRead_->writesBefore;
    // True when the configuration changed after the read was asked, or when a block's last write
    // came after it and differs from image. Example: a read asked at 40 writes, and block 5's last
    // write has order 42 with other data, is outdated.
    if (configChangedAt_ > writesBefore)
        return true;
    for (int b = 0; b < proto::kImageBlocks; ++b) {
        const LastWrite &w = lastWrite_[static_cast<std::size_t>(b)];
        if (w.valid && w.order > writesBefore
            && std::memcmp(w.data.data(), image + b * proto::kImageBlockBytes, proto::kImageBlockBytes) != 0)
            return true;
    }
    return false;
}

void Library::handedRecordMark(std::uint64_t *readNumber, std::uint64_t *turns)
{
    std::lock_guard<std::mutex> lk(sessionM_);
    if (readNumber)
        *readNumber = handedRecordRead_ ? handedRecordRead_->number : 0;
    if (turns)
        *turns = handedRecordTurns_;
}

std::uint64_t Library::onlineTurns()
{
    std::lock_guard<std::mutex> lk(sessionM_);
    // Counts session online flips taken in by the packet thread.
    return onlineTurns_;
}

// ---------------------------------------------------------------------------
// Synchronous exchange
// ---------------------------------------------------------------------------
bool Library::query(const char *path, std::uint8_t command, std::uint8_t arg, const void *payload, int length,
                    proto::Packet *reply)
{
    // Synchronous exchange through the transport; false for a null path, a failed exchange or a
    // reply to another command.
    if (!path)
        return false;
    proto::Packet answer;
    const proto::Packet request =
        proto::makePacket(command, seq_++, 0, arg, static_cast<const std::uint8_t *>(payload), length);
    if (!transport_->transact(path, request, &answer))
        return false;
    if (answer.kind() != command)
        return false;
    // The reply is copied out whenever it answers this command, even with a non-Ok status, so a
    // caller can read that status.
    if (reply)
        *reply = answer;
    return answer.status() == proto::StatusOk;
}

// ---------------------------------------------------------------------------
// Notification
// ---------------------------------------------------------------------------
bool Library::arm(UsbChangedCallback callback, int settleMs)
{
    {
        std::lock_guard<std::mutex> lk(noteM_);
        noteCallback_ = callback;
        // The settle time is kept between 0 and 5000 ms.
        settleMs_ = std::max(0, std::min(settleMs, 5000));
        // A new callback is called once at once, before any change, by the notify thread.
        noteInitial_ = callback != nullptr;
        noteChange_ = false;
    }
    noteCv_.notify_all();
    // Arming with null disarms and returns false.
    return callback != nullptr;
}

void Library::disarm()
{
    std::lock_guard<std::mutex> lk(noteM_);
    noteCallback_ = nullptr;
    noteInitial_ = false;
    noteChange_ = false;
}

void Library::doubtInFlight()
{
    {
        std::lock_guard<std::mutex> lk(sessionM_);
        // Untrusted writes are never resent and confirm only through an answer already taken in:
        // with none left, they count as lost.
        for (auto &queue : inflight_)
            for (InFlight &write : queue)
                write.trusted = false;
    }
    imageCv_.notify_all();
}

void Library::onChange()
{
    doubtInFlight();
    {
        std::lock_guard<std::mutex> lk(noteM_);
        // The first change of a burst opens the window; later ones ride
        // along, so a steady stream of changes still gets its calls.
        if (!noteChange_) {
            noteChange_ = true;
            noteAt_ = Clock::now() + std::chrono::milliseconds(settleMs_);
        }
    }
    noteCv_.notify_all();
}

void Library::notifyLoop()
{
    tlLibraryThread = true;
    std::unique_lock<std::mutex> lk(noteM_);
    while (!noteQuit_) {
        // Taken under the lock: once StopUsbChanged has returned no new call
        // is made, and none is waited for.
        const auto call = [&](void (*callback)()) {
            // noteCalling_ keeps idle() false while the callback runs without the lock.
            noteCalling_ = true;
            lk.unlock();
            callback();
            lk.lock();
            noteCalling_ = false;
        };
        // A pending online change is called before the change callback; each pass makes at most
        // one call and checks again.
        if (onlineChanged_ && onlineCallback_) {
            onlineChanged_ = false;
            call(onlineCallback_);
            continue;
        }
        const bool due = noteCallback_ && (noteInitial_ || (noteChange_ && Clock::now() >= noteAt_));
        if (due) {
            noteInitial_ = false;
            noteChange_ = false;
            call(noteCallback_);
            continue;
        }
        // With a change pending it sleeps only until the window closes; an early wake just checks
        // again.
        if (noteCallback_ && noteChange_)
            noteCv_.wait_until(lk, noteAt_);
        else
            noteCv_.wait(lk, [this] {
                return noteQuit_ || (noteCallback_ && (noteInitial_ || noteChange_))
                       || (onlineChanged_ && onlineCallback_);
            });
    }
}

// ---------------------------------------------------------------------------
// Firmware
// ---------------------------------------------------------------------------
namespace {

struct ImageId
{
    // Identity fields read from the firmware header, matched against enumerated devices and sent
    // to the device at the start of a flash.
    std::uint8_t target = 0, cid = 0, mid = 0;
    std::uint32_t version = 0;
};

// The identity of a whole, undamaged image; false for anything else, so a
// truncated or damaged file never reaches a device.
bool imageId(const unsigned char *image, int length, ImageId *id)
{
    // The image is validated before its header is read.
    if (!image || length <= 0 || !firmwareImageValid(image, static_cast<std::size_t>(length)))
        return false;
    FirmwareImageInfo info;
    readFirmwareHeader(image, static_cast<std::size_t>(length), &info);
    id->version = info.version;
    id->target = info.target;
    id->cid = info.cid;
    id->mid = info.mid;
    return true;
}

} // namespace

int Library::bootDevices(const unsigned char *image, int length)
{
    ImageId id;
    if (!imageId(image, length, &id))
        return 0;
    int n = 0;
    // Counts enumerated devices in boot mode whose target, cid and mid match the image; 0 for an
    // image that fails validation.
    for (const UsbDeviceEntry &e : transport_->enumerate())
        if (e.bootMode && e.bootTarget == id.target && e.bootCid == id.cid && e.bootMid == id.mid)
            ++n;
    return n;
}

bool Library::startUpgrade(const unsigned char *image, int length, UsbUpgradeCallback callback, int timeoutMs)
{
    UpgradeJob job;
    job.callback = callback;
    // The timeout is kept between 100 ms and 600000 ms.
    job.timeoutMs = std::max(100, std::min(timeoutMs, 600000));
    ImageId id;
    if (imageId(image, length, &id)) {
        job.image.assign(image, image + length);
        std::vector<std::string> boot, normal;
        for (const UsbDeviceEntry &e : transport_->enumerate()) {
            if (e.bootTarget != id.target || e.bootCid != id.cid || e.bootMid != id.mid)
                continue;
            (e.bootMode ? boot : normal).push_back(e.path);
        }
        // Exactly one matching device in boot mode is used as it is; with none in boot mode,
        // exactly one in normal mode is used and must enter boot first. Two matches of a kind
        // leave no path.
        if (boot.size() == 1) {
            job.path = boot.front();
        } else if (boot.empty() && normal.size() == 1) {
            job.path = normal.front();
            job.enterBoot = true;
        }
    }
    const bool started = !job.path.empty();
    {
        std::lock_guard<std::mutex> lk(upM_);
        // The job is queued even without a path; runUpgrade then only reports failure after the
        // timeout.
        jobs_.push_back(std::move(job));
    }
    upCv_.notify_all();
    return started;
}

bool Library::attached(const std::string &path)
{
    for (const UsbDeviceEntry &e : transport_->enumerate())
        if (e.path == path)
            return true;
    return false;
}

bool Library::waitOrQuit(std::chrono::milliseconds ms)
{
    std::unique_lock<std::mutex> lk(upM_);
    // True when the full time passed, false as soon as the library is quitting.
    return !upCv_.wait_for(lk, ms, [this] { return upQuit_; });
}

void Library::upgradeLoop()
{
    tlLibraryThread = true;
    std::unique_lock<std::mutex> lk(upM_);
    for (;;) {
        // Jobs run one at a time, in the order they were started.
        upCv_.wait(lk, [this] { return upQuit_ || !jobs_.empty(); });
        if (upQuit_)
            return;
        UpgradeJob job = std::move(jobs_.front());
        jobs_.pop_front();
        upBusy_ = true;
        lk.unlock();
        runUpgrade(job);
        lk.lock();
        upBusy_ = false;
    }
}

void Library::runUpgrade(const UpgradeJob &job)
{
    // Status 1 carries progress in percent, status 2 the end: 1 after a finished flash, 0 on every
    // failure. When loseFinished_ is set, the next end report is swallowed and the flag cleared.
    auto report = [this, &job](std::uint8_t status, std::uint8_t value) {
        if (!job.callback)
            return;
        if (status == 2 && loseFinished_.exchange(false))
            return;
        const unsigned char r[3] = {kUpgradeReportTag, status, value};
        job.callback(r);
    };
    if (job.path.empty()) {
        // Nothing fits the image: the flash can never start.
        if (waitOrQuit(std::chrono::milliseconds(job.timeoutMs)))
            report(2, 0);
        return;
    }
    ImageId id;
    // The image passed validation in startUpgrade; its identity is read again here.
    imageId(job.image.data(), static_cast<int>(job.image.size()), &id);
    report(1, 0);
    std::string path = job.path;
    if (job.enterBoot) {
        if (!query(path.c_str(), proto::CmdEnterBoot, 0, nullptr, 0, nullptr)) {
            report(2, 0);
            return;
        }
        // The device reappears as a boot-mode device matching the image; the last match enumerated
        // is used.
        path.clear();
        for (const UsbDeviceEntry &e : transport_->enumerate())
            if (e.bootMode && e.bootTarget == id.target && e.bootCid == id.cid && e.bootMid == id.mid)
                path = e.path;
        if (path.empty()) {
            report(2, 0);
            return;
        }
    }
    const std::uint32_t total = static_cast<std::uint32_t>(job.image.size());
    // Total length, little-endian, then target, cid and mid, then the version, little-endian.
    std::uint8_t begin[11] = {static_cast<std::uint8_t>(total),
                              static_cast<std::uint8_t>(total >> 8),
                              static_cast<std::uint8_t>(total >> 16),
                              static_cast<std::uint8_t>(total >> 24),
                              id.target,
                              id.cid,
                              id.mid,
                              static_cast<std::uint8_t>(id.version),
                              static_cast<std::uint8_t>(id.version >> 8),
                              static_cast<std::uint8_t>(id.version >> 16),
                              static_cast<std::uint8_t>(id.version >> 24)};
    if (!query(path.c_str(), proto::CmdFlashBegin, 0, begin, sizeof begin, nullptr)) {
        report(2, 0);
        return;
    }
    std::uint32_t offset = 0;
    int lastPercent = 0;
    Clock::time_point lastProgress = Clock::now();
    const auto timeout = std::chrono::milliseconds(job.timeoutMs);
    while (offset < total) {
        // Each chunk payload is its offset as four little-endian bytes, then up to
        // kFirmwareChunkBytes of image.
        const std::uint32_t n = std::min<std::uint32_t>(proto::kFirmwareChunkBytes, total - offset);
        std::uint8_t chunk[4 + proto::kFirmwareChunkBytes];
        chunk[0] = static_cast<std::uint8_t>(offset);
        chunk[1] = static_cast<std::uint8_t>(offset >> 8);
        chunk[2] = static_cast<std::uint8_t>(offset >> 16);
        chunk[3] = static_cast<std::uint8_t>(offset >> 24);
        std::memcpy(chunk + 4, job.image.data() + offset, n);
        proto::Packet answer;
        const bool answered = query(path.c_str(), proto::CmdFlashChunk, 0, chunk, static_cast<int>(4 + n), &answer);
        if (answered) {
            offset += n;
            lastProgress = Clock::now();
            // Example: 250 of 1000 bytes gives 25; 100 is never reported here, only after the
            // finish command.
            const int percent = static_cast<int>(100ull * offset / total);
            if (percent != lastPercent && percent < 100) {
                lastPercent = percent;
                report(1, static_cast<std::uint8_t>(percent));
            }
            continue;
        }
        // A refusal with any status but busy ends the flash; busy or no reply is retried, after 2
        // ms or 20 ms respectively.
        const bool gotAnswer = answer.kind() == proto::CmdFlashChunk;
        if (gotAnswer && answer.status() != proto::StatusBusy) {
            report(2, 0); // the device refused the image
            return;
        }
        // The timeout counts from the last accepted chunk, not from the start of the flash.
        if (Clock::now() - lastProgress > timeout || !attached(path)) {
            report(2, 0); // the device stopped answering or was unplugged
            return;
        }
        // Quitting ends the job with no end report.
        if (!waitOrQuit(std::chrono::milliseconds(gotAnswer ? 2 : 20)))
            return;
    }
    if (!query(path.c_str(), proto::CmdFlashFinish, 0, nullptr, 0, nullptr)) {
        report(2, 0);
        return;
    }
    report(1, 100);
    report(2, 1);
}

// ---------------------------------------------------------------------------
void Library::resetCounters()
{
    // Clears the transport's counters along with the write and rejection counts.
    transport_->resetCounters();
    blocksWritten_ = 0;
    writesRejected_ = 0;
}

bool Library::idle()
{
    // True only when the transport is idle, no packet or report is queued or being handled, no
    // check for lost writes is pending or running, no notification is due or running, and no
    // upgrade is queued or running. Each part is checked under its own lock, one after another, so
    // the answer is a snapshot.
    if (!transport_->idle())
        return false;
    {
        std::lock_guard<std::mutex> lk(inM_);
        if (!inbound_.empty() || takingIn_ || !outbound_.empty() || delivering_ || checkUnanswered_ || lookingForLost_)
            return false;
    }
    {
        std::lock_guard<std::mutex> lk(noteM_);
        if (noteCalling_ || (noteCallback_ && (noteInitial_ || noteChange_)))
            return false;
    }
    std::lock_guard<std::mutex> lk(upM_);
    return jobs_.empty() && !upBusy_;
}

} // namespace hidusb
