/*
 * Runs the macro page. The left list (listWidgetHong) names the macro files in macroFolder, the
 * right list (listWidgetKey) shows the events of the macro on screen, and the repeat boxes give
 * that macro's repeat mode. Each event item keeps its kind and code, or its pause, as item data,
 * so events() can read the list back into MacroEvents for saving, export and comparison.
 * MacroFileOps does the file work, MacroRecorder fills the list through the page's View functions,
 * and PostMsg carries saved changes, renames and deletions to the other pages. shownMacro,
 * eventsModified and repeatModeModified track which macro is on screen and what it has not saved
 * yet; Save writes both and clears them.
 */
#include "pages/macro/macro.h"
#include "ui_macro.h"

#include "app/macrokeynames.h"
#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "app/widgets/exeisrun.h"
#include "app/widgets/look.h"
#include "app/widgets/notices.h"
#include "device/devicestate.h"
#include "device/setters.h"
#include "pages/macro/adddelaytime.h"
#include "pages/macro/addkey.h"
#include "pages/macro/macrofileops.h"
#include "pages/macro/macroflags.h"
#include "pages/macro/macronotices.h"
#include "pages/macro/macrorecorder.h"
#include "pages/macro/questiondialog.h"
#include "platform/userpaths.h"

#include <QAction>
#include <QButtonGroup>
#include <QCursor>
#include <QFileDialog>
#include <QKeyEvent>
#include <QListView>
#include <QListWidgetItem>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <cmath>

namespace {

// Item data of an event item.
constexpr int kindRole = Qt::UserRole;
constexpr int codeRole = Qt::UserRole + 1;
constexpr int delayRole = Qt::UserRole + 2;
// makeEventItem sets isDelayRole on every item it builds; eventOf reads an item without it from
// its text alone.
constexpr int isDelayRole = Qt::UserRole + 3;
// Item type of a release item; press and delay items keep the default 0.
constexpr int releaseType = 1;

// Placement of the page's notices and name dialog relative to the page.
constexpr int noticeDx = -100;
constexpr int noticeDy = -50;
// ... and of the delay and key dialogs.
constexpr int editDialogDx = -50;
constexpr int editDialogDy = -70;

// Looks up a text in the catalogue's macro section, in the current language unless an index is
// given.
QString macroText(const char *key, int index = languageIndex)
{
    return catalogueText(QStringLiteral("macro"), QLatin1String(key), index);
}

quint32 delayFromMs(double ms)
{
    // Zero, negative and NaN all give 0, because NaN fails ms > 0 just as zero does.
    if (!(ms > 0))
        return 0;
    // The value is clamped before the cast so a huge value cannot overflow quint32; anything below
    // the maximum rounds to the nearest whole millisecond, so 12.5 gives 13.
    return ms >= MacroStore::pauseMaxMs ? MacroStore::pauseMaxMs : static_cast<quint32>(std::llround(ms));
}

} // namespace

Macro::Macro(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::Macro>())
{
    ui->setupUi(this);
    pictureDir = look::pictureDir(QStringLiteral("Macro"));
    macroFolder = MacroStore::defaultFolder();

    PostMsg *hub = PostMsg::instance();
    connect(hub, &PostMsg::SigButtonToMacro, this, &Macro::SlotButtonToMacro);
    connect(hub, &PostMsg::SigMacroDownLoadData, this, &Macro::SlotMacroDownLoadData);
    connect(hub, &PostMsg::SigSetMacroPage, this, &Macro::SlotSetMacroPage);

    styleStaticWidgets();
    listMacroFiles();

    // Each group makes its boxes exclusive, so at most one delay mode and at most one repeat mode
    // is checked at a time.
    delayModeGroup = new QButtonGroup(this);
    delayModeGroup->setExclusive(true);
    delayModeGroup->addButton(ui->AutoInsertDelay);
    delayModeGroup->addButton(ui->DefaultDelay);
    repeatModeGroup = new QButtonGroup(this);
    repeatModeGroup->setExclusive(true);
    repeatModeGroup->addButton(ui->ReUntilLoose);
    repeatModeGroup->addButton(ui->ReUntilClick);
    repeatModeGroup->addButton(ui->ReNumber);
    repeatModeGroup->addButton(ui->ReUntil);

    keyboardHook = std::make_unique<KeyboardHook>(KeyboardHook::User::MacroRecording);
    // The recorder gets the page as its View, the keyboard hook and the page's recording counters
    // in State, and a key callback that goes through UpdateCapslockTip back to takeKey.
    m_recorder = std::make_unique<MacroRecorder>(
        static_cast<MacroRecorder::View &>(*this),
        MacroRecorder::State{*keyboardHook, lastKeyCode, eventTimer, firstEventPending, recordedCount},
        [this](int keyCode, bool down, bool repeat) { UpdateCapslockTip(keyCode, down, repeat); });
    m_fileOps = std::make_unique<MacroFileOps>(macroFolder);
    // The page is built once at start: what an export killed in an earlier
    // run left behind goes now.
    MacroFileOps::removeExportLeftovers();
    // With no focus, keys pressed for a recording cannot also trigger the record buttons.
    ui->StartRecord->setFocusPolicy(Qt::NoFocus);
    ui->StopRecord->setFocusPolicy(Qt::NoFocus);
    // Only one of Start and Stop shows at a time; showRecording swaps them.
    ui->StopRecord->hide();
    ui->AutoInsertDelay->setChecked(true);
    // Every toggle in the repeat group counts as a change, whether a box turns on or off. A switch
    // from one box to another fires twice, and both calls set the same flags. The direct
    // connection sets the flags before setChecked returns.
    connect(
        repeatModeGroup, &QButtonGroup::idToggled, this, [this](int, bool) { repeatModeChanged(); },
        Qt::DirectConnection);
    // Nothing is shown yet, so there is nothing to save.
    setSaveEnabled(false);

    connect(hub, &PostMsg::SigAllLanguage, this, &Macro::SlotAllLanguage);
    // The first call fills every text, and the event chooser's items, in the current language.
    SlotAllLanguage(languageIndex);
}

Macro::~Macro()
{
    // A recording still running ends with the page: the hook is removed and the flag drops.
    if (keyboardHook->isInstalled()) {
        keyboardHook->remove();
        macroRecording = false;
    }
    // The callback is kept between recordings; it must not outlive the page.
    keyboardHook->setCallback({});
}

