/*
 * Reads a sensor DPI table from C header text and converts stage DPI values to and from the
 * one-byte codes and scale flags stored for each stage. SensorTable collects name and number pairs
 * from "#define" lines, plus six feature-switch lists. DpiRange holds a model's catalogue segments
 * as (min, max, step) triples followed by a hex scale code. Encoding and decoding use the table
 * when it names the sensor, and otherwise a code of 50 DPI per step, with scaleFor choosing a
 * divisor and flags from the range. isEditorStageCode checks that a stored code survives a decode
 * then encode round trip.
 */
#include "device/dpicodec.h"

#include "platform/userpaths.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstddef>

namespace {

const QString kDefine = QStringLiteral("#define");
const QString kHexPrefix = QStringLiteral("0x");

// A number text as the table file and the catalogue hold it: white space
// around it is ignored, anything that does not read as a number is 0.
int readNumber(const QString &text, int base)
{
    // Example: " 0x1F " read in base 16 becomes "1F", which gives 31; "abc" in base 10 fails and
    // gives 0.
    QString t = text.trimmed();
    if (base == 16 && t.startsWith(kHexPrefix))
        t = t.mid(2);
    bool ok = false;
    const int value = t.toInt(&ok, base);
    return ok ? value : 0;
}

int readHexIfPrefixed(const QString &text)
{
    // Base 16 is chosen whenever "0x" appears anywhere in the text, not only at its start.
    return readNumber(text, text.contains(kHexPrefix) ? 16 : 10);
}

QString withoutLineFeeds(QString text)
{
    return text.remove(QLatin1Char('\n'));
}

QString sensorPrefix(const QString &sensor)
{
    return QStringLiteral("SENSOR_") + sensor + QStringLiteral("_DPI");
}

// The DPI in a table name: the number after "SENSOR_<sensor>_DPI_" (a sensor
// name may itself hold "DPI" or a capital I).
int dpiFromName(const QString &name, const QString &prefix)
{
    const int i = name.indexOf(prefix + QLatin1Char('_'));
    if (i < 0)
        return 0;
    // Example: "SENSOR_3389_DPI_800" with prefix "SENSOR_3389_DPI" reads "800" and gives 800; a
    // non-numeric tail gives 0.
    return readNumber(name.mid(i + prefix.size() + 1), 10);
}

// The two sensors whose arithmetic code has ten bits: bits 8 and 9 travel in
// the flags byte, twice (bits 2-3 and 6-7).
bool foldsHighBits(const QString &sensor)
{
    return sensor == QLatin1String("3395") || sensor == QLatin1String("3950");
}

bool hasBitsOf(int flags, int mask)
{
    return (flags & mask) != 0;
}

// Divisor and scale flags of a DPI in the model's segments.
void scaleFor(const DpiRange &range, int dpi, int *divisor, int *flags)
{
    *divisor = 1;
    *flags = 0x00;
    switch (range.scaleCode) {
    case 0x33: {
        // Scans from the last segment down, so the highest segment whose minimum is at most dpi
        // wins. Example: with minimums {100, 12000, 20000, 30000}, dpi 25000 gives s = 3, so the
        // divisor is 2 and the flags are 0x11. Segment 1, or dpi below every minimum, leaves
        // divisor 1 and flags 0.
        int s = 0; // 1-based segment, 0 for none
        for (int i = range.segmentMinimums.size(); i >= 1; --i) {
            if (range.segmentMinimums.at(i - 1) <= dpi) {
                s = i;
                break;
            }
        }
        if (s == 4) {
            *divisor = 4;
            *flags = 0x33;
        } else if (s == 3) {
            *divisor = 2;
            *flags = 0x11;
        } else if (s == 2) {
            *divisor = 2;
            *flags = 0x22;
        }
        break;
    }
    case 0x11:
    case 0x22:
        // Without a first segment there is nothing to be above: no scaling.
        if (!range.segmentMaximums.isEmpty() && dpi > range.segmentMaximums.first()) {
            *divisor = 2;
            *flags = range.scaleCode;
        }
        break;
    default:
        break;
    }
}

} // namespace

