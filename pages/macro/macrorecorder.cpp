#include "pages/macro/macrorecorder.h"

#include "app/macrostore.h"
#include "app/postmsg.h"
#include "pages/macro/macroflags.h"
#include "platform/keys/keytable.h"

#include <optional>

namespace {

// Key events a recording takes at most (releases of held keys included).
constexpr int recordLimit = MacroStore::recordEventMax;

} // namespace

MacroRecorder::MacroRecorder(View &view, State state, KeyboardHook::Callback keys)
    : m_view(view), m_state(state), m_keys(std::move(keys))
{
    pauseClock = [this] { return m_state.eventTimer.elapsed(); };
}

void MacroRecorder::start()
{
    if (macroRecording || m_state.keyboardHook.isInstalled())
        return;
    if (!m_view.hasMacro()) {
        m_view.tell(View::Notice::SelectMacroFirst);
        return;
    }
    m_view.showRecording(true);
    m_shown = true;
    emit PostMsg::instance()->SigStartRecord(0);
    m_state.recordedCount = 0;
    m_state.keyboardHook.install();
    m_state.keyboardHook.setCallback(m_keys);
    macroRecording = true;
    m_state.firstEventPending = true;
    m_pauseShortened = false;
    m_heldKeys.clear();
    m_view.clearEvents();
    m_state.lastKeyCode = -1;
}

void MacroRecorder::end()
{
    // Keys still down when the recording ends would stay pressed on the
    // mouse after the macro has run.
    if (macroRecording)
        releaseHeldKeys();
    m_heldKeys.clear();
    emit PostMsg::instance()->SigStartRecord(1);
    m_state.keyboardHook.remove();
    m_state.recordedCount = 0;
    m_view.showRecording(false);
    m_shown = false;
    macroRecording = false;
    m_state.lastKeyCode = -1;
}

void MacroRecorder::stop()
{
    end();
    m_view.allowSave();
    reportShortenedPause();
}

void MacroRecorder::endOnLeavingPage()
{
    // Leaving the device page ends a recording as Stop would: keys still
    // held are released, every control is usable again, and what was
    // recorded can still be saved.
    const bool recordingShown = m_shown;
    end();
    if (recordingShown)
        m_view.allowSave();
    // After the page switch has finished.
    if (m_pauseShortened)
        QMetaObject::invokeMethod(
            &m_later, [this] { reportShortenedPause(); }, Qt::QueuedConnection);
}

void MacroRecorder::reportShortenedPause()
{
    if (!m_pauseShortened)
        return;
    m_pauseShortened = false;
    m_view.tell(View::Notice::PauseShortened);
}

int MacroRecorder::heldNamedKeys() const
{
    int named = 0;
    for (int key : m_heldKeys)
        if (keytable::captureName(quint32(key)))
            ++named;
    return named;
}

bool MacroRecorder::recordKeyEvent(int keyCode, bool press)
{
    if (m_state.firstEventPending) {
        m_state.eventTimer.restart();
        m_state.firstEventPending = false;
    } else {
        const double ms = m_view.measuresPauses() ? double(pauseClock()) : m_view.fixedPauseMs();
        // Said once the recording ends: a notice now would take the keys
        // pressed to close it into the macro.
        if (ms > MacroStore::pauseMaxMs)
            m_pauseShortened = true;
        m_view.recordedPause(ms);
        m_state.eventTimer.restart();
    }
    const std::optional<QString> name = keytable::captureName(quint32(keyCode));
    if (!name) {
        // The pause stays and stands for the next key's own.
        m_state.firstEventPending = true;
        return false;
    }
    ++m_state.recordedCount;
    m_view.recordedKey(*name, press);
    return true;
}

void MacroRecorder::releaseHeldKeys()
{
    while (!m_heldKeys.isEmpty()) {
        const int key = m_heldKeys.takeLast();
        if (keytable::captureName(quint32(key)))
            recordKeyEvent(key, false);
    }
}

void MacroRecorder::takeKey(int keyCode, bool downOrUp)
{
    if (!macroRecording) {
        m_state.eventTimer.restart();
        return;
    }
    m_state.lastKeyCode = keyCode;
    const bool named = keytable::captureName(quint32(keyCode)).has_value();
    if (downOrUp) {
        // A key already down sends its auto-repeat; a key pressed again
        // after its release (also while others are held) is a new press.
        if (m_heldKeys.contains(keyCode))
            return;
        // The press and the releases of every held key must fit.
        if (named && m_state.recordedCount + heldNamedKeys() + 2 > recordLimit) {
            haltAtLimit();
            return;
        }
        m_heldKeys.append(keyCode);
    } else {
        m_heldKeys.removeOne(keyCode);
    }
    if (!recordKeyEvent(keyCode, downOrUp))
        return;
    if (m_state.recordedCount + heldNamedKeys() >= recordLimit)
        haltAtLimit();
}

void MacroRecorder::haltAtLimit()
{
    releaseHeldKeys();
    macroRecording = false;
    m_state.recordedCount = 0;
    m_state.keyboardHook.remove();
    // Not from inside the key callback: a modal loop there would run while
    // the key is still being delivered.
    QMetaObject::invokeMethod(
        &m_later, [this] { m_view.tell(View::Notice::EventLimit); }, Qt::QueuedConnection);
}
