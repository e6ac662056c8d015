/*
 * Turns clicks on the button page's option buttons into writes to the selected mouse button. The
 * free functions map a held function to the panel and entry that show it, give each device
 * button's built-in default option, and list the right-hand options. ButtonFunctionOptions finds
 * every widget by object name under the page and reads the selection from the checked selector.
 * optionClicked sends each click to a chooser, which refuses a write that would lose the left
 * click, writes through write() and closes the panels. The selector label and the page's mirrors
 * change only after the mouse confirms the change. Each hook is optional and is checked before it
 * is called.
 */
#include "pages/buttons/buttonoptions.h"

#include "app/widgets/look.h"
#include "device/devicestate.h"
#include "device/dpicodec.h"
#include "device/setters.h"
#include "pages/buttons/buttonnotices.h"
#include "pages/buttons/firekey.h"
#include "pages/buttons/groupkey.h"
#include "platform/keys/keytable.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

namespace buttonoptions {

// The image sheet for QToolButtons in pictureDir has two named pictures, with the checked one
// last; the empty names carry no picture. The button colour role tints it.
QString optionSheet(const QString &pictureDir)
{
    return look::imageSheet(
        QStringLiteral("QToolButton"), pictureDir,
        {QStringLiteral("CMenuTitle.png"), QString(), QString(), QStringLiteral("CMenuTitleChecked.png")},
        look::Fit::Stretch, look::rgb(look::Role::Button));
}

// The first matching row wins, and a row whose p1 is -1 accepts any p1. The pointer refers to a
// static table, so it stays valid; an unknown type gives nullptr.
const FunctionPanel *functionPanel(int type, int p1)
{
    static const FunctionPanel rows[] = {
        {buttonfn::Undefined, -1, "page_9", "DPI_5", 9},
        {buttonfn::MouseButton, buttonfn::LeftBit, "page_9", "LeftKey_3", 0},
        {buttonfn::MouseButton, buttonfn::RightBit, "page_9", "RightKey_3", 1},
        {buttonfn::MouseButton, buttonfn::MiddleBit, "page_9", "MidKey", 2},
        {buttonfn::MouseButton, buttonfn::BackBit, "page_9", "BackKey_2", 3},
        {buttonfn::MouseButton, buttonfn::ForwardBit, "page_9", "ForWardKey", 4},
        {buttonfn::MouseButton, -1, "page_9", nullptr, 0},
        {buttonfn::DpiSwitch, -1, "page_7", "DPI_7", 13},
        {buttonfn::Tilt, -1, "page_4", "DPI_11", 10},
        {buttonfn::FireKey, -1, "page_9", "DPI_6", 7},
        {buttonfn::Macro, -1, "page_5", "DPI_10", 15},
        {buttonfn::ReportRateSwitch, -1, "page_9", "DPI_2", 5},
        {buttonfn::LightToggle, -1, "page_6", "DPI_9", 12},
        {buttonfn::ConfigSwitch, -1, "page_9", "DPI_3", 6},
        {buttonfn::DpiLock, -1, "page_8", "DPI_4", 15},
        {buttonfn::Wheel, -1, "page_10", "DPI_13", 10},
    };
    // Order matters: the five mouse-button rows with a fixed bit come before the MouseButton
    // catch-all. So (MouseButton, RightBit) finds RightKey_3, and any other bit falls to the
    // catch-all row, which has no entry (nullptr).
    for (const FunctionPanel &row : rows)
        if (row.type == type && (row.p1 < 0 || row.p1 == p1))
            return &row;
    return nullptr;
}

// Only options that are not function-list entries count, and both type and p1 must match exactly.
// The first match wins, and none gives nullptr.
const char *panelOption(int type, int p1)
{
    for (const PlainOption &option : plainOptions())
        if (!option.listEntry && option.type == type && option.p1 == p1)
            return option.object;
    return nullptr;
}

// The default option of each device button 0..15. Buttons 11 to 15 and any index out of range get
// "DPI_5", the entry the panel table shows for an undefined function.
const char *builtInDefaultOption(int b)
{
    static const char *const options[buttonfn::kButtonCount] = {
        "LeftKey_3", "RightKey_3", "MidKey", "BackKey_2", "ForWardKey", "VolumeUp_8", "VolumeUp_9", "VolumeUp_10",
        "DPI_2",     "DPI_2",      "DPI_6",  "DPI_5",     "DPI_5",      "DPI_5",      "DPI_5",      "DPI_5"};
    return b >= 0 && b < buttonfn::kButtonCount ? options[b] : "DPI_5";
}

// Consumer keys come first, then the plain options that are not list entries, then the DPI-lock
// values.
QStringList rightPanelOptions()
{
    QStringList names;
    for (int i = 0; i < keytable::consumerKeyCount(); ++i)
        names << QLatin1String(keytable::consumerKeyAt(i).option);
    for (const PlainOption &option : plainOptions())
        if (!option.listEntry)
            names << QLatin1String(option.object);
    for (const DpiLockOption &option : dpiLockOptions())
        names << QLatin1String(option.object);
    return names;
}

} // namespace buttonoptions

