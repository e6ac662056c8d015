/*
 * Holds every program text in per-language tables, filled from JSON language files, plus company
 * records from an XML file. loadTextCatalogue uses appendLanguage to make one empty slot per
 * language, marks each slot unread and reads only the current language. Every lookup goes through
 * catalogueLanguage, which reads a language's file the first time that language is asked for, so a
 * lookup can touch the disk. CatalogueReader walks a file with walkCatalogue, whose position
 * refers to the reader's own side and section fields, so a "mouse", "keyboard" or section key
 * stays in force for every later member. Strings land in section tables; arrays land in
 * option-list tables.
 */
#include "app/textcatalogue.h"
#include "platform/userpaths.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QXmlStreamReader>

// The language loadTextCatalogue reads at start and the lookups use by default; catalogueLanguage
// maps an index that has no slot to 0.
int languageIndex = 0;
LanguageTables languageTables;
// One record per finished company block of Net.xml; empty when that file cannot be read or has
// another root element.
QList<QStringList> companyInfo;

QStringList languageFileNames()
{
    // Position in this list is the language index: slot i of every table is filled from the i-th
    // file, and the list's size is the number of slots loadTextCatalogue makes.
    return {QStringLiteral("en.json"), QStringLiteral("zh-CN.json"), QStringLiteral("ru.json")};
}

QStringList mouseSectionNames()
{
    // These are also the keys walkCatalogue treats as section names on either side; a key outside
    // this list leaves the current section unchanged.
    return {QStringLiteral("AdvancedSettings"),
            QStringLiteral("Settings"),
            QStringLiteral("common"),
            QStringLiteral("home"),
            QStringLiteral("infoTips"),
            QStringLiteral("key"),
            QStringLiteral("light"),
            QStringLiteral("macro"),
            QStringLiteral("pair"),
            QStringLiteral("sensor"),
            QStringLiteral("update")};
}

QStringList keyboardSectionNames()
{
    // A text met on the keyboard side in a section outside this list has no table, and
    // CatalogueReader::walk drops it.
    return {QStringLiteral("Settings"), QStringLiteral("common"), QStringLiteral("key"),   QStringLiteral("light"),
            QStringLiteral("macro"),    QStringLiteral("pair"),   QStringLiteral("update")};
}

// Every mouse-side option list but "KeyOptions" and "receiverStatusList",
// which have tables of their own shape.
QStringList mouseOptionListNames()
{
    return {QStringLiteral("LightOffTimeOptions"),
            QStringLiteral("ReportRates"),
            QStringLiteral("InsertEventOptions"),
            QStringLiteral("dpiModeOptions"),
            QStringLiteral("tabsList"),
            QStringLiteral("ProfileOptions"),
            QStringLiteral("DPIEffectOptions"),
            QStringLiteral("LightModeOptions"),
            QStringLiteral("StatusDescriptionList"),
            QStringLiteral("receiverList"),
            QStringLiteral("LODOptions"),
            QStringLiteral("PerformanceOptions"),
            QStringLiteral("SensorModeOptions"),
            QStringLiteral("randomDelayList")};
}

namespace {

const QStringList &keyfunctionTypes()
{
    // Only "keyboardKeyfunctions" elements whose "type" field equals one of these texts get a
    // table; elements of any other type are dropped.
    static const QStringList types = {QStringLiteral("0x00"), QStringLiteral("0x01"), QStringLiteral("0x02"),
                                      QStringLiteral("0x03"), QStringLiteral("0x05"), QStringLiteral("0x06"),
                                      QStringLiteral("0x09"), QStringLiteral("0x0A")};
    return types;
}

const QString kKeyfunctions = QStringLiteral("keyboardKeyfunctions");

} // namespace

QStringList keyboardOptionListNames()
{
    QStringList names = {QStringLiteral("LightOffTimeOptions"), QStringLiteral("ReportRates"),
                         QStringLiteral("keyboardTabList"),     QStringLiteral("DisableList"),
                         QStringLiteral("FunctionList"),        QStringLiteral("modeList"),
                         QStringLiteral("InsertEventOptions")};
    // One table per type, named for example "keyboardKeyfunctions/0x01", so readOptionList can
    // route each element by its "type" field.
    for (const QString &type : keyfunctionTypes())
        names << kKeyfunctions + QLatin1Char('/') + type;
    return names;
}

