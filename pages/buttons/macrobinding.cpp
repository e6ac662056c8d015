#include "pages/buttons/macrobinding.h"

#include "app/configini.h"
#include "app/delays.h"
#include "app/macrostore.h"
#include "app/postmsg.h"
#include "app/widgets/look.h"
#include "device/buttonfunction.h"
#include "device/devicestate.h"
#include "device/setters.h"
#include "pages/buttons/buttonoptions.h"
#include "platform/keys/keytable.h"

#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

// The macro list shows at least this many rows; the rows below the last
// macro are hidden placeholders, so a short list keeps the page's layout.
constexpr int kMacroListRows = 7;

const QString kListFamily = QStringLiteral("微软雅黑");

} // namespace

MacroBinding::MacroBinding(QWidget *owner, QScrollArea *area, const QString &pictureDir, PageHooks hooks)
    : owner(owner), area(area), pictureDir(pictureDir), hooks(std::move(hooks))
{}

void MacroBinding::build()
{
    layout = new QVBoxLayout;
    layout->setSizeConstraint(QLayout::SetFixedSize);
    listWidget = new QWidget(owner);
    listWidget->setObjectName(QStringLiteral("macroListWidget"));
    listWidget->setMinimumSize(205, 220);
    listWidget->setMaximumSize(205, 220);
    look::setSheet(listWidget, QStringLiteral("background-color:transparent;border:none;"));
    listWidget->setLayout(layout);
    area->setWidget(listWidget);
    // The folder is looked at before it is listed, so a file that comes in
    // between is seen again at the next look.
    folderWatch.lookAgain(MacroStore::defaultFolder());
    // The first list is scaled with the whole window once it is shown.
    fill(QFont(kListFamily, 9));
}

void MacroBinding::rebuild()
{
    // Building a thousand buttons for a thousand macros takes a visible
    // moment on every visit of the page; a look at the folder does not.
    if (!folderWatch.lookAgain(MacroStore::defaultFolder()))
        return;
    qDeleteAll(listButtons);
    listButtons.clear();
    fill(look::screenFont(kListFamily, 9));
}

void MacroBinding::fill(const QFont &font)
{
    // The same macros the macro editor lists: the macro files whose names
    // are safe, by name ignoring case.
    const QStringList names = MacroStore::listNames(MacroStore::defaultFolder());
    const QString sheet = buttonoptions::optionSheet(pictureDir);
    for (const QString &name : names) {
        auto *button = new QToolButton(listWidget);
        button->setText(name);
        look::setSheet(button, sheet);
        button->setFont(font);
        button->setMinimumSize(174, 22);
        button->setCheckable(true);
        layout->addWidget(button);
        listButtons.append(button);
        hooks.listButtonAdded(button);
    }
    if (names.isEmpty())
        return;
    for (int row = names.size(); row < kMacroListRows; ++row) {
        auto *placeholder = new QToolButton(listWidget);
        look::setSheet(placeholder, sheet);
        placeholder->setFont(font);
        placeholder->setMinimumSize(174, 23);
        placeholder->setCheckable(true);
        placeholder->setEnabled(false);
        placeholder->hide();
        layout->addWidget(placeholder);
        listButtons.append(placeholder);
    }
}

bool MacroBinding::loadRecord(const QString &name, MacroRecord *record, int *repeatMode) const
{
    std::memset(record, 0, sizeof *record);
    if (!uiReady)
        return false;
    QString clean = name;
    clean.remove(QChar(0));
    MacroStore::Contents contents;
    if (MacroStore::load(MacroStore::defaultFolder(), clean, &contents) != MacroStore::LoadResult::Loaded)
        return false;
    // Events go in by their kind and code, never through the names shown.
    *record = MacroStore::toRecord(clean, contents.events);
    if (repeatMode)
        *repeatMode = contents.repeatMode;
    return true;
}

QVector<int> MacroBinding::boundTo(const QString &name) const
{
    QString wanted = name;
    wanted.remove(QChar(0));
    const QString prefix = hooks.macroPrefix();
    QVector<int> bound;
    for (int i = 0; i < buttonfn::kButtonCount; ++i) {
        const int b = buttonfn::selectorListOrder()[i];
        // A key combination may read like a macro's label; only a button
        // holding a macro is bound to one.
        if (hooks.buttonState(b).type != buttonfn::Macro)
            continue;
        const QString label = hooks.label(b).remove(QChar(0));
        if (label.startsWith(prefix) && label.mid(prefix.size()) == wanted)
            bound.append(b);
    }
    return bound;
}

void MacroBinding::showWhenHeld(int b, const ButtonFunction &function, const QString &label)
{
    // The label says what the mouse holds: it changes once the mouse took it.
    whenChangeDone(lastChangeId(), owner, [this, b, function, label](bool held) {
        if (held)
            hooks.showWritten(b, function, label);
    });
}