using namespace buttonoptions;

ButtonFunctionOptions::ButtonFunctionOptions(QWidget *page, PageHooks hooks, QObject *parent)
    : QObject(parent), page(page), hooks(std::move(hooks))
{
    // However the DPI lock page opens (its entry, or the display of a button
    // that holds a lock), it offers only the values of the open sensor.
    if (auto *right = child<QStackedWidget>("stackedWidget_2"))
        connect(right, &QStackedWidget::currentChanged, this, [this, right] {
            if (right->currentWidget() == child("page_8"))
                showDpiLockValues();
        });
}

// findChild searches all descendants of the page and returns nullptr for a missing name or the
// wrong type. Every lookup below allows for that.
template <class T>
T *ButtonFunctionOptions::child(const char *name) const
{
    return page->findChild<T *>(QLatin1String(name));
}

// The selectors are scanned in selectorListOrder, so if more than one were checked the first in
// that order would win. The result is -1 when none is checked or none is found.
int ButtonFunctionOptions::selectedButton() const
{
    for (int i = 0; i < buttonfn::kButtonCount; ++i) {
        const int b = buttonfn::selectorListOrder()[i];
        if (auto *button = child<QAbstractButton>(buttonfn::selectorName(b)); button && button->isChecked())
            return b;
    }
    return -1;
}

// The sensor table is read on every call. Without a sensorModel hook the sensor name is empty. A
// DPI the sensor does not list gives nullopt, not a code.
std::optional<int> ButtonFunctionOptions::dpiLockCode(int dpi) const
{
    readSensorTable();
    const QString sensor = hooks.sensorModel ? hooks.sensorModel() : QString();
    if (!buttonfn::dpiLockAvailable(sensorTable, sensor, dpi))
        return std::nullopt;
    return buttonfn::dpiToCode(sensorTable, sensor, dpi);
}

// Names are matched in this order: plain options, then DPI-lock values, then consumer keys. An
// object name none of them knows is ignored.
void ButtonFunctionOptions::optionClicked(const char *object, bool checked)
{
    for (const PlainOption &option : plainOptions())
        if (qstrcmp(option.object, object) == 0)
            return choosePlain(option, checked);
    for (const DpiLockOption &option : dpiLockOptions())
        if (qstrcmp(option.object, object) == 0)
            return chooseDpiLock(option, checked);
    if (const keytable::ConsumerKey *key = keytable::consumerKeyByOption(QLatin1String(object)))
        chooseConsumerKey(*key, checked);
}

// Button 10 maps to "DPI_6", so it gets {FireKey, fireInterval, fireCount}, using the values last
// confirmed in this object and narrowed to quint8. An option missing from the plain table gives
// Undefined with zeros.
ButtonFunction ButtonFunctionOptions::builtInDefault(int b) const
{
    const char *option = builtInDefaultOption(b);
    if (qstrcmp(option, "DPI_6") == 0)
        return {buttonfn::FireKey, quint8(fireInterval), quint8(fireCount)};
    for (const PlainOption &plain : plainOptions())
        if (qstrcmp(plain.object, option) == 0)
            return {plain.type, plain.p1, plain.p2};
    return {buttonfn::Undefined, 0, 0};
}

// The caption is empty when the object is missing, and that empty text then becomes the selector's
// label.
QString ButtonFunctionOptions::captionOf(const char *object) const
{
    auto *button = child<QAbstractButton>(object);
    return button ? button->text() : QString();
}

