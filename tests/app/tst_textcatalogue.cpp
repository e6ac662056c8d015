/*
 * Tests the text catalogue: JSON language files read into LanguageTables, the Net.xml company
 * profile, and the lookups by language index. readJson makes a one-language table and fills
 * language 0 from a JSON text. text and storedTexts read that language back, and missing levels
 * read as empty. loadTextCatalogue reads every language from a folder into the globals
 * languageTables and companyInfo and falls back to English where a language's file cannot be read.
 * The lookup functions map any index outside the loaded languages to language 0.
 */
#include "app/textcatalogue.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// JSON fixtures are written with single quotes for readability.
QByteArray J(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

// appendLanguage adds one empty language, and the reader fills it as language 0; parseJson's
// result is ignored, so broken input just leaves the tables empty.
LanguageTables readJson(const QByteArray &json)
{
    LanguageTables tables;
    appendLanguage(tables);
    CatalogueReader reader(tables, 0);
    reader.parseJson(json);
    return tables;
}

// value() on each level gives an empty default when a section, language or key is missing, so any
// gap reads as an empty text.
QString text(const LanguageTables &t, const char *section, const char *key, bool mouse = true)
{
    const auto &sections = mouse ? t.mouseSections : t.keyboardSections;
    return sections.value(QString::fromLatin1(section)).value(0).value(QString::fromLatin1(key));
}

// Counts the texts of language 0 over every section on both sides; option tables are not included.
int storedTexts(const LanguageTables &t)
{
    int n = 0;
    for (const auto &v : t.mouseSections)
        n += v.value(0).size();
    for (const auto &v : t.keyboardSections)
        n += v.value(0).size();
    return n;
}

void writeFile(const QString &path, const QByteArray &content)
{
    // Creates the Language subfolder the loader expects before writing into it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // On failure QVERIFY returns only from this helper, not from the test that called it.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

class TestTextCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void sections_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("stored");

        const QByteArray home = J("{'mouse':{'home':{'OpenMain':'Open','Exit':'Quit'}}}");
        QTest::newRow("home under mouse: first") << home << "home"
                                                 << "OpenMain"
                                                 << "Open" << 2;
        QTest::newRow("home under mouse: second") << home << "home"
                                                  << "Exit"
                                                  << "Quit" << 2;
        // On the keyboard side "home" is not kept at all, while its "update" section is, as the
        // last row shows.
        QTest::newRow("home under keyboard stores nothing")
            << QByteArray(J("{'keyboard':{'home':{'OpenMain':'Open','Exit':'Quit'}}}")) << "home"
            << "OpenMain"
            << "" << 0;
        // "sensor" < "zzz" in key order: the later string at the mouse level
        // still lands in "sensor", as does the nested one.
        const QByteArray nested = J("{'mouse':{'sensor':{'inner':{'Deep':'deep text'}},'zzz':'late text'}}");
        // A string nested below a section still counts for that section.
        QTest::newRow("nested string carries the section") << nested << "sensor"
                                                           << "Deep"
                                                           << "deep text" << 2;
        // The walker keeps the current section, so "zzz", visited after "sensor", is stored there
        // instead of being dropped.
        QTest::newRow("later string keeps the section") << nested << "sensor"
                                                        << "zzz"
                                                        << "late text" << 2;
        // Members are visited sorted: "Settings" < "common" (upper case
        // first), whatever the order in the file.
        const QByteArray sorted = J("{'mouse':{'common':{'OK':'Fine'},'Settings':{'DialogRestore':'Restore?'}}}");
        QTest::newRow("sorted visit: common") << sorted << "common"
                                              << "OK"
                                              << "Fine" << 2;
        QTest::newRow("sorted visit: Settings") << sorted << "Settings"
                                                << "DialogRestore"
                                                << "Restore?" << 2;
        // The empty "OnRun" is skipped and only "Exit" counts, so stored is 1.
        QTest::newRow("empty string not stored")
            << QByteArray(J("{'mouse':{'home':{'OnRun':'','Exit':'x'}}}")) << "home"
            << "OnRun"
            << "" << 1;
        QTest::newRow("string before any section is dropped") << QByteArray(J("{'mouse':{'Alone':'x'}}")) << "home"
                                                              << "Alone"
                                                              << "" << 0;
        QTest::newRow("non-string members ignored")
            << QByteArray(J("{'mouse':{'home':{'N':1,'B':true,'Z':null}}}")) << "home"
            << "N"
            << "" << 0;
        // Each side keeps its own "update" texts, so two are stored; text() reads the mouse side.
        QTest::newRow("keyboard update section")
            << QByteArray(J("{'keyboard':{'update':{'Title':'kb'}},'mouse':{'update':{'Title':'ms'}}}")) << "update"
            << "Title"
            << "ms" << 2;
    }

    void sections()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QFETCH(int, stored);
        const LanguageTables t = readJson(json);
        // qPrintable's temporaries live to the end of the call, which is all text() needs.
        QCOMPARE(text(t, qPrintable(section), qPrintable(key)), expected);
        QCOMPARE(storedTexts(t), stored);
    }

    void keyboardSideKeepsItsOwnTexts()
    {
        const LanguageTables t =
            readJson(J("{'keyboard':{'update':{'Title':'kb'}},'mouse':{'update':{'Title':'ms'}}}"));
        QCOMPARE(text(t, "update", "Title", false), QStringLiteral("kb"));
        QCOMPARE(text(t, "update", "Title", true), QStringLiteral("ms"));
    }

    // Option lists are keyed by each entry's "value" as text, and children are added to the same
    // table. Entries that are not objects are skipped, and a string "value" in ReportRates reads
    // as 0. KeyOptions keep string values and read numeric ones as "". Some lists use other
    // fields: "command", or "option" and "info" pairs.
    void optionLists()
    {
        const LanguageTables t =
            readJson(J("{'mouse':{'sensor':{"
                       "'ReportRates':[{'value':1,'option':'125Hz'},"
                       "{'value':2,'option':'250Hz','children':[{'value':4,'option':'500Hz'}]},"
                       "'not an object',"
                       "{'value':'8','option':'string value reads as 0'}],"
                       "'KeyOptions':[{'value':'1','label':'Left'},{'value':'1','label':'Left "
                       "again'},{'value':2,'label':'number'}],"
                       "'StatusDescriptionList':[{'value':'A1','option':'text key'}],"
                       "'InsertEventOptions':[{'command':3,'option':'Delay'}],"
                       "'receiverStatusList':[{'option':'On','info':'lit'},{'option':'Off','info':'dark'}],"
                       "'UnknownList':[{'value':9,'option':'x','children':[{'value':10,'option':'y'}]}]"
                       "}}}"));
        const TextTable rates = t.mouseOptions.value("ReportRates").value(0);
        QCOMPARE(rates.value("1"), QStringLiteral("125Hz"));
        QCOMPARE(rates.value("2"), QStringLiteral("250Hz"));
        QCOMPARE(rates.value("4"), QStringLiteral("500Hz"));
        QCOMPARE(rates.value("0"), QStringLiteral("string value reads as 0"));
        // The four keys are "1", "2", the child's "4" and "0" from the string value.
        QCOMPARE(rates.size(), 4);

        // Several texts per key, newest first; a numeric "value" reads as "".
        QCOMPARE(t.keyOptions.value(0).values("1"), (QStringList{"Left again", "Left"}));
        QCOMPARE(t.keyOptions.value(0).values(""), QStringList{"number"});

        QCOMPARE(t.mouseOptions.value("StatusDescriptionList").value(0).value("A1"), QStringLiteral("text key"));
        QCOMPARE(t.mouseOptions.value("InsertEventOptions").value(0).value("3"), QStringLiteral("Delay"));
        const ReceiverStatusList status = t.receiverStatus.value(0);
        QCOMPARE(status.size(), 2);
        // Receiver status keeps its pairs in file order; index 1 is the second entry.
        QCOMPARE(status.at(1), qMakePair(QStringLiteral("Off"), QStringLiteral("dark")));
        // Option texts never land in the text sections.
        QCOMPARE(storedTexts(t), 0);
    }

    // Keyboard key functions are split into one table per "type", named
    // "keyboardKeyfunctions/<type>". The 0x04 entry lands in no table, so the total across all
    // keyboard tables is 3: A, B and the modeList entry.
    void keyboardOptionLists()
    {
        const LanguageTables t = readJson(J("{'keyboard':{'keyboardKeyfunctions':["
                                            "{'type':'0x01','value':'A','label':'Key A'},"
                                            "{'type':'0x0A','value':'B','label':'Key B'},"
                                            "{'type':'0x04','value':'C','label':'not stored'}],"
                                            "'modeList':[{'value':2,'option':'Mode two'}]}}"));
        QCOMPARE(t.keyboardOptions.value("keyboardKeyfunctions/0x01").value(0).value("A"), QStringLiteral("Key A"));
        QCOMPARE(t.keyboardOptions.value("keyboardKeyfunctions/0x0A").value(0).value("B"), QStringLiteral("Key B"));
        int all = 0;
        for (const auto &v : t.keyboardOptions)
            all += v.value(0).size();
        QCOMPARE(all, 3);
        QCOMPARE(t.keyboardOptions.value("modeList").value(0).value("2"), QStringLiteral("Mode two"));
        // The same list name on the mouse side has no table.
        QVERIFY(!t.mouseOptions.contains("modeList"));
    }

    void brokenFilesReadNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << QByteArray(J("{'mouse':{'home':{'Exit':'Qu"));
        // The explicit length keeps the NUL byte and everything after it.
        QTest::newRow("garbage") << QByteArray("\x00\xff\xfe garbage", 12);
        QTest::newRow("scalar root") << QByteArray("\"text\"");
        // Far deeper than any catalogue: refused by the parser, no stack
        // exhaustion in the walker.
        QTest::newRow("deeply nested") << (QByteArray("{\"mouse\":") + QByteArray(100000, '[') + QByteArray(100000, ']')
                                           + "}");
    }

    void brokenFilesReadNothing()
    {
        QFETCH(QByteArray, content);
        const LanguageTables t = readJson(content);
        QCOMPARE(storedTexts(t), 0);
    }

    // 20000 keys, each with a 100-character text, make over 2 MB of JSON; with "Last" every one of
    // the 20001 texts must be stored.
    void largeCatalogueReadsWhole()
    {
        QByteArray json = "{'mouse':{'home':{";
        for (int i = 0; i < 20000; ++i)
            json += "'K" + QByteArray::number(i) + "':'" + QByteArray(100, 'x') + "',";
        json += "'Last':'end'}}}";
        const LanguageTables t = readJson(J(json.constData()));
        QCOMPARE(storedTexts(t), 20001);
        QCOMPARE(text(t, "home", "Last"), QStringLiteral("end"));
    }

    // A record holds CompanyName, CompanyNameCn, CompanyWebcn and CompanyWeben in that order.
    // Records are read only from English elements directly under a Profile root. Unknown elements,
    // and anything inside them, are skipped. Missing fields are left out of the list, and a record
    // without CompanyWeben is not kept.
    void netProfile_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("records");
        QTest::addColumn<QStringList>("first");
        const QByteArray english = "<English><CompanyName>Maker</CompanyName><CompanyNameCn>CN</CompanyNameCn>"
                                   "<CompanyWebcn>https://cn.example</CompanyWebcn>"
                                   "<CompanyWeben>https://www.example</CompanyWeben></English>";
        const QStringList full{"Maker", "CN", "https://cn.example", "https://www.example"};
        QTest::newRow("plain profile") << QByteArray("<Profile>" + english + "<NewVer>x</NewVer></Profile>") << 1
                                       << full;
        QTest::newRow("wrong root is ignored") << QByteArray("<Labels>" + english + "</Labels>") << 0 << QStringList();
        QTest::newRow("unknown elements skipped however deep")
            << QByteArray("<Profile><Other><English><CompanyWeben>no</CompanyWeben></English></Other>"
                          "<InportFail>a<b/></InportFail>"
                          + english + "</Profile>")
            << 1 << full;
        QTest::newRow("unknown child of the record skipped")
            << QByteArray("<Profile><English><Logo>x</Logo><CompanyName>M</CompanyName>"
                          "<CompanyWeben>w</CompanyWeben></English></Profile>")
            << 1 << QStringList{"M", "w"};
        QTest::newRow("record without web address")
            << QByteArray("<Profile><English><CompanyName>M</CompanyName></English></Profile>") << 0 << QStringList();
        QTest::newRow("malformed") << QByteArray("<Profile><English>") << 0 << QStringList();
    }

    void netProfile()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, records);
        QFETCH(QStringList, first);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/Net.xml");
        writeFile(path, xml);
        const QList<QStringList> info = readNetProfile(path);
        QCOMPARE(info.size(), records);
        if (records > 0)
            QCOMPARE(info.first(), first);
    }

    // Every block is a record of its own, so a long file costs memory in
    // proportion to its size.
    void netProfileBlocksAreSeparateRecords()
    {
        QByteArray xml = "<Profile><English>";
        const int blocks = 3000;
        // Each block repeats the four fields with its own number, so the first and last records
        // show that the blocks stay separate and in file order.
        for (int i = 0; i < blocks; ++i)
            xml += QStringLiteral("<CompanyName>M%1</CompanyName><CompanyNameCn>C</CompanyNameCn>"
                                  "<CompanyWebcn>c</CompanyWebcn><CompanyWeben>w%1</CompanyWeben>")
                       .arg(i)
                       .toUtf8();
        xml += "</English></Profile>";
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/Net.xml");
        writeFile(path, xml);
        const QList<QStringList> info = readNetProfile(path);
        QCOMPARE(info.size(), blocks);
        QCOMPARE(info.first(), QStringList({"M0", "C", "c", "w0"}));
        QCOMPARE(info.last(),
                 QStringList({QStringLiteral("M%1").arg(blocks - 1), "C", "c", QStringLiteral("w%1").arg(blocks - 1)}));
    }

    void loadsAllThreeLanguages()
    {
        QTemporaryDir dir;
        // Only English has "OnlyEn", which shows whether another language fills its gaps from
        // English.
        writeFile(dir.path() + "/Language/en.json", J("{'mouse':{'home':{'Exit':'Exit','OnlyEn':'en'}}}"));
        writeFile(dir.path() + "/Language/zh-CN.json",
                  QString::fromUtf8(J("{'mouse':{'home':{'Exit':'退出'}}}")).toUtf8());
        // Russian missing: English stands in rather than blank labels.
        writeFile(dir.path() + "/Language/Net.xml",
                  "<Profile><English><CompanyName>M</CompanyName><CompanyWeben>w</CompanyWeben></English></Profile>");
        loadTextCatalogue(dir.path());

        QCOMPARE(languageTables.languageCount(), 3);
        // The file names map to indexes: en.json is 0, zh-CN.json 1 and ru.json 2; three languages
        // are counted even with the Russian file absent.
        QCOMPARE(catalogueText("home", "Exit", 0), QStringLiteral("Exit"));
        QCOMPARE(catalogueText("home", "Exit", 1), QString::fromUtf8("退出"));
        QCOMPARE(catalogueText("home", "OnlyEn", 1), QString()); // a loaded language keeps its gaps
        QCOMPARE(catalogueText("home", "Exit", 2), QStringLiteral("Exit"));
        // Indexes past the loaded languages read language 0.
        QCOMPARE(catalogueText("home", "Exit", 3), QStringLiteral("Exit"));
        QCOMPARE(catalogueText("home", "Exit", -1), QStringLiteral("Exit"));
        // catalogueLanguage maps an index outside the loaded languages to 0 and keeps a valid one.
        QCOMPARE(catalogueLanguage(7), 0);
        QCOMPARE(catalogueLanguage(2), 2);
        // Missing keys, sections and lists are empty texts.
        QCOMPARE(catalogueText("home", "NoSuchKey", 0), QString());
        QCOMPARE(catalogueText("NoSection", "Exit", 0), QString());
        QCOMPARE(catalogueOption("ReportRates", "1", 0), QString());
        QCOMPARE(catalogueOption("NoList", "1", 2), QString());
        // Index 9 reads language 0, which has no KeyOptions, so the list is empty.
        QCOMPARE(catalogueKeyOptions("1", 9), QStringList());
        // Net.xml in the same Language folder gives one company record.
        QCOMPARE(companyInfo.size(), 1);

        // A reload replaces, it does not append.
        loadTextCatalogue(dir.path());
        QCOMPARE(languageTables.languageCount(), 3);
    }

    // Each row compares a language asked for after the start with the same language loaded at the
    // start, for a sound, missing, broken or folder-shaped Russian file.
    void languageAskedAfterTheStart_data()
    {
        QTest::addColumn<QString>("russianFile"); // "sound", "missing", "broken" or "folder"
        QTest::addColumn<int>("shown");           // the language the start shows
        QTest::addColumn<int>("asked");           // the language asked for after it
        QTest::addColumn<QString>("exit");        // its "Exit" text

        QTest::newRow("Chinese after English") << "sound" << 0 << 1 << QString::fromUtf8("退出");
        QTest::newRow("Russian after Chinese") << "sound" << 1 << 2 << QString::fromUtf8("Выход");
        QTest::newRow("English after Russian") << "sound" << 2 << 0 << "Exit";
        QTest::newRow("missing Russian after English") << "missing" << 0 << 2 << "Exit";
        // English is not read yet when the Russian file turns out broken.
        QTest::newRow("broken Russian after Chinese") << "broken" << 1 << 2 << "Exit";
        QTest::newRow("a folder for Russian after Chinese") << "folder" << 1 << 2 << "Exit";
        // Russian is shown from the start but cannot be read, so English takes its place at once.
        QTest::newRow("broken Russian at the start") << "broken" << 2 << 2 << "Exit";
    }

    // A start reads the language it shows; a language asked for later (the
    // user's choice, a test measuring every language) gives what it would
    // have given at the start: its own texts, or all of English's where its
    // file cannot be read.
    void languageAskedAfterTheStart()
    {
        QFETCH(QString, russianFile);
        QFETCH(int, shown);
        QFETCH(int, asked);
        QFETCH(QString, exit);
        QTemporaryDir dir;
        const QString folder = dir.path() + "/Language/";
        writeFile(folder + "en.json", J("{'mouse':{'home':{'Exit':'Exit','OnlyEn':'en'},"
                                        "'KeyOptions':[{'value':'1','label':'Left'}],"
                                        "'receiverStatusList':[{'option':'On','info':'lit'}]}}"));
        writeFile(folder + "zh-CN.json",
                  J("{'mouse':{'home':{'Exit':'退出'},'KeyOptions':[{'value':'1','label':'左键'}]}}"));
        if (russianFile == "sound")
            writeFile(folder + "ru.json",
                      J("{'mouse':{'home':{'Exit':'Выход'},'KeyOptions':[{'value':'1','label':'Левая'}]}}"));
        else if (russianFile == "broken")
            writeFile(folder + "ru.json", J("{'mouse':{'home':{'Exit':'Выход'}"));
        else if (russianFile == "folder")
            QVERIFY(QDir().mkpath(folder + "ru.json"));

        // Collects the asked language's Exit and OnlyEn texts, key options and receiver status
        // into one list, so one comparison covers all of them.
        const auto texts = [asked] {
            QStringList all = {catalogueText("home", "Exit", asked), catalogueText("home", "OnlyEn", asked)};
            all << catalogueKeyOptions("1", asked);
            for (const auto &status : catalogueReceiverStatus(asked))
                all << status.first + '=' + status.second;
            return all;
        };
        // The first load, with the asked language shown, gives the reference texts; the second
        // shows another language and then asks for it.
        languageIndex = asked;
        loadTextCatalogue(dir.path());
        const QStringList atTheStart = texts();
        languageIndex = shown;
        loadTextCatalogue(dir.path());
        const QStringList later = texts();
        // Reset before the comparisons, so a failure does not leave the global index set for later
        // tests.
        languageIndex = 0;

        QCOMPARE(later.value(0), exit);
        QCOMPARE(later, atTheStart);
    }

    void lookupsBeforeLoadingAreEmpty()
    {
        // Leaves no languages loaded; every lookup must then give an empty result for any index.
        languageTables.clear();
        QCOMPARE(catalogueText("home", "Exit", 0), QString());
        QCOMPARE(catalogueText("home", "Exit", 2), QString());
        QCOMPARE(catalogueKeyOptions("1", 1), QStringList());
        QVERIFY(catalogueReceiverStatus(1).isEmpty());
    }
};

// Expands to a main function that needs no GUI application object.
VELMORAX_TEST_GUILESS_MAIN(TestTextCatalogue)
#include "tst_textcatalogue.moc"
