#include "device/writer.h"

#include "app/delays.h"
#include "app/postmsg.h"
#include "device/cutnote.h"
#include "device/devicestate.h"
#include "device/linkcontrols.h"
#include "device/notekeeper.h"
#include "device/pagelink.h"
#include "device/recordsteps.h"
#include "device/reportdecoder.h"
#include "device/setters.h"
#include "platform/hidusb/dumpformat.h"
#include "platform/hidusb/hidusb.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

// ---------------------------------------------------------------------------
// RecordEdit

RecordEdit::RecordEdit() : m_mask(kFlashDataSize, '\0')
{
    std::memset(&m_value, 0, sizeof m_value);
}

void RecordEdit::set(std::size_t offset, const void *bytes, std::size_t length)
{
    if (offset >= std::size_t(kFlashDataSize) || length > std::size_t(kFlashDataSize) - offset)
        return;
    std::memcpy(recordBytes(m_value) + offset, bytes, length);
    std::memset(m_mask.data() + offset, 1, length);
}

void RecordEdit::setByte(std::size_t offset, int value)
{
    const unsigned char byte = static_cast<unsigned char>(value);
    set(offset, &byte, 1);
}

RecordEdit RecordEdit::between(const FlashDataMap &from, const FlashDataMap &to)
{
    RecordEdit edit;
    const unsigned char *a = recordBytes(from);
    const unsigned char *b = recordBytes(to);
    for (int i = 0; i < kFlashDataSize; ++i)
        if (a[i] != b[i])
            edit.set(std::size_t(i), b + i, 1);
    return edit;
}

RecordEdit RecordEdit::whole(const FlashDataMap &to)
{
    RecordEdit edit;
    edit.set(0, &to, sizeof to);
    return edit;
}

void RecordEdit::apply(FlashDataMap &record) const
{
    unsigned char *out = recordBytes(record);
    const unsigned char *in = recordBytes(m_value);
    for (int i = 0; i < kFlashDataSize; ++i)
        if (m_mask.at(i))
            out[i] = in[i];
}

void RecordEdit::merge(const RecordEdit &later)
{
    later.apply(m_value);
    for (int i = 0; i < kFlashDataSize; ++i)
        if (later.m_mask.at(i))
            m_mask[i] = 1;
}

bool RecordEdit::empty() const
{
    return !m_mask.contains('\1');
}

bool RecordEdit::sets(std::size_t offset) const
{
    return offset < std::size_t(kFlashDataSize) && m_mask.at(int(offset)) != 0;
}

// ---------------------------------------------------------------------------
// The receiver's records go over synchronous exchanges that take the link's
// round trip: they run one at a time on a thread of their own, and their
// end comes back to the writer as an event.

namespace {

struct ReceiverTask
{
    std::mutex mutex; // orders the hand-over for the thread checker too
    std::function<bool()> run;
    bool taken = false;
    quint64 token = 0;
};

} // namespace

class ReceiverLink
{
public:
    ~ReceiverLink() { stop(); }

    void post(const std::shared_ptr<ReceiverTask> &task)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_thread.joinable()) {
                m_quit = false;
                m_thread = std::thread([this] { loop(); });
            }
            m_tasks.push_back(task);
        }
        m_cv.notify_one();
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
            m_tasks.clear();
        }
        m_cv.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_cv.wait(lock, [this] { return m_quit || !m_tasks.empty(); });
            if (m_quit)
                return;
            std::shared_ptr<ReceiverTask> task = m_tasks.front();
            m_tasks.pop_front();
            lock.unlock();
            {
                std::lock_guard<std::mutex> taskLock(task->mutex);
                task->taken = task->run && task->run();
            }
            if (QCoreApplication *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app,
                    [task] {
                        bool taken = false;
                        quint64 token = 0;
                        {
                            std::lock_guard<std::mutex> taskLock(task->mutex);
                            taken = task->taken;
                            token = task->token;
                        }
                        Writer::instance()->receiverEnded(token, taken);
                    },
                    Qt::QueuedConnection);
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::shared_ptr<ReceiverTask>> m_tasks;
    bool m_quit = false;
    std::thread m_thread;
};

// ---------------------------------------------------------------------------

