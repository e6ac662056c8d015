#pragma once

// Inside of the device-access library: the threads, the open session with
// its image of the device's flash, the online table, the notification and
// firmware workers and the call journal. hidusb.cpp implements the public
// functions on top of it; simcontrol.cpp reaches the simulator through it.

#include "platform/hidusb/codec.h"
#include "platform/hidusb/hidusb.h"
#include "platform/hidusb/simcontrol.h"
#include "platform/hidusb/simulator.h"

#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace hidusb {

using Clock = std::chrono::steady_clock;

class Library
{
public:
    static Library &instance();

    sim::SimTransport &sim() { return *transport_; }
    Transport &transport() { return *transport_; }

    // Stops every thread, forgets every state and builds the transport again
    // from the current scenario.
    void restart();

    // Ends the simulated devices' thread and writes their changed flash
    // while the application object still exists: that thread writes files
    // through Qt, and one left running while the process ends met Qt's own
    // clean-up. Runs when the application object is destroyed. The
    // library's other threads only wait on their queues by then; joining
    // them here could wait for ever on a report handler that waits for the
    // GUI thread.
    void shutdown();
    // Replaces the attached devices (library threads keep running).
    bool loadScenario(const QByteArray &json, QString *error);
    QByteArray scenario() const;

    // ----- journal -----
    void journal(const char *function, const char *path, const QString &arguments, const QString &result);
    // An entry put in its place before the call it records has run (what the
    // call causes on the library's threads is journalled behind it), and
    // its result once known. 0 when the journal is off.
    std::uint64_t journalPlace(const char *function, const char *path, const QString &arguments);
    void journalResult(std::uint64_t place, const QString &result);
    bool journalEnabled() const { return journalOn_.load(std::memory_order_relaxed); }
    void setJournalEnabled(bool on) { journalOn_.store(on); }
    QVector<sim::JournalEntry> journalEntries() const;
    void clearJournal();

    // ----- online table -----
    bool online(const char *path) const;

    // ----- session -----
    bool startSession(const std::string &path, UsbReportCallback callback);
    void exitSession();
    // A whole record read asked for gets its number in *readNumber (0 when
    // nothing went).
    bool sendToSession(std::uint8_t command, std::uint8_t arg, std::uint64_t *readNumber = nullptr);
    bool update(const FlashDataMap &record);
    // Waits until the device has confirmed holding `record` (see
    // ProtocolDataConfirmed). Any thread but the packet thread.
    bool confirmed(const FlashDataMap &record, int timeoutMs);
    // During the report callback for a whole record: whether `image` (that
    // record) lacks a write sent after it was asked for.
    bool handedRecordOutdated(const std::uint8_t *image);
    // During the report callback for a whole record: the number of the read
    // it answers (0 when none known) and the online turns as it came in.
    void handedRecordMark(std::uint64_t *readNumber, std::uint64_t *turns);
    // Times the session's device fell silent or answered again, as far as
    // the packet thread has taken packets in.
    std::uint64_t onlineTurns();
    // Which blocks a watched send looks at: every one (ProtocolDataSend),
    // those where the record differs from `from` (ProtocolDataSendChanges),
    // or those whose last write differs from it (ProtocolDataResend).
    enum class SendScope { Whole, Changes, Repairs };
    // Sends as update() does and watches the writes that decide what the
    // device ends with.
    bool updateWatched(const FlashDataMap &record, SendScope scope, const FlashDataMap *from, int timeoutMs,
                       UsbWriteCallback callback, unsigned long long token);
    bool awaitingRead();
    // In a watched send's callback that tells UsbWriteMoved: its blocks
    // whose writes were on their way (see ProtocolDataMovedBlocks).
    int movedBlocks(unsigned char *moved, int count) const;
    int readsPending();
    void setOnlineCallback(UsbOnlineCallback callback);

    // ----- synchronous exchange -----
    bool query(const char *path, std::uint8_t command, std::uint8_t arg, const void *payload, int length,
               proto::Packet *reply);

    // ----- notification -----
    bool arm(UsbChangedCallback callback, int settleMs);
    void disarm();

    // ----- firmware -----
    int bootDevices(const unsigned char *image, int length);
    bool startUpgrade(const unsigned char *image, int length, UsbUpgradeCallback callback, int timeoutMs);

    // The next finished report of a flash is not delivered (fault injection).
    void loseNextFinishedReport() { loseFinished_.store(true); }

    // Test seam: while held, the packet thread stops before it looks for
    // writes no answer came for (and sends them again), taking no packet in.
    void holdResends(bool hold);
    bool waitResendHeld(int timeoutMs);
    // Test seam: `hook` runs once, on the caller's thread, as the next
    // record send begins, before the send looks at anything.
    void beforeNextSend(std::function<void()> hook);
    // Waits until the device has reported another configuration than the
    // one last read (awaitingRead()).
    bool waitAwaitingRead(int timeoutMs);

