/*
 * Notice dialogs and the helpers that open and watch them. Each constructor runs setupUi, hands
 * its parts to look::setUpNotice (keeping the returned directory in pictureDir) and registers its
 * static texts() list with watchNoticeTexts. SlotAllLanguage(index) then fills the widgets from
 * that list through listedText. openNotice shows a self-deleting notice without blocking, while
 * showNotSavedNotice runs one in exec(). Both call keepAboveModalDialogs, which attaches the
 * notice's window to the topmost modal dialog whenever one opens or closes. NoticeTextWatch warns
 * whenever a listed widget shows a text its notice's list does not hold.
 */
#include "app/widgets/notices.h"

#include "app/appglobals.h"
#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "app/widgets/look.h"

#include "ui_containreset.h"
#include "ui_cutfinished.h"
#include "ui_lessthree.h"
#include "ui_mouseoffline.h"
#include "ui_questiondialogb.h"
#include "ui_slotchanged.h"
#include "ui_updatewarning.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QWindow>

#include <utility>

// ---------------------------------------------------------------------------

QuestiondialogB::QuestiondialogB(QWidget *parent) : QDialog(parent), ui(new Ui::QuestiondialogB)
{
    ui->setupUi(this);
    // The fourth part, the list of extra buttons, is empty because this notice has only the close
    // button.
    pictureDir = look::setUpNotice(this, {ui->QuestionB, ui->label, ui->CloseButton, {}});
    // Fixed at the size left by setupUi and setUpNotice, so this notice cannot be resized.
    setFixedSize(width(), height());
    // Must follow setupUi: the watcher looks up the widgets that texts() names by object name when
    // it is made, and it skips any that do not exist yet.
    watchNoticeTexts(this, texts());
}

QuestiondialogB::~QuestiondialogB() = default;

const NoticeTexts &QuestiondialogB::texts()
{
    // A function-local static, so the list lives as long as the program; the watcher keeps only a
    // reference to it.
    static const NoticeTexts list = {{"label", "home", "ErrorDevice"}};
    return list;
}

void QuestiondialogB::SlotAllLanguage(int index)
{
    ui->label->setText(listedText(texts(), "ErrorDevice", index));
}

void QuestiondialogB::on_CloseButton_clicked()
{
    close();
}

// ---------------------------------------------------------------------------

MouseOffLine::MouseOffLine(QWidget *parent) : QDialog(parent), ui(new Ui::MouseOffLine)
{
    ui->setupUi(this);
    pictureDir = look::setUpNotice(this, {ui->MouseOffLineA,
                                          ui->label,
                                          ui->CloseButton,
                                          {ui->NewHong},
                                          QStringLiteral("ConFirm.png"),
                                          QStringLiteral("ConFirmClick.png")});
    // The worker's online check closes the notice when the mouse answers.
    connect(PostMsg::instance(), &PostMsg::SigCloseOffOnline, this, &MouseOffLine::on_CloseButton_clicked);
    watchNoticeTexts(this, texts());
}

MouseOffLine::~MouseOffLine() = default;

const NoticeTexts &MouseOffLine::texts()
{
    // The label has two entries, and offlineNoticeKind chooses which one SlotAllLanguage shows.
    static const NoticeTexts list = {
        {"label", "infoTips", "DialogOffline"},
        {"label", "infoTips", "TimeOut"},
        {"NewHong", "common", "OK"},
    };
    return list;
}

void MouseOffLine::SlotAllLanguage(int index)
{
    // For a value other than 0 or 1 the label keeps what it showed, and only the OK text is
    // refreshed.
    if (offlineNoticeKind == 0)
        ui->label->setText(listedText(texts(), "DialogOffline", index));
    else if (offlineNoticeKind == 1)
        ui->label->setText(listedText(texts(), "TimeOut", index));
    ui->NewHong->setText(listedText(texts(), "OK", index));
}