namespace {

bool isRecordKind(Writer::Kind kind)
{
    switch (kind) {
    case Writer::Kind::Fields:
    case Writer::Kind::Bindings:
    case Writer::Kind::Import:
    case Writer::Kind::Resend:
    case Writer::Kind::SettingsClear:
        return true;
    default:
        return false;
    }
}

bool pageRefilling()
{
    return buttonPageRefreshing || lightPageRefreshing || sensorPageRefreshing;
}

// The bytes of a button: its function, key sequence and macro.
void buttonRanges(int b, std::size_t ranges[3][2])
{
    ranges[0][0] = offsetof(FlashDataMap, buttonFunctions) + sizeof(ButtonFunction) * std::size_t(b);
    ranges[0][1] = sizeof(ButtonFunction);
    ranges[1][0] = offsetof(FlashDataMap, keyCombos) + sizeof(KeyComboRecord) * std::size_t(b);
    ranges[1][1] = sizeof(KeyComboRecord);
    ranges[2][0] = offsetof(FlashDataMap, macros) + sizeof(MacroRecord) * std::size_t(b);
    ranges[2][1] = sizeof(MacroRecord);
}

constexpr int kButtons = int(sizeof(FlashDataMap::buttonFunctions) / sizeof(ButtonFunction));

bool buttonTouched(const QByteArray &mask, int b)
{
    std::size_t ranges[3][2];
    buttonRanges(b, ranges);
    for (auto &range : ranges)
        for (std::size_t i = 0; i < range[1]; ++i)
            if (mask.at(int(range[0] + i)))
                return true;
    return false;
}

bool within(std::size_t offset, std::size_t start, std::size_t size)
{
    return offset >= start && offset < start + size;
}

bool inButton(std::size_t offset)
{
    return within(offset, offsetof(FlashDataMap, buttonFunctions), sizeof(FlashDataMap::buttonFunctions))
           || within(offset, offsetof(FlashDataMap, keyCombos), sizeof(FlashDataMap::keyCombos))
           || within(offset, offsetof(FlashDataMap, macros), sizeof(FlashDataMap::macros));
}

// What button b plays in `r`: its function, and the record that function
// plays.
bool sameBinding(const FlashDataMap &a, const FlashDataMap &b, int button)
{
    const ButtonFunction &fa = a.buttonFunctions[button];
    const ButtonFunction &fb = b.buttonFunctions[button];
    if (std::memcmp(&fa, &fb, sizeof fa) != 0)
        return false;
    if (fa.type == 5)
        return std::memcmp(&a.keyCombos[button], &b.keyCombos[button], sizeof(KeyComboRecord)) == 0;
    if (fa.type == 6)
        return std::memcmp(&a.macros[button], &b.macros[button], sizeof(MacroRecord)) == 0;
    return true;
}

} // namespace

Writer::Writer() : m_notes(std::make_unique<NoteKeeper>(this, [this] { pump(); })) {}

Writer::~Writer() = default;

bool Writer::canHold(const FlashDataMap &record)
{
    std::uint8_t image[hidusb::dump::kImageSize];
    return hidusb::dump::recordToImage(record, image);
}

Writer *Writer::instance()
{
    static Writer *writer = [] {
        auto *w = new Writer;
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, w, [w] { w->quitting(); });
        return w;
    }();
    return writer;
}

void Writer::onWriteEnded(unsigned long long token, int outcome)
{
    // On a library thread: only the two numbers cross to the GUI thread.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [token, outcome] { Writer::instance()->stepEnded(token, outcome); }, Qt::QueuedConnection);
}

bool Writer::stepped(const Job &job) const
{
    return job.finish || job.change.kind == Kind::Bindings || job.change.kind == Kind::Import;
}

quint64 Writer::beginAction(bool callerTells)
{
    const quint64 action = ++m_nextAction;
    ActionState &state = m_actions[action];
    state.callerTells = callerTells;
    state.open = 1;
    return action;
}

void Writer::endAction(quint64 action)
{
    releaseAction(action);
}

void Writer::releaseAction(quint64 action)
{
    auto it = m_actions.find(action);
    if (it == m_actions.end())
        return;
    if (--it->second.open <= 0)
        m_actions.erase(it);
}

quint64 Writer::submit(Change change)
{
    const quint64 id = ++m_lastId;
    if (m_queue.empty() && !m_running && currentFlashDataIsOpenDevice()) {
        // Nothing on its way: what the pages show is what the mouse holds.
        m_confirmed = currentFlashData;
        m_confirmedValid = true;
    }
    Job job;
    job.ids.push_back(id);
    job.change = std::move(change);
    job.slot = m_slot;
    job.action = m_currentAction;
    if (job.action)
        ++m_actions[job.action].open;
    if (job.change.kind == Kind::SlotCommand) {
        // Closed at once: what is asked from now on waits for the new
        // slot's record; what was asked before goes to the old slot first.
        slotChangeAsked(job.change.slot);
    }
    if (job.change.kind == Kind::SettingsClear)
        settingsClearAnswered = false;
    if (job.change.kind == Kind::Bindings) {
        // A button whose records change may be parked on its way: its
        // function goes with them, or it would stay parked.
        for (int b = 0; b < kButtons; ++b) {
            if (!buttonTouched(job.change.edit.mask(), b))
                continue;
            const std::size_t at = offsetof(FlashDataMap, buttonFunctions) + sizeof(ButtonFunction) * std::size_t(b);
            for (std::size_t i = at; i < at + sizeof(ButtonFunction); ++i)
                if (!job.change.edit.sets(i))
                    job.change.edit.set(i, recordBytes(currentFlashData) + i, 1);
        }
    }
    if (isRecordKind(job.change.kind)) {
        // The user's newer word on these bytes wins over a cut change's.
        stripNote(job.change.edit, m_slot);
        // A field change right behind another one of the same kind, not
        // yet on the link, goes with it (a slider dragged over a slow
        // link sends its last value, not every one).
        if (job.change.kind == Kind::Fields && m_queue.size() > (m_running ? 1u : 0u)) {
            Job &last = m_queue.back();
            if (last.change.kind == Kind::Fields && !last.started && last.slot == job.slot
                && last.action == job.action) {
                last.change.edit.merge(job.change.edit);
                last.ids.push_back(id);
                if (job.action)
                    releaseAction(job.action);
                compose();
                return id;
            }
        }
    }
    const bool command = job.change.kind == Kind::BatteryOn || job.change.kind == Kind::SlotCommand;
    m_queue.push_back(std::move(job));
    compose();
    // A command with nothing ahead of it goes now, in the order its caller
    // sends its other requests (the decoder's battery option before the
    // read of the cleared record); it calls nobody back from here.
    if (command && !m_running && m_queue.size() == 1) {
        pump();
        return id;
    }
    QMetaObject::invokeMethod(
        this, [this] { pump(); }, Qt::QueuedConnection);
    return id;
}