void LanguageTables::clear()
{
    // Afterwards languageCount() is 0, so catalogueLanguage maps every index to 0 and the lookups
    // return empty texts until loadTextCatalogue makes slots again.
    mouseSections.clear();
    keyboardSections.clear();
    mouseOptions.clear();
    keyboardOptions.clear();
    keyOptions.clear();
    receiverStatus.clear();
    folder.clear();
    unread.clear();
}

void appendLanguage(LanguageTables &tables)
{
    // Each call adds one slot to every named table, so after n calls each vector has n entries and
    // slot i lines up with language i; the readers check the size before they write.
    for (const QString &name : mouseSectionNames())
        tables.mouseSections[name].append(TextTable());
    for (const QString &name : keyboardSectionNames())
        tables.keyboardSections[name].append(TextTable());
    for (const QString &name : mouseOptionListNames())
        tables.mouseOptions[name].append(TextTable());
    for (const QString &name : keyboardOptionListNames())
        tables.keyboardOptions[name].append(TextTable());
    tables.keyOptions.append(QMultiMap<QString, QString>());
    tables.receiverStatus.append(ReceiverStatusList());
}

// ---------------------------------------------------------------------------

CatalogueReader::CatalogueReader(LanguageTables &tables, int language) : m_tables(tables), m_language(language) {}

bool CatalogueReader::parseFile(const QString &path)
{
    // Reset first, so a failed read reports false even after an earlier parse succeeded.
    m_parseOk = false;
    QByteArray json;
    if (!readRegularFile(path, kOwnFileLimit, &json))
        return false;
    parseJson(json);
    return m_parseOk;
}

void CatalogueReader::parseJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Invalid JSON reports false and leaves the tables untouched.
    m_parseOk = error.error == QJsonParseError::NoError;
    if (!m_parseOk)
        return;
    if (doc.isObject())
        walk(doc.object(), QString());
    else if (doc.isArray())
        walk(doc.array(), QString());
}

void walkCatalogue(const QJsonValue &value, const QString &parentKey, CataloguePosition position,
                   const CatalogueMemberVisitor &onMember, const CatalogueArrayVisitor &onArray)
{
    // An array ends this branch: it goes whole to onArray under the key that holds it, and objects
    // inside it are not visited as members here.
    if (value.isArray()) {
        if (onArray)
            onArray(value.toArray(), parentKey);
        return;
    }
    if (!value.isObject())
        return;
    static const QStringList sections = mouseSectionNames();
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString key = it.key();
        // The side and section are set before onMember runs and before the walk descends, and they
        // are never undone, because position holds references. A later sibling, or a member met
        // after the walk leaves this object, still sees them. For example, in
        // {"mouse":{"home":{"OnRun":"x"}}} the text "OnRun" is read as mouse side, section home.
        // With ascending key order, "keyboard" is walked before "mouse".
        if (key == QLatin1String("keyboard"))
            position.mouse = false;
        else if (key == QLatin1String("mouse"))
            position.mouse = true;
        else if (sections.contains(key))
            position.section = key;
        // onMember also sees the side and section keys themselves, before their values are
        // descended.
        onMember(key, it.value());
        walkCatalogue(it.value(), key, position, onMember, onArray);
    }
}

void CatalogueReader::walk(const QJsonValue &value, const QString &parentKey)
{
    walkCatalogue(
        value, parentKey, {m_mouse, m_section},
        [this](const QString &key, const QJsonValue &member) {
            // Only non-empty strings are stored; numbers, booleans, objects and empty texts are
            // skipped here.
            if (!member.isString() || member.toString().isEmpty())
                return;
            // The side and section are the reader's fields, which walkCatalogue updates through
            // the position references before this runs. A section with no table on this side, or a
            // slot this language lacks, drops the text. A repeated key in one section replaces the
            // earlier text.
            auto &bySection = m_mouse ? m_tables.mouseSections : m_tables.keyboardSections;
            auto table = bySection.find(m_section);
            if (table != bySection.end() && m_language < table->size())
                (*table)[m_language].insert(key, member.toString());
        },
        [this](const QJsonArray &array, const QString &name) { readOptionList(array, name); });
}