void MouseOffLine::on_NewHong_clicked()
{
    // Both buttons only close the notice; it reports no answer.
    close();
}

void MouseOffLine::on_CloseButton_clicked()
{
    close();
}

// ---------------------------------------------------------------------------

CutFinished::CutFinished(QWidget *parent) : QDialog(parent), ui(new Ui::CutFinished)
{
    ui->setupUi(this);
    pictureDir = look::setUpNotice(this, {ui->CutFinishedA, ui->label, ui->CloseButton, {ui->NewHong}});
    watchNoticeTexts(this, texts());
}

CutFinished::~CutFinished() = default;

const NoticeTexts &CutFinished::texts()
{
    // What was finished (a button change, the rest of an imported file)
    // and what had paused it (a silent mouse, a switch of its slot, or a
    // cut before the program last closed).
    static const NoticeTexts list = {
        {"label", "infoTips", "DialogCutFinished"},        {"label", "infoTips", "DialogCutFinishedImport"},
        {"label", "infoTips", "DialogCutFinishedSlot"},    {"label", "infoTips", "DialogCutFinishedSlotImport"},
        {"label", "infoTips", "DialogCutFinishedEarlier"}, {"label", "infoTips", "DialogCutDropped"},
        {"label", "infoTips", "DialogCutDroppedDamaged"},  {"NewHong", "common", "OK"}};
    return list;
}

void CutFinished::setTextOf(const char *key)
{
    // The key is kept, so a later language change shows the same message in the new language.
    m_textKey = key;
    // Refreshes at once in the current languageIndex.
    SlotAllLanguage(languageIndex);
}

void CutFinished::SlotAllLanguage(int index)
{
    // The key given to setTextOf is not checked here against texts().
    ui->label->setText(listedText(texts(), m_textKey.constData(), index));
    ui->NewHong->setText(listedText(texts(), "OK", index));
}

void CutFinished::on_NewHong_clicked()
{
    close();
}

void CutFinished::on_CloseButton_clicked()
{
    close();
}

// ---------------------------------------------------------------------------

SlotChanged::SlotChanged(int slot, int settings, QWidget *parent)
    : QDialog(parent), ui(new Ui::SlotChanged), m_slot(qBound(0, slot, 3))
{
    // The initializer clamps m_slot to 0–3, so slotTexts[m_slot] stays within its four entries;
    // for example, slot 7 shows DialogSlotChanged4.
    ui->setupUi(this);
    // All four labels get the label colour sheet with a transparent background.
    for (QLabel *label : {ui->labelButtons, ui->labelLights, ui->labelSensor, ui->labelCheck})
        look::setSheet(label, look::colorSheet(QStringLiteral("QLabel"), look::Role::Label,
                                               QStringLiteral("background:transparent;")));
    // settings is a bit mask: 1 shows the buttons line, 2 the lights and 4 the sensor; for
    // example, 5 shows buttons and sensor, and 7 shows all three. labelCheck is not touched.
    ui->labelButtons->setVisible(settings & 1);
    ui->labelLights->setVisible(settings & 2);
    ui->labelSensor->setVisible(settings & 4);
    pictureDir = look::setUpNotice(this, {ui->SlotChangedA, ui->label, ui->CloseButton, {ui->NewHong}});
    watchNoticeTexts(this, texts());
}

SlotChanged::~SlotChanged() = default;

const NoticeTexts &SlotChanged::texts()
{
    static const NoticeTexts list = {{"label", "infoTips", "DialogSlotChanged1"},
                                     {"label", "infoTips", "DialogSlotChanged2"},
                                     {"label", "infoTips", "DialogSlotChanged3"},
                                     {"label", "infoTips", "DialogSlotChanged4"},
                                     {"labelButtons", "infoTips", "SlotChangedButtons"},
                                     {"labelLights", "infoTips", "SlotChangedLights"},
                                     {"labelSensor", "infoTips", "SlotChangedSensor"},
                                     {"labelCheck", "infoTips", "SlotChangedCheck"},
                                     {"NewHong", "common", "OK"}};
    return list;
}