    std::uint64_t blocksWritten() const { return blocksWritten_.load(); }
    std::uint64_t writesRejected() const { return writesRejected_.load(); }
    void resetCounters();
    bool idle();

private:
    Library();
    void start();
    void stop();

    void onPacket(const std::string &path, const proto::Packet &packet);
    void onChange();
    void onOnline(const std::unordered_map<std::string, bool> &table);

    void packetLoop();
    void reportLoop();
    struct AskedRead
    {
        std::uint64_t number = 0;       // counted up from 1 over the library's life
        std::uint64_t writesBefore = 0; // writesSent_ when it was asked
    };
    struct Outbound;
    void deliver(const Outbound &item);
    // Keeps the picture of the device image in step with a report. For a
    // whole record, returns the read it answers (when known).
    std::optional<AskedRead> observe(const std::string &path, const proto::Report &report);
    void acknowledge(const std::string &path, const proto::Packet &packet);
    void resetImageLocked();

    void notifyLoop();

    struct UpgradeJob
    {
        std::vector<unsigned char> image;
        UsbUpgradeCallback callback = nullptr;
        int timeoutMs = 10000;
        std::string path; // device to flash ("" = refused at the start)
        bool enterBoot = false;
    };
    void upgradeLoop();
    void runUpgrade(const UpgradeJob &job);
    bool attached(const std::string &path);
    std::atomic<bool> loseFinished_{false};
    bool waitOrQuit(std::chrono::milliseconds ms);

    std::unique_ptr<sim::SimTransport> transport_;
    QByteArray scenario_;

    // journal
    static sim::JournalEntry journalEntry(const char *function, const char *path, const QString &arguments);
    void pushJournalLocked(sim::JournalEntry entry);
    mutable std::mutex journalM_;
    std::deque<sim::JournalEntry> journal_;
    std::uint64_t journalPushed_ = 0; // entries ever put in, the last one's place
    std::atomic<bool> journalOn_{false};

    // online table
    mutable std::mutex onlineM_;
    std::unordered_map<std::string, bool> online_;

    // session and the device image as the device holds it
    std::mutex sessionM_;
    std::string sessionPath_;
    UsbReportCallback callback_ = nullptr;
    // A block counts as on the device once the device confirmed it. A write
    // still unanswered counts only while the link has not failed since it
    // was sent: once the devices or their online state changed, it may never
    // arrive, and the next update sends the block again.
    using Block = std::array<std::uint8_t, proto::kImageBlockBytes>;
    struct InFlight
    {
        std::uint8_t seq = 0;    // the write's sequence number, echoed by its answer
        std::uint64_t order = 0; // its place among all writes of the library
        Block data{};
        bool trusted = true;      // no link failure seen since it was sent
        bool resent = false;      // the library sent it again after it went unanswered
        std::uint64_t origin = 0; // the order of the first send of this write
    };
    enum class Confirmation { Held, Pending, Never };
    Confirmation confirmationLocked(const std::uint8_t *image) const;
    void doubtInFlight();
    // A block whose last write went unanswered is sent once more: a write
    // before `answeredOrder` was lost (answers come in the order of the
    // writes). A write that was sent again and went unanswered again can
    // no longer be confirmed. True when a block was sent again.
    bool resendUnansweredLocked(std::uint64_t answeredOrder);
    // On the packet thread, while writes are unanswered: once nothing is on
    // its way any more (the transport idle, every packet taken in), they
    // never will be.
    void checkUnansweredWrites();
    std::array<Block, proto::kImageBlocks> confirmed_{};
    std::array<bool, proto::kImageBlocks> confirmedValid_{};
    std::array<std::deque<InFlight>, proto::kImageBlocks> inflight_;
    std::atomic<std::uint8_t> seq_{0};
    // Writes are answered in the order they were sent: one still in flight
    // that was sent before the last answered one was lost on the way.
    std::uint64_t writesSent_ = 0;
    std::uint64_t lastAnswered_ = 0;
    // The last write of each block, and for each read of the whole record
    // not yet answered (oldest first) how many writes had gone before it.
    // The device answers in the order it was asked: a record it sends is
    // the one before every write sent after its read. Handed over, it would
    // be taken for the device's and sent back over those writes.
    struct LastWrite
    {
        std::uint64_t order = 0;
        Block data{};
        bool valid = false;
    };
    std::array<LastWrite, proto::kImageBlocks> lastWrite_{};
    std::deque<AskedRead> recordReadsAsked_;
    std::uint64_t lastReadNumber_ = 0;
    // Online turns of the session's device taken in by the packet thread.
    std::uint64_t onlineTurns_ = 0;
    // The write count at which the device was last told to take another
    // configuration (or to clear its own).
    std::uint64_t configChangedAt_ = 0;
    // Of the whole record being handed to the callback now: the read it
    // answers, and the online turns taken in before it.
    std::optional<AskedRead> handedRecordRead_;
    std::uint64_t handedRecordTurns_ = 0;
    void noteWriteLocked(int block, const InFlight &write);
    void noteRecordReadLocked();
    // Woken whenever the picture of the device image changes or a packet
    // has been taken in (under sessionM_).
    std::condition_variable imageCv_;

