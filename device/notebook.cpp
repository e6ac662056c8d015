#include "device/notebook.h"

#include "device/buttonfunction.h"
#include "device/cutnote.h"
#include "device/devicestate.h"
#include "device/notekeeper.h"

#include <cstring>

namespace {

bool within(std::size_t offset, std::size_t start, std::size_t size)
{
    return offset >= start && offset < start + size;
}

bool inButton(std::size_t offset)
{
    return within(offset, offsetof(FlashDataMap, buttonFunctions), sizeof(FlashDataMap::buttonFunctions))
           || within(offset, offsetof(FlashDataMap, keyCombos), sizeof(FlashDataMap::keyCombos))
           || within(offset, offsetof(FlashDataMap, macros), sizeof(FlashDataMap::macros));
}

// Whether button `button` plays the same in `a` and `b`: its function, and
// the record that function plays.
bool sameBinding(const FlashDataMap &a, const FlashDataMap &b, int button)
{
    const ButtonFunction &fa = a.buttonFunctions[button];
    const ButtonFunction &fb = b.buttonFunctions[button];
    if (std::memcmp(&fa, &fb, sizeof fa) != 0)
        return false;
    if (fa.type == 5)
        return std::memcmp(&a.keyCombos[button], &b.keyCombos[button], sizeof(KeyComboRecord)) == 0;
    if (fa.type == 6)
        return std::memcmp(&a.macros[button], &b.macros[button], sizeof(MacroRecord)) == 0;
    return true;
}

// An owner's part named `key` ("receiver" or "path").
QByteArray ownerPart(const QByteArray &owner, const QByteArray &key)
{
    for (const QByteArray &part : owner.split('\n'))
        if (part.startsWith(key + '='))
            return part.mid(key.size() + 1);
    return QByteArray();
}

// Whether `note` was made on `mouse` (a note of no owner is any mouse's):
// the same receiver when both name one (it may be plugged elsewhere since),
// else the same path.
bool belongs(const cutnote::Note &note, const NotedMouse &mouse)
{
    if (note.owner.isEmpty())
        return true;
    const QByteArray receiver = ownerPart(note.owner, "receiver");
    const QByteArray receiverNow = ownerPart(mouse.owner, "receiver");
    if (!receiver.isEmpty() && !receiverNow.isEmpty())
        return receiver == receiverNow;
    return ownerPart(note.owner, "path") == ownerPart(mouse.owner, "path");
}

bool sameButton(const FlashDataMap &a, const FlashDataMap &b, int button)
{
    std::size_t ranges[3][2];
    Notebook::buttonRanges(button, ranges);
    for (auto &range : ranges)
        if (std::memcmp(recordBytes(a) + range[0], recordBytes(b) + range[0], range[1]) != 0)
            return false;
    return true;
}

// Whether a note of no slot may be the one of the slot whose record is
// `confirmed`: every button it sets plays there what it played before the
// change (when that is known), what the change gives it, or nothing (parked
// on the way); every other byte it sets holds what it held before (when
// known) or what the change gives it.
bool fitsSlot(const cutnote::Note &note, const FlashDataMap &confirmed)
{
    for (int b = 0; b < Notebook::kButtons; ++b) {
        if (!Notebook::buttonTouched(note.mask, b))
            continue;
        const bool parked = confirmed.buttonFunctions[b].type == 0;
        if (!parked && !sameBinding(confirmed, note.target, b)
            && (note.beforeUnknown || !sameBinding(confirmed, note.before, b)))
            return false;
    }
    for (int i = 0; i < kFlashDataSize; ++i) {
        if (!note.mask.at(i) || inButton(std::size_t(i)))
            continue;
        const unsigned char now = recordBytes(confirmed)[i];
        if (now != recordBytes(note.target)[i] && (note.beforeUnknown || now != recordBytes(note.before)[i]))
            return false;
    }
    return true;
}

} // namespace

