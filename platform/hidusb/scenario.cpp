/*
 * Builds the simulator's device list from a JSON scenario and fills in each device's identity
 * defaults from the program's own catalogue. catalogueDefaults() turns coded catalogue entries
 * into vendor, product, CID and MID values. parseScenario() checks the whole document field by
 * field through FieldReader, whose first failure becomes the error text. It then links each mouse
 * to the receiver it names and writes the outputs only once every check has passed.
 * environmentScenario() reads the file named by an environment variable and returns it only when
 * it would parse.
 */
#include "platform/hidusb/scenario.h"

#include "platform/hidusb/hexid.h"
#include "platform/owncatalogue.h"
#include "platform/userpaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstring>

namespace hidusb {
namespace sim {

namespace {

// Catalogue entries are stored Base64-coded. Line breaks and spaces are stripped after decoding,
// so a value split over lines or padded with blanks still parses as one id or number.
QString decodeCoded(const QString &value)
{
    QString s = QString::fromUtf8(QByteArray::fromBase64(value.toUtf8()));
    s.remove('\n');
    s.remove(' ');
    return s;
}

// Each entry of a list-valued key is decoded separately. A missing key gives an empty list, which
// callers treat as "keep the default".
QStringList codedList(const QMap<QString, QVariant> &ini, const QString &key)
{
    QStringList out;
    for (const QString &item : ini.value(key).toStringList())
        out << decodeCoded(item);
    return out;
}

} // namespace
// Every field starts from CatalogueDefaults' own initial values and is replaced only when its
// entry decodes and parses. A bad entry therefore leaves just that one field at its default rather
// than failing the whole read.
CatalogueDefaults catalogueDefaults()
{
    CatalogueDefaults d;
    // The program's own read of the file: a damaged catalogue leaves the
    // defaults.
    const OwnCatalogue &catalogue = ownCatalogue();
    if (!catalogue.read)
        return d;
    const QMap<QString, QVariant> &ini = catalogue.values;
    // Only the first listed VID and USB PID are tried; a later entry is never used, even when the
    // first fails to parse.
    const QStringList vids = codedList(ini, "Option/VID");
    std::uint16_t v = 0;
    if (!vids.isEmpty() && parseHexId(vids.first(), &v))
        d.vid = v;
    const QStringList usb = codedList(ini, "Option/USB_PID");
    if (!usb.isEmpty() && parseHexId(usb.first(), &v))
        d.usbPid = v;
    const char *wireless[4] = {"Option/Wireless_PID", "Option/Wireless2_PID", "Option/Wireless4_PID",
                               "Option/Wireless8_PID"};
    // The four keys match receiver kinds 1, 2, 4 and 8 in that order, and parseScenario indexes
    // wirelessPid the same way. Unlike the VID, the first non-empty entry that parses wins, so an
    // unreadable first item is skipped.
    for (int i = 0; i < 4; ++i) {
        const QStringList l = codedList(ini, wireless[i]);
        for (const QString &item : l) {
            if (!item.isEmpty() && parseHexId(item, &v)) {
                d.wirelessPid[i] = v;
                break;
            }
        }
    }
    bool ok = false;
    // CID is coded like the other entries, but MID is read as plain text. Both must fit a byte: a
    // value of 300 or -1 leaves the default.
    const int cid = decodeCoded(ini.value("Option/CID").toString()).toInt(&ok);
    if (ok && cid >= 0 && cid <= 255)
        d.cid = static_cast<std::uint8_t>(cid);
    const int mid = ini.value("Drive1/MID").toString().trimmed().toInt(&ok);
    if (ok && mid >= 0 && mid <= 255)
        d.mid = static_cast<std::uint8_t>(mid);
    return d;
}

// A kind-8 receiver plus a mouse paired to it, on no cable and online. The ids "receiver" and
// "mouse" are the names the control functions take.
QByteArray defaultScenario()
{
    return QByteArray("{\"devices\": ["
                      "{\"id\": \"receiver\", \"type\": \"receiver\", \"kind\": 8},"
                      "{\"id\": \"mouse\", \"type\": \"mouse\", \"pairedTo\": \"receiver\", \"cable\": false,"
                      " \"online\": true}"
                      "]}");
}

// ---------------------------------------------------------------------------
// Scenario files
// ---------------------------------------------------------------------------
namespace {

// Reads typed fields from one JSON object. An absent key returns false without failing, so callers
// keep their default. A present but bad key sets `failed`, and only the first message is written
// to *error. Callers may make several reads and check `failed` once at the end.
struct FieldReader
{
    const QJsonObject &o;
    QString where;
    QString *error;
    bool failed = false;

