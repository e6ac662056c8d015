#include "pages/settings/updataparam.h"
#include "ui_updataparam.h"

#include "app/appglobals.h"
#include "app/configini.h"
#include "app/delays.h"
#include "app/postmsg.h"
#include "app/widgets/look.h"
#include "app/widgets/notices.h"
#include "device/configfile.h"
#include "device/devicecache.h"
#include "device/devicestate.h"
#include "device/pagelink.h"
#include "pages/settings/inportfail.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QTimer>

#include <cstring>

int importResult = 0;

namespace {

constexpr int kSlices = 12;
// How many profiles in a row one wait follows, the mouse's button pressed
// again as each is read: more than a round of them.
constexpr int kRoundsOfPresses = 8;
constexpr int kImportSettleSlices = 5;

int sliceMs()
{
    return delays::ms(delays::Delay::WaitDialogPoll);
}

bool pageRefillsDone()
{
    return lightPageRefreshed && sensorPageRefreshed && buttonPageRefreshed;
}

void clearPageRefills()
{
    lightPageRefreshed = false;
    sensorPageRefreshed = false;
    buttonPageRefreshed = false;
}

// Imports begun in this run, and whether one runs now. A wait for the
// device's own record that an import overlaps has nothing left to wait for:
// the import waits for that record itself and refills the pages with the
// file, and its refills clear the flags such a wait looks for.
quint64 importsBegun = 0;
bool importRunning = false;

struct ImportRuns
{
    ImportRuns()
    {
        ++importsBegun;
        importRunning = true;
    }
    ~ImportRuns() { importRunning = false; }
};

} // namespace

UpDataParam::UpDataParam(QWidget *parent) : QDialog(parent), ui(new Ui::UpDataParam)
{
    ui->setupUi(this);
    jobTimer = new QTimer(this);
    jobTimer->setSingleShot(true);
    connect(jobTimer, &QTimer::timeout, this, &UpDataParam::onTimeupDestroy);
    // A quit in the start pause makes the job due at once: the quit's own
    // wait is far shorter than the pause, and the job, which ends at once
    // then, still hands over a file the writer could not take yet.
    whenWriterQuits(this, [this] {
        if (jobTimer->isActive())
            jobTimer->start(0);
    });

    // A wait notice: no close button, and its background keeps its own
    // size, centred on the panel.
    pictureDir = look::setUpNotice(this, {nullptr, ui->label, nullptr, {}});
    look::setSheet(ui->UpDataParamA,
                   look::imageSheet(QStringLiteral("#UpDataParamA"), pictureDir, {QStringLiteral("BackGround.png")}));
    watchNoticeTexts(this, texts());
}

UpDataParam::~UpDataParam() = default;

void UpDataParam::startJobTimer()
{
    // A wait must only succeed on refills that happen after it started.
    clearPageRefills();
    m_readsAtStart = readRecordsShown();
    cancelled = false;
    m_importsAtStart = importsBegun;
    m_place = changePlaceNow();
    polls = 0;
    confirmPolls = 0;
    jobTimer->setSingleShot(true);
    // Opened inside the quit's own wait (an announcement of the device link
    // that came meanwhile): its pause would hold the quit up for seconds.
    jobTimer->start(writerQuitting() ? 0 : delays::ms(delays::Delay::WaitDialogStart));
}

void UpDataParam::startImport(const QString &file)
{
    startJobTimer();
    importRequested = true;
    fileName = file;
    FlashDataMap record;
    std::memset(&record, 0, sizeof record);
    if (readConfigFile(fileName, &record) != 0)
        return;
    // The notice's start pause is the action's: the writer holds the file
    // until the job is due, and notes it should the program close first.
    auto action = std::make_unique<WriteAction>(WriteAction::CallerTells, delays::ms(delays::Delay::WaitDialogStart));
    if (replaceRecord(record, action->token(), m_place) != RecordWrite::Taken)
        return;
    m_importAction = std::move(action);
    m_importChange = lastChangeId();
    m_importRecord = record;
}

void UpDataParam::ownerGone()
{
    if (!runningJob) {
        delete this;
        return;
    }
    jobTimer->stop();
    cancelled = true;
    m_ownerGone = true;
}

void UpDataParam::cancel()
{
    m_againAfterJob = false;
    if (!isVisible())
        return;
    jobTimer->stop();
    cancelled = true;
    if (!runningJob)
        close();
}

void UpDataParam::waitMs(int ms)
{
    waitWithEvents(ms);
}

const NoticeTexts &UpDataParam::texts()
{
    static const NoticeTexts list = {{"label", "infoTips", "DialogUpdating"}};
    return list;
}

void UpDataParam::SlotAllLanguage(int index)
{
    ui->label->setText(listedText(texts(), "DialogUpdating", index));
}