void Macro::styleStaticWidgets()
{
    buttonTextColor = look::rgbNumbers(look::Role::Button);
    look::setSheet(ui->listWidgetHong, look::darkListSheet(QStringLiteral("listWidgetHong"), pictureDir));
    look::setSheet(ui->listWidgetKey, look::darkListSheet(QStringLiteral("listWidgetKey"), pictureDir));

    look::setSheet(ui->ChooseEvent, look::comboSheet(pictureDir));
    // The chooser's popup is a QListView so that the list sheet can style it; the chooser is its
    // parent.
    auto *popup = new QListView(ui->ChooseEvent);
    look::setSheet(popup, look::comboListSheet());
    ui->ChooseEvent->setView(popup);
    // At most five items show before the popup scrolls; the chooser holds at least items 1 to 8,
    // which SlotAllLanguage names.
    ui->ChooseEvent->setMaxVisibleItems(5);

    // The options a recording switches off turn grey meanwhile, so they do
    // not look as if they still took a click.
    for (QLabel *label : {ui->label, ui->label_2, ui->label_3, ui->AutoInsertDelayLabel, ui->ReUntilLabel,
                          ui->ReUntilClickLabel, ui->ReUntilLooseLabel})
        look::setSheet(label, look::colorSheet(QStringLiteral("QLabel"))
                                  + look::disabledColorSheet(QStringLiteral("QLabel:disabled")));
    for (QCheckBox *box :
         {ui->AutoInsertDelay, ui->DefaultDelay, ui->ReUntilLoose, ui->ReUntilClick, ui->ReUntil, ui->ReNumber})
        look::setSheet(
            box, look::checkBoxSheet(pictureDir, QStringLiteral("CheckBoxCheck.png"), QStringLiteral("CheckBox.png"))
                     + look::disabledColorSheet(QStringLiteral("QCheckBox:disabled")));

    for (QToolButton *button : {ui->NewHong, ui->DeleteHong, ui->Amend, ui->DeleteKey})
        look::setSheet(button, enabledButtonSheet());

    look::setSheet(ui->StopRecord,
                   look::imageSheet(QStringLiteral("QPushButton"), pictureDir,
                                    look::Images(QStringLiteral("Stop.png"), QStringLiteral("StopHover.png")),
                                    look::Fit::Centre, look::rgb(look::Role::Button)));
    look::setSheet(ui->StartRecord,
                   look::imageSheet(QStringLiteral("QPushButton"), pictureDir,
                                    look::Images(QStringLiteral("Record.png"), QStringLiteral("RecordHover.png")),
                                    look::Fit::Centre, look::rgb(look::Role::Button)));

    const QString spinSheet = look::fieldSheet(QStringLiteral("QSpinBox"), look::Role::LineEditSecond)
                              + look::disabledColorSheet(QStringLiteral("QSpinBox:disabled"));
    look::setSheet(ui->DelayTime, spinSheet);
    look::setSheet(ui->NumberEdit, spinSheet);
}

// The normal look of the page's tool buttons, with hover and click images and the button text
// colour; Save switches between this look and a plain disabled one.
QString Macro::enabledButtonSheet() const
{
    return look::imageSheet(QStringLiteral("QToolButton"), pictureDir,
                            look::buttonImages(QStringLiteral("Button"), look::Hover | look::Click), look::Fit::Centre,
                            look::rgb(look::Role::Button));
}

// Save's look and its enabled state always change together, so a Save that looks off is off.
void Macro::setSaveEnabled(bool enabled)
{
    look::setSheet(ui->Save, enabled ? enabledButtonSheet()
                                     : look::imageSheet(QStringLiteral("QToolButton"), pictureDir,
                                                        look::Images(QStringLiteral("Button.png")), look::Fit::Centre,
                                                        look::disabledButtonTextColor()));
    ui->Save->setEnabled(enabled);
}

void Macro::SlotAllLanguage(int index)
{
    ui->label->setText(macroText("MacroList", index));
    ui->label_2->setText(macroText("KeyList", index));
    ui->NewHong->setText(macroText("NewMacro", index));
    ui->DeleteHong->setText(macroText("Delete", index));
    ui->Amend->setText(macroText("Modify", index));
    ui->DeleteKey->setText(macroText("Delete", index));
    ui->StartRecord->setText(macroText("StartRecord", index));
    ui->StopRecord->setText(macroText("StopRecord", index));
    ui->AutoInsertDelayLabel->setText(macroText("AutoDelay", index));
    ui->DefaultDelay->setText(macroText("DefaultDelay", index));
    ui->ReUntilLooseLabel->setText(macroText("UntilThisReleased", index));
    ui->ReUntilClickLabel->setText(macroText("UntilAnyPressed", index));
    ui->ReUntilLabel->setText(macroText("UntilThisPressed", index));
    ui->ReNumber->setText(macroText("CycleTimes", index));
    ui->label_3->setText(macroText("InsertEvent", index));

    const QString options = QStringLiteral("InsertEventOptions");
    // Item 0 of the chooser keeps its text. Items 1 and 2 are a key press and a key release
    // (on_ChooseEvent_activated inserts a press for 1), and item 3 is a pause.
    ui->ChooseEvent->setItemText(1, catalogueOption(options, QStringLiteral("0"), index));
    ui->ChooseEvent->setItemText(2, catalogueOption(options, QStringLiteral("1"), index));
    ui->ChooseEvent->setItemText(3, macroText("Delay", index));
    // Items 4..8: left, right, middle, forward, back.
    for (int i = 0; i < 5; ++i)
        ui->ChooseEvent->setItemText(4 + i, catalogueOption(options, QString::number(2 + i), index));
    // The names by bit: left 0x01, right 0x02, middle 0x04, back 0x08, forward 0x10.
    const char *bitKeys[5] = {"2", "3", "4", "6", "5"};
    // mouseButtonNames is indexed by bit position, so the catalogue keys run 2, 3, 4, 6, 5. Back
    // and forward swap places against the chooser's order: bit 0x08 (index 3, back) takes key 6.
    for (int i = 0; i < 5; ++i)
        mouseButtonNames[i] = catalogueOption(options, QLatin1String(bitKeys[i]), index);

    ui->Save->setText(catalogueText(QStringLiteral("common"), QStringLiteral("Save"), index));
    // These texts are kept for later use: the prefix of a macro's button name and the context menu
    // entries built in on_listWidgetHong_customContextMenuRequested.
    macroPrefixText = macroText("MacroSeond", index);
    exportText = macroText("MacroExport", index);
    renameText = macroText("Rename", index);
    deleteText = macroText("Delete", index);
    newMacroText = macroText("NewMacro", index);
    importText = macroText("MacroImport", index);

    // Event items already in the list get their key names rebuilt as well.
    retextEventItems();
}