    // Always returns false, so a caller can write `return fail(...)`. Later failures leave the
    // first message in place.
    bool fail(const QString &what)
    {
        if (!failed && error)
            *error = where + ": " + what;
        failed = true;
        return false;
    }
    // A number given as a JSON number or as a text (decimal or "0x" hex).
    bool number(const char *key, long long lo, long long hi, long long *out, bool hexText = false)
    {
        if (!o.contains(key))
            return false;
        const QJsonValue v = o.value(key);
        long long n = 0;
        // JSON numbers arrive as doubles. Writing the test as `!(d >= lo && d <= hi)` also rejects
        // NaN, because every comparison with NaN is false.
        if (v.isDouble()) {
            const double d = v.toDouble();
            // Range first: converting a huge value to an integer is undefined.
            if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi)))
                return fail(QString("\"%1\" is out of range %2..%3").arg(key).arg(lo).arg(hi));
            if (d != static_cast<double>(static_cast<long long>(d)))
                return fail(QString("\"%1\" is not a whole number").arg(key));
            n = static_cast<long long>(d);
        } else if (v.isString()) {
            QString t = v.toString().trimmed();
            bool ok = false;
            // An "0x" prefix always means hex. Without it, hexText chooses the base: for vid/pid
            // "7C28" reads as 0x7C28, while for cid "10" stays decimal 10. "0x0105" gives 261.
            if (t.startsWith("0x", Qt::CaseInsensitive))
                n = t.mid(2).toLongLong(&ok, 16);
            else
                n = t.toLongLong(&ok, hexText ? 16 : 10);
            if (!ok)
                return fail(QString("\"%1\" is not a number").arg(key));
        } else {
            return fail(QString("\"%1\" must be a number").arg(key));
        }
        // Text values reach this range check only here. A JSON number was already checked above,
        // so this second check is a no-op for it.
        if (n < lo || n > hi)
            return fail(QString("\"%1\" is out of range %2..%3").arg(key).arg(lo).arg(hi));
        *out = n;
        return true;
    }
    bool flag(const char *key, bool *out)
    {
        if (!o.contains(key))
            return false;
        if (!o.value(key).isBool())
            return fail(QString("\"%1\" must be true or false").arg(key));
        *out = o.value(key).toBool();
        return true;
    }
};

} // namespace

bool readScenarioFile(const QString &path, QByteArray *json, QString *error)
{
    return readRegularFile(path, kScenarioFileLimit, json, error);
}

QByteArray environmentScenario(QString *error)
{
    // An unset or empty variable returns empty without touching *error, so the caller cannot tell
    // "not set" from "set and fine" by the error alone.
    const QByteArray env = qgetenv("VELMORAX_DEVICES");
    if (env.isEmpty())
        return QByteArray();
    QByteArray json;
    // The JSON is parsed with null outputs only to validate it. The caller still has to parse it
    // again to get the devices.
    if (readScenarioFile(QString::fromLocal8Bit(env), &json, error) && parseScenario(json, nullptr, nullptr, error))
        return json;
    return QByteArray();
}