bool Writer::actionFailed(quint64 action) const
{
    const auto it = m_actions.find(action);
    return it != m_actions.end() && it->second.failed;
}

bool Writer::tellSilenceOnce(quint64 action)
{
    const auto it = m_actions.find(action);
    if (it == m_actions.end())
        return true;
    const bool tell = !it->second.told && !it->second.callerTells;
    it->second.told = true;
    it->second.failed = true;
    return tell;
}

int Writer::outcome(quint64 id) const
{
    const auto it = m_outcomes.find(id);
    return it == m_outcomes.end() ? -1 : it->second;
}

void Writer::whenDone(quint64 id, QObject *context, std::function<void(bool)> then)
{
    if (id == 0 || id > m_lastId)
        return; // no change was taken
    const int known = outcome(id);
    if (known >= 0) {
        if (then)
            then(known == 1);
        return;
    }
    Waiter waiter;
    waiter.context = context;
    waiter.hasContext = context != nullptr;
    waiter.then = std::move(then);
    m_waiters.emplace(id, std::move(waiter));
}

bool Writer::idle() const
{
    // A battery option sent waits for the read that confirms it, or for
    // its time to be sent again.
    return m_queue.empty() && !m_running && !m_battery.watched && m_notes->settled();
}

void Writer::compose()
{
    if (!m_confirmedValid)
        return;
    FlashDataMap shown = m_confirmed;
    for (const Job &job : m_queue)
        if (isRecordKind(job.change.kind))
            job.change.edit.apply(shown);
    currentFlashData = shown;
}

void Writer::done(const Job &job, bool held)
{
    for (const quint64 id : job.ids) {
        m_outcomes[id] = held ? 1 : 0;
        // Outcomes are looked up right after a change ends; old ones go.
        while (m_outcomes.size() > 4096)
            m_outcomes.erase(m_outcomes.begin());
    }
    if (job.action)
        releaseAction(job.action);
    // Told from the event loop, never from inside the writer's own work: a
    // page may open a notice with a loop of its own when it hears of it.
    const std::vector<quint64> ids = job.ids;
    QMetaObject::invokeMethod(
        this,
        [this, ids, held] {
            for (const quint64 id : ids) {
                emit changeDone(id, held);
                auto range = m_waiters.equal_range(id);
                std::vector<Waiter> waiters;
                for (auto it = range.first; it != range.second; ++it)
                    waiters.push_back(it->second);
                m_waiters.erase(range.first, range.second);
                for (const Waiter &waiter : waiters)
                    if (waiter.then && (!waiter.hasContext || waiter.context))
                        waiter.then(held);
            }
        },
        Qt::QueuedConnection);
}

void Writer::tellOffline(quint64 action)
{
    if (m_quitting || (action && !tellSilenceOnce(action)) || pageRefilling())
        return;
    QMetaObject::invokeMethod(
        PostMsg::instance(), [] { emit PostMsg::instance()->SigMouseOffLineo(0); }, Qt::QueuedConnection);
}