// ---------------------------------------------------------------------------
// The event list

QListWidgetItem *Macro::makeEventItem(const MacroEvent &event) const
{
    QListWidgetItem *item;
    // A pause item reads, for example, "25ms" and keeps 25 in delayRole, so reading it back needs
    // no parsing of its text.
    if (event.isDelay()) {
        item = new QListWidgetItem(QIcon(pictureDir + QStringLiteral("MacroTime.png")),
                                   QString::number(event.delayMs) + QStringLiteral("ms"));
        item->setData(isDelayRole, true);
        item->setData(delayRole, event.delayMs);
        return item;
    }
    const bool press = event.type == MacroEvent::Press;
    // A press and a release of the same key share kind and code. They differ only in icon and item
    // type: a release gets releaseType, which eventOf uses to tell them apart.
    item = new QListWidgetItem(
        QIcon(pictureDir + (press ? QStringLiteral("MacroDown.png") : QStringLiteral("MacroUp.png"))),
        macroEventName(event.kind, event.code), nullptr, press ? QListWidgetItem::Type : releaseType);
    item->setData(isDelayRole, false);
    item->setData(kindRole, event.kind);
    item->setData(codeRole, event.code);
    return item;
}

MacroEvent Macro::eventOf(const QListWidgetItem *item)
{
    const QVariant isDelay = item->data(isDelayRole);
    // An item built by makeEventItem carries its data; the press flag comes from the item type,
    // and releaseType means a release.
    if (isDelay.isValid()) {
        if (isDelay.toBool())
            return MacroEvent::delay(item->data(delayRole).toUInt());
        return MacroEvent::key(item->data(kindRole).toInt(), item->data(codeRole).toInt(), item->type() != releaseType);
    }
    // An item made from a text alone: a delay by its "ms", a key by its name.
    const QString text = item->text();
    // Any text that contains "ms" counts as a pause: " 40ms" gives 40, and text that is no number
    // gives 0 from toUInt.
    if (text.contains(QLatin1String("ms"))) {
        QString digits = text;
        digits.remove(QStringLiteral("ms"));
        return MacroEvent::delay(digits.trimmed().toUInt());
    }
    // kind 1 and code 0 are the values handed to macroEventFromName to start from.
    int kind = 1;
    int code = 0;
    macroEventFromName(text, &kind, &code);
    return MacroEvent::key(kind, code, item->type() != releaseType);
}

// Returns the list as MacroEvents in row order, the order that is saved, exported and compared.
QVector<MacroEvent> Macro::events() const
{
    QVector<MacroEvent> list;
    for (int i = 0; i < ui->listWidgetKey->count(); ++i)
        list << eventOf(ui->listWidgetKey->item(i));
    return list;
}

void Macro::retextEventItems()
{
    // Re-texting is no edit of the macro.
    const QSignalBlocker blocker(ui->listWidgetKey);
    // Pauses keep their text; only key items get their names rebuilt from the kind and code they
    // store.
    for (int i = 0; i < ui->listWidgetKey->count(); ++i) {
        QListWidgetItem *item = ui->listWidgetKey->item(i);
        const MacroEvent event = eventOf(item);
        if (!event.isDelay())
            item->setText(macroEventName(event.kind, event.code));
    }
}

void Macro::insertItem(int row, const MacroEvent &event)
{
    ui->listWidgetKey->insertItem(row, makeEventItem(event));
}

namespace {

// Builds a key event from a shown name, in the same way eventOf reads a key item that has only
// text.
MacroEvent keyEvent(const QString &name, bool press)
{
    int kind = 1;
    int code = 0;
    macroEventFromName(name, &kind, &code);
    return MacroEvent::key(kind, code, press);
}

} // namespace

void Macro::appendKeyItem(const QString &name, bool press)
{
    // A recording with no macro selected adds nothing.
    if (!hasSelectedMacro())
        return;
    insertItem(ui->listWidgetKey->count(), keyEvent(name, press));
    // The new last row becomes current, so each recorded item follows the one before it at the
    // end.
    ui->listWidgetKey->setCurrentRow(ui->listWidgetKey->count() - 1);
}

void Macro::appendDelayItem(double ms)
{
    if (!hasSelectedMacro())
        return;
    insertItem(ui->listWidgetKey->count(), MacroEvent::delay(delayFromMs(ms)));
    // The row before the new pause becomes current: the key just recorded, not the pause. In a
    // list of one item this is row -1, which leaves no current row.
    ui->listWidgetKey->setCurrentRow(ui->listWidgetKey->count() - 2);
}

// Places a key event beside the current row, together with a 10 ms pause, so keys and pauses keep
// alternating. A current key is taken to be followed by its pause, so the new pair goes after that
// pair. For example, [A, 10ms, B, 10ms, C] with B current (row 2) becomes [A, 10ms, B, 10ms, K,
// 10ms, C].
void Macro::insertKeyItem(const QString &name, bool press)
{
    QListWidget *list = ui->listWidgetKey;
    const int row = list->currentRow();
    const int count = list->count();
    const MacroEvent key = keyEvent(name, press);
    const MacroEvent pause = MacroEvent::delay(10);
    // This is worked out before any insertion, while count - 1 is still the old last row.
    const bool lastIsDelay = count > 0 && eventOf(list->item(count - 1)).isDelay();
    if (count == 0) {
        insertItem(0, key);
        insertItem(1, pause);
    } else if (row == 0 && count > 1) {
        insertItem(2, key);
        insertItem(3, pause);
    } else if (row < 0 || row == count - 1) {
        // At the end: the new key needs a pause before it unless the list
        // already ends with one.
        if (lastIsDelay) {
            insertItem(count, key);
            insertItem(count + 1, pause);
        } else {
            insertItem(count, pause);
            insertItem(count + 1, key);
        }
    } else if (eventOf(list->item(row)).isDelay()) {
        insertItem(row + 1, key);
        insertItem(row + 2, pause);
    } else {
        insertItem(row + 2, key);
        insertItem(row + 3, pause);
    }
}