Notebook::Notebook(NoteKeeper &keeper) : m_keeper(keeper) {}

bool Notebook::unplacedNow(const cutnote::Note &note) const
{
    return note.slot == -1 && note.madeNow && m_unplaced != 0 && note.unplaced == m_unplaced;
}

void Notebook::buttonRanges(int button, std::size_t ranges[3][2])
{
    ranges[0][0] = offsetof(FlashDataMap, buttonFunctions) + sizeof(ButtonFunction) * std::size_t(button);
    ranges[0][1] = sizeof(ButtonFunction);
    ranges[1][0] = offsetof(FlashDataMap, keyCombos) + sizeof(KeyComboRecord) * std::size_t(button);
    ranges[1][1] = sizeof(KeyComboRecord);
    ranges[2][0] = offsetof(FlashDataMap, macros) + sizeof(MacroRecord) * std::size_t(button);
    ranges[2][1] = sizeof(MacroRecord);
}

bool Notebook::pagesWrite(const FlashDataMap &confirmed, const RecordEdit &edit, const recordvalues::Model &model)
{
    FlashDataMap sent = confirmed;
    edit.apply(sent);
    FlashDataMap buttons = sent;
    for (int b = 0; b < kButtons; ++b) {
        if (buttonTouched(edit.mask(), b))
            continue;
        buttons.buttonFunctions[b] = buttonfn::factoryFunction(b);
        std::memset(&buttons.keyCombos[b], 0, sizeof buttons.keyCombos[b]);
        std::memset(&buttons.macros[b], 0, sizeof buttons.macros[b]);
    }
    if (!buttonfn::buttonRecordsSound(buttons, buttonfn::dpiLockCodes(model.table, model.sensor)))
        return false;
    bool settings = false;
    for (int i = 0; i < kFlashDataSize && !settings; ++i)
        settings = edit.sets(std::size_t(i)) && !inButton(std::size_t(i));
    if (!settings)
        return true;
    const unsigned char *bytes = recordBytes(sent);
    const int stages = bytes[1];
    const int activeStage = bytes[2];
    if (stages > model.maxStages || stages < 1 || activeStage >= stages)
        return false;
    // Setting by setting: what the edit sets must be what a page writes,
    // whatever the mouse holds elsewhere; a setting it leaves stays as the
    // mouse holds it, even one no page wrote.
    return recordvalues::settingsWritten(sent, model, edit.mask());
}

bool Notebook::buttonTouched(const QByteArray &mask, int button)
{
    std::size_t ranges[3][2];
    buttonRanges(button, ranges);
    for (auto &range : ranges)
        for (std::size_t i = 0; i < range[1]; ++i)
            if (mask.at(int(range[0] + i)))
                return true;
    return false;
}

quint64 Notebook::note(const NotedMouse &mouse, const std::vector<const RecordEdit *> &edits, int slot,
                       const FlashDataMap &confirmed, bool confirmedIsMouse, const RecordEdit *takes,
                       const FlashDataMap *takesOver)
{
    if (edits.empty())
        return 0;
    QList<cutnote::Note> notes = m_keeper.notes(mouse.cacheName);
    // The note the edits join is not stripped: in it the newer word wins
    // byte by byte, and what an earlier change in it set on a button the
    // newer one leaves stays.
    if (takes)
        forgetIn(notes, mouse, *takes, slot, takesOver, joined(notes, mouse, slot));
    noteIn(notes, mouse, edits, slot, confirmed, confirmedIsMouse);
    return m_keeper.save(mouse.cacheName, notes);
}

