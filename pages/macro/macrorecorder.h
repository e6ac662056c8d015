#pragma once

#include "platform/keyhook/keyboardhook.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>

// Records a macro from the keyboard: starts and stops the keyboard hook,
// turns each key message into a press or release with the pause before it,
// keeps the event limit and releases keys still held at the end. What it
// records goes to the page through View; the recording's state that the
// page names (the hook, the last key, the event timer, the first-event flag,
// the count) stays on the page and is lent here as State. What only the
// recording needs is kept here.
class MacroRecorder
{
public:
    // What the recording needs of the page that shows it.
    class View
    {
    public:
        virtual ~View() = default;
        // A macro is selected to record into.
        virtual bool hasMacro() const = 0;
        // Recorded pauses are measured (else each is fixedPauseMs()).
        virtual bool measuresPauses() const = 0;
        virtual int fixedPauseMs() const = 0;
        // The page's controls for a running recording, or back to editing.
        virtual void showRecording(bool running) = 0;
        // A recording replaces the shown events: the list is emptied and
        // counts as changed.
        virtual void clearEvents() = 0;
        virtual void recordedPause(double ms) = 0;
        virtual void recordedKey(const QString &name, bool press) = 0;
        // What was recorded may be saved now.
        virtual void allowSave() = 0;
        enum class Notice {
            SelectMacroFirst, // a recording needs a macro
            EventLimit,       // the recording stopped at the mouse's event limit
            PauseShortened,   // a pause was longer than the mouse holds
        };
        virtual void tell(Notice notice) = 0;
    };

    // The page's members that a recording reads and changes.
    struct State
    {
        KeyboardHook &keyboardHook;
        int &lastKeyCode;
        QElapsedTimer &eventTimer;
        bool &firstEventPending;
        int &recordedCount;
    };

    // `keys` is bound to the hook while a recording runs; the page's key
    // callback hands each key on to takeKey().
    MacroRecorder(View &view, State state, KeyboardHook::Callback keys);

    // The time since the last recorded event, in ms, that a measured pause
    // takes: the event timer, or a clock a test gives.
    std::function<qint64()> pauseClock;

    void start();
    // Keys still held are released; a pause shortened meanwhile is said now.
    void stop();
    // The device page was left: ends a recording as stop() would, and says
    // a shortened pause once the page switch has finished.
    void endOnLeavingPage();
    // One key message while a window of the program is in front.
    void takeKey(int keyCode, bool down);

private:
    // Appends one recorded key event with the pause before it; false when
    // the key has no name (then nothing but that pause is added).
    bool recordKeyEvent(int keyCode, bool press);
    // Appends a release for every named key still held, last pressed first.
    void releaseHeldKeys();
    // Named keys held down now.
    int heldNamedKeys() const;
    // The recording reached the event limit: it stops taking keys and the
    // notice follows once the key callback has returned.
    void haltAtLimit();
    // Tells, once, that a recorded pause was shortened to what the mouse holds.
    void reportShortenedPause();
    // Ends the recording and gives the page its editing controls back.
    void end();

    View &m_view;
    State m_state;
    KeyboardHook::Callback m_keys;
    // Keys down since the recording started, in the order pressed: a key
    // down that is already here is the key's auto-repeat.
    QVector<int> m_heldKeys;
    // A recorded pause was longer than the mouse holds and was shortened.
    bool m_pauseShortened = false;
    // The page shows a recording (also one halted at the limit).
    bool m_shown = false;
    // Queued notices run from here: none is left to run once the recorder
    // has gone.
    QObject m_later;
};