// Inserts a whole click, the press and release of one name with 10 ms pauses, at the same places
// that insertKeyItem uses. A pause goes in front only where the neighbour before has none, so keys
// and pauses keep alternating. For example, [A, 10ms, B] with no current row ends in a key and
// becomes [A, 10ms, B, 10ms, press, 10ms, release].
void Macro::insertKeyClick(const QString &name)
{
    QListWidget *list = ui->listWidgetKey;
    const int row = list->currentRow();
    const int count = list->count();
    const MacroEvent pressEvent = keyEvent(name, true);
    const MacroEvent releaseEvent = keyEvent(name, false);
    const MacroEvent pause = MacroEvent::delay(10);
    auto insertAll = [this](int at, std::initializer_list<MacroEvent> items) {
        for (const MacroEvent &e : items)
            insertItem(at++, e);
    };
    if (count == 0) {
        // An empty list gets no trailing pause: just three items, the count that
        // on_DeleteKey_clicked clears as a whole.
        insertAll(0, {pressEvent, pause, releaseEvent});
    } else if (row == 0 && count > 1) {
        insertAll(2, {pressEvent, pause, releaseEvent, pause});
    } else if (row < 0 || row == count - 1) {
        if (eventOf(list->item(count - 1)).isDelay())
            insertAll(count, {pressEvent, pause, releaseEvent, pause});
        else
            insertAll(count, {pause, pressEvent, pause, releaseEvent});
    } else if (eventOf(list->item(row)).isDelay()) {
        insertAll(row + 1, {pressEvent, pause, releaseEvent, pause});
    } else {
        // After a key that is not last, the click goes at row + 1, before that key's pause: [A,
        // 10ms, B, 10ms, C] with B current gives [A, 10ms, B, 10ms, press, 10ms, release, 10ms,
        // C].
        insertAll(row + 1, {pause, pressEvent, pause, releaseEvent});
    }
}

void Macro::insertDelayItem(double ms)
{
    QListWidget *list = ui->listWidgetKey;
    const int row = list->currentRow();
    const MacroEvent pause = MacroEvent::delay(delayFromMs(ms));
    if (row < 0) {
        // At the end, as the pause after the last key; a list that already
        // ends with a pause gets that pause changed instead of a second one,
        // and an empty list has no key for a pause to follow.
        const int count = list->count();
        if (count == 0)
            return;
        if (eventOf(list->item(count - 1)).isDelay())
            setItemEvent(list->item(count - 1), pause);
        else
            insertItem(count, pause);
        return;
    }
    if (row == 0)
        return; // the first event has no pause before it
    // A current pause is replaced. A current key has the pause before it replaced, and a key with
    // a key before it gets a new pause in front. Traced: in [A, 10ms, B] with B current (row 2),
    // row 1 is a pause, so at becomes 1, that pause goes, and the new one takes its place.
    int at = row;
    if (eventOf(list->item(row)).isDelay() || eventOf(list->item(row - 1)).isDelay()) {
        if (!eventOf(list->item(row)).isDelay())
            at = row - 1;
        delete list->takeItem(at);
    }
    insertItem(at, pause);
    // The new pause becomes current, so a second pause from the chooser replaces it instead of
    // adding another.
    list->setCurrentRow(at);
}

// ---------------------------------------------------------------------------
// Macro files

bool Macro::hasSelectedMacro() const
{
    return ui->listWidgetHong->currentItem() != nullptr;
}

QString Macro::selectedMacroName() const
{
    const QListWidgetItem *item = ui->listWidgetHong->currentItem();
    return item ? item->text() : QString();
}

// Appends the names found in macroFolder; it is called from the constructor, while the list is
// still empty.
void Macro::listMacroFiles()
{
    for (const QString &name : MacroStore::listNames(macroFolder))
        ui->listWidgetHong->addItem(name);
}

// The three until modes return special MacroStore values. Otherwise the result is the count in
// NumberEdit, both when ReNumber is checked and when no box is checked.
int Macro::repeatMode() const
{
    if (ui->ReUntilLoose->isChecked())
        return MacroStore::untilThisReleased;
    if (ui->ReUntilClick->isChecked())
        return MacroStore::untilAnyPressed;
    if (ui->ReUntil->isChecked())
        return MacroStore::untilThisPressed;
    return ui->NumberEdit->value();
}

void Macro::applyRepeatMode(int mode)
{
    switch (mode) {
    case MacroStore::untilThisReleased:
        ui->ReUntilLoose->setChecked(true);
        break;
    case MacroStore::untilAnyPressed:
        ui->ReUntilClick->setChecked(true);
        break;
    case MacroStore::untilThisPressed:
        ui->ReUntil->setChecked(true);
        break;
    default:
        ui->ReNumber->setChecked(true);
        // A count outside 1..250 shows as 1, so 0 or 300 from a file shows a repeat count of 1.
        ui->NumberEdit->setValue(mode >= 1 && mode <= 250 ? mode : 1);
        break;
    }
}

void Macro::loadMacroEvents()
{
    // Whatever the file holds, the repeat boxes speak again afterwards: a
    // later change of them is a change of the macro.
    struct Release
    {
        Macro *page;
        ~Release()
        {
            page->repeatModeGroup->blockSignals(false);
            page->ui->NumberEdit->blockSignals(false);
        }
    } release{this};

    // Every return below, early or not, passes through Release's destructor, so the blocking done
    // in selectMacro never stays.
    if (!hasSelectedMacro())
        return;
    const QString name = selectedMacroName();
    ui->listWidgetKey->clear();
    // The macro counts as shown even if its file then fails to load, which leaves an empty list.
    currentMacroFile = MacroStore::filePath(macroFolder, name);
    shownMacro = name;

    MacroStore::Contents contents;
    // A file that does not load leaves the list empty and the repeat boxes as they were.
    if (MacroStore::load(macroFolder, name, &contents) != MacroStore::LoadResult::Loaded)
        return;
    // A file without a mode line leaves the repeat boxes in their current state.
    if (contents.hasModeLine)
        applyRepeatMode(contents.repeatMode);
    // Items added while the list is blocked raise no itemChanged, so loading counts as no edit.
    const QSignalBlocker blocker(ui->listWidgetKey);
    for (const MacroEvent &event : contents.events)
        ui->listWidgetKey->addItem(makeEventItem(event));
}

bool Macro::writeMacroFile(const QString &modeText)
{
    if (!hasSelectedMacro())
        return false;
    const QString name = selectedMacroName();
    currentMacroFile = MacroStore::filePath(macroFolder, name);
    // The mode text is the first line and the event lines follow it; for a single repeat the file
    // starts with "1".
    return MacroStore::writeAtomically(currentMacroFile, modeText.toUtf8() + '\n' + MacroStore::eventLines(events()));
}

