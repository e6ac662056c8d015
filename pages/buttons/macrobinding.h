#pragma once

// The button page's macro binding: the list of macros a button can be bound
// to, binding the chosen macro to the selected button, and keeping bound
// buttons in step when a macro is deleted, renamed or saved.
//
// A button counts as bound to macro M while its type is a macro and its
// selector reads the page's macro prefix + M; there is no other table of
// bindings. The page owns one helper and forwards its macro slots to it.
//
// What the binding needs of the page (its selection, mirror, labels, panels
// and left-click rule) is handed in as PageHooks, every one of them set; the
// binding writes to the mouse itself, through the device-record setters.

#include "app/macrofolderwatch.h"
#include "platform/hidusb/records.h"

#include <QList>
#include <QString>
#include <QVector>

#include <functional>

class QFont;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

class MacroBinding
{
public:
    struct PageHooks
    {
        // The device button of the checked selector; -1 when none is.
        std::function<int()> selectedButton;
        // The page's mirror of button b's function.
        std::function<ButtonFunction(int b)> buttonState;
        // The text of button b's selector.
        std::function<QString(int b)> label;
        // What a bound button's label puts before the macro's name.
        std::function<QString()> macroPrefix;
        // Whether writing (type, p1) into button b would leave the mouse
        // without a left click; then nothing is bound.
        std::function<bool(int b, int type, int p1)> wouldLoseLeftClick;
        // Button b holds `function` now: the page mirrors it and its selector
        // reads `label`.
        std::function<void(int b, const ButtonFunction &function, const QString &label)> showWritten;
        // Button b holds `function` as the device record has it: the page
        // mirrors it and labels the selector as it labels any record.
        std::function<void(int b, const ButtonFunction &function)> showStored;
        // The function button b gets back when its macro is deleted and the
        // model gives it no key sequence.
        std::function<ButtonFunction(int b)> builtInDefault;
        // The page's own writers of a key sequence default: key combination
        // `text`, or the multimedia key of usage low byte `key`, into button
        // b, labelled as the page labels them; true once the mouse confirmed.
        // `action`: the WriteAction token the change belongs to.
        std::function<bool(int b, const QString &text, quint64 action)> assignKeyCombination;
        std::function<bool(int b, int key, quint64 action)> assignMultimediaKey;
        // The open model's group of the catalogue ("Drive<N>").
        std::function<QString()> modelGroup;
        // A macro button was added to the list: the page groups it with the
        // right-hand options and connects its choice.
        std::function<void(QToolButton *button)> listButtonAdded;
        // No selector is checked any more.
        std::function<void()> clearSelection;
        // Function list closed, right panel on its home page.
        std::function<void()> closePanels;
    };

    // The list widget is made a child of `owner` and shown in `area`; its
    // buttons take their look from `pictureDir`.
    MacroBinding(QWidget *owner, QScrollArea *area, const QString &pictureDir, PageHooks hooks);

    // Puts the list widget into the macro page's scroll area and fills it.
    void build();
    // The page is shown or a macro was added: the list is built again when
    // the macro folder changed since the list was built, and otherwise kept
    // as it is, buttons and all.
    void rebuild();
    // The list's buttons, placeholders included (empty: no macro at all).
    const QList<QToolButton *> &buttons() const { return listButtons; }

    // The record and repeat mode of macro `name` from its file; false
    // (record zero) when user changes are not allowed yet or the file cannot
    // be read.
    bool loadRecord(const QString &name, MacroRecord *record, int *repeatMode) const;
    // The device buttons bound to `name`, in the selector list's order.
    QVector<int> boundTo(const QString &name) const;

    // Binds macro `name` to the selected button, then closes the panels.
    void bind(const QString &name);
    // The macro labelled `label` (prefix included) was deleted: its buttons
    // get their own default function back, each in confirmed steps.
    void deleted(QString label);
    // The macro was renamed: its buttons take the new name.
    void renamed(const QString &name, QString newName);
    // The macro was saved: 0 its events changed, 1 its repeat mode.
    void saved(QString name, int what);

private:
    // Shows the binding on button b once the change taken last is held.
    void showWhenHeld(int b, const ButtonFunction &function, const QString &label);
    void fill(const QFont &font);

    QWidget *owner;
    QScrollArea *area;
    QString pictureDir;
    PageHooks hooks;
    QVBoxLayout *layout = nullptr;
    QWidget *listWidget = nullptr;
    QList<QToolButton *> listButtons;
    MacroFolderWatch folderWatch;
};