void Notebook::noteIn(QList<cutnote::Note> &notes, const NotedMouse &mouse,
                      const std::vector<const RecordEdit *> &edits, int slot, const FlashDataMap &confirmed,
                      bool confirmedIsMouse)
{
    // Behind a clear still owed, what the mouse will hold where an edit sets
    // is the cleared record's, which nothing here knows.
    confirmedIsMouse = confirmedIsMouse && !clearOwed(notes, mouse);
    if (slot < 0 && m_unplaced == 0)
        m_unplaced = ++m_stretches;
    cutnote::Note *note = joined(notes, mouse, slot);
    if (note) {
        note->owner = mouse.owner;
        // A note a newer change took everything out of starts afresh.
        if (!note->mask.contains('\1'))
            note->beforeUnknown = false;
    } else {
        cutnote::Note fresh;
        fresh.slot = slot;
        fresh.owner = mouse.owner;
        fresh.mask = QByteArray(kFlashDataSize, '\0');
        fresh.before = confirmed;
        fresh.target = confirmed;
        fresh.madeNow = true;
        fresh.unplaced = slot < 0 ? m_unplaced : 0;
        notes.append(fresh);
        note = &notes.last();
    }
    // What it held where the note already sets stays as it was noted;
    // what it holds now is only known when `confirmed` is the mouse's.
    note->beforeUnknown = note->beforeUnknown || !confirmedIsMouse;
    for (const RecordEdit *edit : edits) {
        const QByteArray &mask = edit->mask();
        FlashDataMap target = note->target;
        edit->apply(target);
        for (int i = 0; i < kFlashDataSize; ++i) {
            if (!mask.at(i))
                continue;
            if (!note->mask.at(i))
                recordBytes(note->before)[i] = recordBytes(confirmed)[i];
            note->mask[i] = 1;
            recordBytes(note->target)[i] = recordBytes(target)[i];
        }
        // A button goes whole: its function, key sequence and macro.
        for (int b = 0; b < kButtons; ++b) {
            if (!buttonTouched(mask, b))
                continue;
            std::size_t ranges[3][2];
            buttonRanges(b, ranges);
            for (auto &range : ranges)
                for (std::size_t i = 0; i < range[1]; ++i) {
                    const int at = int(range[0] + i);
                    // A byte the edit leaves: what an earlier change in the
                    // note gave it, else what the mouse held.
                    const bool noted = note->mask.at(at);
                    if (!noted)
                        recordBytes(note->before)[at] = recordBytes(confirmed)[at];
                    note->mask[at] = 1;
                    if (!mask.at(at) && !noted)
                        recordBytes(note->target)[at] = recordBytes(note->before)[at];
                }
        }
    }
}

quint64 Notebook::noteBatteryOwed(const NotedMouse &mouse)
{
    QList<cutnote::Note> notes = m_keeper.notes(mouse.cacheName);
    bool merged = false;
    for (cutnote::Note &note : notes)
        if (note.slot == -1 && note.madeNow && belongs(note, mouse)) {
            note.batteryOwed = true;
            note.owner = mouse.owner;
            merged = true;
        }
    if (!merged) {
        notes.append(cutnote::Note::batteryOwedOnly(mouse.owner));
        notes.last().madeNow = true;
    }
    return m_keeper.save(mouse.cacheName, notes);
}

void Notebook::batteryTaken(const NotedMouse &mouse)
{
    QList<cutnote::Note> notes = m_keeper.notes(mouse.cacheName);
    for (cutnote::Note &note : notes)
        if (belongs(note, mouse))
            note.batteryOwed = false;
    m_keeper.save(mouse.cacheName, notes);
}

bool Notebook::batteryOwed(const NotedMouse &mouse)
{
    for (const cutnote::Note &note : m_keeper.notes(mouse.cacheName))
        if (note.batteryOwed && belongs(note, mouse))
            return true;
    return false;
}

void Notebook::forget(const NotedMouse &mouse, const RecordEdit &edit, int slot, const FlashDataMap *madeOver)
{
    QList<cutnote::Note> notes = m_keeper.notes(mouse.cacheName);
    if (forgetIn(notes, mouse, edit, slot, madeOver))
        m_keeper.save(mouse.cacheName, notes);
}