bool Macro::clearCurrentMacroFile()
{
    return hasSelectedMacro() && MacroStore::createEmpty(macroFolder, selectedMacroName());
}

bool Macro::appendMacroEvents(const QString &name)
{
    // currentMacroFile points at name even when the append fails.
    currentMacroFile = MacroStore::filePath(macroFolder, name);
    return MacroStore::appendEvents(macroFolder, name, events());
}

// ---------------------------------------------------------------------------
// Notices

void Macro::placeNotice(QWidget *notice, const QSize &placementSize)
{
    // Centres a notice of placementSize on the page in screen coordinates, shifted by noticeDx and
    // noticeDy.
    notice->move(look::centredPosition(mapToGlobal(QPoint(0, 0)), size(), placementSize, noticeDx, noticeDy));
}

void Macro::showMessage(const char *key)
{
    UpDateWarning notice;
    notice.setTextOf(key);
    runNotice(notice, notice.size());
}

bool Macro::selectShownMacro()
{
    const QList<QListWidgetItem *> shown =
        ui->listWidgetHong->findItems(shownMacro, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Returns false when nothing is shown or the shown name is no longer in the list; the caller
    // then falls back to its own handling.
    if (shownMacro.isEmpty() || shown.isEmpty())
        return false;
    // Signals are blocked so that selecting the shown macro again raises no list signal.
    const QSignalBlocker blocker(ui->listWidgetHong);
    ui->listWidgetHong->setCurrentItem(shown.first());
    return true;
}

bool Macro::refusedWhileRecording()
{
    // Each action that would change macros during a recording stops here with a notice; true means
    // the action was refused.
    if (!macroRecording)
        return false;
    ExeIsRun notice;
    notice.showStopRecordFirst();
    runNotice(notice, notice.size());
    return true;
}

bool Macro::mayDropChanges()
{
    // With no macro shown, or nothing unsaved in either the events or the repeat mode, nothing is
    // at stake and no question is asked.
    if (shownMacro.isEmpty() || !(eventsModified || repeatModeModified))
        return true;
    ContainReset question;
    question.setText(macroText("DialogUnsavedMacro"));
    runNotice(question, question.size());
    return question.accepted;
}

// ---------------------------------------------------------------------------
// List management, export and import (MacroFileOps does the file work)

QStringList Macro::listedNames() const
{
    // The listed names go to MacroFileOps, so that a new or changed name can be checked against
    // them.
    QStringList names;
    for (int row = 0; row < ui->listWidgetHong->count(); ++row)
        names << ui->listWidgetHong->item(row)->text();
    return names;
}

bool Macro::nameAccepted(MacroFileOps::Outcome outcome, const char *failedKey, const QSize &placementSize)
{
    // Turns a file outcome into a notice: Done passes, a bad name and a taken name each get their
    // own notice, and every other outcome shows failedKey. A taken name's notice is placed using
    // the name dialog's size.
    switch (outcome) {
    case MacroFileOps::Outcome::Done:
        return true;
    case MacroFileOps::Outcome::BadName:
        showMessage("DialogInvalidMacroName");
        return false;
    case MacroFileOps::Outcome::Taken: {
        SameMacro notice;
        runNotice(notice, placementSize);
        return false;
    }
    default:
        showMessage(failedKey);
        return false;
    }
}

void Macro::createMacro()
{
    if (refusedWhileRecording())
        return;
    if (!mayDropChanges())
        return;
    QuestionDialog dialog;
    // false asks for a new name; renameMacro passes true.
    dialog.setPrompt(false);
    runNotice(dialog, dialog.size());
    const QString name = dialog.macroName;
    // With an empty name nothing is created.
    if (name.isEmpty())
        return;
    // Never emptied when taken: a file of that name is a macro all the same.
    if (!nameAccepted(m_fileOps->create(name, listedNames()), "DialogMacroFileFailed", dialog.size()))
        return;
    ui->listWidgetHong->addItem(name);
    ui->listWidgetHong->setCurrentRow(ui->listWidgetHong->count() - 1);
    currentMacroFile = MacroStore::filePath(macroFolder, name);
    shownMacro = name;
    // A new macro starts empty with a repeat count of 1. The count is set with signals blocked so
    // that it does not count as a change.
    ui->listWidgetKey->clear();
    {
        const QSignalBlocker group(repeatModeGroup);
        const QSignalBlocker count(ui->NumberEdit);
        ui->ReNumber->setChecked(true);
        ui->NumberEdit->setValue(1);
    }
    eventsModified = false;
    repeatModeModified = false;
    setSaveEnabled(false);
}

void Macro::renameMacro()
{
    if (!hasSelectedMacro())
        return;
    QuestionDialog dialog;
    dialog.setPrompt(true);
    runNotice(dialog, dialog.size());
    const QString newName = dialog.macroName;
    // The list may have changed while the dialog was open.
    if (newName.isEmpty() || !hasSelectedMacro())
        return;
    const QString oldName = selectedMacroName();
    if (!nameAccepted(m_fileOps->rename(oldName, newName, listedNames()), "DialogRenameMacroFailed", dialog.size()))
        return;
    ui->listWidgetHong->currentItem()->setText(newName);
    // The record kept under the old name is dropped, so SlotMacroDownLoadData finds nothing under
    // either name until the next Save.
    savedRecords.remove(oldName);
    // Renaming a macro other than the one shown leaves shownMacro and currentMacroFile alone.
    if (shownMacro == oldName) {
        shownMacro = newName;
        currentMacroFile = MacroStore::filePath(macroFolder, newName);
    }
    emit PostMsg::instance()->SigMacroRename(oldName, newName);
}

void Macro::removeMacro()
{
    if (refusedWhileRecording())
        return;
    if (!hasSelectedMacro())
        return;
    DeleteConfirm confirm;
    runNotice(confirm, confirm.size());
    // The selection is checked again because it may have changed while the confirmation was open.
    if (!confirm.confirmed || !hasSelectedMacro())
        return;
    const QString name = selectedMacroName();
    if (m_fileOps->remove(name) != MacroFileOps::Outcome::Done) {
        showMessage("DialogDeleteMacroFailed");
        return;
    }
    savedRecords.remove(name);
    // The deletion goes out under the name with macroPrefixText in front.
    emit PostMsg::instance()->SigDeleteMacroButton(macroPrefixText + name);
    delete ui->listWidgetHong->takeItem(ui->listWidgetHong->currentRow());
    // Another macro was deleted than the one shown: keep showing it, with
    // whatever it has not saved yet.
    if (name != shownMacro && selectShownMacro())
        return;
    // The macro shown was deleted, or can no longer be found: the page shows no macro and has
    // nothing to save.
    ui->listWidgetKey->clear();
    ui->listWidgetHong->setCurrentRow(-1);
    shownMacro.clear();
    currentMacroFile.clear();
    eventsModified = false;
    repeatModeModified = false;
    setSaveEnabled(false);
}

void Macro::selectMacro()
{
    if (!hasSelectedMacro())
        return;
    if (!mayDropChanges()) {
        // Keep the macro with its changes on screen.
        selectShownMacro();
        return;
    }
    setSaveEnabled(false);
    ui->listWidgetKey->clear();
    // Signals from the repeat boxes are blocked while loading, so a mode read from the file is no
    // change; loadMacroEvents unblocks them on its way out.
    repeatModeGroup->blockSignals(true);
    ui->NumberEdit->blockSignals(true);
    loadMacroEvents();
    // The list shows the file now: nothing is left to save.
    eventsModified = false;
    repeatModeModified = false;
}

void Macro::on_NewHong_clicked()
{
    createMacro();
}

void Macro::CreateMewMacro()
{
    createMacro();
}

void Macro::RenameMacro()
{
    renameMacro();
}

void Macro::on_DeleteHong_clicked()
{
    removeMacro();
}

void Macro::DeleteMacro()
{
    removeMacro();
}

void Macro::on_listWidgetHong_clicked(const QModelIndex &)
{
    selectMacro();
}

void Macro::on_listWidgetHong_customContextMenuRequested(const QPoint &pos)
{
    QListWidgetItem *item = ui->listWidgetHong->itemAt(pos);
    QMenu menu(this);
    look::setSheet(&menu, look::menuSheet());
    // A right click on a macro offers export, rename and delete for it; a right click on empty
    // space offers a new macro and import.
    if (item) {
        menu.addAction(exportText, this, &Macro::ExPortMacro);
        menu.addAction(renameText, this, &Macro::RenameMacro);
        menu.addAction(deleteText, this, &Macro::DeleteMacro);
    } else {
        menu.addAction(newMacroText, this, &Macro::CreateMewMacro);
        menu.addAction(importText, this, &Macro::InPortMacro);
    }
    // The menu entries use the list's font.
    for (QAction *action : menu.actions())
        action->setFont(ui->listWidgetHong->font());
    menu.exec(QCursor::pos());
}

void Macro::ExPortMacro()
{
    if (!hasSelectedMacro())
        return;
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("FileSave"), dialogStartFolder(QStringLiteral("G:")), QStringLiteral("File(*.ini)"));
    if (!path.isEmpty())
        exportMacroTo(path);
}