bool switchListsSensor(const QString &switchValue, const QString &sensor)
{
    // This is plain substring containment within the switch's text, with no splitting into
    // separate sensor names.
    return switchValue.contains(sensor);
}

// ---------------------------------------------------------------------------
// SensorTable

bool SensorTable::readFile(const QString &path)
{
    QByteArray text;
    // On a failed read the table is left as it was, and the caller learns of it only through the
    // false result.
    if (!readRegularFile(path, kOwnFileLimit, &text))
        return false;
    readText(text);
    return true;
}

void SensorTable::readText(const QByteArray &text)
{
    // CRLF is folded to LF so that every complete line ends in exactly one '\n'. Each slice keeps
    // that '\n', which readLine uses to tell a whole line from one cut off at the end.
    QByteArray normalised = text;
    normalised.replace("\r\n", "\n");
    int start = 0;
    while (start < normalised.size()) {
        int end = normalised.indexOf('\n', start);
        end = end < 0 ? normalised.size() : end + 1;
        readLine(QString::fromUtf8(normalised.mid(start, end - start)));
        start = end;
    }
}

void SensorTable::readLine(const QString &line)
{
    static const struct
    {
        const char *key;
        QString SensorSwitches::*value;
    } kSwitches[] = {
        {"SUPPORT_SENSOR_MODE_SEL", &SensorSwitches::sensorModeSel},
        {"SUPPORT_LOD_CAL", &SensorSwitches::lodCal},
        {"SUPPORT_RIPPLE", &SensorSwitches::ripple},
        {"SUPPORT_FIXLINE", &SensorSwitches::fixLine},
        {"SUPPORT_MOTION_SYNC", &SensorSwitches::motionSync},
        {"SUPPORT_MOUSEPAD_CAL", &SensorSwitches::mousepadCal},
    };

    // Example: "#define SUPPORT_RIPPLE\t3389,3395\n" splits into two parts, so the tab-separated
    // second part gives the switch value "3389,3395".
    const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() == 2) {
        const QString &second = parts.at(1);
        for (const auto &sw : kSwitches) {
            if (!second.contains(QLatin1String(sw.key)))
                continue;
            // A switch line without its tab and list names no sensor: skip it.
            const QStringList pieces = second.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
            if (pieces.size() >= 2)
                switches.*(sw.value) = withoutLineFeeds(pieces.at(1));
            return;
        }
        // Switch keys are matched before this test, so a switch line is taken whatever its first
        // word is.
        if (parts.at(0) != kDefine)
            return;
        // A "#define" without a value (an include guard, a bare name) is no
        // table line.
        const QStringList pieces = second.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (pieces.size() < 2)
            return;
        const QString &valueText = pieces.at(1);
        // Only whole lines count: a last line cut off before its end is left out.
        if (!valueText.contains(QLatin1Char('\n')))
            return;
        append(pieces.at(0), readHexIfPrefixed(withoutLineFeeds(valueText)));
    } else if (parts.size() == 3) {
        // Three parts come either from "#define NAME\t12 //note\n", where the number sits after
        // the tab, or from "#define NAME 0x12\n", where the value is the third part. The first
        // word is not checked here.
        const QString &third = parts.at(2);
        if (!third.contains(QLatin1String("//")) && !third.contains(QLatin1Char('\n')))
            return;
        const QStringList pieces = parts.at(1).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (pieces.size() == 2)
            append(pieces.at(0), readNumber(pieces.at(1), 10));
        else if (pieces.size() == 1)
            append(pieces.at(0), readHexIfPrefixed(third));
    }
}

void SensorTable::append(const QString &name, int code)
{
    names << name;
    codes << code;
}

bool SensorTable::isTableSensor(const QString &sensor) const
{
    // Matching by substring means that any name containing the prefix, at any DPI, marks the
    // sensor as table-driven.
    const QString prefix = sensorPrefix(sensor);
    return std::any_of(names.cbegin(), names.cend(), [&](const QString &n) { return n.contains(prefix); });
}