void CatalogueReader::readOptionList(const QJsonArray &array, const QString &name)
{
    // Each object element adds one entry to this language's table for the list; non-object
    // elements are skipped, and nested "children" arrays are read into the same list.
    for (const QJsonValue &item : array) {
        if (!item.isObject())
            continue;
        const QJsonObject element = item.toObject();
        const auto asText = [&](const char *field) { return element.value(QLatin1String(field)).toString(); };
        // A missing or non-numeric field gives "0", so such elements share the key "0" and the
        // last one wins.
        const auto asNumber = [&](const char *field) {
            return QString::number(element.value(QLatin1String(field)).toInt());
        };

        if (m_mouse) {
            if (name == QLatin1String("KeyOptions")) {
                if (m_language < m_tables.keyOptions.size())
                    m_tables.keyOptions[m_language].insert(asText("value"), asText("label"));
            } else if (name == QLatin1String("receiverStatusList")) {
                if (m_language < m_tables.receiverStatus.size())
                    m_tables.receiverStatus[m_language].append(qMakePair(asText("option"), asText("info")));
            } else {
                auto table = m_tables.mouseOptions.find(name);
                if (table != m_tables.mouseOptions.end() && m_language < table->size()) {
                    QString key;
                    // Keys per list: InsertEventOptions by its numeric "command",
                    // StatusDescriptionList by its "value" text, and every other list by "value"
                    // as a number. For example, {"value":125,"option":"125 Hz"} in ReportRates
                    // maps "125" to "125 Hz".
                    if (name == QLatin1String("InsertEventOptions"))
                        key = asNumber("command");
                    else if (name == QLatin1String("StatusDescriptionList"))
                        key = asText("value");
                    else
                        key = asNumber("value");
                    (*table)[m_language].insert(key, asText("option"));
                }
            }
        } else {
            if (name == kKeyfunctions) {
                const QString type = asText("type");
                if (keyfunctionTypes().contains(type)) {
                    // A type in keyfunctionTypes has a table once appendLanguage has run;
                    // otherwise operator[] adds an empty vector, and the size check skips the
                    // insert.
                    auto &table = m_tables.keyboardOptions[kKeyfunctions + QLatin1Char('/') + type];
                    if (m_language < table.size())
                        table[m_language].insert(asText("value"), asText("label"));
                }
            } else if (!name.contains(QLatin1Char('/'))) {
                auto table = m_tables.keyboardOptions.find(name);
                if (table != m_tables.keyboardOptions.end() && m_language < table->size()) {
                    const QString key =
                        name == QLatin1String("InsertEventOptions") ? asNumber("command") : asNumber("value");
                    (*table)[m_language].insert(key, asText("option"));
                }
            }
        }

        // Children are read under the same list name and side, at any depth.
        const QJsonValue children = element.value(QLatin1String("children"));
        if (children.isArray())
            readOptionList(children.toArray(), name);
    }
}

// ---------------------------------------------------------------------------