void ButtonFunctionOptions::relabel(int device, const QString &text)
{
    if (const char *name = buttonfn::selectorName(device))
        if (auto *selector = child<QAbstractButton>(name))
            selector->setText(text);
}

// The checks run in order: the button is checked against both 16 and the model's count (16 without
// the hook), then the left-click guard, then the write is sent. With 8 buttons, b = 9 returns
// false. The guard here refuses without any notice; refuseLeftClickLoss is the path that shows
// one. True means the change was sent, not that the mouse holds it.
bool ButtonFunctionOptions::write(int b, const ButtonFunction &function, const KeyComboRecord *keys,
                                  const QString &label, quint64 action)
{
    const int buttons = hooks.buttonCount ? hooks.buttonCount() : buttonfn::kButtonCount;
    if (b < 0 || b >= buttonfn::kButtonCount || b >= buttons)
        return false;
    if (hooks.wouldLoseLeftClick && hooks.wouldLoseLeftClick(b, function.type, function.p1))
        return false;
    const bool sent = keys ? setButtonKeyCombo(b, &function, keys, action)
                           : setButtonFunction(b, function.type, function.p1, function.p2, action);
    if (!sent)
        return false;
    // The button shows its new function once the mouse holds it.
    whenChangeDone(lastChangeId(), page, [this, b, function, label](bool held) {
        if (!held)
            return;
        relabel(b, label);
        if (hooks.setButtonState)
            hooks.setButtonState(b, function.type, function.p1, function.p2);
    });
    return true;
}

// A combination is written as type KeyCombination with p1 and p2 at zero; its keys travel in the
// record.
bool ButtonFunctionOptions::writeKeySequence(int b, const KeyComboRecord &record, const QString &label, quint64 action)
{
    return write(b, ButtonFunction{buttonfn::KeyCombination, 0, 0}, &record, label, action);
}

// This returns true, after showing the modal notice, only when a button is selected, the hook
// exists and it reports a loss. With b = -1 the caller goes on to write(), which then fails its
// range check.
bool ButtonFunctionOptions::refuseLeftClickLoss(int b, int type, int p1)
{
    if (b < 0 || !hooks.wouldLoseLeftClick || !hooks.wouldLoseLeftClick(b, type, p1))
        return false;
    LeftButtonOnly::showOver(page);
    return true;
}

// The left stack goes to "page" (rest) or "page_2" (function list kept open), the selector scroll
// bar gets its style back, and the right stack returns to page_9. Each step is skipped if its
// widget is missing.
void ButtonFunctionOptions::closePanels(bool keepFunctionList)
{
    if (auto *left = child<QStackedWidget>("stackedWidget"))
        if (QWidget *target = child(keepFunctionList ? "page_2" : "page"))
            left->setCurrentWidget(target);
    if (auto *area = child<QScrollArea>("scrollArea_11"))
        area->verticalScrollBar()->setStyleSheet(look::selectorScrollBarSheet(true));
    if (auto *right = child<QStackedWidget>("stackedWidget_2"))
        if (QWidget *home = child("page_9"))
            right->setCurrentWidget(home);
}

void ButtonFunctionOptions::choosePlain(const PlainOption &option, bool checked)
{
    // LeftKey_3 brings the right stack home even on an uncheck, because this runs before the
    // checked test.
    if (qstrcmp(option.object, "LeftKey_3") == 0)
        if (auto *right = child<QStackedWidget>("stackedWidget_2"))
            if (QWidget *home = child("page_9"))
                right->setCurrentWidget(home);
    if (!checked)
        return;
    // Only function-list entries clear the other check marks before writing.
    if (option.listEntry && hooks.uncheckOptions)
        hooks.uncheckOptions();
    const int b = selectedButton();
    if (!refuseLeftClickLoss(b, option.type, option.p1))
        write(b, ButtonFunction{option.type, option.p1, option.p2}, nullptr, captionOf(option.object));
    // The panels close even when the write is refused or fails.
    closePanels();
}

// The written value is the sensor code, not the DPI. It goes into p1, and the left-click check
// uses it too. The label joins two captions: "DPI Lock" and "800" give "DPI Lock-800".
void ButtonFunctionOptions::chooseDpiLock(const DpiLockOption &option, bool checked)
{
    if (!checked)
        return;
    const std::optional<int> code = dpiLockCode(option.dpi);
    const int b = selectedButton();
    // A value the record cannot hold is not offered; should its button be
    // clicked all the same, nothing is written.
    if (code && !refuseLeftClickLoss(b, buttonfn::DpiLock, *code))
        write(b, ButtonFunction{buttonfn::DpiLock, quint8(*code), 0}, nullptr,
              captionOf("DPI_4") + QLatin1Char('-') + captionOf(option.object));
    closePanels();
}

