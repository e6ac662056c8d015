#pragma once

#include "app/noticetexts.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

namespace Ui {
class QuestiondialogB;
class MouseOffLine;
class CutFinished;
class SlotChanged;
class ContainReset;
class UpDateWarning;
class LessThree;
} // namespace Ui

// Two identical devices are attached.
class QuestiondialogB : public QDialog
{
    Q_OBJECT

public:
    explicit QuestiondialogB(QWidget *parent = nullptr);
    ~QuestiondialogB() override;

    // Every catalogue text the notice can show (see app/noticetexts.h).
    static const NoticeTexts &texts();

public slots:
    void SlotAllLanguage(int index);
    void on_CloseButton_clicked();

private:
    std::unique_ptr<Ui::QuestiondialogB> ui;
    QString pictureDir;
};

// The mouse does not answer (offlineNoticeKind 0) or the pages were not
// refilled in time (1). Closed from outside by SigCloseOffOnline().
class MouseOffLine : public QDialog
{
    Q_OBJECT

public:
    explicit MouseOffLine(QWidget *parent = nullptr);
    ~MouseOffLine() override;

    // Every catalogue text the notice can show (see app/noticetexts.h).
    static const NoticeTexts &texts();

public slots:
    void SlotAllLanguage(int index);
    void on_NewHong_clicked();
    void on_CloseButton_clicked();

private:
    std::unique_ptr<Ui::MouseOffLine> ui;
    QString pictureDir;
};

// A change the link or a slot switch cut off was finished once the mouse
// answered in its slot again. It tells of something done, not of the link's
// state, so nothing but the user's OK or close button closes it.
class CutFinished : public QDialog
{
    Q_OBJECT

public:
    explicit CutFinished(QWidget *parent = nullptr);
    ~CutFinished() override;

    // Every catalogue text the notice can show (see app/noticetexts.h).
    static const NoticeTexts &texts();

    // Which of its texts it shows: one of the "DialogCutFinished..." keys
    // of texts(); the finished button change after a silent mouse unless
    // told otherwise.
    void setTextOf(const char *key);

public slots:
    void SlotAllLanguage(int index);
    void on_NewHong_clicked();
    void on_CloseButton_clicked();

private:
    std::unique_ptr<Ui::CutFinished> ui;
    QString pictureDir;
    QByteArray m_textKey = "DialogCutFinished";
};

// A change on its way as the mouse switched to another configuration slot
// may have landed there, in a slot the program never read: which slot,
// which of its settings, and what the user can do.
class SlotChanged : public QDialog
{
    Q_OBJECT

public:
    // `slot` 0-based; `settings` slotrecords::Setting flags (1 buttons,
    // 2 lights, 4 sensor).
    SlotChanged(int slot, int settings, QWidget *parent = nullptr);
    explicit SlotChanged(QWidget *parent = nullptr) : SlotChanged(0, 7, parent) {}
    ~SlotChanged() override;

    // Every catalogue text the notice can show (see app/noticetexts.h).
    static const NoticeTexts &texts();

public slots:
    void SlotAllLanguage(int index);
    void on_NewHong_clicked();
    void on_CloseButton_clicked();

private:
    std::unique_ptr<Ui::SlotChanged> ui;
    QString pictureDir;
    int m_slot = 0;
};

// A question with OK and Cancel; `accepted` tells the answer.
class ContainReset : public QDialog
{
    Q_OBJECT

public:
    explicit ContainReset(QWidget *parent = nullptr);
    ~ContainReset() override;

    // Every catalogue text the notice can show (see app/noticetexts.h).
    static const NoticeTexts &texts();

    void setText(const QString &text);

    bool accepted = false;

public slots:
    void SlotAllLanguage(int index);
    void on_OK_clicked();
    void on_Cancel_clicked();
    void on_CloseButton_clicked();

private:
    std::unique_ptr<Ui::ContainReset> ui;
    QString pictureDir;
};

// A message whose text the opener supplies.
class UpDateWarning : public QDialog
{
    Q_OBJECT

public:
    explicit UpDateWarning(QWidget *parent = nullptr);
    ~UpDateWarning() override;

    // Every catalogue text the notice can show (see app/noticetexts.h).
    static const NoticeTexts &texts();

    void setText(const QString &text);
    // The text of `key`, one of texts(), in the current language.
    void setTextOf(const char *key);

public slots:
    void SlotAllLanguage(int index);
    void on_NewHong_clicked();
    void on_CloseButton_clicked();

private:
    std::unique_ptr<Ui::UpDateWarning> ui;
    QString pictureDir;
};

// What could not be saved, each with its own consequence for the user.
enum class NotSaved {
    DeviceCopy,   // the mouse's settings kept on this computer: an older copy shows while it is away
    Language,     // the language: the next start keeps the previous one
    AutoStartOn,  // the start at log-in: the program will start by itself
    AutoStartOff, // the start at log-in: the program will not start by itself
    CutNote,      // the note of a change on its way: a cut is not finished later
    SlotRecords,  // the copy of the mouse's slots: what a change landing in another one overwrote is not put back
                  // after a restart
};

// Says that what the user just did could not be saved because the folder
// that keeps it is full or read-only, and what follows from that; waits to
// be closed. One notice per action, wherever the action's file is written.
// It takes clicks whatever modal dialog is open (keepAboveModalDialogs).
void showNotSavedNotice(NotSaved what, QWidget *over, int dx = 0, int dy = 0);
// The same without a loop of its own (openNotice).
UpDateWarning *openNotSavedNotice(NotSaved what, QWidget *over, int dx = 0, int dy = 0);

// The one rule for every notice the program raises: whatever modal dialog
// is open, also one that opens after it, the notice takes the user's click
// at once. Every modal dialog on screen blocks the input of each window
// that does not belong to it, even one lying on top of it; so the notice is
// made to belong to the topmost modal dialog, else to `home`'s window, each
// time a modal dialog opens or closes, and stays above the one it belongs
// to. Called once for a notice, before it is shown or run.
void keepAboveModalDialogs(QDialog *notice, QWidget *home);
// Shows `notice` (made without a parent, so that it takes the same unscaled
// fonts as every other notice) centred on `over`, without a loop of its own:
// the caller goes on at once, the notice stays until the user closes it,
// then deletes itself, and takes clicks whatever modal dialog is open.
void openNotice(QDialog *notice, QWidget *over, int dx = 0, int dy = 0);
// For a notice shown one at a time: when `notice` is still on screen it is
// brought to the front and true is returned (the caller opens no second).
bool raiseIfOpen(QWidget *notice);

// The text a notice took for one of its listed entries from elsewhere than
// the loaded catalogue (a language file it read itself); empty for none.
using OwnNoticeText = std::function<QString(const NoticeText &entry)>;

// Checks what `notice` shows against `texts` when it is shown and whenever
// a widget the list names is painted: a text the list does not hold (in any
// language), nor `ownText` gives for an entry of that widget, gives a
// warning starting with kUnlistedNoticeText, on which the tests fail.
// Called once by each notice's constructor.
void watchNoticeTexts(QDialog *notice, const NoticeTexts &texts, OwnNoticeText ownText = {});

// A short debounce time was set.
class LessThree : public QDialog
{
    Q_OBJECT

public:
    explicit LessThree(QWidget *parent = nullptr);
    ~LessThree() override;

    // Every catalogue text the notice can show (see app/noticetexts.h).
    static const NoticeTexts &texts();

public slots:
    void SlotAllLanguage(int index);
    void on_NewHong_clicked();
    void on_CloseButton_clicked();

private:
    std::unique_ptr<Ui::LessThree> ui;
    QString pictureDir;
};
