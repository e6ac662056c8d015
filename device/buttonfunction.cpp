/*
 * Describes what each of the mouse's 16 buttons does, using the button entries of a FlashDataMap
 * record. Buttons map to page selectors through fixed tables. Per-button reads clamp the index.
 * Key-sequence records get labels, and key-combination and multimedia records are built the same
 * way for each: presses, then releases, 10 ms delays, little-endian fields. Records from outside
 * are checked against what the page itself writes. buttonRecordsSound needs the DPI-lock codes
 * from dpiLockCodes of the same sensor, so those codes are computed first.
 */
#include "device/buttonfunction.h"

#include "device/dpicodec.h"
#include "platform/keys/keytable.h"

#include <QtEndian>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace buttonfn {

namespace {

// Indexed by device button; selectorName and buttonOfSelector both read this table, so the two
// stay inverse.
const char *const kSelectors[kButtonCount] = {
    "FireKey", "RightKey", "BackKey",  "TopMusic", "StartPause", "BackMusic", "Button7",  "Button8",
    "Button9", "Button10", "Button11", "Button12", "Button13",   "Button14",  "Button15", "Button16",
};

// A permutation of 0..15 whose entries are device-button indices, so a caller walks it and looks
// each entry up in kSelectors.
const int kListOrder[kButtonCount] = {0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Indexed by device button; factoryFunction clamps its index into this table.
const ButtonFunction kFactory[kButtonCount] = {
    {MouseButton, LeftBit, 0},
    {MouseButton, RightBit, 0},
    {MouseButton, MiddleBit, 0},
    {MouseButton, BackBit, 0},
    {MouseButton, ForwardBit, 0},
    {DpiSwitch, 1, 0},
    {DpiSwitch, 2, 0},
    {DpiSwitch, 3, 0},
    {ReportRateSwitch, 0, 0},
    {ReportRateSwitch, 0, 0},
    {FireKey, 10, 0},
    {Undefined, 0, 0},
    {DpiSwitch, 1, 0},
    {DpiSwitch, 1, 0},
    {DpiSwitch, 1, 0},
    {DpiSwitch, 1, 0},
};

constexpr quint32 kKeyDelayMs = 10;

// Multi-byte fields are stored little-endian, as the record holds them, so sameEvent can compare a
// built event with one read from a record byte for byte.
KeyEvent keyEvent(quint8 action, quint8 kind, quint16 code)
{
    KeyEvent e{};
    e.action = action;
    e.kind = kind;
    e.code = qToLittleEndian<quint16>(code);
    e.delay = qToLittleEndian<quint32>(kKeyDelayMs);
    return e;
}

// Converts the stored little-endian code to host order.
quint16 eventCode(const KeyEvent &e)
{
    return qFromLittleEndian<quint16>(e.code);
}

// Whether playing the first `count` events leaves a key pressed: a press
// with no release after it.
bool leavesKeyPressed(const KeyComboRecord &keys, int count)
{
    // Action 0 is a press and any other action a release. removeAll drops every equal (kind, code)
    // pair, so pressing A twice and releasing it once leaves nothing pressed and returns false.
    QVector<QPair<quint8, quint16>> pressed;
    for (int i = 0; i < count; ++i) {
        const QPair<quint8, quint16> key(keys.events[i].kind, eventCode(keys.events[i]));
        if (keys.events[i].action == 0)
            pressed << key;
        else
            pressed.removeAll(key);
    }
    return !pressed.isEmpty();
}

// Whether the sequence is a combination that can be named by its presses:
// its first half presses keys, and once all its events are played no key is
// left pressed. A sequence written only in part (the link cut while it was
// sent) presses keys it never releases; naming its presses would show it as
// the combination the user chose.
bool namedByItsPresses(const KeyComboRecord &keys)
{
    // The count is capped at the six events the record has, so a count of 9 is read as 6, and its
    // first three events must be presses.
    const int count = std::min<int>(keys.count, 6);
    for (int i = 0; i < count / 2; ++i)
        if (keys.events[i].action != 0)
            return false;
    return !leavesKeyPressed(keys, count);
}

bool sameEvent(const KeyEvent &a, const KeyEvent &b)
{
    // Compares every byte, the delay included, so an event with a 20 ms delay differs from one
    // built by keyEvent.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool isRepeatMode(int p2)
{
    // Accepts p2 from 1 to 250 or one of the three MacroStore "until" constants; 0 and 251 and up,
    // unless they equal one of those constants, fail.
    return (p2 >= 1 && p2 <= 250) || p2 == MacroStore::untilThisPressed || p2 == MacroStore::untilThisReleased
           || p2 == MacroStore::untilAnyPressed;
}

} // namespace

const char *selectorName(int b)
{
    // Any b outside 0..15 yields nullptr rather than reading past the table.
    return b >= 0 && b < kButtonCount ? kSelectors[b] : nullptr;
}

int buttonOfSelector(const QString &objectName)
{
    // Linear search over the 16 names, using exact, case-sensitive comparison.
    for (int b = 0; b < kButtonCount; ++b)
        if (objectName == QLatin1String(kSelectors[b]))
            return b;
    return -1;
}

const int *selectorListOrder()
{
    return kListOrder;
}

ButtonFunction buttonFunction(const FlashDataMap &record, int b)
{
    // Clamping turns a bad index into a neighbouring button instead of an overrun: b = -3 reads
    // button 0, b = 20 reads button 15.
    return record.buttonFunctions[std::clamp(b, 0, kButtonCount - 1)];
}

const KeyComboRecord &keyCombo(const FlashDataMap &record, int b)
{
    return record.keyCombos[std::clamp(b, 0, kButtonCount - 1)];
}

const MacroRecord &macroRecord(const FlashDataMap &record, int b)
{
    return record.macros[std::clamp(b, 0, kButtonCount - 1)];
}

int buttonCountFromCatalogue(const QString &keyNumber)
{
    bool ok = false;
    // The text is trimmed and read in base 10: " 8 " gives 8, "20" gives 16, "-1" gives 0, "abc"
    // gives 0.
    const int n = keyNumber.trimmed().toInt(&ok, 10);
    return ok ? std::clamp(n, 0, kButtonCount) : 0;
}

bool isMultimediaRecord(const KeyComboRecord &keys)
{
    // Only the kind of event 0 decides, whatever the count or the other events hold.
    return keys.events[0].kind == keytable::KindConsumer;
}

FunctionLabel keySequenceLabel(const KeyComboRecord &keys)
{
    FunctionLabel label;
    if (isMultimediaRecord(keys)) {
        // The mouse's firmware tells its multimedia keys apart by the code's
        // low byte alone; the high byte may hold anything.
        if (const keytable::ConsumerKey *key =
                keytable::consumerKeyByLowByte(quint8(eventCode(keys.events[0]) & 0xFF))) {
            label.kind = FunctionLabel::OptionText;
            label.option = key->option;
        }
        return label;
    }
    // The kind is Text even when the check below fails, so the selector shows an empty text rather
    // than keeping its old one.
    label.kind = FunctionLabel::Text;
    if (namedByItsPresses(keys))
        label.text = comboText(keys);
    return label;
}

QString comboText(const KeyComboRecord &keys)
{
    // Only the presses, the first half of the events, are named.
    const int presses = std::min<int>(keys.count, 6) / 2;
    // Each name comes from a press's code low byte and its kind; a count of 6 names three keys and
    // a count of 5 names two.
    QStringList names;
    for (int i = 0; i < presses; ++i)
        names << hidKeyName(quint8(eventCode(keys.events[i]) & 0xFF), keys.events[i].kind);
    return keytable::joinCombination(names);
}

KeyComboRecord makeConsumerKeyRecord(quint16 usage)
{
    KeyComboRecord r{};
    // Exactly two events: a press (action 0), then a release (action 1) of the same usage.
    r.count = 2;
    r.events[0] = keyEvent(0, keytable::KindConsumer, usage);
    r.events[1] = keyEvent(1, keytable::KindConsumer, usage);
    return r;
}

QString hidKeyName(quint8 code, quint8 kind)
{
    return keytable::labelName(code, kind);
}

std::optional<KeyComboRecord> parseKeyCombination(const QString &text)
{
    QStringList names = keytable::splitCombination(text);
    // Text with more keys than a record holds (a long catalogue default,
    // pasted text) keeps its first three.
    if (names.size() > kMaxComboKeys)
        names = names.mid(0, kMaxComboKeys);
    // With names Ctrl and A (n = 2), events 0 and 1 press Ctrl then A, event 2 (2n-1-1) releases
    // A, event 3 releases Ctrl, and the count is 4.
    const int n = names.size();
    KeyComboRecord r{};
    for (int i = 0; i < n; ++i) {
        const std::optional<keytable::KeyCode> key = keytable::comboKeyByName(names.at(i));
        // One unknown name rejects the whole text; no partial record is returned.
        if (!key)
            return std::nullopt;
        r.events[i] = keyEvent(0, key->kind, key->code);
        r.events[2 * n - 1 - i] = keyEvent(1, key->kind, key->code);
    }
    r.count = quint8(2 * n);
    return r;
}

bool keyNameToEvent(const QString &name, int index, MacroRecord &macro, const QStringList &mouseButtonNames)
{
    // Rejects an index outside the record's event array before anything is written.
    if (index < 0 || index >= int(std::size(macro.events)))
        return false;
    const std::optional<keytable::KeyCode> key =
        keytable::macroKeyByName(name, mouseButtonNames, keytable::MouseNameOrder::AfterAllKeys);
    if (!key)
        return false;
    // Only kind and code are set; the event's action and delay keep whatever they held.
    macro.events[index].kind = key->kind;
    macro.events[index].code = qToLittleEndian<quint16>(key->code);
    return true;
}

const QVector<PlainOption> &plainOptions()
{
    // Built once; isKnownFunction compares functions against these (type, p1, p2) triples.
    static const QVector<PlainOption> rows = {
        // the function list
        {"LeftKey_3", MouseButton, LeftBit, 0, true},
        {"RightKey_3", MouseButton, RightBit, 0, true},
        {"MidKey", MouseButton, MiddleBit, 0, true},
        {"BackKey_2", MouseButton, BackBit, 0, true},
        {"ForWardKey", MouseButton, ForwardBit, 0, true},
        {"DPI_2", ReportRateSwitch, 0, 0, true},
        {"DPI_3", ConfigSwitch, 0, 0, true},
        {"DPI_5", Undefined, 0, 0, true},
        // DPI switch
        {"VolumeUp_8", DpiSwitch, 1, 0, false},
        {"VolumeUp_9", DpiSwitch, 2, 0, false},
        {"VolumeUp_10", DpiSwitch, 3, 0, false},
        // tilt
        {"VolumeUp_2", Tilt, 1, 0, false},
        {"VolumeDown_2", Tilt, 2, 0, false},
        // wheel
        {"VolumeUp_14", Wheel, 1, 0, false},
        {"VolumeDown_14", Wheel, 2, 0, false},
        // light toggles; the firmware gives p1 2 no meaning
        {"VolumeUp_4", LightToggle, 0, 0, false},
        {"VolumeUp_5", LightToggle, 1, 0, false},
        {"VolumeUp_6", LightToggle, 3, 0, false},
        {"VolumeUp_7", LightToggle, 4, 0, false},
    };
    return rows;
}

const QVector<DpiLockOption> &dpiLockOptions()
{
    // The object names do not follow the values.
    static const QVector<DpiLockOption> rows = {
        {"VolumeUp_11", 100}, {"VolumeUp_12", 200},  {"VolumeUp_13", 300},  {"VolumeUp_16", 400},
        {"VolumeUp_15", 500}, {"VolumeUp_19", 600},  {"VolumeUp_20", 700},  {"VolumeUp_22", 800},
        {"VolumeUp_18", 900}, {"VolumeUp_24", 1000}, {"VolumeUp_23", 1100}, {"VolumeUp_21", 1200},
    };
    return rows;
}

QVector<int> dpiLockChoices()
{
    // Keeps the order of dpiLockOptions, 100 up to 1200.
    QVector<int> dpis;
    for (const DpiLockOption &option : dpiLockOptions())
        dpis << option.dpi;
    return dpis;
}

int dpiToCode(const SensorTable &table, const QString &sensor, int dpi)
{
    return dpiLockCode(table, sensor, dpi);
}

int codeToDpi(const SensorTable &table, const QString &sensor, int code)
{
    return dpiLockValue(table, sensor, code);
}

bool dpiLockAvailable(const SensorTable &table, const QString &sensor, int dpi)
{
    const int code = dpiToCode(table, sensor, dpi);
    // The code must be 0..255, since the stored p1 is one byte, and must decode back to the same
    // DPI, so a DPI that rounds to a neighbouring code fails.
    return code >= 0 && code <= 0xFF && codeToDpi(table, sensor, code) == dpi;
}

QVector<int> dpiLockCodes(const SensorTable &table, const QString &sensor)
{
    QVector<int> codes;
    // Codes follow the choice order; choices the sensor cannot lock are skipped.
    for (const int dpi : dpiLockChoices())
        if (dpiLockAvailable(table, sensor, dpi))
            codes << dpiToCode(table, sensor, dpi);
    return codes;
}

bool isKnownFunction(const ButtonFunction &function, int b)
{
    const int p1 = function.p1;
    const int p2 = function.p2;
    switch (function.type) {
    case FireKey:
        // p1 is a byte, so the interval is 10..255; p2 above 3 fails.
        return p1 >= 10 && p2 <= 3;
    case KeyCombination:
        // A catalogue default such as "0x05,0x00,0xE9" names the multimedia
        // key's low byte where p2 stands; a mouse reset to its defaults may
        // hold it there.
        return p1 == 0 && (p2 == 0 || keytable::consumerKeyByLowByte(quint8(p2)));
    case Macro:
        // A macro must point at its own button: button 5 holding p1 = 4 fails.
        return p1 == b && isRepeatMode(p2);
    case DpiLock:
        // The code depends on the sensor.
        return p2 == 0;
    }
    // Every other type must match a plain option exactly. Tilt (3, 1, 0) matches "VolumeUp_2",
    // while (3, 3, 0) or (3, 1, 7) match nothing.
    const QVector<PlainOption> &options = plainOptions();
    return std::any_of(options.cbegin(), options.cend(),
                       [&](const PlainOption &o) { return o.type == function.type && o.p1 == p1 && o.p2 == p2; });
}

bool isPlayableKeySequence(const KeyComboRecord &keys)
{
    // The count is checked first, so leavesKeyPressed never reads beyond the six events.
    return keys.count <= std::size(keys.events) && !leavesKeyPressed(keys, keys.count);
}

bool isWrittenKeySequence(const KeyComboRecord &keys)
{
    // The reserved bytes must be zero, as parseKeyCombination and makeConsumerKeyRecord leave
    // them.
    if (keys.reserved[0] != 0 || keys.reserved[1] != 0 || keys.reserved[2] != 0)
        return false;
    const int count = keys.count;
    if (isMultimediaRecord(keys)) {
        const quint16 code = eventCode(keys.events[0]);
        // Must equal makeConsumerKeyRecord's output exactly, the 10 ms delays included; only the
        // usage's low byte must be known.
        return count == 2 && keytable::consumerKeyByLowByte(quint8(code & 0xFF))
               && sameEvent(keys.events[0], keyEvent(0, keytable::KindConsumer, code))
               && sameEvent(keys.events[1], keyEvent(1, keytable::KindConsumer, code));
    }
    // Only counts of 2, 4 or 6, one press and one release per key, pass.
    if (count < 2 || count > 2 * kMaxComboKeys || count % 2 != 0)
        return false;
    QVector<keytable::KeyCode> pressed;
    for (int i = 0; i < count / 2; ++i) {
        const keytable::KeyCode key{keys.events[i].kind, eventCode(keys.events[i])};
        // A key of the combination vocabulary is the key its label names.
        const QString name = hidKeyName(quint8(key.code & 0xFF), key.kind);
        // The name must map back to the same kind and full 16-bit code, so a code with a high byte
        // set, or a key of no name, fails; a repeated key fails too.
        const std::optional<keytable::KeyCode> named = name.isEmpty() ? std::nullopt : keytable::comboKeyByName(name);
        if (!named || *named != key || pressed.contains(key))
            return false;
        // Press i pairs with release count-1-i: with a count of 6, 0 pairs with 5, 1 with 4 and 2
        // with 3.
        if (!sameEvent(keys.events[i], keyEvent(0, key.kind, key.code))
            || !sameEvent(keys.events[count - 1 - i], keyEvent(1, key.kind, key.code)))
            return false;
        pressed << key;
    }
    return true;
}

bool isWrittenMacro(const MacroRecord &macro)
{
    const int length = macro.nameLength;
    // The name length must lie between 1 and the size of the name field.
    if (length < 1 || length > int(std::size(macro.name)))
        return false;
    const QByteArray bytes(reinterpret_cast<const char *>(macro.name), length);
    // No NUL inside the name, and every byte after it zero.
    if (bytes.contains('\0')
        || std::any_of(std::begin(macro.name) + length, std::end(macro.name), [](unsigned char c) { return c != 0; }))
        return false;
    const QString name = QString::fromUtf8(bytes);
    // The UTF-8 round trip rejects byte sequences that are not valid UTF-8.
    if (name.toUtf8() != bytes || !MacroStore::isSafeName(name))
        return false;
    // Checked before the loop so it never indexes past the events.
    if (macro.slotCount > MacroStore::recordEventMax)
        return false;
    for (int i = 0; i < macro.slotCount; ++i) {
        const KeyEvent &e = macro.events[i];
        const bool knownKind =
            e.kind == keytable::KindModifier || e.kind == keytable::KindKeyboard || e.kind == keytable::KindMouseButton;
        if (e.action > 1 || !knownKind || eventCode(e) > 0xFF
            || qFromLittleEndian<quint32>(e.delay) > MacroStore::pauseMaxMs)
            return false;
    }
    return true;
}

bool buttonRecordsSound(const FlashDataMap &record, const QVector<int> &lockCodes)
{
    for (int b = 0; b < kButtonCount; ++b) {
        const ButtonFunction &function = record.buttonFunctions[b];
        // The triple is checked before the records it may put in force.
        if (!isKnownFunction(function, b))
            return false;
        // A record out of force is never played, but its count still says
        // how much of it there is.
        if (record.keyCombos[b].count > std::size(record.keyCombos[b].events)
            || record.macros[b].slotCount > std::size(record.macros[b].events))
            return false;
        // Only the record the type puts in force is checked in full.
        switch (function.type) {
        case KeyCombination:
            if (!isWrittenKeySequence(record.keyCombos[b]))
                return false;
            break;
        case Macro:
            if (!isWrittenMacro(record.macros[b]))
                return false;
            break;
        case DpiLock:
            // p1 must be one of the sensor's lock codes, so a DPI no option offers fails.
            if (!lockCodes.contains(function.p1))
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

ButtonFunction factoryFunction(int b)
{
    // Clamped like the record reads: b = 99 gives button 15's default.
    return kFactory[std::clamp(b, 0, kButtonCount - 1)];
}

} // namespace buttonfn