// A value with no code for the open sensor is hidden rather than disabled.
void ButtonFunctionOptions::showDpiLockValues()
{
    for (const DpiLockOption &option : dpiLockOptions())
        if (auto *button = child<QAbstractButton>(option.object))
            button->setVisible(dpiLockCode(option.dpi).has_value());
}

// A multimedia key is written as a key combination whose record is built from the key's usage.
void ButtonFunctionOptions::chooseConsumerKey(const keytable::ConsumerKey &key, bool checked)
{
    if (!checked)
        return;
    const int b = selectedButton();
    if (!refuseLeftClickLoss(b, buttonfn::KeyCombination, 0))
        writeKeySequence(b, buttonfn::makeConsumerKeyRecord(key.usage), captionOf(key.option));
    closePanels();
}

void ButtonFunctionOptions::chooseFireKey()
{
    // A silent mouse gets the offline notice, as every other option gives
    // it, and no dialog.
    if (!checkDeviceOnline() && !buttonPageRefreshing) {
        closePanels();
        return;
    }
    const int b = selectedButton();
    // The only left click is refused before the user sets values that could
    // not be written.
    if (refuseLeftClickLoss(b, buttonfn::FireKey, kDefaultFireInterval)) {
        closePanels();
        return;
    }
    // Cancelling returns without closing the panels, so the page stays as it was.
    FireKey dialog;
    // The preset comes from the page's mirror of the button, not from its
    // label: a label can read like the fire key without being one.
    const ButtonFunction held = (b >= 0 && hooks.buttonState) ? hooks.buttonState(b) : ButtonFunction{0, 0, 0};
    if (held.type == buttonfn::FireKey) {
        dialog.setInterval(held.p1);
        dialog.setCount(held.p2);
    } else {
        dialog.setInterval(kDefaultFireInterval);
        dialog.setCount(kDefaultFireCount);
    }
    look::centreOn(&dialog, page, -50, -70);
    dialog.exec();
    if (!dialog.accepted)
        return;
    // The confirmed values are kept here; builtInDefault and the DPI_6(true) slot reuse them.
    fireInterval = dialog.interval;
    fireCount = dialog.count;
    writeFireKey(true);
}

// This is reached from the DPI_6(true) slot as well as from the dialog; false writes nothing and
// leaves the panels as they are.
void ButtonFunctionOptions::writeFireKey(bool checked)
{
    if (!checked)
        return;
    if (hooks.uncheckOptions)
        hooks.uncheckOptions();
    const int b = selectedButton();
    if (!refuseLeftClickLoss(b, buttonfn::FireKey, fireInterval))
        write(b, ButtonFunction{buttonfn::FireKey, quint8(fireInterval), quint8(fireCount)}, nullptr,
              captionOf("DPI_6"));
    closePanels();
}

// Without a keyComboRecord hook, nothing happens: no dialog and no panel change.
void ButtonFunctionOptions::chooseKeyCombination()
{
    if (!hooks.keyComboRecord)
        return;
    if (refuseLeftClickLoss(selectedButton(), buttonfn::KeyCombination, 0)) {
        closePanels(true);
        return;
    }
    GroupKey dialog;
    look::centreOn(&dialog, page, -50, -70);
    dialog.exec();
    if (!dialog.accepted)
        return;
    if (auto *right = child<QStackedWidget>("stackedWidget_2"))
        if (QWidget *home = child("page_9"))
            right->setCurrentWidget(home);
    if (hooks.uncheckOptions)
        hooks.uncheckOptions();
    // The selection is read again after the modal dialog. Text the hook cannot map (nullopt)
    // writes nothing, but the panels still close to the function list.
    const int b = selectedButton();
    if (b >= 0)
        if (const std::optional<KeyComboRecord> record = hooks.keyComboRecord(dialog.keyText))
            writeKeySequence(b, *record, dialog.keyText);
    // The function list stays open after a combination.
    closePanels(true);
}