namespace {

void readCompanyRecord(QXmlStreamReader &xml, QList<QStringList> &out)
{
    // Texts build up until a CompanyWeben element closes the record; a record still open when the
    // block ends is dropped.
    QStringList record;
    while (xml.readNextStartElement()) {
        const QStringRef name = xml.name();
        if (name == QLatin1String("CompanyName") || name == QLatin1String("CompanyNameCn")
            || name == QLatin1String("CompanyWebcn") || name == QLatin1String("CompanyWeben")) {
            const bool closes = name == QLatin1String("CompanyWeben");
            // IncludeChildElements takes the text of nested markup as well, instead of raising a
            // reader error.
            record << xml.readElementText(QXmlStreamReader::IncludeChildElements);
            // Each block is a record of its own; carrying the texts of the
            // blocks before it into the next one would make a long file cost
            // memory with the square of its size.
            if (closes) {
                out << record;
                record.clear();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
}

void readProfile(QXmlStreamReader &xml, QList<QStringList> &out)
{
    while (xml.readNextStartElement()) {
        // Only English blocks give records; several may appear, and each adds its records in
        // order.
        if (xml.name() == QLatin1String("English"))
            readCompanyRecord(xml, out);
        else
            xml.skipCurrentElement(); // "InportFail", "NewVer", ... and unknown ones
    }
}

} // namespace

QList<QStringList> readNetProfile(const QString &path)
{
    QList<QStringList> out;
    QByteArray bytes;
    if (!readRegularFile(path, kOwnFileLimit, &bytes))
        return out;
    QXmlStreamReader xml(bytes);
    // A read error or an unknown root element stops the loop; records already collected are still
    // returned.
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("Profile"))
            readProfile(xml, out);
        else
            xml.raiseError(QObject::tr("Not a labels file"));
    }
    return out;
}

// ---------------------------------------------------------------------------

namespace {

// Reads the file of `language` if loadTextCatalogue left it for later.
void readLanguage(int language)
{
    LanguageTables &t = languageTables;
    // Out-of-range languages, languages already read and hand-filled languages with no unread
    // entry are left alone.
    if (language < 0 || language >= t.unread.size() || !t.unread.at(language))
        return;
    // Marked read before parsing, so a failing file is tried only once and later lookups do not
    // retry it.
    t.unread[language] = false;
    CatalogueReader reader(t, language);
    // English (0) has nothing to fall back on: if its file fails, its slot stays empty and every
    // English lookup yields an empty text.
    if (reader.parseFile(t.folder + languageFileNames().at(language)) || language == 0)
        return;
    // A missing or broken translation shows English rather than blank
    // labels.
    readLanguage(0);
    // Replaces this language's whole slot with English; parseFile stores nothing when it fails, so
    // no text of the failed file is lost.
    for (auto &v : t.mouseSections)
        v[language] = v[0];
    for (auto &v : t.keyboardSections)
        v[language] = v[0];
    for (auto &v : t.mouseOptions)
        v[language] = v[0];
    for (auto &v : t.keyboardOptions)
        v[language] = v[0];
    t.keyOptions[language] = t.keyOptions[0];
    t.receiverStatus[language] = t.receiverStatus[0];
}

} // namespace

void loadTextCatalogue(const QString &appDir)
{
    languageTables.clear();
    // Stored because every language but the current one is read later from here, by readLanguage.
    languageTables.folder = appDir + QStringLiteral("/Language/");
    const int languages = languageFileNames().size();
    for (int language = 0; language < languages; ++language) {
        appendLanguage(languageTables);
        languageTables.unread.append(true);
    }
    // The language the start shows; English only if that one's file fails.
    catalogueLanguage(languageIndex);
    companyInfo = readNetProfile(languageTables.folder + QStringLiteral("Net.xml"));
}

void loadTextCatalogue()
{
    loadTextCatalogue(QCoreApplication::applicationDirPath());
}

int catalogueLanguage(int language)
{
    // With three slots, for example, 5 or -1 becomes 0; with no slots, before loadTextCatalogue or
    // after clear, every index becomes 0.
    const int index = language >= 0 && language < languageTables.languageCount() ? language : 0;
    readLanguage(index);
    return index;
}

bool catalogueLanguageRead(int language)
{
    // value(language, false) makes a language without an unread entry count as read.
    return language >= 0 && language < languageTables.languageCount() && !languageTables.unread.value(language, false);
}

namespace {

QString lookup(const QHash<QString, QVector<TextTable>> &tables, const QString &name, const QString &key, int language)
{
    // May read a language file as a side effect, the first time that language is asked for.
    const int index = catalogueLanguage(language);
    const auto it = tables.constFind(name);
    if (it == tables.cend() || it->isEmpty())
        return QString();
    // A table with fewer slots than the language count, as in tables filled by hand, falls back to
    // slot 0.
    return it->at(index < it->size() ? index : 0).value(key);
}

} // namespace

QString catalogueText(const QString &section, const QString &key, int language)
{
    return lookup(languageTables.mouseSections, section, key, language);
}

QString catalogueOption(const QString &list, const QString &key, int language)
{
    return lookup(languageTables.mouseOptions, list, key, language);
}

QStringList catalogueKeyOptions(const QString &key, int language)
{
    // With no slots, catalogueLanguage still returns 0, and at(0) would then be out of range.
    if (languageTables.keyOptions.isEmpty())
        return {};
    return languageTables.keyOptions.at(catalogueLanguage(language)).values(key);
}

ReceiverStatusList catalogueReceiverStatus(int language)
{
    if (languageTables.receiverStatus.isEmpty())
        return {};
    return languageTables.receiverStatus.at(catalogueLanguage(language));
}

QString keyboardText(const QString &section, const QString &key, int language)
{
    return lookup(languageTables.keyboardSections, section, key, language);
}

QString keyboardOption(const QString &list, const QString &key, int language)
{
    return lookup(languageTables.keyboardOptions, list, key, language);
}
