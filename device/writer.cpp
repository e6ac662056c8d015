#include "device/writer.h"

#include "app/delays.h"
#include "app/postmsg.h"
#include "device/buttonfunction.h"
#include "device/cutnote.h"
#include "device/devicestate.h"
#include "device/linkcontrols.h"
#include "device/notebook.h"
#include "device/notekeeper.h"
#include "device/recordsteps.h"
#include "device/recordvalues.h"
#include "device/reportdecoder.h"
#include "device/setters.h"
#include "platform/hidusb/dumpformat.h"
#include "platform/hidusb/hidusb.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QTimer>

#include <array>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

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

// What tells one mouse from another in a change's place: its model's notes
// and its owner line there.
QByteArray mouseId(const NotedMouse &mouse)
{
    return mouse.cacheName.toUtf8() + '\n' + mouse.owner;
}

// The keys note saves are kept under (see Writer::saveOwner()): actions'
// numbers count up from 1; a change of no action and a finish of cut
// changes have keys of their own, apart from them and from each other.
constexpr quint64 kOwnChangeKey = quint64(1) << 63;
constexpr quint64 kFinishKey = quint64(1) << 62;
// The reads asked again, at most, for the answer to the battery option's:
// as many as the library keeps unanswered.
constexpr int kBatteryReadsAgain = 4;

} // namespace

Writer::Writer()
    : m_notes(std::make_unique<NoteKeeper>(this, [this] { notesWritten(); })),
      m_notebook(std::make_unique<Notebook>(*m_notes))
{
    m_pauseTimer.setSingleShot(true);
    connect(&m_pauseTimer, &QTimer::timeout, this, [this] { pump(); });
}

Writer::~Writer() = default;

bool Writer::canHold(const FlashDataMap &record)
{
    std::uint8_t image[hidusb::dump::kImageSize];
    return hidusb::dump::recordToImage(record, image);
}

namespace {

struct Listeners
{
    std::vector<std::function<void(Writer *)>> connects;
    Writer *made = nullptr;
};

Listeners &listeners()
{
    static Listeners l;
    return l;
}

} // namespace

void Writer::whenMade(std::function<void(Writer *)> connect)
{
    if (!connect)
        return;
    if (Writer *made = listeners().made)
        connect(made);
    else
        listeners().connects.push_back(std::move(connect));
}

Writer *Writer::instance()
{
    static Writer *writer = [] {
        auto *w = new Writer;
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, w, [w] { w->quitting(); });
        listeners().made = w;
        for (const auto &connect : listeners().connects)
            connect(w);
        listeners().connects.clear();
        return w;
    }();
    return writer;
}

namespace {
std::mutex stepEndHookMutex;
std::function<void(int)> stepEndHook;
} // namespace

void Writer::setStepEndHookForTests(std::function<void(int outcome)> hook)
{
    std::lock_guard<std::mutex> lock(stepEndHookMutex);
    stepEndHook = std::move(hook);
}

void Writer::onWriteEnded(unsigned long long token, int outcome)
{
    // On a library thread: the two numbers cross to the GUI thread, and the
    // blocks that may have landed in another slot, asked here while the
    // library can tell them.
    QByteArray moved;
    if (outcome == UsbWriteMoved) {
        moved = QByteArray(slotrecords::kBlocks, '\0');
        ProtocolDataMovedBlocks(reinterpret_cast<unsigned char *>(moved.data()), slotrecords::kBlocks);
    }
    std::function<void(int)> hook;
    {
        std::lock_guard<std::mutex> lock(stepEndHookMutex);
        hook = stepEndHook;
    }
    if (hook)
        hook(outcome);
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [token, outcome, moved] { Writer::instance()->stepEnded(token, outcome, moved); },
            Qt::QueuedConnection);
}

bool Writer::stepped(const Job &job) const
{
    // A finish of buttons is a change of buttons; a finish of a settings
    // clear is the clear.
    return job.change.kind == Kind::Bindings || job.change.kind == Kind::Import;
}

void Writer::setPhase(Phase next)
{
    const Phase now = m_phase;
    const bool legal =
        (now == Phase::Idle && (next == Phase::Running || next == Phase::Quitting))
        || (now == Phase::Running && (next == Phase::Idle || next == Phase::SlotSwitched || next == Phase::Quitting))
        || (now == Phase::SlotSwitched && (next == Phase::Idle || next == Phase::Quitting));
    Q_ASSERT_X(legal, "Writer::setPhase", "a change of phase the writer does not make");
    if (legal)
        m_phase = next;
}

quint64 Writer::beginAction(bool callerTells, int pauseMs)
{
    const quint64 action = ++m_nextAction;
    ActionState &state = m_actions[action];
    state.callerTells = callerTells;
    state.open = 1;
    if (pauseMs > 0)
        state.due = QDeadlineTimer(pauseMs, Qt::PreciseTimer);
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
    followAttach();
    const quint64 id = ++m_lastId;
    m_lastShownBefore.clear();
    if (change.kind == Kind::Fields)
        for (int i = 0; i < kFlashDataSize; ++i)
            if (change.edit.mask().at(i))
                m_lastShownBefore.emplace_back(std::size_t(i), recordBytes(currentFlashData)[i]);
    if (m_queue.empty() && !onLink() && currentFlashDataIsOpenDevice()) {
        // Nothing on its way: what the pages show is what the mouse holds.
        m_confirmed = currentFlashData;
        m_confirmedValid = true;
    }
    Job job;
    job.ids.push_back(id);
    job.change = std::move(change);
    if (!job.change.place.known)
        job.change.place = placeNow();
    // Made on the record the pages showed: of that slot, whatever the mouse
    // reported since.
    job.slot = job.change.place.slot;
    // Only an action still open takes a change: a number kept past its end
    // makes a change of its own.
    const auto action = m_actions.find(job.change.action);
    job.action = action != m_actions.end() ? action->first : 0;
    if (job.action)
        ++action->second.open;
    if (isRecordKind(job.change.kind) && job.change.place.mouse != mouseId(notedMouse())) {
        // Made on another mouse than the one open now: nothing of it is
        // this one's.
        done(job, false);
        return id;
    }
    if (quittingNow()) {
        // Nothing goes any more, and a change left in the queue would be
        // lost with it: what it owes the mouse is noted as the queue was at
        // the quit, to be finished at the next start, and on the disk
        // before the program ends. Its outcome stays unknown.
        for (const Job &owed : editsAmong(std::vector<Job>{job}))
            noteWhereMade(owed);
        m_notes->flush();
        if (job.action)
            releaseAction(job.action);
        return id;
    }
    if (job.change.kind == Kind::SlotCommand) {
        // Closed at once: what is asked from now on waits for the new
        // slot's record; what was asked before goes to the old slot first.
        slotChangeAsked(job.change.slot);
    }
    if (job.change.kind == Kind::SettingsClear) {
        settingsClearAnswered = false;
        // The user asked for defaults: owed from here, with the battery
        // option it switches off, in place of everything owed before, so
        // that a kill or a quit before it goes still leaves it owed.
        const NoteKeeper::Owner owner(*m_notes, saveOwner(job));
        job.noteSave = m_notebook->noteClear(notedMouse());
        job.noted = true;
        // The battery option is owed on its behalf: a silence that keeps it
        // off is told once with the rest of it.
        m_battery.action = job.action;
    }
    if (job.change.kind == Kind::Bindings) {
        // A button whose records change may be parked on its way: its
        // function goes with them, or it would stay parked.
        for (int b = 0; b < Notebook::kButtons; ++b) {
            if (!Notebook::buttonTouched(job.change.edit.mask(), b))
                continue;
            const std::size_t at = offsetof(FlashDataMap, buttonFunctions) + sizeof(ButtonFunction) * std::size_t(b);
            for (std::size_t i = at; i < at + sizeof(ButtonFunction); ++i)
                if (!job.change.edit.sets(i))
                    job.change.edit.set(i, recordBytes(currentFlashData) + i, 1);
        }
    }
    if (isRecordKind(job.change.kind)) {
        const FlashDataMap *madeOver = job.change.parkAll ? nullptr : &currentFlashData;
        // A field change right behind another one of the same kind, not
        // yet on the link, goes with it (a slider dragged over a slow
        // link sends its last value, not every one).
        Job *with = nullptr;
        if (job.change.kind == Kind::Fields && m_queue.size() > (onLink() ? 1u : 0u)) {
            Job &last = m_queue.back();
            if (last.change.kind == Kind::Fields && !last.started && last.slot == job.slot && last.action == job.action)
                with = &last;
        }
        if (usersEdit(job) && (owedFromTaking(job) || (with && with->noted))) {
            noteTaking(job, madeOver);
        } else {
            // The user's newer word on these bytes wins over a cut change's,
            // in the slot it was made in.
            const NoteKeeper::Owner owner(*m_notes, saveOwner(job));
            stripNote(job.change.edit, job.slot, madeOver);
        }
        if (with) {
            with->change.edit.merge(job.change.edit);
            with->ids.push_back(id);
            if (job.noted) {
                with->noted = true;
                with->noteSave = std::max(with->noteSave, job.noteSave);
            }
            if (job.action)
                releaseAction(job.action);
            compose();
            return id;
        }
    }
    const bool command = job.change.kind == Kind::BatteryOn || job.change.kind == Kind::SlotCommand;
    m_queue.push_back(std::move(job));
    compose();
    // A command with nothing ahead of it goes now, in the order its caller
    // sends its other requests (the decoder's battery option before the
    // read of the cleared record); it calls nobody back from here.
    if (command && !onLink() && m_queue.size() == 1) {
        pump();
        return id;
    }
    QMetaObject::invokeMethod(
        this, [this] { pump(); }, Qt::QueuedConnection);
    return id;
}