bool Macro::exportMacroTo(const QString &chosen)
{
    if (!hasSelectedMacro())
        return false;
    QVector<MacroExport::Item> items;
    for (int row = 0; row < ui->listWidgetKey->count(); ++row) {
        const QListWidgetItem *item = ui->listWidgetKey->item(row);
        // Each row goes as its shown text and icon, with a flag that marks a release item (any
        // type other than the default).
        items.append({item->text(), item->icon(), item->type() != QListWidgetItem::Type});
    }
    // The list and the repeat boxes as shown, saved or not.
    if (m_fileOps->exportTo(withDefaultSuffix(chosen, QStringLiteral("ini")), selectedMacroName(), repeatMode(), items)
        != MacroFileOps::Outcome::Done) {
        showMessage("DialogMacroExportFailed");
        return false;
    }
    return true;
}

void Macro::InPortMacro()
{
    if (refusedWhileRecording())
        return;
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("SelectFile"), dialogStartFolder(QStringLiteral("G:")), QStringLiteral("File(*.ini)"));
    if (!path.isEmpty())
        importMacroFrom(path);
}

bool Macro::importMacroFrom(const QString &path)
{
    // The file is read and checked against the listed names before anything on screen changes;
    // each refusal shows its own notice and returns false.
    const MacroFileOps::Import import = m_fileOps->readImport(path, listedNames());
    switch (import.outcome) {
    case MacroFileOps::Outcome::Done:
        break;
    case MacroFileOps::Outcome::Taken: {
        SameMacro notice;
        // This notice is placed as for a size of 300 by 110.
        runNotice(notice, QSize(300, 110));
        return false;
    }
    case MacroFileOps::Outcome::BadName:
        showMessage("DialogInvalidMacroName");
        return false;
    case MacroFileOps::Outcome::TooManyEvents: {
        KeyNumberLimit notice;
        runNotice(notice, notice.size());
        return false;
    }
    default:
        showMessage("DialogMacroImportFailed");
        return false;
    }
    // The question about unsaved changes comes only once the file has proved importable, so a bad
    // file never costs the user those changes.
    if (!mayDropChanges())
        return false;
    const MacroExport::Contents &contents = import.contents;
    // The file comes first: a macro the list shows always has one.
    if (m_fileOps->saveImport(contents) != MacroFileOps::Outcome::Done) {
        showMessage("DialogMacroFileFailed");
        return false;
    }
    ui->listWidgetHong->addItem(contents.name);
    {
        // The row is selected with signals blocked; the events below come from the import, not
        // from loading the new file.
        const QSignalBlocker blocker(ui->listWidgetHong);
        ui->listWidgetHong->setCurrentRow(ui->listWidgetHong->count() - 1);
    }
    currentMacroFile = MacroStore::filePath(macroFolder, contents.name);
    shownMacro = contents.name;
    ui->listWidgetKey->clear();
    for (const MacroEvent &event : contents.events)
        ui->listWidgetKey->addItem(makeEventItem(event));
    // The repeat boxes keep their state; the imported mode is in the file.
    eventsModified = false;
    repeatModeModified = false;
    setSaveEnabled(false);
    // The notice comes after the import, which has already succeeded with shortened pauses.
    if (contents.pausesShortened)
        showMessage("DialogPauseShortened");
    return true;
}

// ---------------------------------------------------------------------------
// Recording (MacroRecorder does the work; the page shows it)

void Macro::on_StartRecord_clicked()
{
    m_recorder->start();
}

void Macro::on_StopRecord_clicked()
{
    m_recorder->stop();
}

// Each key from the hook goes to the recorder with its press state; the repeat flag is not passed
// on.
void Macro::UpdateCapslockTip(int keyCode, bool downOrUp, bool)
{
    m_recorder->takeKey(keyCode, downOrUp);
}