bool parseScenario(const QByteArray &json, std::vector<SimDevice> *devicesOut, int *flashMsOut, QString *error)
{
    // Checked again here because JSON may come from loadScenarioJson without passing through
    // readScenarioFile's limit.
    if (json.size() > kScenarioFileLimit) {
        if (error)
            *error = "scenario too large (more than 1 MiB)";
        return false;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error)
            *error = pe.error != QJsonParseError::NoError
                         ? QString("not JSON: %1 at offset %2").arg(pe.errorString()).arg(pe.offset)
                         : QString("the scenario must be a JSON object");
        return false;
    }
    const QJsonObject root = doc.object();
    // Any top-level key other than these two is an error, so a misspelled "flashMS" is reported
    // rather than silently ignored.
    for (const QString &k : root.keys()) {
        if (k != "devices" && k != "flashMs") {
            if (error)
                *error = QString("unknown field \"%1\"").arg(k);
            return false;
        }
    }
    // A missing "devices" key also fails here, because an absent value is not an array.
    if (!root.value("devices").isArray()) {
        if (error)
            *error = "\"devices\" must be an array";
        return false;
    }
    const QJsonArray list = root.value("devices").toArray();
    if (list.size() > 32) {
        if (error)
            *error = "more than 32 devices";
        return false;
    }
    // 3000 ms applies when "flashMs" is absent. A present value must be 0..600000, as a number or
    // as text.
    int flashMs = 3000;
    {
        FieldReader r{root, "scenario", error};
        long long n = 0;
        if (r.number("flashMs", 0, 600000, &n))
            flashMs = static_cast<int>(n);
        if (r.failed)
            return false;
    }
    // Read once per parse. Every device starts from these values before its own fields override
    // them.
    const CatalogueDefaults cat = catalogueDefaults();
    // Receivers and mice accept different field sets. A mouse takes "cable" where a receiver takes
    // "plugged", and only receivers take "kind", "longRange", "ledInfo" and "pairing". A field of
    // the other type is an "unknown field" error.
    static const QStringList receiverKeys = {
        "id",        "type",    "kind",          "vid",          "pid",         "cid",
        "mid",       "version", "receiverId",    "plugged",      "bootMode",    "idAnswersAfter",
        "longRange", "ledInfo", "answerNothing", "rejectWrites", "failFlashAt", "pairing"};
    static const QStringList mouseKeys = {"id",           "type",        "pairedTo",  "cable",          "vid",
                                          "pid",          "cid",         "mid",       "version",        "online",
                                          "battery",      "charging",    "bootMode",  "idAnswersAfter", "answerNothing",
                                          "rejectWrites", "failFlashAt", "receiverId"};
    // Ids are limited to ASCII letters, digits, '_' and '-', with a length of 1..40. They appear
    // in error texts and are looked up by the control functions.
    auto validId = [](const QString &id) {
        if (id.isEmpty() || id.size() > 40)
            return false;
        for (const QChar c : id) {
            const ushort u = c.unicode();
            if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-'))
                return false;
        }
        return true;
    };

    std::vector<SimDevice> devices;
    for (int i = 0; i < list.size(); ++i) {
        if (!list.at(i).isObject()) {
            if (error)
                *error = QString("device %1 is not an object").arg(i);
            return false;
        }
        const QJsonObject o = list.at(i).toObject();
        SimDevice d;
        // The type is read before anything else because it selects the allowed keys and the
        // defaults.
        const QString type = o.value("type").toString();
        if (type == "receiver")
            d.type = SimDevice::Receiver;
        else if (type == "mouse")
            d.type = SimDevice::Mouse;
        else {
            if (error)
                *error = QString("device %1: \"type\" must be \"receiver\" or \"mouse\"").arg(i);
            return false;
        }
        // A missing id becomes "device<n>" counted from 1, while error messages count devices from
        // 0. The third entry, for example, is "device 2" in errors but gets the id "device3".
        d.id = o.contains("id") ? o.value("id").toString() : QString("device%1").arg(i + 1);
        if (!validId(d.id)) {
            if (error)
                *error = QString("device %1: \"id\" must be 1 to 40 letters, digits, '_' or '-'").arg(i);
            return false;
        }
        // Compared only against earlier entries, so the second of two equal ids is the one
        // reported.
        for (const SimDevice &other : devices) {
            if (other.id == d.id) {
                if (error)
                    *error = QString("device %1: id \"%2\" is used twice").arg(i).arg(d.id);
                return false;
            }
        }
        const QStringList &allowed = d.type == SimDevice::Receiver ? receiverKeys : mouseKeys;
        for (const QString &k : o.keys()) {
            if (!allowed.contains(k)) {
                if (error)
                    *error = QString("device \"%1\": unknown field \"%2\"").arg(d.id, k);
                return false;
            }
        }
        FieldReader r{o, QString("device \"%1\"").arg(d.id), error};
        long long n = 0;
        bool b = false;
        // Catalogue values go in first so that the explicit "vid", "cid" and "mid" read further
        // down can override them.
        d.cid = cat.cid;
        d.mid = cat.mid;
        d.vid = cat.vid;
        if (d.type == SimDevice::Receiver) {
            d.kind = 1;
            // The range 1..8 is checked first, then only the powers 1, 2, 4 and 8 are accepted. A
            // value of 3 records a failure that stops the device at the check after all fields.
            if (r.number("kind", 1, 8, &n)) {
                if (n != 1 && n != 2 && n != 4 && n != 8)
                    r.fail("\"kind\" must be 1, 2, 4 or 8");
                d.kind = static_cast<int>(n);
            }
            // Maps kind 1/2/4/8 to index 0/1/2/3. For example, kind 4 takes the Wireless4 PID. The
            // explicit "pid" read below still wins.
            const int kindIndex = d.kind == 1 ? 0 : d.kind == 2 ? 1 : d.kind == 4 ? 2 : 3;
            d.pid = cat.wirelessPid[kindIndex];
            d.version = 0x0105;
            d.rgb.ledInfoChoice = 1;
            d.bar = LedBarMode{1, 255, 255, 255, 7, 9, 1};
            if (r.number("longRange", 0, 1, &n))
                d.longRange = n != 0;
            if (r.number("ledInfo", 0, 3, &n))
                d.rgb.ledInfoChoice = static_cast<unsigned char>(n);
            if (r.flag("plugged", &b))
                d.plugged = b;
            if (r.flag("pairing", &b))
                d.pairOutcome = b;
        } else {
            // A mouse defaults to the USB PID, version 0x0102 and no cable. It becomes plugged
            // only through "cable": true.
            d.pid = cat.usbPid;
            d.version = 0x0102;
            d.plugged = false;
            // An absent "pairedTo" gives an empty name, which leaves the mouse unlinked. A
            // non-text value is an error.
            d.pairedTo = o.value("pairedTo").toString();
            if (o.contains("pairedTo") && !o.value("pairedTo").isString())
                r.fail("\"pairedTo\" must be a text");
            if (r.flag("cable", &b))
                d.plugged = b;
            if (r.flag("online", &b))
                d.awake = b;
            if (r.number("battery", 0, 100, &n))
                d.battery = static_cast<int>(n);
            if (r.flag("charging", &b))
                d.charging = b;
            // Every configuration slot of a new mouse starts with the factory record encoded as a
            // flash image.
            for (int s = 0; s < kConfigSlots; ++s)
                dump::recordToImage(dump::factoryRecord(), d.flash[s].data());
        }
        // These fields apply to both device types. They are read after the type-specific block so
        // that they override its PID and version.
        if (r.number("vid", 0, 0xFFFF, &n, true))
            d.vid = static_cast<std::uint16_t>(n);
        if (r.number("pid", 0, 0xFFFF, &n, true))
            d.pid = static_cast<std::uint16_t>(n);
        if (r.number("cid", 0, 255, &n))
            d.cid = static_cast<std::uint8_t>(n);
        if (r.number("mid", 0, 255, &n))
            d.mid = static_cast<std::uint8_t>(n);
        // explicitVersion and explicitBoot record that the scenario set these values, separately
        // from the values themselves.
        if (r.number("version", 0, 0xFFFF, &n)) {
            d.version = static_cast<std::uint16_t>(n);
            d.explicitVersion = true;
        }
        if (r.flag("bootMode", &b)) {
            d.bootMode = b;
            d.explicitBoot = true;
        }
        if (r.number("idAnswersAfter", 1, 1000, &n))
            d.idAnswersAfter = static_cast<int>(n);
        if (r.flag("answerNothing", &b))
            d.answerNothing = b;
        if (r.number("rejectWrites", 0, 1000000, &n))
            d.rejectWrites = static_cast<int>(n);
        if (r.number("failFlashAt", -1, 100, &n))
            d.failFlashAt = static_cast<int>(n);
        if (o.contains("receiverId")) {
            const QJsonValue v = o.value("receiverId");
            const QJsonArray a = v.toArray();
            // A value that is not an array converts to an empty array, so the loop below does
            // nothing and only the first failure is reported.
            if (!v.isArray() || a.size() != 3)
                r.fail("\"receiverId\" must be an array of three numbers");
            for (int k = 0; k < a.size() && k < 3 && !r.failed; ++k) {
                const double x = a.at(k).toDouble(-1);
                // Each item must be a JSON number (text is not accepted here) that is a whole
                // number from 0 to 255.
                if (!a.at(k).isDouble() || x < 0 || x > 255 || x != static_cast<int>(x))
                    r.fail("\"receiverId\" items must be numbers 0..255");
                else
                    d.receiverId[k] = static_cast<std::uint8_t>(x);
            }
        }
        // One check covers every field read above. The device is added only if none of them
        // failed.
        if (r.failed)
            return false;
        devices.push_back(d);
    }
    // Links between the devices.
    for (SimDevice &d : devices) {
        if (d.type != SimDevice::Mouse || d.pairedTo.isEmpty())
            continue;
        auto it = std::find_if(devices.begin(), devices.end(),
                               [&](const SimDevice &x) { return x.type == SimDevice::Receiver && x.id == d.pairedTo; });
        if (it == devices.end()) {
            if (error)
                *error = QString("device \"%1\": \"pairedTo\" names no receiver").arg(d.id);
            return false;
        }
        d.receiverId = it->receiverId;
    }
    // The outputs are written only on full success, so callers keep their previous devices when
    // parsing fails. Null outputs turn the call into a pure check.
    if (devicesOut)
        devicesOut->swap(devices);
    if (flashMsOut)
        *flashMsOut = flashMs;
    return true;
}

} // namespace sim
} // namespace hidusb