void SlotChanged::SlotAllLanguage(int index)
{
    // Indexed by m_slot, which the constructor keeps within 0–3.
    static const char *const slotTexts[] = {"DialogSlotChanged1", "DialogSlotChanged2", "DialogSlotChanged3",
                                            "DialogSlotChanged4"};
    ui->label->setText(listedText(texts(), slotTexts[m_slot], index));
    // Hidden labels get their text as well, so each one is correct whatever settings chose.
    ui->labelButtons->setText(listedText(texts(), "SlotChangedButtons", index));
    ui->labelLights->setText(listedText(texts(), "SlotChangedLights", index));
    ui->labelSensor->setText(listedText(texts(), "SlotChangedSensor", index));
    ui->labelCheck->setText(listedText(texts(), "SlotChangedCheck", index));
    ui->NewHong->setText(listedText(texts(), "OK", index));
}

void SlotChanged::on_NewHong_clicked()
{
    close();
}

void SlotChanged::on_CloseButton_clicked()
{
    close();
}

// ---------------------------------------------------------------------------

ContainReset::ContainReset(QWidget *parent) : QDialog(parent), ui(new Ui::ContainReset)
{
    ui->setupUi(this);
    pictureDir = look::setUpNotice(this, {ui->ContainResetA,
                                          ui->label,
                                          ui->CloseButton,
                                          {ui->OK, ui->Cancel},
                                          QStringLiteral("ConFirm.png"),
                                          QStringLiteral("ConFirmClick.png"),
                                          ui->OK});
    watchNoticeTexts(this, texts());
}

ContainReset::~ContainReset() = default;

const NoticeTexts &ContainReset::texts()
{
    // The openers' questions: an unsaved macro, new receiver firmware.
    static const NoticeTexts list = {{"label", "Settings", "DialogRestore"},
                                     {"label", "macro", "DialogUnsavedMacro"},
                                     {"label", "home", "NewVerTips"},
                                     {"OK", "common", "OK"},
                                     {"Cancel", "common", "Cancel"}};
    return list;
}

// The opener's own question replaces the label's text only until the next SlotAllLanguage call.
void ContainReset::setText(const QString &text)
{
    ui->label->setText(text);
}

void ContainReset::SlotAllLanguage(int index)
{
    // Always the restore question, so a text an opener set with setText is overwritten here.
    ui->label->setText(listedText(texts(), "DialogRestore", index));
    ui->OK->setText(listedText(texts(), "OK", index));
    ui->Cancel->setText(listedText(texts(), "Cancel", index));
}

void ContainReset::on_OK_clicked()
{
    // accepted is what the caller reads after the close, and OK is the only path that sets it
    // true.
    accepted = true;
    close();
}

void ContainReset::on_Cancel_clicked()
{
    accepted = false;
    close();
}

void ContainReset::on_CloseButton_clicked()
{
    // The close button counts as Cancel.
    accepted = false;
    close();
}

// ---------------------------------------------------------------------------

UpDateWarning::UpDateWarning(QWidget *parent) : QDialog(parent), ui(new Ui::UpDateWarning)
{
    ui->setupUi(this);
    // The return button is set by name after the positional parts; here it is NewHong, the
    // notice's only button.
    look::NoticeParts parts{ui->WarningFrame, ui->label, ui->CloseButton, {ui->NewHong}};
    parts.returnButton = ui->NewHong;
    pictureDir = look::setUpNotice(this, parts);
    watchNoticeTexts(this, texts());
}

UpDateWarning::~UpDateWarning() = default;

