#pragma once

#include "app/noticetexts.h"
#include "device/setters.h"

#include <QDialog>
#include <QString>

#include <memory>

#include "platform/hidusb/records.h"

class QTimer;
namespace Ui {
class UpDataParam;
}

// Result of the last configuration file read by an import job: 0 accepted,
// 1 not a readable configuration file, 2 made for another sensor or holding
// more DPI stages than the model has, 3 not taken whole by the mouse, 4 set
// aside for the profile it was imported to while the mouse is in another.
// InportFail picks its text by it.
extern int importResult;

// "Please wait, we are updating the setting": a modal notice whose job runs
// 2500 ms after startJobTimer() and closes it; at once when the program is
// closing, or begins to close meanwhile (the job then ends at once and tells
// nothing, see onTimeupDestroy()). The job is a configuration
// import (importRequested), a wait for the pages to refill after the device
// re-sent its configuration (waitForRefresh), or otherwise a reload after a
// device pass.
class UpDataParam : public QDialog
{
    Q_OBJECT

public:
    explicit UpDataParam(QWidget *parent = nullptr);
    ~UpDataParam() override;

    // Every catalogue text the notice can show (see app/noticetexts.h).
    static const NoticeTexts &texts();

    Q_INVOKABLE void startJobTimer();
    // The user chose `file` to import: starts the job timer with the import
    // as its job, and hands the file to the writer now, held there until
    // the job is due. From the choice on the file is the writer's: a quit
    // or a cut link meanwhile leaves it owed to the mouse. A file that
    // cannot be handed over yet (not read, not fitting, the mouse's own
    // record still on its way, the mouse silent) is left to the job.
    void startImport(const QString &file);
    // Waits `ms` milliseconds while processing events.
    static void waitMs(int ms);
    // True from the moment the job has started until it has closed the notice.
    bool jobRunning() const { return runningJob; }
    // Asked while the job still runs, the notice closed already: once the
    // job has ended, the notice shows again and its job starts over.
    void waitAgainAfterJob() { m_againAfterJob = true; }
    // The polls (each WaitDialogPoll long) the job since startJobTimer() has
    // waited out: a job that got what it waited for at once from one that
    // waited to its limit, whatever the machine's speed.
    int pollsWaited() const { return polls; }
    // Of those, the polls an import waited for the mouse to confirm the file.
    int pollsForTheMouse() const { return confirmPolls; }
    // The device this notice waits for has gone (its page was left): closes
    // the notice without a job, or ends a running wait quietly.
    void cancel();
    // For an owner that keeps the notice by pointer, as it goes: deletes
    // the notice, or, when the owner went from inside the notice's job,
    // ends that job's wait quietly and deletes the notice once the job has
    // returned. The pointer is not to be used after.
    void ownerGone();

    QString fileName;
    bool importRequested = false;
    bool waitForRefresh = false;
    // With waitForRefresh: the pages count as refilled only after the mouse
    // answered a settings clear (restore defaults), so a refill from an
    // earlier dump is not taken for the cleared settings.
    bool waitForClear = false;
    // The user action the wait is part of (its WriteAction's token): a
    // silent mouse it already told of is not told again.
    quint64 action = 0;

public slots:
    void SlotAllLanguage(int index);

private slots:
    void onTimeupDestroy();

private:
    void refreshWaitJob();
    void importJob();
    void reloadJob();
    bool pollPageRefills();
    // The pages show what the mouse holds, read since startJobTimer() (with
    // waitForClear: read since the mouse answered the clear).
    bool mouseRecordShown() const;
    // An import began since startJobTimer(), or runs now: a wait for the
    // device's record ends quietly.
    bool supersededByImport() const;
    void waitOnePoll();
    // Waits until the writer has told whether the mouse holds `change`:
    // its outcome, 1 held, 0 not; -1 when the writer will not tell.
    int waitForTheMouse(quint64 change);

    std::unique_ptr<Ui::UpDataParam> ui;
    QString pictureDir;
    QTimer *jobTimer;
    bool runningJob = false;
    bool cancelled = false;
    bool m_ownerGone = false;
    bool m_againAfterJob = false;
    int polls = 0;
    int confirmPolls = 0;
    quint64 m_importsAtStart = 0;
    quint64 m_readsAtStart = 0;
    // Where the user stood as the wait began (a file chosen): the import is
    // a change of that slot on that mouse.
    ChangePlace m_place;
    // The import handed to the writer as the file was chosen: its action
    // (which holds it until the job is due), its change and the file's record.
    std::unique_ptr<WriteAction> m_importAction;
    quint64 m_importChange = 0;
    FlashDataMap m_importRecord{};
};