bool Macro::hasMacro() const
{
    return hasSelectedMacro();
}

// The recorder's View reads the two delay controls through this function and fixedPauseMs.
bool Macro::measuresPauses() const
{
    return ui->AutoInsertDelay->isChecked();
}

int Macro::fixedPauseMs() const
{
    return ui->DelayTime->value();
}

void Macro::showRecording(bool running)
{
    // The separate labels of four boxes go with their boxes.
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui->AutoInsertDelay, ui->DefaultDelay, ui->ReUntilLoose, ui->ReUntilClick, ui->ReUntil, ui->ReNumber,
             ui->AutoInsertDelayLabel, ui->ReUntilLooseLabel, ui->ReUntilClickLabel, ui->ReUntilLabel, ui->ChooseEvent,
             ui->DelayTime, ui->NumberEdit, ui->listWidgetHong})
        w->setEnabled(!running);
    // Start and Stop trade places, so exactly one of them shows.
    ui->StartRecord->setVisible(!running);
    ui->StopRecord->setVisible(running);
}

void Macro::clearEvents()
{
    // The flag is set before the list empties, so clearing counts as an edit.
    eventsModified = true;
    ui->listWidgetKey->clear();
}

void Macro::recordedPause(double ms)
{
    appendDelayItem(ms);
}

void Macro::recordedKey(const QString &name, bool press)
{
    appendKeyItem(name, press);
}

void Macro::allowSave()
{
    setSaveEnabled(true);
}

void Macro::tell(MacroRecorder::View::Notice notice)
{
    // Each recorder notice becomes its dialog on the page.
    switch (notice) {
    case Notice::SelectMacroFirst: {
        ExeIsRun dialog;
        dialog.showSelectMacroFirst();
        runNotice(dialog, dialog.size());
        break;
    }
    case Notice::EventLimit: {
        KeyNumberLimit dialog;
        runNotice(dialog, dialog.size());
        break;
    }
    case Notice::PauseShortened:
        showMessage("DialogPauseShortened");
        break;
    }
}

// ---------------------------------------------------------------------------
// Editing the events

template <typename Dialog>
void Macro::runEditDialog(Dialog &dialog)
{
    // Edit dialogs sit at their own offset from the page centre and run modally.
    dialog.move(look::centredPosition(mapToGlobal(QPoint(0, 0)), size(), dialog.size(), editDialogDx, editDialogDy));
    dialog.exec();
}

// Changes an item in place and keeps its type, so a release stays a release. isDelayRole is left
// untouched, so callers pass an event of the item's own kind. Each setData and setText raises
// itemChanged, which marks the events as changed.
void Macro::setItemEvent(QListWidgetItem *item, const MacroEvent &event)
{
    if (event.isDelay()) {
        item->setData(delayRole, event.delayMs);
        item->setText(QString::number(event.delayMs) + QStringLiteral("ms"));
    } else {
        item->setData(kindRole, event.kind);
        item->setData(codeRole, event.code);
        item->setText(macroEventName(event.kind, event.code));
    }
}

void Macro::on_Amend_clicked()
{
    if (refusedWhileRecording())
        return;
    QListWidgetItem *item = ui->listWidgetKey->currentItem();
    if (!item)
        return;
    const MacroEvent current = eventOf(item);
    if (current.isDelay()) {
        AddDelayTime dialog;
        runEditDialog(dialog);
        // The list may have changed under the dialog (a macro from the mouse).
        if (!dialog.accepted || ui->listWidgetKey->currentItem() != item)
            return;
        // The number from the dialog becomes the pause; the item stays a pause item.
        setItemEvent(item, MacroEvent::delay(quint32(dialog.delayMs)));
    } else {
        addKey dialog;
        runEditDialog(dialog);
        if (dialog.result() != QDialog::Accepted || !dialog.accepted || ui->listWidgetKey->currentItem() != item)
            return;
        // The new key keeps the press or release role of the event it replaces.
        setItemEvent(item, keyEvent(dialog.keyName, current.type == MacroEvent::Press));
    }
    // eventsModified was already set through itemChanged when setItemEvent changed the item.
    setSaveEnabled(true);
}

void Macro::on_ChooseEvent_activated(int index)
{
    // The chooser is off while a recording runs; the check keeps a call
    // from elsewhere just as harmless.
    if (macroRecording)
        return;
    if (index == 1 || index == 2) {
        // A single press or release adds one key event toward the limit.
        if (refusedAtLimit(1))
            return;
        addKey dialog;
        runEditDialog(dialog);
        // If the macro was deselected while the dialog was open, nothing is inserted.
        if (dialog.result() != QDialog::Accepted || !dialog.accepted || !hasSelectedMacro())
            return;
        eventsModified = true;
        // Item 1 inserts a press and item 2 a release.
        insertKeyItem(dialog.keyName, index == 1);
        setSaveEnabled(true);
    } else if (index == 3) {
        AddDelayTime dialog;
        runEditDialog(dialog);
        // A pause from the chooser goes in only next to a current event.
        if (!dialog.accepted || !hasSelectedMacro() || ui->listWidgetKey->currentRow() < 0)
            return;
        const QVector<MacroEvent> before = events();
        insertDelayItem(dialog.delayMs);
        // The first event has no pause before it: nothing changed there.
        if (events() == before)
            return;
        eventsModified = true;
        setSaveEnabled(true);
    } else if (index >= 4 && index <= 8) {
        // A click adds two key events, a press and a release.
        if (!hasSelectedMacro() || refusedAtLimit(2))
            return;
        // Left, right, middle, forward, back.
        static const int bits[5] = {0x01, 0x02, 0x04, 0x10, 0x08};
        eventsModified = true;
        // The chooser item maps to its button bit: item 7 gives bits[3], 0x10, which is forward.
        insertKeyClick(mouseButtonName(bits[index - 4]));
        setSaveEnabled(true);
    }
}

// Only key events are counted; pauses do not count toward recordLimit.
int Macro::keyEventCount() const
{
    int keys = 0;
    for (int i = 0; i < ui->listWidgetKey->count(); ++i)
        if (!eventOf(ui->listWidgetKey->item(i)).isDelay())
            ++keys;
    return keys;
}