void Writer::pump()
{
    while (!m_running && !m_quitting && !m_queue.empty()) {
        Job &job = m_queue.front();
        const Kind kind = job.change.kind;
        if (kind == Kind::SlotCommand) {
            const int slot = job.change.slot;
            const bool sent = UsbServer_SetCurrentConfig(static_cast<unsigned char>(slot));
            // Should the mouse never report the change (the command lost on
            // its way), its record is read all the same.
            QTimer::singleShot(delays::ms(delays::Delay::ReReadLimit), QCoreApplication::instance(),
                               [] { askSlotRead(); });
            Job ended = std::move(job);
            m_queue.pop_front();
            done(ended, sent);
            continue;
        }
        if (kind == Kind::BatteryOn) {
            // The command has no answer of its own: the answer to a whole
            // record read asked behind it tells that the mouse took it, as
            // the mouse answers in order. Not so when the mouse fell silent
            // or woke in between: a silent mouse drops what it gets, and
            // answers what is asked after it woke. Counted before the
            // command goes, a turn while it is on its way is never missed.
            const quint64 turns = ProtocolDataOnlineTurns();
            m_battery.read = UsbServer_SetBatteryOptimizeEnable(1) ? ProtocolDataAskRecord() : 0;
            m_battery.turns = turns;
            const bool sent = m_battery.read != 0;
            // The read behind it may be lost with the command (the mouse
            // silent for a moment, nothing else on the link to tell of it),
            // or the command could not go at all: without its answer in the
            // re-read interval the option is still owed.
            const quint64 attempt = ++m_battery.attempt;
            m_battery.watched = true;
            QTimer::singleShot(delays::ms(delays::Delay::ReReadLimit), this,
                               [this, attempt] { batteryUnconfirmed(attempt); });
            Job ended = std::move(job);
            m_queue.pop_front();
            done(ended, sent);
            continue;
        }
        if (!openDeviceAnswers()) {
            if ((kind == Kind::Receiver && job.change.readOnly) || job.change.quiet) {
                Job ended = std::move(job);
                m_queue.pop_front();
                done(ended, false);
                continue;
            }
            failRunning(true);
            continue;
        }
        if (kind == Kind::Receiver) {
            auto task = std::make_shared<ReceiverTask>();
            {
                std::lock_guard<std::mutex> lock(task->mutex);
                task->run = job.change.receiverBuild ? job.change.receiverBuild() : job.change.receiverSend;
                task->token = ++m_token;
            }
            if (!m_receiver)
                m_receiver = new ReceiverLink;
            job.started = true;
            m_running = true;
            m_receiver->post(task);
            return;
        }
        if (!m_confirmedValid || m_needRead || !currentFlashDataIsOpenDevice()) {
            // The mouse's record is being read (a new attach, a slot change,
            // a failed step): the change goes once it is in. What was
            // confirmed before a new attach is not what the mouse holds now.
            if (!(job.change.parkAll && m_confirmedValid))
                return;
        }
        if (!m_notes->inFile(job.noteSave))
            return; // goes once its note is in its file
        startStep(job);
    }
}

void Writer::startStep(Job &job)
{
    FlashDataMap target = m_confirmed;
    job.change.edit.apply(target);
    if (!canHold(target)) {
        // Refused before anything goes: the mouse cannot hold it.
        Job ended = std::move(job);
        m_queue.pop_front();
        compose();
        done(ended, false);
        return;
    }
    if (!job.started && !job.noted && (stepped(job) || job.change.kind == Kind::SettingsClear)) {
        // Noted before its first packet: a cut anywhere, a crash or a close
        // leaves in the file what it still owes the mouse. A settings clear
        // notes the battery option it switches off, so that the option goes
        // back on once the mouse answers, also when the clear is cut before
        // the decoder could switch it on.
        job.noted = true;
        job.noteSave = stepped(job) ? noteJobs({job}, job.slot) : noteBatteryOwed();
        if (!m_notes->inFile(job.noteSave))
            return; // the pump goes on once it is there
    }
    FlashDataMap step = target;
    if (stepped(job)) {
        if (job.change.parkAll && !job.started) {
            // Nothing of what the mouse holds is known: every button is
            // parked first, in the same send as the rest of the record. The
            // functions travel in blocks ahead of every key sequence and
            // macro, so no button plays a record of it before its own type
            // is 0.
            for (ButtonFunction &f : step.buttonFunctions)
                f.type = 0;
        } else {
            const std::vector<FlashDataMap> steps = recordsteps::stepsBetween(m_confirmed, target);
            if (!steps.empty())
                step = steps.front();
        }
    } else if (job.change.kind == Kind::SettingsClear && !job.started) {
        UsbServer_SetBatteryOptimizeEnable(0);
    }
    if (ProtocolDataAwaitingRead() && job.change.kind != Kind::SettingsClear) {
        // The mouse switched its configuration (or cleared it) and the
        // program has not heard of it yet: its report is on its way, and
        // nothing made from the old record goes to the new one. It goes on
        // once the new record has been read (or the slot's report pauses
        // it).
        m_needRead = true;
        return;
    }
    job.started = true;
    m_stepFrom = m_confirmed;
    m_step = step;
    const quint64 token = ++m_token;
    if (!ProtocolDataSend(&m_step, delays::ms(delays::Delay::WriteConfirm), &Writer::onWriteEnded, token)) {
        // Nothing could go: the device is gone, or the link with it.
        failRunning(true);
        return;
    }
    m_running = true;
}

// The bytes the step on the link set are the mouse's now; what it changed
// itself meanwhile stays.
void Writer::takeStep()
{
    const unsigned char *sent = recordBytes(m_step);
    const unsigned char *from = recordBytes(m_stepFrom);
    unsigned char *held = recordBytes(m_confirmed);
    for (int i = 0; i < kFlashDataSize; ++i)
        if (sent[i] != from[i])
            held[i] = sent[i];
}