cutnote::Note *Notebook::joined(QList<cutnote::Note> &notes, const NotedMouse &mouse, int slot) const
{
    // Only a note made in this run takes it in, and one of no known slot
    // only while the slot it was made in may still be this one: a note read
    // from the file may be of any slot, and would be given the one the
    // mouse tells next with it.
    cutnote::Note *note = nullptr;
    for (cutnote::Note &n : notes)
        if (n.slot == slot && n.madeNow && (slot >= 0 || unplacedNow(n)) && belongs(n, mouse))
            note = &n;
    return note;
}

bool Notebook::forgetIn(QList<cutnote::Note> &notes, const NotedMouse &mouse, const RecordEdit &edit, int slot,
                        const FlashDataMap *madeOver, const cutnote::Note *except) const
{
    bool changed = false;
    for (cutnote::Note &note : notes) {
        if (&note == except)
            continue;
        // Another slot's note is another record's: a change there leaves it.
        // Where the slot of the note or of the change is not known, the
        // record the change was made over tells whether it may be the same.
        // Two of no known slot are of the same only when the note was made
        // in this run since the mouse last told its slot or was heard
        // switching.
        const bool sameSlot = (note.slot == slot && (slot >= 0 || unplacedNow(note)))
                              || (madeOver && (note.slot == -1 || slot == -1) && fitsSlot(note, *madeOver));
        if (!sameSlot || !belongs(note, mouse))
            continue;
        for (int b = 0; b < kButtons; ++b) {
            if (!buttonTouched(edit.mask(), b) || !buttonTouched(note.mask, b))
                continue;
            std::size_t ranges[3][2];
            buttonRanges(b, ranges);
            for (auto &range : ranges)
                std::memset(note.mask.data() + range[0], 0, range[1]);
            changed = true;
        }
        for (int i = 0; i < kFlashDataSize; ++i)
            if (edit.mask().at(i) && note.mask.at(i)) {
                note.mask[i] = 0;
                changed = true;
            }
    }
    return changed;
}

void Notebook::place(const NotedMouse &mouse, int slot)
{
    QList<cutnote::Note> notes = m_keeper.notes(mouse.cacheName);
    bool changed = false;
    for (cutnote::Note &note : notes)
        if (!m_switchHeard && unplacedNow(note) && belongs(note, mouse) && note.mask.contains('\1')) {
            note.slot = slot;
            note.unplaced = 0;
            changed = true;
        }
    // What is noted from now on without a slot is of a stretch of its own.
    m_unplaced = 0;
    m_switchHeard = false;
    if (changed)
        m_keeper.save(mouse.cacheName, notes);
}

void Notebook::slotLost()
{
    m_unplaced = 0;
    m_switchHeard = true;
}

quint64 Notebook::noteClear(const NotedMouse &mouse)
{
    QList<cutnote::Note> notes = m_keeper.notes(mouse.cacheName);
    bool marked = false;
    for (cutnote::Note &note : notes) {
        if (!belongs(note, mouse))
            continue;
        note.mask.fill('\0');
        if (!marked && note.slot == -1 && note.madeNow) {
            note.clearOwed = true;
            note.batteryOwed = true;
            note.owner = mouse.owner;
            marked = true;
        }
    }
    if (!marked) {
        cutnote::Note owed = cutnote::Note::batteryOwedOnly(mouse.owner);
        owed.clearOwed = true;
        owed.madeNow = true;
        notes.append(owed);
    }
    return m_keeper.save(mouse.cacheName, notes);
}

void Notebook::clearEnded(const NotedMouse &mouse)
{
    QList<cutnote::Note> notes = m_keeper.notes(mouse.cacheName);
    bool changed = false;
    for (cutnote::Note &note : notes)
        if (note.clearOwed && belongs(note, mouse)) {
            note.clearOwed = false;
            changed = true;
        }
    if (changed)
        m_keeper.save(mouse.cacheName, notes);
}