const NoticeTexts &UpDateWarning::texts()
{
    static const NoticeTexts list = {
        // Files of ours that could not be written.
        {"label", "home", "NotSaved"},
        {"label", "home", "NotSavedAutoStartOff"},
        {"label", "home", "NotSavedAutoStartOn"},
        {"label", "home", "NotSavedLanguage"},
        {"label", "home", "NotSavedCutNote"},
        {"label", "home", "NotSavedSlotRecords"},
        // The settings page: auto start, the system's mouse settings, firmware.
        {"label", "home", "AutoStartPath"},
        {"label", "home", "NoMouseSettings"},
        {"label", "home", "WiredMode"},
        {"label", "home", "NoDevice"},
        {"label", "home", "SameDevice"},
        // The macro page and its dialogs.
        {"label", "macro", "DialogInvalidMacroName"},
        {"label", "macro", "DialogMacroFileFailed"},
        {"label", "macro", "DialogRenameMacroFailed"},
        {"label", "macro", "DialogDeleteMacroFailed"},
        {"label", "macro", "DialogMacroExportFailed"},
        {"label", "macro", "DialogMacroImportFailed"},
        {"label", "macro", "DialogPauseShortened"},
        {"label", "macro", "DialogPressKey"},
        {"label", "macro", "DialogModifierTyped"},
        {"NewHong", "common", "OK"},
    };
    return list;
}

void UpDateWarning::setText(const QString &text)
{
    // Neither this nor setTextOf keeps a key, so a later SlotAllLanguage leaves the label in its
    // old language.
    ui->label->setText(text);
}

void UpDateWarning::setTextOf(const char *key)
{
    setText(listedText(texts(), key));
}

void UpDateWarning::SlotAllLanguage(int index)
{
    // Leaves the label alone, because its text comes from the opener.
    ui->NewHong->setText(listedText(texts(), "OK", index));
}

void UpDateWarning::on_NewHong_clicked()
{
    close();
}

void UpDateWarning::on_CloseButton_clicked()
{
    close();
}

namespace {

// Maps each NotSaved value to its UpDateWarning key; DeviceCopy, and any value not listed, keeps
// the plain NotSaved key.
const char *notSavedKey(NotSaved what)
{
    const char *key = "NotSaved";
    switch (what) {
    case NotSaved::DeviceCopy:
        break;
    case NotSaved::Language:
        key = "NotSavedLanguage";
        break;
    case NotSaved::AutoStartOn:
        key = "NotSavedAutoStartOn";
        break;
    case NotSaved::AutoStartOff:
        key = "NotSavedAutoStartOff";
        break;
    case NotSaved::CutNote:
        key = "NotSavedCutNote";
        break;
    case NotSaved::SlotRecords:
        key = "NotSavedSlotRecords";
        break;
    }
    return key;
}

} // namespace

UpDateWarning *openNotSavedNotice(NotSaved what, QWidget *over, int dx, int dy)
{
    // Made without a parent, as openNotice expects; it deletes itself on close, so the caller must
    // not use the returned pointer after the user closes it.
    auto *notice = new UpDateWarning(nullptr);
    // SlotAllLanguage sets only the OK text, and setTextOf then sets the message.
    notice->SlotAllLanguage(languageIndex);
    notice->setTextOf(notSavedKey(what));
    openNotice(notice, over, dx, dy);
    return notice;
}

void showNotSavedNotice(NotSaved what, QWidget *over, int dx, int dy)
{
    const char *key = notSavedKey(what);
    // Lives on the stack: exec() blocks in its own loop until the notice is closed, and the notice
    // is destroyed on return without WA_DeleteOnClose.
    UpDateWarning notice(nullptr);
    notice.SlotAllLanguage(languageIndex);
    notice.setTextOf(key);
    look::centreOn(&notice, over, dx, dy);
    // The link goes on while it waits: the device's wait notice may open
    // over it.
    keepAboveModalDialogs(&notice, over);
    notice.exec();
}

// ---------------------------------------------------------------------------