void MacroBinding::bind(const QString &name)
{
    const int b = hooks.selectedButton();
    MacroRecord record;
    int repeatMode = 1;
    if (loadRecord(name, &record, &repeatMode) && b >= 0 && !hooks.wouldLoseLeftClick(b, buttonfn::Macro, b)) {
        const ButtonFunction function{buttonfn::Macro, quint8(b), quint8(repeatMode)};
        if (setButtonMacro(b, &function, &record))
            showWhenHeld(b, function, hooks.macroPrefix() + name);
    }
    hooks.closePanels();
}

void MacroBinding::deleted(QString label)
{
    label.remove(QChar(0));
    QVector<int> bound;
    for (int i = 0; i < buttonfn::kButtonCount; ++i) {
        const int b = buttonfn::selectorListOrder()[i];
        if (hooks.buttonState(b).type == buttonfn::Macro && hooks.label(b).remove(QChar(0)) == label)
            bound.append(b);
    }
    // Each bound button gets its default through the setters that write
    // it from the page, in confirmed steps: a cut leaves it on the deleted
    // macro, no function, or its default. A silent mouse is reported once
    // and stops the rest. The key sequences of other buttons stay as they
    // are.
    const QString group = hooks.modelGroup();
    WriteAction action;
    for (const int b : bound) {
        const QStringList items =
            ConfigIni::instance()->valueList(group, QStringLiteral("KeyParam") + QString::number(b + 1));
        bool assigned = false;
        bool tried = false;
        if (!items.isEmpty() && items.first().trimmed() == QLatin1String("0x05")) {
            if (items.size() == 3) {
                bool ok = false;
                const int low = items.at(2).trimmed().toInt(&ok, 16);
                if (ok && low >= 0 && low <= 0xFF && keytable::consumerKeyByLowByte(quint8(low))) {
                    tried = true;
                    assigned = hooks.assignMultimediaKey(b, low, action.token());
                }
            } else if (items.size() == 4 && buttonfn::parseKeyCombination(items.at(3).trimmed())) {
                tried = true;
                assigned = hooks.assignKeyCombination(b, items.at(3).trimmed(), action.token());
            }
        }
        if (!tried) {
            // A key default the page cannot build falls back to the
            // built-in one: the button must not stay on a macro that is
            // gone. Its key slot is emptied with it.
            const ButtonFunction function = hooks.builtInDefault(b);
            const KeyComboRecord none{};
            assigned = setButtonKeyCombo(b, &function, &none, action.token());
            if (assigned)
                whenChangeDone(lastChangeId(), owner, [this, b](bool held) {
                    if (held)
                        hooks.showStored(b, buttonfn::buttonFunction(currentFlashData, b));
                });
        }
        if (!assigned)
            break;
    }
    hooks.clearSelection();
    hooks.closePanels();
}

void MacroBinding::renamed(const QString &name, QString newName)
{
    newName.remove(QChar(0));
    WriteAction action;
    for (const int b : boundTo(name)) {
        const MacroRecord &held = currentFlashData.macros[b];
        MacroRecord renamedRecord = MacroStore::toRecord(newName, {});
        renamedRecord.eventCount = held.eventCount;
        std::memcpy(renamedRecord.events, held.events, sizeof renamedRecord.events);
        const ButtonFunction function = currentFlashData.buttonFunctions[b];
        // The label says what the mouse holds: it changes only once the
        // mouse took the new name. A silent mouse is reported once.
        if (!setButtonMacro(b, &function, &renamedRecord, action.token()))
            return;
        showWhenHeld(b, function, hooks.macroPrefix() + newName);
    }
}

void MacroBinding::saved(QString name, int what)
{
    name.remove(QChar(0));
    const QVector<int> bound = boundTo(name);
    if (what == 0) {
        if (bound.isEmpty())
            return;
        // The macro page answers each request with the content it saved,
        // and the changes are the writer's from here: it holds them for the
        // pause that gives the mouse time after the save's own traffic, so
        // leaving the page, the list or the program meanwhile never drops
        // them. A repeat mode saved with the events goes behind them.
        // One save, one notice: a silent mouse stops the other buttons.
        WriteAction action(WriteAction::OfflineNotice, delays::ms(delays::Delay::MacroResendDelay));
        for (const int b : bound)
            emit PostMsg::instance()->SigMacroDownLoadData(name, b, action.token());
        return;
    }
    if (what != 1)
        return;
    MacroStore::Contents contents;
    const int repeatMode =
        MacroStore::load(MacroStore::defaultFolder(), name, &contents) == MacroStore::LoadResult::Loaded
            ? contents.repeatMode
            : MacroStore::repeatModeFromLine(QByteArray());
    WriteAction action;
    for (const int b : bound) {
        ButtonFunction function = currentFlashData.buttonFunctions[b];
        function.p2 = quint8(repeatMode);
        const MacroRecord record = currentFlashData.macros[b];
        if (!setButtonMacro(b, &function, &record, action.token()))
            return;
        showWhenHeld(b, function, hooks.label(b));
    }
}