bool Notebook::clearOwed(const QList<cutnote::Note> &notes, const NotedMouse &mouse)
{
    for (const cutnote::Note &note : notes)
        if (note.clearOwed && belongs(note, mouse))
            return true;
    return false;
}

void Notebook::addWholeButtons(QByteArray &into, const QByteArray &mask)
{
    for (int i = 0; i < kFlashDataSize; ++i)
        if (mask.at(i))
            into[i] = 1;
    for (int b = 0; b < kButtons; ++b) {
        if (!buttonTouched(mask, b))
            continue;
        std::size_t ranges[3][2];
        buttonRanges(b, ranges);
        for (auto &range : ranges)
            std::memset(into.data() + range[0], 1, range[1]);
    }
}

Notebook::Owed Notebook::takeOwed(const NotedMouse &mouse, int slot, const FlashDataMap &confirmed,
                                  const QByteArray &onItsWay)
{
    Owed owed;
    const QList<cutnote::Note> notes = m_keeper.notes(mouse.cacheName);
    if (notes.isEmpty())
        return owed;
    if (clearOwed(notes, mouse)) {
        // The user's defaults come first; what was noted behind them is owed
        // over the cleared record, once it has been read. The clear brings
        // the battery option back itself.
        owed.clear = true;
        return owed;
    }
    QList<cutnote::Note> kept;
    for (const cutnote::Note &note : notes) {
        if (!belongs(note, mouse)) {
            kept.append(note);
            continue;
        }
        owed.battery = owed.battery || note.batteryOwed;
        if (note.slot != slot && note.slot != -1) {
            kept.append(note);
            continue;
        }
        if (note.slot == -1 && note.mask.contains('\1') && (slot == -1 || !fitsSlot(note, confirmed))) {
            // Made where the slot was not known: asked once it is, and
            // finished only in a slot that still holds, wherever the note
            // sets, what the change found or gave there - not over another
            // slot's own record.
            kept.append(note);
            continue;
        }
        owed.anyMouse = owed.anyMouse || note.owner.isEmpty();
        cutnote::Note going = note;
        going.batteryOwed = false;
        bool goes = false;
        for (int i = 0; i < kFlashDataSize; ++i) {
            going.mask[i] = note.mask.at(i) && onItsWay.at(i) ? 1 : 0;
            goes = goes || going.mask.at(i);
        }
        if (goes)
            kept.append(going);
        for (int b = 0; b < kButtons; ++b) {
            if (!buttonTouched(note.mask, b) || buttonTouched(onItsWay, b))
                continue;
            const ButtonFunction &now = confirmed.buttonFunctions[b];
            const bool parked = now.type == 0 && note.target.buttonFunctions[b].type != 0;
            if (!note.beforeUnknown && !parked && !sameBinding(confirmed, note.before, b)
                && !sameBinding(confirmed, note.target, b))
                continue;
            if (sameButton(confirmed, note.target, b))
                continue;
            std::size_t ranges[3][2];
            buttonRanges(b, ranges);
            for (auto &range : ranges)
                owed.edit.set(range[0], recordBytes(note.target) + range[0], range[1]);
        }
        for (int i = 0; i < kFlashDataSize; ++i) {
            if (!note.mask.at(i) || onItsWay.at(i) || inButton(std::size_t(i)))
                continue;
            if ((note.beforeUnknown || recordBytes(confirmed)[i] == recordBytes(note.before)[i])
                && recordBytes(confirmed)[i] != recordBytes(note.target)[i])
                owed.edit.set(std::size_t(i), recordBytes(note.target) + i, 1);
        }
        if (note.batteryOwed)
            kept.append(cutnote::Note::batteryOwedOnly(mouse.owner));
    }
    m_keeper.save(mouse.cacheName, kept);
    return owed;
}