namespace {

// Re-homes its notice whenever a modal dialog opens or closes (see
// keepAboveModalDialogs).
class AboveModalDialogs : public QObject
{
public:
    // Parented to the notice, so it is deleted with the notice, and its destructor then removes
    // the application filter.
    AboveModalDialogs(QDialog *notice, QWidget *home) : QObject(notice), m_notice(notice), m_home(home)
    {
        // An application-wide filter, so it sees the Show and Hide events of every widget, not
        // only the notice's.
        qApp->installEventFilter(this);
        // Placed once at creation, before any modal dialog opens or closes.
        place();
    }

    ~AboveModalDialogs() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // Only other windows count: the notice's own Show (as when exec runs it modally) must not
        // re-home it.
        if ((type == QEvent::Show || type == QEvent::Hide) && watched != m_notice && watched->isWidgetType()) {
            const auto *widget = static_cast<QWidget *>(watched);
            // The list of modal dialogs changes once the event is through.
            if (widget->isWindow() && widget->isModal())
                QMetaObject::invokeMethod(this, &AboveModalDialogs::place, Qt::QueuedConnection);
        }
        // Never consumes the event, so every widget still gets its Show and Hide.
        return false;
    }

private:
    void place()
    {
        // The topmost modal widget, or home's window when there is none or when it is the notice
        // itself.
        QWidget *owner = QApplication::activeModalWidget();
        if (!owner || owner == m_notice)
            owner = m_home;
        // With no visible owner that has a native window, there is nothing to attach to; the next
        // modal change tries again.
        if (!owner || !owner->isVisible() || !owner->windowHandle())
            return;
        // winId creates the notice's native window, so windowHandle() is not null even before the
        // first show.
        m_notice->winId();
        // Already attached to this owner, so there is nothing to change and no raise.
        if (m_notice->windowHandle()->transientParent() == owner->windowHandle())
            return;
        // The notice's window now belongs to the owner's window, which keeps it above that window.
        m_notice->windowHandle()->setTransientParent(owner->windowHandle());
        // Only a notice already on screen is raised; one not yet shown is left to its show().
        if (m_notice->isVisible())
            m_notice->raise();
    }

    QDialog *m_notice;
    // A QPointer, so a home deleted first becomes null and place() returns without attaching.
    QPointer<QWidget> m_home;
};

} // namespace

void keepAboveModalDialogs(QDialog *notice, QWidget *home)
{
    // Given home's top-level window rather than home itself; the new object is owned by the notice
    // as its QObject parent.
    new AboveModalDialogs(notice, home ? home->window() : nullptr);
}

bool raiseIfOpen(QWidget *notice)
{
    // A null or hidden notice counts as not open, so the caller may open another.
    if (!notice || !notice->isVisible())
        return false;
    notice->raise();
    notice->activateWindow();
    return true;
}

void openNotice(QDialog *notice, QWidget *over, int dx, int dy)
{
    // Qt deletes it once it is closed, so the caller must not keep the pointer.
    notice->setAttribute(Qt::WA_DeleteOnClose);
    look::centreOn(notice, over, dx, dy);
    // Called before show(), so the notice is attached to its owner when it first appears.
    keepAboveModalDialogs(notice, over);
    notice->show();
    // Raised and activated so it comes to the front and takes the focus at once.
    notice->raise();
    notice->activateWindow();
}

// ---------------------------------------------------------------------------

LessThree::LessThree(QWidget *parent) : QDialog(parent), ui(new Ui::LessThree)
{
    ui->setupUi(this);
    pictureDir = look::setUpNotice(this, {ui->LessThreeframe, ui->label, ui->CloseButton, {ui->NewHong}});
    watchNoticeTexts(this, texts());
}

LessThree::~LessThree() = default;

const NoticeTexts &LessThree::texts()
{
    static const NoticeTexts list = {{"label", "key", "DialogDebounceTips"}, {"NewHong", "common", "OK"}};
    return list;
}