ChangePlace Writer::placeNow() const
{
    ChangePlace place;
    place.known = true;
    // A new attach nobody heard of yet shows a record of no known slot.
    place.slot = m_conn.attach == currentAttach().number ? m_conn.recordSlot : -1;
    place.mouse = mouseId(notedMouse());
    return place;
}

bool Writer::shows(const Job &job) const
{
    return isRecordKind(job.change.kind) && (job.slot < 0 || job.slot == m_conn.recordSlot);
}

bool Writer::usersEdit(const Job &job)
{
    const Kind kind = job.change.kind;
    return isRecordKind(kind) && kind != Kind::Resend && kind != Kind::SettingsClear && !job.finish;
}

template <typename Jobs>
std::vector<Writer::Job> Writer::editsAmong(const Jobs &jobs) const
{
    // A setting is the user's word as much as a button: one that cannot go
    // now is owed where it was made, like the rest.
    std::vector<Job> edits;
    for (const Job &job : jobs)
        if (usersEdit(job))
            edits.push_back(job);
    return edits;
}

bool Writer::paused(const Job &job) const
{
    if (job.started)
        return false;
    const auto action = m_actions.find(job.action);
    if (action == m_actions.end() || action->second.due.hasExpired())
        return false;
    // A slot command behind it waits for what was asked before it: the
    // pause ends, and the change goes to its own slot first.
    bool behind = false;
    for (const Job &other : m_queue) {
        behind = behind || &other == &job;
        if (behind && other.change.kind == Kind::SlotCommand)
            return false;
    }
    return true;
}

namespace {

bool overlaps(const QByteArray &a, const QByteArray &b)
{
    for (int i = 0; i < a.size() && i < b.size(); ++i)
        if (a.at(i) && b.at(i))
            return true;
    return false;
}

} // namespace

bool Writer::owedFromTaking(const Job &job) const
{
    if (!usersEdit(job))
        return false;
    // Held on purpose: owed from the moment it is taken, so that a kill
    // during its pause still leaves it noted for the mouse.
    if (stepped(job) && job.action) {
        const auto action = m_actions.find(job.action);
        if (action != m_actions.end() && !action->second.due.hasExpired())
            return true;
    }
    for (const Job &ahead : m_queue) {
        // Its own action's changes ahead of it note it with them as the
        // first of them goes.
        if (job.action && ahead.action == job.action)
            continue;
        // One in its pause is passed unless they set the same bytes (see
        // overtakePause()).
        if (paused(ahead)) {
            if (overlaps(ahead.change.edit.mask(), job.change.edit.mask()))
                return true;
            continue;
        }
        if (stepped(ahead) || ahead.change.kind == Kind::SettingsClear)
            return true;
    }
    return false;
}

void Writer::noteTaking(Job &job, const FlashDataMap *madeOver)
{
    const NoteKeeper::Owner owner(*m_notes, saveOwner(job));
    if (!m_confirmedValid) {
        stripNote(job.change.edit, job.slot, madeOver);
        return;
    }
    // What of its slot waits ahead of it unnoted is noted first, in the
    // same save: noted after it, an earlier change would give the notes its
    // own older word on the bytes both set.
    std::vector<Job *> ahead;
    std::vector<const RecordEdit *> edits;
    bool unread = job.change.parkAll;
    // Where a change ahead of it may still set a byte first, what the mouse
    // holds there once it goes is not known now.
    QByteArray setAhead(kFlashDataSize, '\0');
    for (Job &other : m_queue) {
        if (other.slot != job.slot || !(usersEdit(other) || other.finish || other.mend))
            continue;
        Notebook::addWholeButtons(setAhead, other.change.edit.mask());
        if (other.noted || !usersEdit(other))
            continue;
        ahead.push_back(&other);
        edits.push_back(&other.change.edit);
        unread = unread || other.change.parkAll;
    }
    edits.push_back(&job.change.edit);
    QByteArray mine(kFlashDataSize, '\0');
    Notebook::addWholeButtons(mine, job.change.edit.mask());
    const bool known = !unread && !overlaps(mine, setAhead);
    // Made in a slot the mouse has left: over what it last confirmed there,
    // as a change set aside for it is.
    const FlashDataMap *over = &m_confirmed;
    if (job.slot >= 0 && job.slot != m_conn.recordSlot)
        over = keptRecord(job.slot);
    const quint64 save = m_notebook->note(notedMouse(), edits, job.slot, over ? *over : m_confirmed,
                                          known && over != nullptr, &job.change.edit, madeOver);
    job.noted = save != 0;
    job.noteSave = save;
    for (Job *other : ahead) {
        other->noted = job.noted;
        other->noteSave = save;
    }
}

bool Writer::overtakePause()
{
    // What the user asks while a change waits out its pause goes as it
    // would without it. Not a change that sets a byte of one it would pass
    // (the later word would be overwritten by the earlier), a settings
    // clear (nothing passes it either), nor the program's own finish or
    // put-back, which wait their turn.
    QByteArray passed(kFlashDataSize, '\0');
    for (std::size_t i = 0; i < m_queue.size(); ++i) {
        const Job &job = m_queue[i];
        const Kind kind = job.change.kind;
        if (kind == Kind::SettingsClear || kind == Kind::SlotCommand)
            return false;
        const QByteArray &mask = job.change.edit.mask();
        bool overlaps = false;
        for (int b = 0; b < kFlashDataSize && !overlaps; ++b)
            overlaps = mask.at(b) && passed.at(b);
        if (i > 0 && !paused(job) && !job.finish && !job.mend && !overlaps) {
            Job moved = std::move(m_queue[i]);
            m_queue.erase(m_queue.begin() + std::ptrdiff_t(i));
            m_queue.push_front(std::move(moved));
            compose();
            return true;
        }
        for (int b = 0; b < kFlashDataSize; ++b)
            if (mask.at(b))
                passed[b] = 1;
    }
    return false;
}

void Writer::beginConnection()
{
    // What was noted in no known slot stays of the slot the mouse tells
    // next, as in the connection it was noted in, unless a switch is heard
    // first (an import cut before the mouse told its slot is finished there).
    m_conn = Connection();
    m_conn.attach = currentAttach().number;
}

void Writer::followAttach()
{
    if (m_conn.attach != currentAttach().number)
        beginConnection();
}

bool Writer::readInConnection() const
{
    return m_confirmedValid && !m_conn.owesRead && m_conn.attach == currentAttach().number
           && currentFlashDataReadInAttach();
}

bool Writer::ready(int slot) const
{
    // A slot command the user chose and still queued does not close it: the
    // mouse is in the slot the record is of until the command goes.
    return readInConnection() && !m_conn.slotCommandSent
           && (slot < 0 || (m_conn.slot == slot && m_conn.recordSlot == slot));
}

void Writer::oweSlotRead()
{
    // Asked once: the read keeps being asked until it is in.
    if (m_conn.owesRead && slotReadPending())
        return;
    m_conn.owesRead = true;
    slotChangeReported();
    askSlotRead();
}