bool SensorTable::namedCode(const QString &sensor, int dpi, int *code) const
{
    // Only an exact name counts: sensor 3389 at 800 DPI looks up "SENSOR_3389_DPI_800".
    const int i = names.indexOf(sensorPrefix(sensor) + QLatin1Char('_') + QString::number(dpi));
    if (i < 0)
        return false;
    *code = codes.at(i);
    return true;
}

QString sensorTablePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/driver_sensor.h");
}

// ---------------------------------------------------------------------------
// DpiRange

void DpiRange::parse(const QStringList &items)
{
    // The scale code is always the last item, read as hex; the items before it form whole triples,
    // so 7 items give 2 segments and a leftover item is ignored.
    scaleCode = items.isEmpty() ? 0 : readNumber(items.last(), 16);
    segmentMinimums.clear();
    segmentMaximums.clear();
    segmentCount = items.isEmpty() ? 0 : (items.size() - 1) / 3;
    if (!valid())
        return; // the segment texts stay those of the last valid list
    for (int s = 0; s < segmentCount; ++s) {
        segments[s] = {items.at(3 * s), items.at(3 * s + 1), items.at(3 * s + 2)};
        segmentMinimums << minOf(s);
        segmentMaximums << maxOf(s);
    }
}

int DpiRange::minOf(int s) const
{
    return readNumber(segments[s].min, 10);
}

int DpiRange::maxOf(int s) const
{
    return readNumber(segments[s].max, 10);
}

int DpiRange::stepOf(int s) const
{
    return readNumber(segments[s].step, 10);
}

DpiSnap snapDpi(const DpiRange &range, int dpi)
{
    if (!range.valid())
        return {dpi, 0};
    for (int s = 0; s < range.segmentCount; ++s) {
        const int step = range.stepOf(s);
        const int usable = step > 0 ? step : 0;
        // A dpi in the gap between segment s-1's maximum and segment s's minimum is lifted to
        // segment s's minimum.
        if (s > 0 && range.maxOf(s - 1) < dpi && dpi < range.minOf(s))
            return {range.minOf(s), usable};
        if (range.minOf(s) <= dpi && dpi <= range.maxOf(s))
            return usable ? DpiSnap{dpi - dpi % usable, usable} : DpiSnap{dpi, 0};
    }
    return {dpi, 0};
}

int stepDpiUp(const DpiRange &range, int dpi)
{
    if (!range.valid())
        return dpi;
    const int last = range.segmentCount - 1;
    // A dpi exactly at a segment's maximum, other than the last segment's, jumps to the next
    // segment's minimum instead of adding a step.
    for (int s = 0; s < last; ++s) {
        if (range.minOf(s) <= dpi && dpi < range.maxOf(s))
            return dpi + range.stepOf(s);
        if (range.maxOf(s) <= dpi && dpi < range.minOf(s + 1))
            return range.minOf(s + 1);
    }
    // The last segment's maximum is inclusive here, so a step is still added at that maximum.
    if (range.minOf(last) <= dpi && dpi <= range.maxOf(last))
        return dpi + range.stepOf(last);
    return dpi;
}

int stepDpiDown(const DpiRange &range, int dpi)
{
    if (!range.valid())
        return dpi;
    for (int s = 0; s < range.segmentCount; ++s) {
        if (range.minOf(s) <= dpi && dpi <= range.maxOf(s))
            return dpi - range.stepOf(s);
        if (s + 1 < range.segmentCount && range.maxOf(s) < dpi && dpi < range.minOf(s + 1))
            return range.minOf(s + 1);
    }
    return dpi;
}

// ---------------------------------------------------------------------------
// Codes