void Writer::stepEnded(quint64 token, int outcome)
{
    if (!m_running || token != m_token || m_queue.empty())
        return;
    m_running = false;
    if (m_slotPaused || outcome == UsbWriteMoved) {
        pauseForSlot();
        return;
    }
    if (outcome != UsbWriteHeld) {
        failRunning(!openDeviceAnswers());
        return;
    }
    takeStep();
    Job &job = m_queue.front();
    if (stepped(job)) {
        FlashDataMap target = m_confirmed;
        job.change.edit.apply(target);
        if (!recordsteps::stepsBetween(m_confirmed, target).empty()) {
            compose();
            if (m_quitting)
                return;
            startStep(job);
            return;
        }
    }
    if (job.change.kind == Kind::SettingsClear) {
        UsbServer_SetClearSetting();
        // What the mouse held is being cleared: nothing more goes on top of
        // it until its cleared record has been read.
        m_needRead = true;
    }
    finishJob(true);
}

void Writer::receiverEnded(quint64 token, bool taken)
{
    if (!m_running || token != m_token || m_queue.empty())
        return;
    m_running = false;
    Job ended = std::move(m_queue.front());
    m_queue.pop_front();
    if (taken && ended.change.receiverTaken)
        ended.change.receiverTaken();
    done(ended, taken);
    pump();
}

void Writer::finishJob(bool held)
{
    Job ended = std::move(m_queue.front());
    m_queue.pop_front();
    if (held && stepped(ended))
        clearNoted(ended);
    compose();
    done(ended, held);
    if (held && ended.finish) {
        // A read asked for before the finish went may still bring the
        // parked buttons back into the pages; a read behind it puts what
        // the mouse holds over them.
        UsbServer_ReadAllFlashData();
        QMetaObject::invokeMethod(
            WriteNotices::instance(),
            [finished = m_lastCut] {
                refillPages(RefillSource::LoadedRecord, currentFlashData);
                emit WriteNotices::instance()->cutChangeFinished(finished);
            },
            Qt::QueuedConnection);
    }
    pump();
}

void Writer::rememberCut(const std::vector<Job> &cut, CutFinish::Cause cause)
{
    bool stepsCut = false;
    bool finishOnly = true;
    bool import = false;
    for (const Job &job : cut) {
        if (!stepped(job))
            continue;
        stepsCut = true;
        if (job.finish)
            continue;
        finishOnly = false;
        import = import || job.change.kind == Kind::Import;
    }
    if (!stepsCut)
        return;
    m_lastCut.cause = cause;
    // A finish cut in turn still finishes what was cut first.
    if (!finishOnly)
        m_lastCut.import = import;
}