void LessThree::SlotAllLanguage(int index)
{
    ui->label->setText(listedText(texts(), "DialogDebounceTips", index));
    ui->NewHong->setText(listedText(texts(), "OK", index));
}

void LessThree::on_NewHong_clicked()
{
    close();
}

void LessThree::on_CloseButton_clicked()
{
    close();
}

// ---------------------------------------------------------------------------

namespace {

// Looks at the texts of a notice's listed widgets when the notice is shown
// and when one of them is painted (a text set while the notice is open).
class NoticeTextWatch : public QObject
{
public:
    // Parented to the notice, so it lives exactly as long as the notice.
    NoticeTextWatch(QDialog *notice, const NoticeTexts &texts, OwnNoticeText ownText)
        : QObject(notice), m_notice(notice), m_texts(texts), m_ownText(std::move(ownText))
    {
        // The notice's own events are filtered to catch its Show.
        notice->installEventFilter(this);
        for (const NoticeText &entry : texts) {
            // Looked up by object name among all descendants; a name with no widget is skipped,
            // and a widget named by several entries gets one filter only.
            QWidget *widget = notice->findChild<QWidget *>(QLatin1String(entry.widget));
            if (widget && !m_shown.contains(widget)) {
                // Starts with an empty last text, so a widget that shows nothing is never checked.
                m_shown.insert(widget, QString());
                widget->installEventFilter(this);
            }
        }
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // On show, every listed widget visible within the notice is checked, even before it
        // paints.
        if (watched == m_notice && event->type() == QEvent::Show) {
            for (auto it = m_shown.begin(); it != m_shown.end(); ++it)
                if (it.key()->isVisibleTo(m_notice))
                    check(it.key());
        } else if (watched != m_notice && event->type() == QEvent::Paint) {
            // Each paint of a listed widget triggers a check; check() returns early while the text
            // has not changed, so repeated paints cost little.
            check(static_cast<QWidget *>(watched));
        }
        return false;
    }

private:
    void check(QWidget *widget)
    {
        // Only labels and buttons have their text read; any other widget counts as showing an
        // empty text.
        QString shown;
        if (const auto *label = qobject_cast<QLabel *>(widget))
            shown = label->text();
        else if (const auto *button = qobject_cast<QAbstractButton *>(widget))
            shown = button->text();
        QString &last = m_shown[widget];
        // An unchanged text is not checked again, so one text shown steadily warns at most once.
        if (shown == last)
            return;
        last = shown;
        // Checked by object name against the list, then against ownText; for example,
        // MouseOffLine's label passes with the TimeOut text because both of its entries name
        // label.
        if (!isListedText(m_texts, widget->objectName(), shown) && !isOwnText(widget->objectName(), shown))
            qWarning("%s: %s shows \"%s\" in %s", kUnlistedNoticeText, m_notice->metaObject()->className(),
                     qPrintable(shown), qPrintable(widget->objectName()));
    }

    bool isOwnText(const QString &widget, const QString &shown) const
    {
        // Without an ownText function, no text counts as the notice's own.
        if (!m_ownText)
            return false;
        // Every entry naming this widget is tried, because one widget can have several entries.
        for (const NoticeText &entry : m_texts)
            if (widget == QLatin1String(entry.widget) && m_ownText(entry) == shown)
                return true;
        return false;
    }

    QDialog *m_notice;
    // Only a reference, so the list must outlive the watcher, as each texts() static does.
    const NoticeTexts &m_texts;
    OwnNoticeText m_ownText;
    // The last text seen for each listed widget; its keys are also the set of widgets being
    // watched.
    QHash<QWidget *, QString> m_shown;
};

} // namespace

void watchNoticeTexts(QDialog *notice, const NoticeTexts &texts, OwnNoticeText ownText)
{
    // Owned by the notice as its parent, so the pointer is not kept.
    new NoticeTextWatch(notice, texts, std::move(ownText));
}