    // Watched sends (under sessionM_). Each waits for the writes, by block
    // and first order, that decide what the device ends with; their
    // answers are kept in answers_ until the watch that wants them ends.
    enum class Answer { Held, Failed, Moved };
    struct Watch
    {
        std::vector<std::pair<int, std::uint64_t>> writes;
        Clock::time_point deadline;
        UsbWriteCallback callback = nullptr;
        unsigned long long token = 0;
    };
    std::vector<Watch> watches_;
    // `only`: the blocks the send looks at (all when null).
    void addWatchLocked(Watch watch, const std::uint8_t *image, const bool *only);
    // `from`: the record a SendScope::Changes send was made on.
    bool send(const FlashDataMap &record, Watch *watch, SendScope scope = SendScope::Whole,
              const FlashDataMap *from = nullptr);
    std::unordered_map<std::uint64_t, Answer> answers_;
    // The device reported another configuration and has not been read since.
    bool awaitingRead_ = false;
    std::optional<Answer> watchStateLocked(const Watch &watch) const;
    bool watchedLocked(std::uint64_t origin) const;
    // The writes still on their way land in another configuration.
    void moveInFlightLocked();
    void watchLoop();
    bool watchQuit_ = false;
    std::thread watchThread_;

    // Online changes are told on the notification thread.
    UsbOnlineCallback onlineCallback_ = nullptr; // under noteM_
    bool onlineChanged_ = false;                 // under noteM_

    // Inbound packets: the packet thread takes in write answers and keeps
    // the picture of the device image, in the order the packets came, and
    // hands whole reports on to the report thread. A report callback that
    // waits for a thread that waits for a confirmation thus holds up no
    // answer.
    std::mutex inM_;
    std::condition_variable inCv_;
    // A turn is the session's device falling silent or answering again, put
    // among the packets where it happened.
    struct Inbound
    {
        std::string path;
        proto::Packet packet;
        bool turn = false;
    };
    std::deque<Inbound> inbound_;
    bool takingIn_ = false;
    bool quit_ = false;
    // Writes may be waiting for an answer: the packet thread looks for lost
    // ones (under inM_).
    bool checkUnanswered_ = false;
    // The packet thread is looking for lost writes and may send them again.
    bool lookingForLost_ = false;
    std::mutex holdM_;
    std::condition_variable holdCv_;
    bool holdResends_ = false;         // under holdM_
    bool resendHeld_ = false;          // under holdM_
    std::function<void()> beforeSend_; // under holdM_
    void waitWhileResendHeld();
    // Packets come in but not yet taken in (decremented under sessionM_).
    std::atomic<int> notTakenIn_{0};
    std::unordered_map<std::string, proto::Reassembler> assemblers_; // packet thread only
    std::thread packetThread_;
    // Whole reports on their way to the callback, and the report thread.
    std::condition_variable outCv_; // with inM_
    struct Outbound
    {
        std::string path;
        proto::Report report;
        std::optional<AskedRead> read; // a whole record's, see observe()
        std::uint64_t turns = 0;       // onlineTurns_ as it was taken in
    };
    std::deque<Outbound> outbound_;
    bool delivering_ = false;
    std::thread reportThread_;

    // notification
    std::mutex noteM_;
    std::condition_variable noteCv_;
    UsbChangedCallback noteCallback_ = nullptr;
    bool noteInitial_ = false;
    bool noteChange_ = false;
    bool noteCalling_ = false;
    int settleMs_ = 600;
    std::chrono::steady_clock::time_point noteAt_{};
    bool noteQuit_ = false;
    std::thread noteThread_;

    // firmware
    std::mutex upM_;
    std::condition_variable upCv_;
    std::deque<UpgradeJob> jobs_;
    bool upBusy_ = false;
    bool upQuit_ = false;
    std::thread upThread_;

    std::atomic<std::uint64_t> blocksWritten_{0};
    std::atomic<std::uint64_t> writesRejected_{0};
    std::atomic<std::uint64_t> droppedReports_{0};
};

// Whether the calling thread is one of the library's own.
bool onLibraryThread();

} // namespace hidusb