DpiCode encodeStageDpi(const SensorTable &table, const DpiRange &range, const QString &sensor, int dpi,
                       int previousFlags)
{
    int divisor = 1;
    int flags = 0;
    scaleFor(range, dpi, &divisor, &flags);

    if (!table.isTableSensor(sensor)) {
        // Code 0 is the lowest DPI (50 x divisor); nothing below it exists.
        int code = std::max(0, dpi / (50 * divisor) - 1);
        // Example: sensor 3395 at 26000 DPI with divisor 1 gives code 519 (0x207). Its high bits
        // are 2, so the flags gain (2 | 0x20) << 2 = 0x88. The written byte is then 0x07.
        if (foldsHighBits(sensor)) {
            // Ten bits at most: two more would land on the scale bits.
            code = std::min(code, 0x3FF);
            const int high = code >> 8;
            flags |= (high | (high << 4)) << 2;
        }
        return {code, flags};
    }

    int code = 0;
    // The table is looked up at the divided DPI. The fallback tests previousFlags, not the flags
    // just computed, to choose 100 or 50 DPI per code.
    if (!table.namedCode(sensor, dpi / divisor, &code))
        code = std::max(0, hasBitsOf(previousFlags, 0x22) ? dpi / 100 : dpi / 50);
    return {code, flags};
}

int decodeStageDpi(const SensorTable &table, const QString &sensor, int code, int flags)
{
    const QString prefix = sensorPrefix(sensor);
    bool tableSensor = false;
    int dpi = 0;
    for (int i = 0; i < table.names.size(); ++i) {
        const QString &name = table.names.at(i);
        if (!name.contains(prefix))
            continue;
        tableSensor = true;
        // The first table entry with this code decides the DPI; a table sensor with no matching
        // code decodes to 0.
        if (table.codes.at(i) == code) {
            dpi = dpiFromName(name, prefix);
            if (hasBitsOf(flags, 0x22))
                dpi *= 2;
            break;
        }
    }
    if (!tableSensor) {
        if (foldsHighBits(sensor))
            code |= (flags & 0xC0) << 2;
        dpi = (code + 1) * (hasBitsOf(flags, 0x22) ? 100 : 50);
    }
    // With flags 0x33 both doublings apply, so each code step is 200 DPI, which matches divisor 4
    // in scaleFor.
    if (hasBitsOf(flags, 0x11))
        dpi *= 2;
    return dpi;
}

bool isEditorStageCode(const SensorTable &table, const DpiRange &range, const QString &sensor, int xCode, int yCode,
                       int flags)
{
    // Both axes must hold the same code, and the code and flags must each fit in one byte.
    if (xCode != yCode || xCode < 0 || xCode > 0xFF || flags < 0 || flags > 0xFF)
        return false;
    const int dpi = decodeStageDpi(table, sensor, xCode, flags);
    // The slider's range, as the sensor page sets it.
    const bool known = range.valid() && range.lowest() < range.highest();
    const int lowest = known ? range.lowest() : kDefaultDpiMin;
    const int highest = known ? range.highest() : kDefaultDpiMax;
    if (dpi < lowest || dpi > highest || snapDpi(range, dpi).value != dpi)
        return false;
    // Only the low byte of the written code is compared, because a folding sensor carries its high
    // bits in the flags, which must match in full.
    const DpiCode written = encodeStageDpi(table, range, sensor, dpi, flags);
    return (written.code & 0xFF) == xCode && written.flags == flags;
}

int dpiLockCode(const SensorTable &table, const QString &sensor, int dpi)
{
    // A default-built range and no previous flags are used, so only the sensor table or the base
    // formula and the high-bit fold decide the code.
    return encodeStageDpi(table, DpiRange(), sensor, dpi, 0).code;
}

int dpiLockValue(const SensorTable &table, const QString &sensor, int code)
{
    // Decoding with flags 0 applies no doubling and, for folding sensors, no high bits.
    return decodeStageDpi(table, sensor, code, 0);
}

int stageCountFromCatalogue(const QString &text)
{
    // Text that is not a number reads as 0 and so becomes 1 stage.
    return std::clamp(readNumber(text, 10), 1, 8);
}