void UpDataParam::waitOnePoll()
{
    ++polls;
    waitMs(sliceMs());
    // The program began to close meanwhile: nothing more is waited for
    // (the quit waits for this wait) and nothing is told.
    if (writerQuitting())
        cancelled = true;
}

bool UpDataParam::supersededByImport() const
{
    return importRunning || importsBegun != m_importsAtStart;
}

bool UpDataParam::mouseRecordShown() const
{
    // After a settings clear only the dump that follows the mouse's answer
    // counts; the device link lowers the pages' marks as that answer comes.
    if (waitForClear)
        return settingsClearAnswered && pageRefillsDone();
    // A record read since the wait began reached every page, and it is still
    // the mouse's: what a put-back or a finish shows after it, or a read
    // refilling the pages again, does not make the mouse silent. A slot the
    // mouse went to since (its button pressed again, its read waiting out
    // the re-read interval) is waited for too: one notice for the presses
    // in a row, not one that closes and another that opens for the last.
    if (slotReadPending())
        return false;
    return pageRefillsDone() || (readRecordsShown() != m_readsAtStart && currentFlashDataIsOpenDevice());
}

bool UpDataParam::pollPageRefills()
{
    // A read shown meanwhile of a slot the mouse has left again (its button
    // pressed in a row) gives the wait for the next one its whole time; the
    // presses of one user end, and so does the wait, at kRoundsOfPresses.
    quint64 reads = readRecordsShown();
    int rounds = 0;
    for (int i = 0; i < kSlices && !cancelled && !supersededByImport(); ++i) {
        if (mouseRecordShown())
            return true;
        waitOnePoll();
        if (readRecordsShown() != reads && rounds < kRoundsOfPresses) {
            reads = readRecordsShown();
            ++rounds;
            i = -1;
        }
    }
    return false;
}

int UpDataParam::waitForTheMouse(quint64 change)
{
    QObject waiting; // the answer is not wanted once this wait is over
    bool decided = false;
    whenChangeDone(change, &waiting, [&decided](bool) { decided = true; });
    // Each step may take the mouse's confirmation wait, its record may be
    // read again first, and the file may wait behind other changes: the
    // writer ends every change it took, so the wait ends with its word,
    // not after a number of polls. Only a closing program leaves it
    // undecided: the writer noted what the file still owes, and ends no
    // change any more.
    while (!decided && changeOutcome(change) < 0 && !writerIdle() && !writerQuitting()) {
        ++confirmPolls;
        waitOnePoll();
    }
    return changeOutcome(change);
}

void UpDataParam::onTimeupDestroy()
{
    runningJob = true;
    if (!importRequested && writerQuitting()) {
        // Due inside the quit's own wait: a wait or a notice now would
        // hold the quit up, and nothing it would show is needed any more.
        close();
    } else {
        emit PostMsg::instance()->SigSetver(4);
        if (!importRequested && supersededByImport()) {
            // An import took the device's record over meanwhile, and tells
            // of its outcome itself.
            close();
        } else if (waitForRefresh) {
            refreshWaitJob();
        } else {
            qDebug() << "z";
            if (importRequested)
                importJob();
            else
                reloadJob();
        }
    }
    runningJob = false;
    // Its owner went while the job ran: nothing of the job is on the stack
    // any more.
    if (m_ownerGone) {
        deleteLater();
        return;
    }
    // Nothing is waited for any more once the program closes.
    const bool again = m_againAfterJob && !writerQuitting();
    m_againAfterJob = false;
    if (again) {
        startJobTimer();
        show();
    }
}

void UpDataParam::refreshWaitJob()
{
    bool refilled = pollPageRefills();
    // A short pause so the refilled pages settle before the notice goes;
    // events keep running so reports and repaints are not held up.
    if (!cancelled && !supersededByImport())
        waitMs(delays::ms(delays::Delay::WaitDialogRefreshPause));
    // The mouse's button pressed again meanwhile: the notice stays for that
    // slot's record too, instead of closing and opening again for it.
    for (int round = 0;
         refilled && slotReadPending() && round < kRoundsOfPresses && !cancelled && !supersededByImport(); ++round) {
        refilled = pollPageRefills();
        if (!cancelled && !supersededByImport())
            waitMs(delays::ms(delays::Delay::WaitDialogRefreshPause));
    }
    close();
    if (!refilled && !cancelled && !supersededByImport())
        tellMouseSilent(action);
}