std::vector<std::pair<std::size_t, unsigned char>> Writer::shownBefore(quint64 id) const
{
    if (id != m_lastId)
        return {};
    return m_lastShownBefore;
}

bool Writer::actionFailed(quint64 action) const
{
    const auto it = m_actions.find(action);
    return it != m_actions.end() && it->second.failed;
}

bool Writer::silenceUntold(bool onceASilence)
{
    const bool told = m_silenceTold;
    // Only a silence the library knows of is one: a wait that ran out while
    // the mouse answers tells of nothing that lasts.
    if (!openDeviceAnswers())
        m_silenceTold = true;
    return !onceASilence || !told;
}

void Writer::mouseAnswered()
{
    // A read or a step answered while the mouse is still known silent was
    // on its way before it fell silent: the silence goes on.
    if (openDeviceAnswers())
        m_silenceTold = false;
}

void Writer::mouseAnswersAgain()
{
    // Told from the online check, which asked the library just now: a record
    // taken while the library still counted the mouse silent left the silence
    // marked as told, and the next one would go untold.
    m_silenceTold = false;
    // A change that failed meanwhile met no silence: its note is finished,
    // and told, once the mouse has been read.
    m_silenceOwed = false;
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

int Writer::slotSetAsideFor(quint64 id) const
{
    const auto it = m_setAside.find(id);
    return it == m_setAside.end() ? -1 : it->second;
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
    return m_queue.empty() && !onLink() && !m_battery.watched && m_notes->settled();
}

void Writer::compose()
{
    if (!m_confirmedValid)
        return;
    // The shown record is the confirmed one with every queued change of the
    // record made over it on top (a change made in a slot the mouse has left
    // waits for that slot), in queue order. All of them but the last are kept
    // merged in m_queuedEdit, each added once as a later one joins the
    // queue; the last is applied as it stands, since a field change behind
    // it may still grow it. Only when the queue lost or gained a change
    // elsewhere than at its end is the merge made again. A job is told by
    // its first id, which no other job ever has.
    const Job *last = nullptr;
    std::size_t records = 0;
    bool sameStart = true;
    for (const Job &job : m_queue) {
        if (!shows(job))
            continue;
        if (records < m_queuedEditJobs.size())
            sameStart = sameStart && !job.ids.empty() && job.ids.front() == m_queuedEditJobs[records];
        ++records;
        last = &job;
    }
    const std::size_t merged = records > 0 ? records - 1 : 0;
    if (!sameStart || m_queuedEditJobs.size() > merged) {
        m_queuedEdit = RecordEdit();
        m_queuedEditJobs.clear();
    }
    if (m_queuedEditJobs.size() < merged) {
        std::size_t index = 0;
        for (const Job &job : m_queue) {
            if (!shows(job))
                continue;
            if (index == merged)
                break;
            if (index++ < m_queuedEditJobs.size())
                continue;
            m_queuedEdit.merge(job.change.edit);
            // A job without an id (none is made so) never matches later.
            m_queuedEditJobs.push_back(job.ids.empty() ? 0 : job.ids.front());
        }
    }
    FlashDataMap shown = m_confirmed;
    if (!m_queuedEditJobs.empty())
        m_queuedEdit.apply(shown);
    if (last)
        last->change.edit.apply(shown);
    currentFlashData = shown;
}

void Writer::done(const Job &job, bool held)
{
    if (job.change.kind == Kind::SettingsClear && job.noted && !quittingNow() && (held || !job.finish)) {
        // Sent, or ended and told as not done: owed no more. A quit leaves
        // it owed for the next start; a finish of one stays owed until it
        // went.
        const NoteKeeper::Owner owner(*m_notes, saveOwner(job));
        m_notebook->clearEnded(notedMouse());
    }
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
                auto range = m_waiters.equal_range(id);
                std::vector<Waiter> waiters;
                for (auto it = range.first; it != range.second; ++it)
                    waiters.push_back(it->second);
                m_waiters.erase(range.first, range.second);
                for (const Waiter &waiter : waiters)
                    if (waiter.then && (!waiter.hasContext || waiter.context))
                        waiter.then(held);
            }
            releaseLinkIfDone();
        },
        Qt::QueuedConnection);
}

void Writer::tellOffline(quint64 action)
{
    // One notice for a silence: every change it ends, of one action or of
    // many, and the battery option's retry are told by the first.
    if (quittingNow() || (action && !tellSilenceOnce(action)) || pageRefilling() || !silenceUntold(true))
        return;
    QMetaObject::invokeMethod(
        PostMsg::instance(), [] { emit PostMsg::instance()->SigMouseOffLineo(0); }, Qt::QueuedConnection);
}