bool Macro::refusedAtLimit(int adding)
{
    // The mouse holds no more key events than a recording may take; an
    // insertion past that would be cut off silently when the macro is sent.
    if (!hasSelectedMacro() || keyEventCount() + adding <= recordLimit)
        return false;
    // Traced: with recordLimit keys listed, adding 1 is refused. With recordLimit - 1 keys, a
    // click (2) is refused but a single key is not.
    KeyNumberLimit notice;
    runNotice(notice, notice.size());
    return true;
}

void Macro::on_DeleteKey_clicked()
{
    if (refusedWhileRecording())
        return;
    if (!hasSelectedMacro())
        return;
    QListWidget *list = ui->listWidgetKey;
    const int count = list->count();
    if (count <= 3) {
        // One key's press, pause and release go as a whole.
        list->clear();
        eventsModified = true;
        setSaveEnabled(true);
        return;
    }
    const int row = list->currentRow();
    if (row < 0)
        return;
    // An event goes with its partner: a pause with the key before it, a key
    // with the pause after it, the last item with the one before it.
    int first = row;
    int removed = 2;
    const bool isDelay = eventOf(list->item(row)).isDelay();
    // The last item goes with the one before it: in [A, 10ms, B, 10ms] with row 3 current, rows 2
    // and 3 go and leave [A, 10ms].
    if (row == count - 1) {
        first = row - 1;
    } else if (isDelay) {
        if (row == 0)
            removed = 1; // a pause with no key before it goes alone
        else
            first = row - 1;
    } else if (!eventOf(list->item(row + 1)).isDelay()) {
        removed = 1; // a key followed by another key has no pause to take
    }
    for (int i = 0; i < removed; ++i)
        delete list->takeItem(first);
    // The row now at first becomes current, or the new last row when the removal was at the end.
    list->setCurrentRow(qMin(first, list->count() - 1));
    eventsModified = true;
    setSaveEnabled(true);
}

// ---------------------------------------------------------------------------
// Saving and the repeat mode

void Macro::on_Save_clicked()
{
    if (refusedWhileRecording())
        return;
    // Save turns off at once, and only a failed write turns it back on.
    setSaveEnabled(false);
    // With no macro selected, Save stays off and nothing is written.
    if (!hasSelectedMacro())
        return;
    const QString name = selectedMacroName();
    // One write that replaces the file whole: a failed save leaves the
    // last saved macro, and the changes stay on screen to be saved again.
    if (!writeMacroFile(QString::number(repeatMode()))) {
        showMessage("DialogMacroFileFailed");
        setSaveEnabled(true);
        return;
    }
    // Each kind of change sends its own update, 0 for events and 1 for the repeat mode. The record
    // of the saved events is kept for SlotMacroDownLoadData.
    if (eventsModified) {
        eventsModified = false;
        savedRecords.insert(name, MacroStore::toRecord(name, events()));
        emit PostMsg::instance()->SigUpDataMacro(name, 0);
    }
    if (repeatModeModified) {
        repeatModeModified = false;
        emit PostMsg::instance()->SigUpDataMacro(name, 1);
    }
}

void Macro::repeatModeChanged()
{
    repeatModeModified = true;
    setSaveEnabled(true);
}

// Any item change marks the events as changed, from setItemEvent or from the user; loading and
// renaming block it.
void Macro::on_listWidgetKey_itemChanged(QListWidgetItem *)
{
    eventsModified = true;
}

void Macro::on_NumberEdit_valueChanged(int)
{
    repeatModeChanged();
}

void Macro::on_DelayTime_valueChanged(int value)
{
    // DelayTime is held at 65535 at most; setting the same value again raises no further change.
    if (value >= 65535)
        ui->DelayTime->setValue(65535);
}

void Macro::on_NumberEdit_editingFinished() {}

void Macro::on_ReUntilLoose_released() {}

void Macro::on_ReUntilClick_released() {}

void Macro::on_ReNumber_released() {}

void Macro::on_AutoInsertDelay_released() {}

void Macro::SlotMacroDownLoadData(QString MacroName, int index, quint64 action)
{
    // Embedded NUL characters are removed before the name is looked up.
    MacroName.remove(QChar(0));
    // Only button indexes 0 to 15 are accepted, and nothing is done before the UI is ready.
    if (index < 0 || index >= 16 || !uiReady)
        return;
    const auto saved = savedRecords.constFind(MacroName);
    // Only a name with a record in savedRecords, which Save stores, goes on.
    if (saved == savedRecords.constEnd())
        return;
    // The function goes back as the mouse holds it: a changed repeat mode
    // travels its own way.
    const ButtonFunction function = currentFlashData.buttonFunctions[index];
    const MacroRecord record = *saved;
    setButtonMacro(index, &function, &record, action);
}

void Macro::SlotButtonToMacro(FlashDataMap DataMap, int KeyNumer)
{
    if (KeyNumer < 0 || KeyNumer >= 16)
        return;
    const MacroRecord &record = DataMap.macros[KeyNumer];
    const QString name = MacroStore::recordName(record);
    // A name from the mouse makes a file name like a typed one.
    if (!MacroStore::isSafeName(name))
        return;
    // The button page has given the macro its file when it had none. This
    // runs while the pages refill: the list only gains the name, and the
    // macro being edited or recorded stays as it is.
    QListWidget *list = ui->listWidgetHong;
    if (list->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty()) {
        const int row = list->currentRow();
        const QSignalBlocker blocker(list);
        // The name goes after the current row, or at the end when there is none, with signals
        // blocked so the selection does not change.
        list->insertItem(row < 0 ? list->count() : row + 1, name);
    }
    // The signal is sent whether or not the name was new to the list.
    emit PostMsg::instance()->SigAddMacroButton();
}

void Macro::SlotSetMacroPage()
{
    // Leaving the page hands control to the recorder's step for leaving the page.
    m_recorder->endOnLeavingPage();
}

// ---------------------------------------------------------------------------
// Page events

void Macro::mousePressEvent(QMouseEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return;
    const QPoint pos = event->pos();
    // A click inside either number box is left to that box.
    if (ui->DelayTime->geometry().contains(pos) || ui->NumberEdit->geometry().contains(pos))
        return;
    // A click elsewhere on the page takes focus from both number boxes, which finishes any number
    // being typed in them.
    ui->DelayTime->clearFocus();
    ui->NumberEdit->clearFocus();
    setFocus(Qt::OtherFocusReason);
}

void Macro::keyPressEvent(QKeyEvent *event)
{
    // Escape and F12 stop here: the base handler never sees them, so they do not pass on to the
    // parent.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F12)
        return;
    QWidget::keyPressEvent(event);
}

void Macro::changeEvent(QEvent *) {}