// A step, or a change waiting for the mouse, did not reach it: from here on
// nobody knows what it holds. The record stays at what it confirmed, the
// mouse is read again once it answers, and the rest of the user's action is
// noted with the running change.
void Writer::failRunning(bool silentNow)
{
    m_running = false;
    if (m_queue.empty())
        return;
    Job failed = std::move(m_queue.front());
    m_queue.pop_front();
    if (failed.action) {
        const auto it = m_actions.find(failed.action);
        if (it != m_actions.end())
            it->second.failed = true;
    }
    std::vector<Job> ended{failed};
    // The rest of the same action fails with it, noted where the action
    // changes buttons: it is finished once the mouse answers again.
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (failed.action && it->action == failed.action && isRecordKind(it->change.kind)) {
            ended.push_back(std::move(*it));
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
    bool binding = false;
    for (const Job &job : ended)
        binding = binding || stepped(job);
    if (binding && !m_quitting) {
        std::vector<Job> noted;
        for (const Job &job : ended)
            if (isRecordKind(job.change.kind) && !job.finish)
                noted.push_back(job);
        noteJobs(noted, failed.slot);
        rememberCut(ended, CutFinish::Silence);
    }
    if (!m_quitting) {
        // Looked for as a silent mouse, even when the library has not heard
        // yet that it went silent: the re-read asked for now may never come,
        // and the online check reads it in a new attach once it answers.
        offlinePending = true;
        reReadRequested = true;
        restartPending = true;
        m_needRead = true;
        readDeviceAgain();
        if (silentNow && !failed.change.quiet) {
            QMetaObject::invokeMethod(
                WriteNotices::instance(), [] { emit WriteNotices::instance()->mouseSilent(); }, Qt::QueuedConnection);
            tellOffline(failed.action);
        }
    }
    compose();
    for (const Job &job : ended)
        done(job, false);
}

void Writer::pauseForSlot()
{
    m_running = false;
    m_slotPaused = false;
    std::vector<Job> jobs;
    for (Job &job : m_queue)
        jobs.push_back(std::move(job));
    m_queue.clear();
    std::vector<Job> noted;
    std::vector<Job> kept;
    for (Job &job : jobs) {
        if (isRecordKind(job.change.kind) && job.change.kind != Kind::Resend && job.change.kind != Kind::SettingsClear
            && !job.finish) {
            bool binding = stepped(job);
            for (const Job &other : jobs)
                binding = binding || (job.action && other.action == job.action && stepped(other));
            if (binding)
                noted.push_back(job);
        }
    }
    // Nothing more goes to the slot they were made in; what changes buttons
    // stays noted with that slot and goes once it is active and read again.
    const int slot = jobs.empty() ? m_slot : jobs.front().slot;
    noteJobs(noted, slot);
    rememberCut(jobs, CutFinish::SlotSwitch);
    m_needRead = true;
    m_slot = -1;
    for (Job &job : jobs) {
        if (!isRecordKind(job.change.kind) && job.change.kind != Kind::Receiver) {
            kept.push_back(std::move(job)); // commands keep their turn
            continue;
        }
        if (job.change.kind == Kind::Receiver && !job.started) {
            kept.push_back(std::move(job));
            continue;
        }
        done(job, false);
    }
    for (Job &job : kept)
        m_queue.push_back(std::move(job));
    compose();
    pump();
}

void Writer::recordRead(const FlashDataMap &record, quint64 readNumber, quint64 onlineTurns)
{
    m_confirmed = record;
    m_confirmedValid = true;
    m_needRead = false;
    if (m_battery.read == 0 || readNumber == 0) {
        // Nothing to confirm, or a record that answers no read known.
    } else if (onlineTurns != m_battery.turns || readNumber > m_battery.read) {
        // The mouse fell silent or woke since the option went, or the read
        // behind it was passed over (the link started again, its list of
        // reads cut short): the option may have been lost. It is still
        // owed, and goes again below.
        m_battery.read = 0;
    } else if (readNumber == m_battery.read) {
        // The answer to the read behind it: the mouse took it.
        m_battery.read = 0;
        m_battery.watched = false;
        QList<cutnote::Note> notes = m_notes->notes(cacheName());
        for (cutnote::Note &note : notes)
            note.batteryOwed = false;
        m_notes->save(cacheName(), notes);
    }
    compose();
    if (!slotReadPending())
        finishNoted();
    pump();
}

void Writer::batteryUnconfirmed(quint64 attempt)
{
    if (attempt != m_battery.attempt || m_quitting)
        return;
    m_battery.watched = false;
    m_battery.read = 0;
    bool owed = false;
    for (const cutnote::Note &note : m_notes->notes(cacheName()))
        owed = owed || note.batteryOwed;
    if (!owed)
        return; // its read came meanwhile
    // Sent again at most twice in one attach: a read the mouse never
    // answered, left on the library's list, holds every later confirmation
    // back. It stays owed, and goes again with the next attach's read.
    const quint64 attach = currentAttach().number;
    if (attach != m_battery.retryAttach) {
        m_battery.retryAttach = attach;
        m_battery.retries = 0;
    }
    if (m_battery.retries >= 2)
        return;
    ++m_battery.retries;
    if (openDeviceAnswers()) {
        finishNoted(); // sends it again
        pump();
    } else {
        // Looked for as silent: once it answers it is read, and the option
        // goes with the read.
        tellOffline(0);
    }
}

void Writer::mouseChanged(std::size_t offset, const void *bytes, std::size_t length)
{
    if (!m_confirmedValid || offset >= std::size_t(kFlashDataSize) || length > std::size_t(kFlashDataSize) - offset)
        return;
    // Into the confirmed record only. The step on the link is taken as the
    // bytes it changed from the record it was built from: put into that
    // base too, a field the step does not set would be taken back to the
    // step's stale copy of it, and sent so behind it (a DPI stage pressed
    // during a binding was lost that way). Should a block of the step land
    // over the mouse's change, the send of the record as it stands that
    // follows a stage or rate report puts it back.
    std::memcpy(recordBytes(m_confirmed) + offset, bytes, length);
    compose();
}

void Writer::slotChanged()
{
    m_slot = -1;
    m_needRead = true;
    if (m_running) {
        // The step's end tells whether it landed before the switch; either
        // way nothing more goes to the old slot.
        m_slotPaused = true;
        return;
    }
    pauseForSlot();
}

void Writer::slotIs(int slot)
{
    // Another slot than the one whose record is held: the mouse switched
    // (its report of the switch may come after this one). Nothing more goes
    // to the old slot, and this one's record is read first.
    if (m_slot >= 0 && slot != m_slot)
        slotChanged();
    const bool changed = slot != m_slot;
    m_slot = slot;
    if (changed && !m_needRead && !slotReadPending())
        finishNoted();
    pump();
}

void Writer::mouseSilent()
{
    if (m_running || m_queue.empty())
        return;
    // Whatever waits for the mouse's record fails: it does not answer.
    const bool waiting = !m_confirmedValid || m_needRead || !currentFlashDataIsOpenDevice();
    if (!waiting)
        return;
    while (!m_queue.empty() && !m_running) {
        const Kind kind = m_queue.front().change.kind;
        if (kind == Kind::SlotCommand || kind == Kind::BatteryOn)
            break;
        failRunning(true);
    }
}

void Writer::deviceLeft()
{
    std::vector<Job> jobs;
    for (Job &job : m_queue)
        jobs.push_back(std::move(job));
    m_queue.clear();
    m_running = false;
    ++m_token; // a step still on its way speaks of the old device
    m_confirmedValid = false;
    m_needRead = false;
    m_slot = -1;
    for (const Job &job : jobs)
        done(job, false);
}

void Writer::quitting()
{
    if (m_quitting)
        return;
    m_quitting = true;
    m_battery.watched = false; // owed on disk, sent once the mouse is read again
    if (m_running && !m_queue.empty() && isRecordKind(m_queue.front().change.kind)) {
        // The step on the link may still be confirmed: waited for, at most
        // the confirmation wait, so that a change whose last step it is is
        // not left noted.
        const bool held = ProtocolDataConfirmed(&m_step, delays::ms(delays::Delay::WriteConfirm));
        m_running = false;
        if (held) {
            takeStep();
            Job &job = m_queue.front();
            FlashDataMap target = m_confirmed;
            job.change.edit.apply(target);
            if (!stepped(job) || recordsteps::stepsBetween(m_confirmed, target).empty()) {
                // Its last step: the mouse holds the whole change, which is
                // owed no more (left in the queue, it was noted again below).
                if (stepped(job))
                    clearNoted(job);
                m_queue.pop_front();
            }
        }
    }
    m_running = false;
    // What the changes taken still owe the mouse is on disk: the one cut,
    // and the changes of buttons not sent yet - the rest of the user's
    // action among them, which would otherwise be lost with the queue.
    for (const Job &job : m_queue) {
        if (!isRecordKind(job.change.kind) || job.change.kind == Kind::Resend || job.change.kind == Kind::SettingsClear
            || job.finish)
            continue;
        bool binding = stepped(job);
        for (const Job &other : m_queue)
            binding = binding || (job.action && other.action == job.action && stepped(other));
        if (binding)
            noteJobs({job}, job.slot);
    }
    m_queue.clear();
    // The program ends behind this: every note goes to the disk first.
    m_notes->flush();
    if (m_receiver)
        m_receiver->stop();
}

void Writer::waitForNotesForTests()
{
    m_notes->flush();
}

void Writer::resetForTests()
{
    m_notes->forgetForTests();
    cutnote::removeAllForTests();
    m_queue.clear();
    m_running = false;
    ++m_token;
    m_confirmedValid = false;
    m_needRead = false;
    m_slotPaused = false;
    m_slot = -1;
    m_quitting = false;
    // The attempt count goes on: a timer of an earlier attempt still on its
    // way must not take a later one for its own.
    const quint64 attempt = m_battery.attempt;
    m_battery = BatteryReEnable();
    m_battery.attempt = attempt;
    m_currentAction = 0;
    m_outcomes.clear();
    m_actions.clear();
    m_waiters.clear();
}

// ---------------------------------------------------------------------------
// Notes of cut changes

QString Writer::cacheName() const
{
    return cacheNameForId(currentDevice.get().id);
}

quint64 Writer::noteJobs(const std::vector<Job> &jobs, int slot)
{
    if (jobs.empty() || !m_confirmedValid)
        return 0;
    QList<cutnote::Note> notes = m_notes->notes(cacheName());
    cutnote::Note *note = nullptr;
    for (cutnote::Note &n : notes)
        if (n.slot == slot)
            note = &n;
    if (!note) {
        cutnote::Note fresh;
        fresh.slot = slot;
        fresh.mask = QByteArray(kFlashDataSize, '\0');
        fresh.before = m_confirmed;
        fresh.target = m_confirmed;
        notes.append(fresh);
        note = &notes.last();
    }
    for (const Job &job : jobs) {
        const QByteArray &mask = job.change.edit.mask();
        FlashDataMap target = note->target;
        job.change.edit.apply(target);
        for (int i = 0; i < kFlashDataSize; ++i) {
            if (!mask.at(i))
                continue;
            if (!note->mask.at(i))
                recordBytes(note->before)[i] = recordBytes(m_confirmed)[i];
            note->mask[i] = 1;
            recordBytes(note->target)[i] = recordBytes(target)[i];
        }
        // A button goes whole: its function, key sequence and macro.
        for (int b = 0; b < kButtons; ++b) {
            if (!buttonTouched(mask, b))
                continue;
            std::size_t ranges[3][2];
            buttonRanges(b, ranges);
            for (auto &range : ranges)
                for (std::size_t i = 0; i < range[1]; ++i) {
                    const int at = int(range[0] + i);
                    if (!note->mask.at(at))
                        recordBytes(note->before)[at] = recordBytes(m_confirmed)[at];
                    note->mask[at] = 1;
                    if (!mask.at(at))
                        recordBytes(note->target)[at] = recordBytes(note->before)[at];
                }
        }
    }
    return m_notes->save(cacheName(), notes);
}

quint64 Writer::noteBatteryOwed()
{
    QList<cutnote::Note> notes = m_notes->notes(cacheName());
    bool merged = false;
    for (cutnote::Note &note : notes)
        if (note.slot == -1) {
            note.batteryOwed = true;
            merged = true;
        }
    if (!merged)
        notes.append(cutnote::Note::batteryOwedOnly());
    return m_notes->save(cacheName(), notes);
}

void Writer::stripNote(const RecordEdit &edit, int slot)
{
    forgetNoted(edit, slot, false);
}

void Writer::clearNoted(const Job &job)
{
    forgetNoted(job.change.edit, job.slot, true);
}

// What the edit sets is no longer owed: its bytes, and every button it
// touches whole.
void Writer::forgetNoted(const RecordEdit &edit, int slot, bool thisSlotOnly)
{
    QList<cutnote::Note> notes = m_notes->notes(cacheName());
    bool changed = false;
    for (cutnote::Note &note : notes) {
        const bool sameSlot = note.slot == slot || (!thisSlotOnly && (note.slot == -1 || slot == -1));
        if (!sameSlot)
            continue;
        for (int b = 0; b < kButtons; ++b) {
            if (!buttonTouched(edit.mask(), b) || !buttonTouched(note.mask, b))
                continue;
            std::size_t ranges[3][2];
            buttonRanges(b, ranges);
            for (auto &range : ranges)
                std::memset(note.mask.data() + range[0], 0, range[1]);
            changed = true;
        }
        for (int i = 0; i < kFlashDataSize; ++i)
            if (edit.mask().at(i) && note.mask.at(i)) {
                note.mask[i] = 0;
                changed = true;
            }
    }
    if (changed)
        m_notes->save(cacheName(), notes);
}

// The mouse answers and its record has been read: what a cut change still
// owes this slot goes now. A button is finished while it is parked or still
// plays what it played before the change; a field while it holds its old
// value. Whatever else the mouse holds there was chosen since, and stays.
void Writer::finishNoted()
{
    if (!m_confirmedValid || m_needRead || m_quitting || !currentFlashDataIsOpenDevice())
        return;
    for (const Job &job : m_queue)
        if (job.finish || job.change.kind == Kind::SettingsClear)
            return; // one finish at a time, and none inside a clear
    QList<cutnote::Note> notes = m_notes->notes(cacheName());
    if (notes.isEmpty())
        return;
    bool battery = false;
    RecordEdit edit;
    QList<cutnote::Note> kept;
    for (const cutnote::Note &note : notes) {
        battery = battery || note.batteryOwed;
        if (note.slot != m_slot && note.slot != -1) {
            kept.append(note);
            continue;
        }
        if (note.slot == -1 && m_slot == -1 && note.mask.contains('\1')) {
            // The slot is not known yet: asked once it is.
            kept.append(note);
            continue;
        }
        for (int b = 0; b < kButtons; ++b) {
            if (!buttonTouched(note.mask, b))
                continue;
            const ButtonFunction &now = m_confirmed.buttonFunctions[b];
            const bool parked = now.type == 0 && note.target.buttonFunctions[b].type != 0;
            if (!parked && !sameBinding(m_confirmed, note.before, b))
                continue;
            if (sameBinding(m_confirmed, note.target, b))
                continue;
            std::size_t ranges[3][2];
            buttonRanges(b, ranges);
            for (auto &range : ranges)
                edit.set(range[0], recordBytes(note.target) + range[0], range[1]);
        }
        for (int i = 0; i < kFlashDataSize; ++i) {
            if (!note.mask.at(i) || inButton(std::size_t(i)))
                continue;
            if (recordBytes(m_confirmed)[i] == recordBytes(note.before)[i]
                && recordBytes(m_confirmed)[i] != recordBytes(note.target)[i])
                edit.set(std::size_t(i), recordBytes(note.target) + i, 1);
        }
        if (note.batteryOwed)
            kept.append(cutnote::Note::batteryOwedOnly());
    }
    if (battery && m_battery.read == 0) {
        Change on;
        on.kind = Kind::BatteryOn;
        Job job;
        job.ids.push_back(++m_lastId);
        job.change = on;
        job.slot = m_slot;
        // Behind a step on the link, ahead of everything else.
        m_queue.insert(m_running && !m_queue.empty() ? m_queue.begin() + 1 : m_queue.begin(), std::move(job));
    }
    m_notes->save(cacheName(), kept);
    if (edit.empty())
        return;
    // The finish is noted again as it starts: until the mouse confirms its
    // end, what is kept is owed.
    Job job;
    job.ids.push_back(++m_lastId);
    job.change.kind = Kind::Bindings;
    job.change.edit = edit;
    job.slot = m_slot;
    job.finish = true;
    Job noted = job;
    noted.finish = false;
    noteJobs({noted}, m_slot);
    m_queue.push_back(std::move(job));
    compose();
}