void UpDataParam::importJob()
{
    const ImportRuns running;
    // Due inside the quit's own wait: the file is still handed over (the
    // writer notes what it owes, to be finished at the next start), and
    // nothing is waited for or told.
    if (writerQuitting())
        cancelled = true;
    // The profile a file set aside for it waits for, which the notice names.
    int waitingSlot = -1;
    FlashDataMap record;
    std::memset(&record, 0, sizeof record);
    // The file was handed to the writer as it was chosen; otherwise it is
    // read and handed over now.
    std::unique_ptr<WriteAction> action = std::move(m_importAction);
    const bool handedOver = m_importChange != 0;
    RecordWrite written = RecordWrite::Taken;
    if (handedOver) {
        record = m_importRecord;
        importResult = 0;
    } else {
        importResult = readConfigFile(fileName, &record);
    }
    if (importResult == 0 && !handedOver) {
        // Right after the device was chosen its own record may still be on
        // its way: the import waits for it (the record read would otherwise
        // replace the import), then goes to the mouse whether or not the
        // read came, as it is the user's whole record.
        // The import tells of a failure itself: a mouse that stops
        // answering half way did not take the file.
        action = std::make_unique<WriteAction>(WriteAction::CallerTells);
        // It is a change of the slot the pages showed as the file was chosen,
        // whichever slot the mouse switched to since.
        written = replaceRecord(record, action->token(), m_place);
        for (int i = 0; written == RecordWrite::NotLoaded && i < kSlices && !cancelled; ++i) {
            waitOnePoll();
            written = replaceRecord(record, action->token(), m_place);
        }
        // A closing program takes the file as the page left does not: it
        // is the user's, and is owed to the mouse from here.
        if (written == RecordWrite::NotLoaded && (!cancelled || writerQuitting()))
            written = importRecord(record, action->token(), m_place);
        m_importChange = written == RecordWrite::Taken ? lastChangeId() : 0;
    }
    if (importResult == 0) {
        if (written == RecordWrite::Taken) {
            // The file goes to the mouse in the writer's turn; the notice
            // stays until the writer tells whether the mouse holds it.
            const quint64 change = m_importChange;
            const int outcome = waitForTheMouse(change);
            m_importChange = 0;
            if (outcome < 0 || cancelled) {
                // Never decided here (the program is closing): the writer
                // keeps what is owed and finishes it later; no failure is
                // told for a file that may yet be taken.
                importRequested = false;
                close();
                return;
            }
            written = outcome == 1 ? RecordWrite::Taken : RecordWrite::Offline;
            if (written == RecordWrite::Taken) {
                refillPages(RefillSource::LoadedRecord, record);
                for (int i = 0; i < kImportSettleSlices && !cancelled; ++i)
                    waitOnePoll();
            } else if (slotChangeWaitsFor(change) >= 0) {
                // The mouse is in another profile: the file is noted for its
                // own and finished once the mouse is back there.
                importResult = 4;
                waitingSlot = slotChangeWaitsFor(change);
            } else {
                // Part of the file may have reached the mouse: it is read
                // again once it answers, the rest of the file is finished
                // then, and the pages show what it holds.
                importResult = 3;
            }
        } else if (written == RecordWrite::Offline && !cancelled) {
            // The mouse went away while the file was chosen: nothing is sent
            // and the pages keep what the device holds.
            emit PostMsg::instance()->SigMouseOffLineo(0);
        } else if (written == RecordWrite::NotLoaded || cancelled) {
            // The wait was cancelled or the device left: nothing is sent.
            importRequested = false;
            close();
            return;
        } else if (written == RecordWrite::Refused) {
            // A record the mouse cannot hold: the file does not fit this device.
            importResult = 2;
        }
    }
    if (importResult != 0 && !cancelled) {
        InportFail notice;
        notice.waitingSlot = waitingSlot;
        notice.SlotAllLanguage(languageIndex);
        look::centreOn(&notice, this);
        notice.exec();
    }
    importRequested = false;
    close();
}

void UpDataParam::reloadJob()
{
    if (!passOnline) {
        qDebug() << "x";
        FlashDataMap record;
        std::memset(&record, 0, sizeof record);
        // Only shown: it never becomes the mouse's record, so nothing of it
        // is sent when the mouse comes back (it is read first).
        if (recordForSilentMouse(&record))
            refillPages(RefillSource::LoadedRecord, record);
        emit PostMsg::instance()->SigMouseOffLineo(0);
        close();
        return;
    }

    qDebug() << "v";
    const bool refilled = pollPageRefills();
    if (refilled)
        clearPageRefills();
    close();
    if (cancelled || supersededByImport())
        return;
    qDebug() << "vvv";
    if (!refilled)
        emit PostMsg::instance()->SigMouseOffLineo(1);
    qDebug() << "vv";
    // A first cache file only from the mouse's own record: one that was not
    // read in this attach (the refill timed out) would store another
    // device's or an older record under this device's name.
    FlashDataMap cached;
    if (deviceOnline && currentFlashDataIsOpenDevice() && !loadDeviceCache(selectedCacheName.get(), &cached))
        saveDeviceCache(loadedCacheName.get(), currentFlashData);
}