void Writer::pump()
{
    followAttach();
    while (m_phase == Phase::Idle && !m_queue.empty()) {
        if (paused(m_queue.front())) {
            // Its action's pause holds it alone: what was asked behind it
            // goes meanwhile, and it goes once the pause is over.
            if (overtakePause())
                continue;
            const auto action = m_actions.find(m_queue.front().action);
            m_pauseTimer.start(int(qMax<qint64>(1, action->second.due.remainingTime())));
            return;
        }
        Job &job = m_queue.front();
        const Kind kind = job.change.kind;
        if (kind == Kind::SlotCommand) {
            const int slot = job.change.slot;
            const bool sent = UsbServer_SetCurrentConfig(static_cast<unsigned char>(slot));
            m_conn.slotCommandSent = true;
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
            setPhase(Phase::Running);
            m_receiver->post(task);
            return;
        }
        if (usersEdit(job) && !job.started && !job.mend) {
            // A change goes only to the slot it was made in. An import that
            // nothing of the mouse was read for, and whose slot is not known,
            // is of the slot the mouse is in: asked first, so that it is
            // noted and finished there should it be cut. A mouse that does
            // not tell it in the re-read interval is not waited for longer.
            if (job.slot < 0 && job.change.parkAll && m_conn.slot >= 0)
                job.slot = m_conn.slot;
            if (job.slot < 0 && job.change.parkAll && job.slotAsk != Job::SlotAsk::GaveUp) {
                if (job.slotAsk == Job::SlotAsk::None) {
                    job.slotAsk = Job::SlotAsk::Asked;
                    const quint64 first = job.ids.front();
                    UsbServer_ReadConfig();
                    QTimer::singleShot(delays::ms(delays::Delay::ReReadLimit), this, [this, first] {
                        for (Job &waiting : m_queue)
                            if (!waiting.ids.empty() && waiting.ids.front() == first
                                && waiting.slotAsk == Job::SlotAsk::Asked)
                                waiting.slotAsk = Job::SlotAsk::GaveUp;
                        pump();
                    });
                }
                return;
            }
            if (job.slot >= 0 && m_conn.slot < 0 && job.change.parkAll) {
                setAside(job.slot);
                continue;
            }
        }
        if (isRecordKind(kind) && job.slot >= 0 && m_conn.slot >= 0 && job.slot != m_conn.slot) {
            // Made in a slot the mouse is not in (it switched, or a new
            // connection found it in another): the user's edits, also one
            // begun in an earlier connection, are noted for their slot and
            // finished there; what the program sends of its own is of no use
            // in another slot. A finish stays noted; a put-back that cannot
            // go is told as a dropped change.
            if (usersEdit(job)) {
                setAside(job.slot);
                continue;
            }
            Job ended = std::move(job);
            m_queue.pop_front();
            compose();
            if (ended.mend)
                QMetaObject::invokeMethod(
                    WriteNotices::instance(), [] { emit WriteNotices::instance()->cutChangeDropped(); },
                    Qt::QueuedConnection);
            done(ended, false);
            continue;
        }
        if (!ready(job.slot) && !(job.change.parkAll && m_confirmedValid)) {
            // The mouse's record is being read (a new attach, a slot change,
            // a failed step), or the mouse has yet to tell its slot in this
            // connection: the change goes once both are in. What was
            // confirmed before a new attach is not what the mouse holds now.
            // Each is asked for by whoever learnt that it is owed; the slot,
            // asked with every record read, is asked once more here should
            // its answer have been lost.
            if (readInConnection() && m_conn.slot < 0 && !m_conn.slotAsked && openDeviceAnswers()) {
                m_conn.slotAsked = true;
                UsbServer_ReadConfig();
            }
            return;
        }
        if (!m_notes->inFile(job.noteSave))
            return; // goes once its note is in its file
        const quint64 first = job.ids.front();
        startStep(job);
        // Still first and not on the link: it waits for something to come
        // (its note on the disk, the record of a slot the library heard the
        // mouse switch to), which pumps again. Looked at once more now, it
        // would only wait again, for ever on this thread.
        if (m_phase == Phase::Idle && !m_queue.empty() && m_queue.front().ids.front() == first)
            return;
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
        if (stepped(job)) {
            // The whole action is noted at once, with what waits behind of
            // it: its later changes then go without a note of their own,
            // so none of them waits for the disk.
            std::vector<Job> action{job};
            std::vector<Job *> behind;
            for (Job &other : m_queue)
                if (&other != &job && job.action && other.action == job.action && other.slot == job.slot && !other.noted
                    && !other.started && !other.finish && stepped(other)) {
                    action.push_back(other);
                    behind.push_back(&other);
                }
            job.noteSave = noteJobs(action, job.slot);
            for (Job *other : behind) {
                other->noted = true;
                other->noteSave = job.noteSave;
            }
        } else {
            const NoteKeeper::Owner owner(*m_notes, saveOwner(job));
            job.noteSave = noteBatteryOwed();
        }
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
    // The mouse switched its configuration (or cleared it) and the program
    // has not heard of it yet: its report is on its way, and nothing made
    // from the old record goes to the new one. It goes on once the new
    // record has been read (or the slot's report pauses it).
    const auto waitsForNewRecord = [&job] {
        return job.change.kind != Kind::SettingsClear && ProtocolDataAwaitingRead();
    };
    if (waitsForNewRecord()) {
        oweSlotRead();
        return;
    }
    // A step goes as the blocks it changes: a block it leaves as it was
    // would carry the held copy of what the mouse changed itself (a DPI
    // stage pressed while its report waits behind a read taken first) back
    // over the mouse's own. The record the report decoder sends back goes
    // only where a write of ours landed over such a change, for the same
    // reason. The record as it stands, the settings clear, and an import's
    // first step over a record never read, go wherever the library's picture
    // of the mouse differs.
    const bool repairs = job.change.kind == Kind::Resend && job.change.repairsOnly;
    const bool whole = (job.change.kind == Kind::Resend && !repairs) || job.change.kind == Kind::SettingsClear
                       || (job.change.parkAll && !job.started);
    const bool startedBefore = job.started;
    job.started = true;
    m_stepFrom = m_confirmed;
    m_step = step;
    m_stepReportedSlot = m_conn.reportedSlot;
    m_stepAttach = m_conn.attach;
    const quint64 token = ++m_token;
    const int limit = delays::ms(delays::Delay::WriteConfirm);
    const bool sent = repairs ? ProtocolDataResend(&m_step, limit, &Writer::onWriteEnded, token)
                      : whole ? ProtocolDataSend(&m_step, limit, &Writer::onWriteEnded, token)
                              : ProtocolDataSendChanges(&m_step, &m_stepFrom, limit, &Writer::onWriteEnded, token);
    if (!sent && waitsForNewRecord()) {
        // The library heard of the switch between the look above and the
        // send, and refused it: nothing went, and the mouse answers. The
        // change waits as it would have, had the switch been heard first.
        job.started = startedBefore;
        oweSlotRead();
        return;
    }
    if (!sent) {
        // Nothing could go: the device is gone, or the link with it - or the
        // program left it (the device page was left) while the mouse
        // answers: not a silent mouse then. What changes buttons is noted
        // and finished once the mouse is read again.
        failRunning(devicePageActive || !openDeviceAnswers());
        return;
    }
    setPhase(Phase::Running);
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

void Writer::stepEnded(quint64 token, int outcome, const QByteArray &moved)
{
    if (!onLink() || token != m_token || m_queue.empty())
        return;
    // Judged against the connection it went in: a new attach begun while
    // it was on the link read, or is to read, the mouse anew.
    followAttach();
    const bool sameConnection = m_stepAttach == m_conn.attach;
    const bool switched = m_phase == Phase::SlotSwitched;
    setPhase(Phase::Idle);
    if (switched || outcome == UsbWriteMoved) {
        if (outcome == UsbWriteMoved)
            stepLanded(moved);
        pauseForSlot(switched);
        return;
    }
    if (outcome != UsbWriteHeld) {
        failRunning(!openDeviceAnswers());
        return;
    }
    mouseAnswered();
    // A record read in a newer connection is what the mouse holds, the step
    // on it or in another slot than the one it is in now.
    if (sameConnection || !readInConnection())
        takeStep();
    if (sameConnection)
        keepConfirmed();
    Job &job = m_queue.front();
    if (stepped(job)) {
        FlashDataMap target = m_confirmed;
        job.change.edit.apply(target);
        if (!recordsteps::stepsBetween(m_confirmed, target).empty()) {
            compose();
            if (quittingNow())
                return;
            if (sameConnection)
                startStep(job);
            else
                pump(); // its next step waits for the new connection's slot and record
            return;
        }
    }
    if (job.change.kind == Kind::SettingsClear) {
        UsbServer_SetClearSetting();
        // What the mouse held is being cleared: nothing more goes on top of
        // it until its cleared record has been read (its answer asks it).
        m_conn.owesRead = true;
    }
    finishJob(true);
}

void Writer::receiverEnded(quint64 token, bool taken)
{
    if (!onLink() || token != m_token || m_queue.empty())
        return;
    const bool switched = m_phase == Phase::SlotSwitched;
    setPhase(Phase::Idle);
    Job ended = std::move(m_queue.front());
    m_queue.pop_front();
    if (taken && ended.change.receiverTaken)
        ended.change.receiverTaken();
    done(ended, taken);
    if (switched) {
        // The mouse switched its slot while the receiver was asked: what
        // waits for the old slot is paused, as with nothing on the link.
        pauseForSlot(true);
        return;
    }
    pump();
}

void Writer::finishJob(bool held)
{
    Job ended = std::move(m_queue.front());
    m_queue.pop_front();
    if (held && stepped(ended)) {
        // The changes of one action share the note put in the file before
        // the first of them: what they hold leaves it with the last of
        // them, in one save and one sync instead of one of each per button.
        // Until then a button the mouse holds stays noted, and a finish
        // passes it over, as it holds what the note would give it.
        Job *next = m_queue.empty() ? nullptr : &m_queue.front();
        if (next && ended.noteSave != 0 && next->noted && next->noteSave == ended.noteSave && next->slot == ended.slot
            && !next->finish && !next->started && stepped(*next)) {
            QByteArray holding = ended.change.edit.mask();
            for (int i = 0; i < ended.heldBefore.size(); ++i)
                if (ended.heldBefore.at(i))
                    holding[i] = 1;
            next->heldBefore = holding;
        } else {
            clearNoted(ended);
        }
    } else if (held && ended.noted && usersEdit(ended)) {
        // A setting noted as it was taken, behind another change.
        clearNoted(ended);
    }
    compose();
    done(ended, held);
    if (held && ended.finish) {
        // A read asked for before the finish went may still bring the
        // parked buttons back into the pages; a read behind it puts what
        // the mouse holds over them.
        UsbServer_ReadAllFlashData();
        // What was cut in this slot of this mouse; else its last cut in this
        // run (the slot was not known as it was cut, or as it is finished).
        Cuts &cuts = m_cuts[mouseId(notedMouse())];
        const auto cut = cuts.inSlot.find(ended.slot);
        const CutFinish finished = cut != cuts.inSlot.end() ? cut->second : cuts.last;
        cuts.inSlot.erase(ended.slot);
        QMetaObject::invokeMethod(
            this,
            [this, finished] {
                emit recordToShow(currentFlashData);
                emit WriteNotices::instance()->cutChangeFinished(finished);
            },
            Qt::QueuedConnection);
    }
    pump();
}

void Writer::rememberCut(const std::vector<Job> &cut, CutFinish::Cause cause, int slot)
{
    bool stepsCut = false;
    bool settingsCut = false;
    bool finishOnly = true;
    bool import = false;
    for (const Job &job : cut) {
        if (!stepped(job)) {
            settingsCut = settingsCut || usersEdit(job);
            continue;
        }
        stepsCut = true;
        if (job.finish)
            continue;
        finishOnly = false;
        import = import || job.change.kind == Kind::Import;
    }
    if (!stepsCut && !settingsCut)
        return;
    // The mouse they were made on, whichever is open now.
    const Job &first = cut.front();
    Cuts &cuts = m_cuts[first.change.place.known ? first.change.place.mouse : mouseId(notedMouse())];
    // A cut in a slot not known may be finished in any: told as the last.
    if (slot < 0)
        cuts.inSlot.clear();
    const auto inSlot = cuts.inSlot.emplace(slot, cuts.last);
    for (CutFinish *last : {&inSlot.first->second, &cuts.last}) {
        // Settings alone are told as a change, never as a button's or a
        // file's: not over a cut of those that is still owed in the slot.
        if (!stepsCut && last == &inSlot.first->second && !inSlot.second && !last->settingsOnly)
            continue;
        last->cause = cause;
        last->settingsOnly = !stepsCut;
        // A finish cut in turn still finishes what was cut first.
        if (!finishOnly)
            last->import = import;
    }
}

// A step, or a change waiting for the mouse, did not reach it: from here on
// nobody knows what it holds. The record stays at what it confirmed, the
// mouse is read again once it answers, and the rest of the user's action is
// noted with the running change.
void Writer::failRunning(bool silentNow)
{
    if (onLink())
        setPhase(Phase::Idle);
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
    if (binding && !quittingNow()) {
        // A change noted as it was taken or went is in its note already,
        // less what later changes took from it: noted again, it would give
        // them back its older word.
        std::vector<Job> noted;
        for (const Job &job : ended)
            if (isRecordKind(job.change.kind) && !job.finish && !job.noted)
                noted.push_back(job);
        noteJobs(noted, failed.slot);
        rememberCut(ended, CutFinish::Silence, failed.slot);
    } else if (!quittingNow()) {
        // A setting that failed on its own goes back on its page and is not
        // owed: one noted as it waited leaves its note.
        for (const Job &job : ended)
            if (job.noted && usersEdit(job))
                clearNoted(job);
    }
    if (!quittingNow()) {
        // Looked for as a silent mouse, even when the library has not heard
        // yet that it went silent: the online check looks, and tells of a
        // silence it finds. The re-read asked for now is the failure's one
        // read while the mouse answers (one lost on its way is asked again
        // once the re-read interval has passed); a silent mouse is read in
        // a new attach once it answers.
        offlinePending = true;
        reReadRequested = true;
        if (silentNow)
            restartPending = true;
        m_conn.owesRead = true;
        emit readAgainWanted();
        if (silentNow && !failed.change.quiet) {
            m_silenceOwed = false;
            QMetaObject::invokeMethod(
                WriteNotices::instance(), [] { emit WriteNotices::instance()->mouseSilent(); }, Qt::QueuedConnection);
            tellOffline(failed.action);
        } else if (!failed.change.quiet && devicePageActive) {
            // The library may not have heard yet of the silence that failed
            // it. The online check looks at once, and tells it should it find
            // the mouse silent (mouseSilent()); an action that tells its own
            // failures, or was told of the silence already, owes nothing.
            const auto action = m_actions.find(failed.action);
            if (action == m_actions.end() || (!action->second.callerTells && !action->second.told)) {
                m_silenceOwed = true;
                m_silenceOwedAction = failed.action;
            }
        }
    }
    compose();
    for (const Job &job : ended)
        done(job, false);
}

void Writer::pauseForSlot(bool switchedOnLink)
{
    // Heard while the change on the link ran, the switch set the record to
    // be read; a read taken since is the new slot's, and m_confirmed holds
    // it, not the record the paused changes were made over.
    const bool newSlotRead = switchedOnLink && !m_conn.owesRead;
    if (onLink())
        setPhase(Phase::Idle);
    std::vector<Job> jobs;
    for (Job &job : m_queue)
        jobs.push_back(std::move(job));
    m_queue.clear();
    const std::vector<Job> noted = editsAmong(jobs);
    // Nothing more goes to the slots they were made in; what changes buttons
    // stays noted with its own slot and goes once that slot is active and
    // read again: over the record the change on the link was made over, the
    // record held, or what the mouse last confirmed in that slot.
    const int front = jobs.empty() ? m_conn.slot : jobs.front().slot;
    std::map<int, std::vector<Job>> notedIn;
    std::map<int, std::vector<Job>> cutIn;
    for (const Job &job : noted)
        notedIn[job.slot].push_back(job);
    for (const Job &job : jobs)
        cutIn[job.slot].push_back(job);
    for (const auto &group : notedIn) {
        const int slot = group.first;
        quint64 note = 0;
        if (switchedOnLink && slot == front) {
            note = noteJobs(group.second, slot, &m_switchedFrom);
        } else if (slot == m_conn.recordSlot || slot < 0) {
            note = noteJobs(group.second, slot);
        } else {
            const FlashDataMap *over = keptRecord(slot);
            note = noteJobs(group.second, slot, over, over != nullptr);
        }
        if (note && slot >= 0)
            waitsForSlot(group.second);
    }
    for (const auto &group : cutIn)
        rememberCut(group.second, CutFinish::SlotSwitch, group.first);
    if (!newSlotRead) {
        // The library told of blocks that moved before the mouse's report of
        // its switch came in: the slot it is in is read all the same.
        m_conn.slot = -1;
        oweSlotRead();
    }
    std::vector<Job> kept;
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
    if (newSlotRead && ready(-1)) {
        // As the read had done, had nothing been on the link: a step of
        // this change that landed there is put back, what is owed there
        // goes, and the record is kept as that slot's.
        mendLanded();
        finishNoted();
        keepConfirmed();
    }
    pump();
}

void Writer::setAside(int slot)
{
    std::vector<Job> aside;
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (usersEdit(*it) && !it->mend && it->slot == slot) {
            aside.push_back(std::move(*it));
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
    // What changes buttons is noted as pauseForSlot() notes it, over what the
    // mouse last confirmed in that slot; where that slot was never read,
    // whatever it holds there is taken for what the change found.
    bool unread = false;
    for (const Job &job : aside)
        unread = unread || job.change.parkAll;
    const FlashDataMap *over = keptRecord(slot);
    const std::vector<Job> noted = editsAmong(aside);
    if (noteJobs(noted, slot, over, over != nullptr))
        waitsForSlot(noted);
    rememberCut(aside, CutFinish::SlotSwitch, slot);
    if (unread && !m_conn.fromMouse) {
        // The record held is the file's, which never reached this slot: the
        // mouse is read again.
        m_conn.owesRead = true;
        emit readAgainWanted();
    }
    compose();
    for (const Job &job : aside)
        done(job, false);
}

void Writer::waitsForSlot(const std::vector<Job> &noted)
{
    // They end not held, yet they did not fail: their callers tell the user
    // they wait for their slot.
    for (const Job &job : noted)
        for (const quint64 id : job.ids)
            m_setAside[id] = job.slot;
    // Looked up right after a change ends, as its outcome is; old ones go.
    while (m_setAside.size() > 4096)
        m_setAside.erase(m_setAside.begin());
}

void Writer::recordRead(const FlashDataMap &record, quint64 readNumber, quint64 onlineTurns)
{
    followAttach();
    mouseAnswered();
    m_confirmed = record;
    m_confirmedValid = true;
    m_conn.owesRead = false;
    // A file's record (an import with nothing of the mouse read) is no
    // slot's until the mouse confirms it.
    m_conn.fromMouse = readNumber != 0;
    // The pages show the mouse's record of the slot it told in this
    // connection since it switched; else of the slot it tells next. A
    // file's stands for the slot the import was made in.
    if (m_conn.fromMouse)
        m_conn.recordSlot = m_conn.slot;
    if (m_battery.read == 0 || readNumber == 0) {
        // Nothing to confirm, or a record that answers no read known.
    } else if (onlineTurns != m_battery.turns || readNumber > m_battery.read) {
        // The mouse fell silent or woke since the option went, or the read
        // behind it was passed over (the link started again, its list of
        // reads cut short): the option may have been lost. It is still
        // owed, and goes again below.
        m_battery.read = 0;
    } else if (readNumber == m_battery.read) {
        // The answer to the read behind it, or to one asked later: the mouse
        // took it.
        m_battery.read = 0;
        m_battery.watched = false;
        m_notebook->batteryTaken(notedMouse());
    } else {
        // A read the mouse never answered (lost in a silence) stays on the
        // library's list, and every answer since is counted as an earlier
        // read's than it is: this may be the answer to the read behind the
        // option, counted as an older one's. Another read is asked, whose
        // answer is counted as that read's at the latest once those left
        // unanswered ahead of it are passed; the mouse answers it only after
        // it took the option. The library keeps the last few reads only.
        if (m_battery.readsAgainFor != m_battery.read) {
            m_battery.readsAgainFor = m_battery.read;
            m_battery.readsAgain = 0;
        }
        if (m_battery.readsAgain < kBatteryReadsAgain) {
            ++m_battery.readsAgain;
            ProtocolDataAskRecord();
        }
    }
    compose();
    mendLanded();
    finishNoted();
    keepConfirmed();
    pump();
}

void Writer::batteryUnconfirmed(quint64 attempt)
{
    if (attempt != m_battery.attempt || quittingNow())
        return;
    m_battery.watched = false;
    m_battery.read = 0;
    if (!m_notebook->batteryOwed(notedMouse()))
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
        tellOffline(m_battery.action);
    }
}

void Writer::mouseChanged(std::size_t offset, const void *bytes, std::size_t length)
{
    followAttach();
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
    keepConfirmed();
}

void Writer::slotChanged()
{
    followAttach();
    // What was noted in no known slot may be the old slot's or not.
    m_notebook->slotLost();
    m_conn.slot = -1;
    // The switch a slot command asked for, or one of the mouse's own: what
    // is read from now on is the slot it went to.
    m_conn.slotCommandSent = false;
    oweSlotRead();
    if (onLink()) {
        // The step's end tells whether it landed before the switch; either
        // way nothing more goes to the old slot.
        if (m_phase == Phase::Running) {
            setPhase(Phase::SlotSwitched);
            m_switchedFrom = m_confirmed;
        }
        return;
    }
    pauseForSlot(false);
}

void Writer::slotIs(int slot)
{
    followAttach();
    if (slot != m_conn.reportedSlot) {
        m_conn.reportedSlot = slot;
        // A step that landed before the mouse told its new slot landed in
        // the first other one it tells.
        bool resolved = false;
        for (slotrecords::Landing &landing : keptSlots().landings)
            if (landing.slot < 0 && landing.from != slot && slot >= 0 && slot < hidusb::kConfigSlots) {
                landing.slot = slot;
                resolved = true;
            }
        if (resolved)
            saveSlots();
    }
    // Another slot than the one it told before in this connection: the mouse
    // switched (its report of the switch may come after this one, or never
    // came, as it switched while nobody listened). Nothing more goes to the
    // old slot, and this one's record is read first.
    if (m_conn.slot >= 0 && slot != m_conn.slot)
        slotChanged();
    const bool changed = slot != m_conn.slot;
    m_conn.slot = slot;
    m_conn.slotAsked = false;
    if (m_conn.recordSlot < 0 && readInConnection() && !m_conn.slotCommandSent) {
        // The slot of the record read in this connection and shown: the
        // changes made over it are that slot's.
        m_conn.recordSlot = slot;
        for (Job &job : m_queue)
            if (job.slot < 0 && isRecordKind(job.change.kind))
                job.slot = slot;
    }
    if (changed) {
        mendLanded();
        finishNoted();
    }
    keepConfirmed();
    pump();
}

void Writer::mouseSilent()
{
    if (m_silenceOwed) {
        m_silenceOwed = false;
        tellOffline(m_silenceOwedAction);
    }
    if (onLink() || m_queue.empty())
        return;
    // Whatever waits for the mouse's record, or for it to tell its slot,
    // fails: it does not answer.
    const Job &front = m_queue.front();
    const bool waiting = !ready(-1) || front.slotAsk == Job::SlotAsk::Asked;
    if (!waiting)
        return;
    while (!m_queue.empty() && !onLink()) {
        const Kind kind = m_queue.front().change.kind;
        if (kind == Kind::SlotCommand || kind == Kind::BatteryOn)
            break;
        failRunning(true);
    }
    // A command keeps its turn, and it waits for no record: it goes now.
    // Nothing else would send it while the mouse is silent (the change it
    // waited behind was the one a read would have let go), and what waits
    // behind it meets the silence in its turn.
    pump();
}

void Writer::noteQueued()
{
    // What the changes taken still owe the mouse is on disk: the one cut,
    // and the changes of buttons not sent yet - the rest of the user's
    // action among them, which would otherwise be lost with the queue.
    for (const Job &job : editsAmong(m_queue))
        if (!job.noted)
            noteWhereMade(job);
}

void Writer::noteWhereMade(const Job &job)
{
    if (job.slot >= 0 && job.slot != m_conn.recordSlot) {
        // Made in a slot the mouse has left: over what it last confirmed
        // there, as a change set aside for it is.
        const FlashDataMap *over = keptRecord(job.slot);
        noteJobs({job}, job.slot, over, over != nullptr);
    } else {
        noteJobs({job}, job.slot);
    }
}

void Writer::deviceLeft()
{
    // The changes of buttons asked of the mouse left (a saved macro still in
    // its pause among them) are its own: noted for it, they are finished
    // once it is opened again, and never go to the one opened now.
    noteQueued();
    // Cut by the other device, not by anything the words of a finish name.
    std::map<int, std::vector<Job>> cutIn;
    for (const Job &job : m_queue)
        cutIn[job.slot].push_back(job);
    for (const auto &group : cutIn)
        rememberCut(group.second, CutFinish::Unknown, group.first);
    std::vector<Job> jobs;
    for (Job &job : m_queue)
        jobs.push_back(std::move(job));
    m_queue.clear();
    if (onLink())
        setPhase(Phase::Idle);
    ++m_token; // a step still on its way speaks of the old device
    m_confirmedValid = false;
    beginConnection();
    m_notebook->slotLost();
    m_silenceTold = false;
    m_silenceOwed = false;
    for (const Job &job : jobs)
        done(job, false);
}

void Writer::quitting()
{
    if (quittingNow())
        return;
    // A change still in its pause goes no more: it is noted below with the
    // rest of the queue.
    m_pauseTimer.stop();
    const bool stepOnLink = onLink();
    setPhase(Phase::Quitting);
    m_battery.watched = false; // owed on disk, sent once the mouse is read again
    if (stepOnLink && !m_queue.empty() && isRecordKind(m_queue.front().change.kind)) {
        // The step on the link may still be confirmed: waited for, at most
        // the confirmation wait, so that a change whose last step it is is
        // not left noted.
        const bool held = ProtocolDataConfirmed(&m_step, delays::ms(delays::Delay::WriteConfirm));
        if (held) {
            takeStep();
            Job &job = m_queue.front();
            FlashDataMap target = m_confirmed;
            job.change.edit.apply(target);
            if (!stepped(job) || recordsteps::stepsBetween(m_confirmed, target).empty()) {
                // Its last step: the mouse holds the whole change, which is
                // owed no more (left in the queue, it was noted again below).
                if (job.noted)
                    clearNoted(job);
                m_queue.pop_front();
            }
        }
    }
    noteQueued();
    m_queue.clear();
    // The program ends behind this: every note goes to the disk first.
    m_notes->flush();
    if (m_receiver)
        m_receiver->stop();
    emit quitBegun();
}

bool Writer::owesLink() const
{
    if (quittingNow())
        return false;
    if (onLink())
        return true;
    // What waits for the mouse's record to be read waits for a device page
    // that reads it; a silent mouse takes nothing.
    return !m_queue.empty() && ready(-1) && openDeviceAnswers();
}

void Writer::leaveWhenDone(std::function<void()> release)
{
    m_release = std::move(release);
    releaseLinkIfDone();
}

void Writer::keepLink()
{
    m_release = nullptr;
}

void Writer::releaseLinkIfDone()
{
    if (!m_release || owesLink())
        return;
    const std::function<void()> release = std::move(m_release);
    m_release = nullptr;
    release();
}

void Writer::waitForNotesForTests()
{
    m_notes->flush();
}

bool Writer::notesKeptForTests()
{
    return !m_notes->notes(notedMouse().cacheName).isEmpty();
}

void Writer::resetForTests()
{
    m_cuts.clear();
    m_notes->forgetForTests();
    cutnote::removeAllForTests();
    m_queue.clear();
    m_pauseTimer.stop();
    m_release = nullptr;
    m_phase = Phase::Idle; // from any phase, as a new start
    ++m_token;
    m_confirmedValid = false;
    m_notebook = std::make_unique<Notebook>(*m_notes); // as a new start
    m_conn = Connection();
    m_stepAttach = 0;
    m_stepReportedSlot = -1;
    m_slots = slotrecords::Slots();
    m_slotsName.clear();
    m_slotsLoaded = false;
    m_slotsUnsavedTold = false;
    slotrecords::removeAllForTests();
    // The attempt count goes on: a timer of an earlier attempt still on its
    // way must not take a later one for its own.
    const quint64 attempt = m_battery.attempt;
    m_battery = BatteryReEnable();
    m_battery.attempt = attempt;
    m_silenceTold = false;
    m_silenceOwed = false;
    m_outcomes.clear();
    m_actions.clear();
    m_toldNotSaved.clear();
    m_waiters.clear();
}

// ---------------------------------------------------------------------------
// Configuration slots

slotrecords::Slots &Writer::keptSlots()
{
    // Kept per mouse, as its notes are: two mice of one model hold records
    // of their own.
    const NotedMouse mouse = notedMouse();
    const QString name =
        mouse.cacheName + QLatin1Char('-')
        + QString::fromLatin1(QCryptographicHash::hash(mouse.owner, QCryptographicHash::Sha1).toHex().left(12));
    if (!m_slotsLoaded || name != m_slotsName) {
        // What is read back is sent back: a record no page of the model
        // writes over this link is not taken from the file.
        const recordvalues::Model model = recordvalues::openDeviceModel();
        const QVector<int> locks = buttonfn::dpiLockCodes(model.table, model.sensor);
        m_slots = slotrecords::load(name, [&model, &locks](const FlashDataMap &record) {
            return canHold(record) && recordvalues::settingsWritten(record, model)
                   && buttonfn::buttonRecordsSound(record, locks);
        });
        m_slotsName = name;
        m_slotsLoaded = true;
    }
    return m_slots;
}

const FlashDataMap *Writer::keptRecord(int slot)
{
    const slotrecords::Slots &kept = keptSlots();
    if (slot < 0 || slot >= hidusb::kConfigSlots || !kept.known[std::size_t(slot)])
        return nullptr;
    return &kept.records[std::size_t(slot)];
}

void Writer::saveSlots()
{
    if (!m_slotsLoaded || m_slotsName.isEmpty())
        return;
    if (slotrecords::save(m_slotsName, m_slots)) {
        m_slotsUnsavedTold = false;
        return;
    }
    // Told in words of its own, not as a change's note: after a restart,
    // what landed in another slot can no longer be put back. It is saved at
    // every read, so it is told once until a save succeeds again, not at
    // each of them.
    if (m_slotsUnsavedTold || quittingNow())
        return;
    m_slotsUnsavedTold = true;
    QMetaObject::invokeMethod(
        WriteNotices::instance(), [] { emit WriteNotices::instance()->slotRecordsNotSaved(); }, Qt::QueuedConnection);
}

// The confirmed record is the mouse's in its slot: kept as that slot's, to
// put back what a step landing there later overwrites.
void Writer::keepConfirmed()
{
    // While a change made in the old slot is still on the link, a record
    // read of the new one may hold a step of it that landed there, not yet
    // known as landed: kept once that change has ended.
    const int at = m_conn.slot;
    if (at < 0 || at >= hidusb::kConfigSlots || !ready(at) || !m_conn.fromMouse || quittingNow()
        || m_phase == Phase::SlotSwitched)
        return;
    slotrecords::Slots &kept = keptSlots();
    for (const slotrecords::Landing &landing : kept.landings)
        if (landing.slot == at)
            return; // what it held before the landing is still needed
    // A mend on its way is what the slot is to hold.
    FlashDataMap record = m_confirmed;
    for (const Job &job : m_queue)
        if (job.mend && job.slot == at)
            job.change.edit.apply(record);
    const std::size_t slot = std::size_t(at);
    if (kept.known[slot] && std::memcmp(&kept.records[slot], &record, sizeof record) == 0)
        return;
    kept.known[slot] = true;
    kept.records[slot] = record;
    saveSlots();
}

// The step on the link met the mouse's switch to another slot: the blocks
// the library had not heard back of may have landed there. Which slot is
// the one the mouse tells next, unless it has told it already.
void Writer::stepLanded(const QByteArray &blocks)
{
    if (blocks.size() != slotrecords::kBlocks || !blocks.contains('\1'))
        return;
    slotrecords::Landing landing;
    landing.image = QByteArray(slotrecords::kImageBytes, '\0');
    if (!hidusb::dump::recordToImage(m_step, reinterpret_cast<std::uint8_t *>(landing.image.data())))
        return;
    landing.blocks = blocks;
    landing.from = m_stepReportedSlot;
    if (m_conn.reportedSlot >= 0 && m_conn.reportedSlot != m_stepReportedSlot)
        landing.slot = m_conn.reportedSlot;
    keptSlots().landings.append(landing);
    saveSlots();
}

// The slot a step landed in has been read: each byte of the landed blocks
// that still holds what the step put there goes back to what the slot held
// before (a byte changed since - by the user, or the mouse - stays). Where
// the slot was never read the user is told what may have changed.
void Writer::mendLanded()
{
    const int at = m_conn.slot;
    if (at < 0 || at >= hidusb::kConfigSlots || !ready(at) || !m_conn.fromMouse || quittingNow())
        return;
    slotrecords::Slots &kept = keptSlots();
    QList<slotrecords::Landing> here;
    QList<slotrecords::Landing> elsewhere;
    for (const slotrecords::Landing &landing : kept.landings)
        (landing.slot == at ? here : elsewhere).append(landing);
    if (here.isEmpty())
        return;
    kept.landings = elsewhere;
    const std::size_t slot = std::size_t(at);
    using Image = std::array<std::uint8_t, slotrecords::kImageBytes>;
    Image now{};
    Image before{};
    RecordEdit edit;
    bool mended = kept.known[slot] && hidusb::dump::recordToImage(m_confirmed, now.data())
                  && hidusb::dump::recordToImage(kept.records[slot], before.data());
    if (mended) {
        Image target = now;
        for (const slotrecords::Landing &landing : here) {
            const auto *landed = reinterpret_cast<const std::uint8_t *>(landing.image.constData());
            for (int b = 0; b < slotrecords::kBlocks; ++b) {
                if (!landing.blocks.at(b))
                    continue;
                for (int i = b * slotrecords::kBlockBytes; i < (b + 1) * slotrecords::kBlockBytes; ++i)
                    if (now[std::size_t(i)] == landed[i] && before[std::size_t(i)] != landed[i])
                        target[std::size_t(i)] = before[std::size_t(i)];
            }
        }
        FlashDataMap from{};
        FlashDataMap to{};
        mended = hidusb::dump::imageToRecord(now.data(), now.size(), &from)
                 && hidusb::dump::imageToRecord(target.data(), target.size(), &to);
        if (mended)
            edit = RecordEdit::between(from, to);
    }
    if (!mended) {
        int settings = 0;
        for (const slotrecords::Landing &landing : here)
            settings |= slotrecords::settingsIn(landing.blocks);
        const int shown = at;
        if (settings)
            QMetaObject::invokeMethod(
                WriteNotices::instance(),
                [shown, settings] { emit WriteNotices::instance()->slotMayHaveChanged(shown, settings); },
                Qt::QueuedConnection);
    }
    FlashDataMap target = m_confirmed;
    edit.apply(target);
    // A button whose records go back may be parked on the way: its function
    // goes with them, or it would stay parked.
    for (int b = 0; b < Notebook::kButtons; ++b)
        if (Notebook::buttonTouched(edit.mask(), b))
            edit.set(offsetof(FlashDataMap, buttonFunctions) + sizeof(ButtonFunction) * std::size_t(b),
                     &target.buttonFunctions[b], sizeof(ButtonFunction));
    if (edit.empty()) {
        saveSlots();
        return;
    }
    // A byte-wise mix of two records, the one kept in a file among them:
    // it goes only as a whole a page of this model on this link writes,
    // or the mouse would hold what no page can show or undo. The landed
    // bytes then stay, and the window says a change was dropped.
    if (!canHold(target) || !Notebook::pagesWrite(m_confirmed, edit, recordvalues::openDeviceModel())) {
        saveSlots();
        QMetaObject::invokeMethod(
            WriteNotices::instance(), [] { emit WriteNotices::instance()->cutChangeDropped(); }, Qt::QueuedConnection);
        return;
    }
    // In the steps of a change of buttons (noted before it goes, so that a
    // cut finishes it), ahead of every change asked since.
    Job job;
    job.ids.push_back(++m_lastId);
    job.change.kind = Kind::Bindings;
    job.change.edit = edit;
    job.slot = at;
    job.mend = true;
    m_queue.insert(onLink() && !m_queue.empty() ? m_queue.begin() + 1 : m_queue.begin(), std::move(job));
    kept.known[slot] = true;
    kept.records[slot] = target;
    saveSlots();
    compose();
    // The pages were filled from the record as it was read.
    QMetaObject::invokeMethod(
        this, [this] { emit recordToShow(currentFlashData); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Notes of cut changes

NotedMouse Writer::notedMouse() const
{
    const DeviceAllInfo device = currentDevice.get();
    NotedMouse mouse;
    // No device open (the receiver pulled out): nothing is noted for it, as
    // no mouse could ever finish it.
    if (device.path.isEmpty())
        return mouse;
    mouse.cacheName = cacheNameForId(device.id);
    // What the link tells apart: a mouse through its receiver by the
    // receiver it is paired with, and the path it is reached by.
    if (!device.wired && !device.receiverId.isEmpty())
        mouse.owner = QByteArrayLiteral("receiver=") + device.receiverId.toHex() + '\n';
    mouse.owner += QByteArrayLiteral("path=") + device.path.toUtf8();
    return mouse;
}

void Writer::notesWritten()
{
    // Asked first: with nothing of the keeper's on its way, no failed save
    // is left untaken behind the take below.
    const bool settled = m_notes->settled();
    tellNotSaved(m_notes->takeUnwritten());
    if (settled && m_queue.empty()) {
        // No change is left to save a note for: a key told of is needed no
        // more but for an action still open, which may make more.
        for (auto it = m_toldNotSaved.begin(); it != m_toldNotSaved.end();)
            it = m_actions.count(*it) ? std::next(it) : m_toldNotSaved.erase(it);
    }
    pump();
}

quint64 Writer::saveOwner(const Job &job)
{
    if (job.saveOwner)
        return job.saveOwner;
    if (job.action)
        return job.action;
    return kOwnChangeKey | (job.ids.empty() ? 0 : job.ids.front());
}

void Writer::tellNotSaved(const std::set<quint64> &owners)
{
    bool tell = false;
    for (const quint64 owner : owners)
        if (owner == 0 || m_toldNotSaved.insert(owner).second)
            tell = true;
    if (tell && !quittingNow())
        QMetaObject::invokeMethod(
            WriteNotices::instance(), [] { emit WriteNotices::instance()->noteNotSaved(); }, Qt::QueuedConnection);
}

quint64 Writer::noteJobs(const std::vector<Job> &jobs, int slot, const FlashDataMap *over, bool overKnown)
{
    if (jobs.empty() || !m_confirmedValid)
        return 0;
    const NoteKeeper::Owner owner(*m_notes, saveOwner(jobs.front()));
    std::vector<const RecordEdit *> edits;
    // A change that parks every button went with nothing of the mouse read:
    // the confirmed record it was made over is the file's, not the mouse's.
    bool unread = !overKnown;
    for (const Job &job : jobs) {
        edits.push_back(&job.change.edit);
        unread = unread || job.change.parkAll;
    }
    // Noted where the mouse had not told its slot, it is the slot the mouse
    // tells next, unless it is heard switching first (the notebook keeps
    // which notes those are).
    return m_notebook->note(notedMouse(), edits, slot, over ? *over : m_confirmed, !unread);
}

quint64 Writer::noteBatteryOwed()
{
    return m_notebook->noteBatteryOwed(notedMouse());
}

void Writer::stripNote(const RecordEdit &edit, int slot, const FlashDataMap *madeOver)
{
    m_notebook->forget(notedMouse(), edit, slot, madeOver);
}

void Writer::clearNoted(const Job &job)
{
    const NoteKeeper::Owner owner(*m_notes, saveOwner(job));
    // A button or a byte a later change still queued noted as well stays
    // owed, for that change, until the mouse holds it.
    QByteArray later(kFlashDataSize, '\0');
    for (const Job &other : m_queue)
        if (&other != &job && other.noted && other.slot == job.slot)
            Notebook::addWholeButtons(later, other.change.edit.mask());
    QByteArray mask = job.change.edit.mask();
    for (int i = 0; i < job.heldBefore.size(); ++i)
        if (job.heldBefore.at(i))
            mask[i] = 1;
    RecordEdit noted;
    for (int i = 0; i < kFlashDataSize; ++i)
        if (mask.at(i) && !later.at(i))
            noted.setByte(std::size_t(i), 0);
    m_notebook->forget(notedMouse(), noted, job.slot);
}

// The mouse answers and its record has been read: what a cut change still
// owes this slot goes now.
void Writer::finishNoted()
{
    // Only where the mouse told its slot in this connection and that slot's
    // record was read in it: a note is its slot's, whatever the last
    // connection knew.
    const int at = m_conn.slot;
    if (at < 0 || !ready(at) || quittingNow())
        return;
    for (const Job &job : m_queue)
        if (job.finish || job.change.kind == Kind::SettingsClear)
            return; // one finish at a time, and none inside a clear
    // A change still in the queue was noted before its first packet: it is
    // on its way, not cut. What it sets stays noted as it is, neither
    // finished (a record read between its steps shows it half done) nor
    // dropped.
    QByteArray onItsWay(kFlashDataSize, '\0');
    for (const Job &job : m_queue)
        if (job.noted)
            Notebook::addWholeButtons(onItsWay, job.change.edit.mask());
    m_notebook->place(notedMouse(), at);
    // The notes taken out here and the finish noted below are one change of
    // the program's own.
    const quint64 finishOwner = kFinishKey | ++m_finishes;
    Notebook::Owed owed;
    {
        const NoteKeeper::Owner owner(*m_notes, finishOwner);
        owed = m_notebook->takeOwed(notedMouse(), at, m_confirmed, onItsWay);
    }
    if (owed.clear) {
        // Restore defaults, cut before it went: it goes now, as the user
        // asked for it, and what is noted behind it once it has been read.
        // Its note stays until it went.
        Job job;
        job.ids.push_back(++m_lastId);
        job.change.kind = Kind::SettingsClear;
        job.slot = at;
        job.finish = true;
        job.noted = true;
        job.saveOwner = finishOwner;
        settingsClearAnswered = false;
        m_battery.action = 0;
        m_queue.push_back(std::move(job));
        compose();
        return;
    }
    if (owed.battery && m_battery.read == 0) {
        Change on;
        on.kind = Kind::BatteryOn;
        Job job;
        job.ids.push_back(++m_lastId);
        job.change = on;
        job.slot = at;
        // Behind a step on the link, ahead of everything else.
        m_queue.insert(onLink() && !m_queue.empty() ? m_queue.begin() + 1 : m_queue.begin(), std::move(job));
    }
    if (owed.edit.empty())
        return;
    if (!Notebook::pagesWrite(m_confirmed, owed.edit, recordvalues::openDeviceModel())) {
        // Held to the rules of an imported file: a note damaged or made by
        // something else than this program (its checksum is no guard) would
        // give the mouse what no page can show or undo. It is dropped.
        const bool anyMouse = owed.anyMouse;
        QMetaObject::invokeMethod(
            WriteNotices::instance(), [anyMouse] { emit WriteNotices::instance()->cutChangeDropped(anyMouse); },
            Qt::QueuedConnection);
        return;
    }
    // The finish is noted again as it starts: until the mouse confirms its
    // end, what is kept is owed.
    Job job;
    job.ids.push_back(++m_lastId);
    job.change.kind = Kind::Bindings;
    job.change.edit = owed.edit;
    job.slot = at;
    job.finish = true;
    job.saveOwner = finishOwner;
    Job noted = job;
    noted.finish = false;
    noteJobs({noted}, at);
    m_queue.push_back(std::move(job));
    compose();
}
