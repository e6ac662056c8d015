// Macro files: the name check, the folder listing, reading (line ends,
// malformed lines, unknown codes, damaged and oversized files), the exact
// text written, and the file operations with their results.

#include "app/macrokeynames.h"
#include "app/macrostore.h"
#include "platform/hidusb/hidusb.h"
#include "support/filesizelimit.h"
#include "support/testmain.h"

#include <algorithm>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// These registrations let NameProblem and event lists be data columns and be read with QFETCH.
Q_DECLARE_METATYPE(MacroStore::NameProblem)
Q_DECLARE_METATYPE(QVector<MacroEvent>)

namespace {

using MacroStore::NameProblem;

// A failed open records the failure with the path and returns from this helper only. The calling
// test then goes on to its own checks.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

// A file that cannot be opened reads as "<missing>", so it never compares equal to the expected
// contents.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// These are shorthands for rows: a key press or release of a kind and code, and a pause in
// milliseconds.
MacroEvent press(int kind, int code)
{
    return MacroEvent::key(kind, code, true);
}
MacroEvent release(int kind, int code)
{
    return MacroEvent::key(kind, code, false);
}
MacroEvent pause(quint32 ms)
{
    return MacroEvent::delay(ms);
}

// Event lists are printed compactly for failed comparisons. A pause prints as "10ms " and a key as
// P or R, the kind, a colon and the code in hex; for example, press(1, 0x04) gives "P1:4 ".
char *describe(const QVector<MacroEvent> &events)
{
    QByteArray text;
    for (const MacroEvent &e : events) {
        if (e.isDelay())
            text += QByteArray::number(e.delayMs) + "ms ";
        else
            text += (e.type == MacroEvent::Press ? "P" : "R") + QByteArray::number(e.kind) + ":"
                    + QByteArray::number(e.code, 16) + " ";
    }
    // QTest frees the text it gets with delete[], so the text is handed over as a qstrdup copy.
    return qstrdup(text.constData());
}

} // namespace

namespace QTest {
// With this, a failed QCOMPARE on event lists shows both lists through describe.
template <>
char *toString(const QVector<MacroEvent> &events)
{
    return describe(events);
}
} // namespace QTest

class MacroStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void nameCheck_data();
    void nameCheck();
    void cutToUtf8Bytes_data();
    void cutToUtf8Bytes();
    void listingTakesIniFilesOnly();
    void repeatModeLine_data();
    void repeatModeLine();
    void parseLines_data();
    void parseLines();
    void emptyFileHasNoModeLine();
    void formatIsExact_data();
    void formatIsExact();
    void roundTripIsByteForByte();
    void damagedFilesAreReadSafely();
    void oversizedFileIsRefused();
    void neverWritesWhatLoadRefuses_data();
    void neverWritesWhatLoadRefuses();
    void unsafeNamesMakeNoFile_data();
    void unsafeNamesMakeNoFile();
    void renameReportsWhatHappened();
    void removeReportsWhatHappened();
    void appendAddsToExistingFileOnly();
    void failedSaveKeepsOldFile();
    void recordFromEvents();
    void recordBoundsAndName();
    void recordCutHoldsNoKey_data();
    void recordCutHoldsNoKey();
    void eventsFromRecord();
};

// Length is counted in UTF-8 bytes. 30 ASCII characters, or 10 three-byte Chinese characters,
// pass. 31 bytes, or 11 Chinese characters (33 bytes), are TooLong. Dots inside a name or at its
// end pass; only a leading dot, or the names . and .., are refused.
void MacroStoreTest::nameCheck_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<NameProblem>("problem");
    QTest::newRow("plain") << "Macro1" << NameProblem::None;
    QTest::newRow("inner space") << "a b" << NameProblem::None;
    QTest::newRow("chinese") << QString::fromUtf8("宏一") << NameProblem::None;
    QTest::newRow("inner dots") << "a..b" << NameProblem::None;
    QTest::newRow("trailing dot") << "name." << NameProblem::None;
    QTest::newRow("xml inside") << "myxml" << NameProblem::None;
    QTest::newRow("30 bytes") << QString(30, 'a') << NameProblem::None;
    QTest::newRow("10 chinese = 30 bytes") << QString(10, QChar(0x4E2D)) << NameProblem::None;
    QTest::newRow("empty") << "" << NameProblem::Empty;
    // Any slash or backslash is a PathSeparator, so "../evil" is caught as a separator, not as a
    // dot name.
    QTest::newRow("slash") << "a/b" << NameProblem::PathSeparator;
    QTest::newRow("parent escape") << "../evil" << NameProblem::PathSeparator;
    QTest::newRow("backslash") << "a\\b" << NameProblem::PathSeparator;
    // The controls refused include NUL, line feed, tab, DEL, a C1 control (0x85) and the line
    // separator.
    QTest::newRow("NUL") << QString::fromLatin1("a\0b", 3) << NameProblem::ControlCharacter;
    QTest::newRow("line feed") << "a\nb" << NameProblem::ControlCharacter;
    QTest::newRow("tab") << "a\tb" << NameProblem::ControlCharacter;
    QTest::newRow("DEL") << QString("a") + QChar(0x7F) << NameProblem::ControlCharacter;
    QTest::newRow("C1 control") << QString("a") + QChar(0x85) << NameProblem::ControlCharacter;
    QTest::newRow("line separator") << QString("a") + QChar(0x2028) << NameProblem::ControlCharacter;
    // Direction marks, embeddings, overrides and isolates show a name in
    // another order than it is stored.
    for (const uint c :
         {0x061Cu, 0x200Eu, 0x200Fu, 0x202Au, 0x202Bu, 0x202Cu, 0x202Du, 0x202Eu, 0x2066u, 0x2067u, 0x2068u, 0x2069u})
        QTest::addRow("direction character U+%04X", c)
            << QString("abc") + QChar(c) + QString("gpj.exe") << NameProblem::ControlCharacter;
    // The zero-width joiner is accepted. The rows expect only the listed direction characters to
    // be refused, not every invisible character.
    QTest::newRow("zero width joiner beside them") << QString("a") + QChar(0x200D) + "b" << NameProblem::None;
    QTest::newRow("Arabic letters") << QString::fromUtf8("ماكرو") << NameProblem::None;
    QTest::newRow("Hebrew letters") << QString::fromUtf8("מקרו") << NameProblem::None;
    QTest::newRow("dot") << "." << NameProblem::DotName;
    QTest::newRow("dot dot") << ".." << NameProblem::DotName;
    QTest::newRow("hidden") << ".hidden" << NameProblem::LeadingDot;
    QTest::newRow("31 bytes") << QString(31, 'a') << NameProblem::TooLong;
    QTest::newRow("11 chinese = 33 bytes") << QString(11, QChar(0x4E2D)) << NameProblem::TooLong;
}

// filePath answers empty exactly when checkName finds a problem.
void MacroStoreTest::nameCheck()
{
    QFETCH(QString, name);
    QFETCH(NameProblem, problem);
    QCOMPARE(MacroStore::checkName(name), problem);
    QCOMPARE(MacroStore::filePath("/f", name).isEmpty(), problem != NameProblem::None);
}

// Cutting keeps whole characters within nameMaxBytes, which the rows show to be 30. For example,
// 29 ASCII characters plus a 3-byte character would be 32 bytes, so the character goes. 27 plus it
// is exactly 30, so it stays.
void MacroStoreTest::cutToUtf8Bytes_data()
{
    const QString zhong(QChar(0x4E2D));                     // 3 bytes
    const QString smile = QString::fromUcs4(U"\U0001F600"); // 4 bytes, two UTF-16 units
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("short stays") << "abc"
                                 << "abc";
    QTest::newRow("40 ascii") << QString(40, 'x') << QString(30, 'x');
    QTest::newRow("29 ascii + chinese") << QString(29, 'x') + zhong << QString(29, 'x');
    QTest::newRow("27 ascii + chinese fits") << QString(27, 'x') + zhong << QString(27, 'x') + zhong;
    QTest::newRow("15 chinese") << zhong.repeated(15) << zhong.repeated(10);
    // 28 ASCII characters plus the 4-byte emoji would be 32 bytes. Both of the emoji's UTF-16
    // units are dropped together, never one alone.
    QTest::newRow("emoji not split") << QString(28, 'x') + smile << QString(28, 'x');
    QTest::newRow("emoji fits") << QString(26, 'x') + smile + "y" << QString(26, 'x') + smile;
}

void MacroStoreTest::cutToUtf8Bytes()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString cut = MacroStore::cutToUtf8Bytes(text);
    QCOMPARE(cut, expected);
    QVERIFY(cut.toUtf8().size() <= MacroStore::nameMaxBytes);
}

// Only regular files ending in lower-case ".ini" are listed, with that ending taken off once, so
// "x.ini.ini" lists as "x.ini". Upper-case "UPPER.INI", plain "ini" and "c.xml" are left out. So
// are ".hidden" and the 31-byte name, which checkName refuses.
void MacroStoreTest::listingTakesIniFilesOnly()
{
    QTemporaryDir dir;
    const QString f = dir.path();
    for (const char *name :
         {"b.ini", "A.ini", "c.xml", "notes.txt", "x.ini.ini", "myxml.ini", ".hidden.ini", "UPPER.INI", "ini"})
        writeFile(f + "/" + name, "1\n");
    writeFile(f + "/" + QString(31, 'l') + ".ini", "1\n"); // a name no macro can have
    QVERIFY(QDir(f).mkdir("folder.ini"));
    // Folders and symbolic links are left out even when named like a macro: link.ini points to a
    // valid macro and is still not listed.
    QVERIFY(QFile::link(f + "/b.ini", f + "/link.ini"));

    QCOMPARE(MacroStore::listNames(f), (QStringList{"A", "b", "myxml", "x.ini"}));
    // A folder that does not exist lists nothing and is no error.
    QCOMPARE(MacroStore::listNames(f + "/missing"), QStringList());
}

// 0, 251 and 252 fall back to 1, as do a negative number, a word, an empty or blank line and a
// number too large. 3, 7, 250 and 253 to 255 are kept. Blanks around the number are trimmed, and
// only the first field counts.
void MacroStoreTest::repeatModeLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("mode");
    QTest::newRow("0") << QByteArray("0") << 1;
    QTest::newRow("251") << QByteArray("251") << 1;
    QTest::newRow("252") << QByteArray("252") << 1;
    QTest::newRow("-5") << QByteArray("-5") << 1;
    QTest::newRow("abc") << QByteArray("abc") << 1;
    QTest::newRow("empty") << QByteArray("") << 1;
    QTest::newRow("1") << QByteArray("1") << 1;
    QTest::newRow("250") << QByteArray("250") << 250;
    QTest::newRow("253") << QByteArray("253") << 253;
    QTest::newRow("254") << QByteArray("254") << 254;
    QTest::newRow("255") << QByteArray("255") << 255;
    QTest::newRow("blanks around") << QByteArray("  7 \t") << 7;
    QTest::newRow("spaces only") << QByteArray("   ") << 1;
    QTest::newRow("first field") << QByteArray("3 extra") << 3;
    QTest::newRow("huge") << QByteArray("99999999999999") << 1;
}

// Each row is also parsed as the first line of a file. Even a bad mode line is taken as the mode
// line, not skipped, and the event after it is still read.
void MacroStoreTest::repeatModeLine()
{
    QFETCH(QByteArray, line);
    QFETCH(int, mode);
    QCOMPARE(MacroStore::repeatModeFromLine(line), mode);
    // The first line of a file is read the same way.
    const MacroStore::Contents c = MacroStore::parse(line + "\n0x04 1 0\n");
    QVERIFY(c.hasModeLine);
    QCOMPARE(c.repeatMode, mode);
    QCOMPARE(c.events.size(), 1);
}

// The first line is read as the mode line. It is never an event and is not counted among the
// skipped lines.
void MacroStoreTest::parseLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QVector<MacroEvent>>("events");
    QTest::addColumn<int>("skipped");

    // parse turns a "10ms" line into a pause between the press and the release.
    const QVector<MacroEvent> aPressRelease{press(1, 0x04), pause(10), release(1, 0x04)};
    QTest::newRow("LF") << QByteArray("3\n0x04 1 0\n10ms\n0x04 1 1\n") << aPressRelease << 0;
    QTest::newRow("CRLF") << QByteArray("3\r\n0x04 1 0\r\n10ms\r\n0x04 1 1\r\n") << aPressRelease << 0;
    // The last line is read without a line end, after LF or CRLF alike.
    QTest::newRow("last event without line end") << QByteArray("3\n0x04 1 0\n10ms\n0x04 1 1") << aPressRelease << 0;
    QTest::newRow("last event CRLF without line end")
        << QByteArray("3\r\n0x04 1 0\r\n10ms\r\n0x04 1 1") << aPressRelease << 0;
    QTest::newRow("last delay without line end")
        << QByteArray("3\n0x04 1 0\n25ms") << QVector<MacroEvent>{press(1, 0x04), pause(25)} << 0;
    QTest::newRow("several spaces between fields")
        << QByteArray("1\n0x04  1   0\n 10ms \n") << QVector<MacroEvent>{press(1, 0x04), pause(10)} << 0;
    QTest::newRow("tabs and trailing blanks")
        << QByteArray("3\n0x04\t1 0 \n10ms\t\n0x04 1 1\t\n") << aPressRelease << 0;
    QTest::newRow("release with trailing blanks before CRLF")
        << QByteArray("3\r\n0x04 1 0\r\n10ms\r\n0x04 1 1 \t\r\n") << aPressRelease << 0;
    QTest::newRow("modifier and mouse") << QByteArray("1\n0x02 0 0\n0x01 4 1\n")
                                        << QVector<MacroEvent>{press(0, 0x02), release(4, 0x01)} << 0;
    // Codes and kinds that have no name are kept as read, so such lines outlive a load and a save
    // (see roundTripIsByteForByte).
    QTest::newRow("unknown codes kept") << QByteArray("1\n0x32 1 0\n0x20 2 1\n0xFF 9 0\n")
                                        << QVector<MacroEvent>{press(1, 0x32), release(2, 0x20), press(9, 0xFF)} << 0;
    QTest::newRow("lower-case hex") << QByteArray("1\n0x0a 1 0\n") << QVector<MacroEvent>{press(1, 0x0A)} << 0;
    // A pause is an unsigned 32-bit count. 4294967295 is the largest accepted, and one more makes
    // the line a skipped one.
    QTest::newRow("large delay") << QByteArray("1\n4294967295ms\n") << QVector<MacroEvent>{pause(4294967295u)} << 0;
    // Each of the 17 lines between the mode line and the last one is counted as skipped, the empty
    // line too, and the valid line after them is still read. A key line needs exactly two hex
    // digits after "0x", a decimal kind from 0 to 255, and an action of 0 or 1.
    QTest::newRow("malformed lines skipped") << QByteArray("1\n"
                                                           "0x04 1\n"       // two fields
                                                           "0x04 1 2\n"     // no such action
                                                           "0x04 1 0 0\n"   // four fields
                                                           "0x4 1 0\n"      // one hex digit
                                                           "0x+4 1 0\n"     // sign in the code
                                                           "0xZZ 1 0\n"     // not hex
                                                           "04 1 0\n"       // no 0x
                                                           "0x04 -1 0\n"    // negative kind
                                                           "0x04 x 0\n"     // kind not a number
                                                           "0x04 256 0\n"   // kind beyond a byte
                                                           "abc\n"          // a word that is no delay
                                                           "10 ms\n"        // split delay: two fields
                                                           "ms\n"           // no number
                                                           "-5ms\n"         // sign
                                                           "10MS\n"         // wrong unit
                                                           "4294967296ms\n" // beyond 32 bits
                                                           "\n"             // empty
                                                           "0x05 1 0\n")
                                             << QVector<MacroEvent>{press(1, 0x05)} << 17;
    // The length 24 keeps the bytes after the NUL in the array. The NUL ends its line, so
    // "garbage" goes without counting a skip.
    QTest::newRow("NUL ends its line") << QByteArray("1\n0x04 1 0\0garbage\n10ms\n", 24)
                                       << QVector<MacroEvent>{press(1, 0x04), pause(10)} << 0;
}

void MacroStoreTest::parseLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QVector<MacroEvent>, events);
    QFETCH(int, skipped);
    const MacroStore::Contents c = MacroStore::parse(bytes);
    QVERIFY(c.hasModeLine);
    QCOMPARE(c.events, events);
    QCOMPARE(c.skippedLines, skipped);
}

// An empty file loads, but it has no mode line; every non-empty input in damagedFilesAreReadSafely
// gets one. An absent file answers Missing, and a refused name answers BadName.
void MacroStoreTest::emptyFileHasNoModeLine()
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/new.ini", "");
    MacroStore::Contents c;
    QCOMPARE(MacroStore::load(dir.path(), "new", &c), MacroStore::LoadResult::Loaded);
    QVERIFY(!c.hasModeLine);
    QVERIFY(c.events.isEmpty());
    QCOMPARE(MacroStore::load(dir.path(), "absent", &c), MacroStore::LoadResult::Missing);
    QCOMPARE(MacroStore::load(dir.path(), "../new", &c), MacroStore::LoadResult::BadName);
}

// Writing produces the mode line, then one line per event. A key line is "0x" with two upper-case
// hex digits, the kind, then 0 for a press or 1 for a release. A pause line is the number followed
// by "ms". Every line ends in LF, the last one too.
void MacroStoreTest::formatIsExact_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QVector<MacroEvent>>("events");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("press and release A, three times")
        << 3 << QVector<MacroEvent>{press(1, 0x04), pause(10), release(1, 0x04)}
        << QByteArray("3\n0x04 1 0\n10ms\n0x04 1 1\n");
    // An empty list still writes its mode line.
    QTest::newRow("empty list") << 255 << QVector<MacroEvent>{} << QByteArray("255\n");
    QTest::newRow("all kinds") << 254
                               << QVector<MacroEvent>{press(0, 0x80), pause(0), press(4, 0x10), pause(65535),
                                                      release(1, 0x65)}
                               << QByteArray("254\n0x80 0 0\n0ms\n0x10 4 0\n65535ms\n0x65 1 1\n");
    QTest::newRow("code zero, delay last")
        << 1 << QVector<MacroEvent>{press(1, 0x00), pause(7)} << QByteArray("1\n0x00 1 0\n7ms\n");
}

void MacroStoreTest::formatIsExact()
{
    QFETCH(int, mode);
    QFETCH(QVector<MacroEvent>, events);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(MacroStore::save(dir.path(), "m", mode, events));
    QCOMPARE(readFile(dir.path() + "/m.ini"), bytes);
}

// The file mixes modifiers, codes that have no name, a kind-2 key and a mouse button. Identical
// bytes after the save show that loading and saving change nothing.
void MacroStoreTest::roundTripIsByteForByte()
{
    const QByteArray original = "253\n0x02 0 0\n12ms\n0x04 1 0\n87ms\n0x04 1 1\n3ms\n0x02 0 1\n"
                                "0x32 1 0\n10ms\n0x20 2 1\n0x01 4 0\n10ms\n0x01 4 1\n";
    QTemporaryDir dir;
    writeFile(dir.path() + "/rt.ini", original);
    MacroStore::Contents c;
    QCOMPARE(MacroStore::load(dir.path(), "rt", &c), MacroStore::LoadResult::Loaded);
    QCOMPARE(c.skippedLines, 0);
    QVERIFY(MacroStore::save(dir.path(), "rt", c.repeatMode, c.events));
    QCOMPARE(readFile(dir.path() + "/rt.ini"), original);
}

// parse must take any input. Truncated lines, a byte pattern and runs of line ends all give a mode
// line from 1 to 255, and a kind and code within a byte.
void MacroStoreTest::damagedFilesAreReadSafely()
{
    // Truncated mid-line, binary garbage, a file of line ends only.
    QByteArray garbage;
    // The bytes come from a fixed formula, so a failure repeats on every run.
    for (int i = 0; i < 5000; ++i)
        garbage += char((i * 7919 + 13) & 0xFF);
    for (const QByteArray &bytes : {QByteArray("3\n0x04 1 0\n10m"), QByteArray("3\n0x0"), garbage,
                                    QByteArray(1000, '\n'), QByteArray(1000, '\r')}) {
        const MacroStore::Contents c = MacroStore::parse(bytes);
        QVERIFY(c.hasModeLine);
        QVERIFY(c.repeatMode >= 1 && c.repeatMode <= 255);
        for (const MacroEvent &e : c.events)
            QVERIFY(e.isDelay() || (e.code >= 0 && e.code <= 0xFF && e.kind >= 0 && e.kind <= 0xFF));
    }
    // A pause cut to "10m" is dropped, and the press before it is kept.
    QCOMPARE(MacroStore::parse("3\n0x04 1 0\n10m").events, (QVector<MacroEvent>{press(1, 0x04)}));
}

// Whole event lines are added until the file passes maxFileBytes. load refuses it as TooLarge, and
// append refuses to grow it; the bytes on disk stay as written.
void MacroStoreTest::oversizedFileIsRefused()
{
    QTemporaryDir dir;
    QByteArray big = "1\n";
    while (big.size() <= MacroStore::maxFileBytes)
        big += "0x04 1 0\n10ms\n";
    writeFile(dir.path() + "/big.ini", big);
    MacroStore::Contents c;
    // The list is filled beforehand to show that a refused load still empties the caller's events.
    c.events << press(1, 4);
    QCOMPARE(MacroStore::load(dir.path(), "big", &c), MacroStore::LoadResult::TooLarge);
    QVERIFY(c.events.isEmpty());
    QVERIFY(!MacroStore::appendEvents(dir.path(), "big", {press(1, 5)}));
    QCOMPARE(readFile(dir.path() + "/big.ini"), big);
}

void MacroStoreTest::unsafeNamesMakeNoFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << "../outside";
    QTest::newRow("absolute") << "/tmp/outside";
    QTest::newRow("backslash") << "..\\outside";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("hidden") << ".outside";
    QTest::newRow("NUL") << QString::fromLatin1("out\0side", 8);
    QTest::newRow("too long") << QString(31, 'o');
}

// The macro folder sits one level below the temporary root, so a file that escaped through ".."
// would show up beside it.
void MacroStoreTest::unsafeNamesMakeNoFile()
{
    QFETCH(QString, name);
    QTemporaryDir root;
    const QString folder = root.path() + "/MacroPage";
    QVERIFY(QDir().mkpath(folder));
    writeFile(folder + "/ok.ini", "1\n");

    // Every writer refuses the name: save, createEmpty and appendEvents answer false, while rename
    // and remove answer BadName.
    QVERIFY(!MacroStore::save(folder, name, 1, {press(1, 4)}));
    QVERIFY(!MacroStore::createEmpty(folder, name));
    QVERIFY(!MacroStore::appendEvents(folder, name, {press(1, 4)}));
    QCOMPARE(MacroStore::rename(folder, "ok", name), MacroStore::FileOpResult::BadName);
    QCOMPARE(MacroStore::remove(folder, name), MacroStore::FileOpResult::BadName);

    // Nothing was made anywhere: the folder holds only what it held, and
    // nothing appeared beside it.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"ok.ini"});
    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"MacroPage"});
    QVERIFY(!QFile::exists("/tmp/outside.ini"));
}

// rename never overwrites. A taken target answers TargetExists and leaves both files as they were.
// A source whose file is gone counts as Done with nothing made, but it still may not take an
// existing name.
void MacroStoreTest::renameReportsWhatHappened()
{
    using R = MacroStore::FileOpResult;
    QTemporaryDir dir;
    const QString f = dir.path();
    writeFile(f + "/a.ini", "1\n0x04 1 0\n");
    writeFile(f + "/b.ini", "2\n");

    QCOMPARE(MacroStore::rename(f, "a", "b"), R::TargetExists);
    QCOMPARE(readFile(f + "/a.ini"), QByteArray("1\n0x04 1 0\n"));
    QCOMPARE(readFile(f + "/b.ini"), QByteArray("2\n"));

    QCOMPARE(MacroStore::rename(f, "a", "c"), R::Done);
    QVERIFY(!QFile::exists(f + "/a.ini"));
    QCOMPARE(readFile(f + "/c.ini"), QByteArray("1\n0x04 1 0\n"));

    // A macro whose file is gone has nothing to move.
    QCOMPARE(MacroStore::rename(f, "gone", "new"), R::Done);
    QVERIFY(!QFile::exists(f + "/new.ini"));
    // ... but must not take the name of a file that exists.
    QCOMPARE(MacroStore::rename(f, "gone", "b"), R::TargetExists);

    // A link that leads nowhere holds its name as well: the macro is not
    // copied through it to wherever it points.
    QTemporaryDir elsewhere;
    // d.ini is a symbolic link to a file that does not exist. rename must treat the name as taken
    // and must not create the file the link points to.
    QVERIFY(QFile::link(elsewhere.filePath("made.ini"), f + "/d.ini"));
    QCOMPARE(MacroStore::rename(f, "c", "d"), R::TargetExists);
    QVERIFY(!QFileInfo::exists(elsewhere.filePath("made.ini")));
    QCOMPARE(readFile(f + "/c.ini"), QByteArray("1\n0x04 1 0\n"));
}

// Removing a file that is already gone answers Done, so removing twice succeeds. A folder standing
// in the file's place answers Failed.
void MacroStoreTest::removeReportsWhatHappened()
{
    using R = MacroStore::FileOpResult;
    QTemporaryDir dir;
    writeFile(dir.path() + "/a.ini", "1\n");
    QCOMPARE(MacroStore::remove(dir.path(), "a"), R::Done);
    QVERIFY(!QFile::exists(dir.path() + "/a.ini"));
    QCOMPARE(MacroStore::remove(dir.path(), "a"), R::Done);
    // A folder in place of the file cannot be removed as a file.
    QVERIFY(QDir(dir.path()).mkdir("d.ini"));
    QCOMPARE(MacroStore::remove(dir.path(), "d"), R::Failed);
}

// The first row formats to exactly maxFileBytes bytes, the second to one byte more.
void MacroStoreTest::neverWritesWhatLoadRefuses_data()
{
    QTest::addColumn<int>("over");
    QTest::addColumn<bool>("written");
    QTest::newRow("at the read limit") << 0 << true;
    QTest::newRow("a byte past it") << 1 << false;
}

// A macro of many small pauses was saved whole, and from then on its file
// was refused as too large: the macro was lost.
void MacroStoreTest::neverWritesWhatLoadRefuses()
{
    QFETCH(int, over);
    QFETCH(bool, written);
    QTemporaryDir dir;
    // "1\n", then "1ms\n" lines and one longer pause that makes up the rest.
    const int lines = int(MacroStore::maxFileBytes - 2 - 6) / 4;
    QVector<MacroEvent> events(lines, pause(1));
    events << pause(over ? 1000 : 100);
    QCOMPARE(MacroStore::format(1, events).size(), MacroStore::maxFileBytes + over);

    // The file starts as "1\n", so a refused save shows up as a load that still finds no events.
    writeFile(dir.path() + "/m.ini", "1\n");
    QCOMPARE(MacroStore::save(dir.path(), "m", 1, events), written);
    MacroStore::Contents c;
    QCOMPARE(MacroStore::load(dir.path(), "m", &c), MacroStore::LoadResult::Loaded);
    QCOMPARE(c.events.size(), written ? events.size() : 0);

    // Appending to a file near the limit is held to it too.
    writeFile(dir.path() + "/a.ini", "1\n");
    // Appending to "1\n" gives the same bytes as the save, so the same limit applies.
    QCOMPARE(MacroStore::appendEvents(dir.path(), "a", events), written);
    QCOMPARE(MacroStore::load(dir.path(), "a", &c), MacroStore::LoadResult::Loaded);
    QCOMPARE(c.events.size(), written ? events.size() : 0);
    // Hidden files are listed as well, so a temporary file left by a refused write would show up
    // here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.ini", "m.ini"}));
}

// appendEvents only extends a file that exists: a missing macro stays missing.
void MacroStoreTest::appendAddsToExistingFileOnly()
{
    QTemporaryDir dir;
    const QString f = dir.path();
    const QVector<MacroEvent> events{press(4, 0x01), pause(30), release(4, 0x01)};

    QVERIFY(!MacroStore::appendEvents(f, "none", events));
    QVERIFY(!QFile::exists(f + "/none.ini"));

    writeFile(f + "/m.ini", "255\n");
    QVERIFY(MacroStore::appendEvents(f, "m", events));
    QCOMPARE(readFile(f + "/m.ini"), QByteArray("255\n0x01 4 0\n30ms\n0x01 4 1\n"));

    // A mode line written without its line end still gets a line of its own.
    writeFile(f + "/n.ini", "7");
    // A mode line without its line end gets one before the appended events.
    QVERIFY(MacroStore::appendEvents(f, "n", {press(1, 0x2C)}));
    QCOMPARE(readFile(f + "/n.ini"), QByteArray("7\n0x2C 1 0\n"));
}

void MacroStoreTest::failedSaveKeepsOldFile()
{
    QTemporaryDir dir;
    // A save into a missing folder fails and does not create the folder.
    QVERIFY(!MacroStore::save(dir.path() + "/no-such-folder", "m", 1, {}));
    QVERIFY(!QFile::exists(dir.path() + "/no-such-folder"));

    // A save whose file cannot be replaced (a folder stands in its place)
    // fails and leaves what was there.
    QVERIFY(QDir(dir.path()).mkdir("d.ini"));
    // A folder in the file's place blocks the save and stays a folder, with nothing left beside
    // it.
    QVERIFY(!MacroStore::save(dir.path(), "d", 1, {press(1, 4)}));
    QVERIFY(QFileInfo(dir.path() + "/d.ini").isDir());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"d.ini"});

    // A disk that fills up during the write: the old macro stays whole and
    // no temporary file is left beside it.
    const QByteArray old = "1\n0x04 1 0\n10ms\n0x04 1 1\n";
    QVERIFY(MacroStore::save(dir.path(), "full", 1, {press(1, 4), pause(10), release(1, 4)}));
    QCOMPARE(readFile(dir.path() + "/full.ini"), old);
    QVector<MacroEvent> many;
    for (int i = 0; i < 50; ++i)
        many << press(1, 5) << pause(1000) << release(1, 5) << pause(1000);
    {
        // The limit holds only inside this block. active() must confirm it took hold, or the
        // failing save and append would prove nothing. The list of 200 events is far longer than
        // 64 bytes.
        FileSizeLimit full(64);
        QVERIFY(full.active());
        QVERIFY(!MacroStore::save(dir.path(), "full", 2, many));
        QVERIFY(!MacroStore::appendEvents(dir.path(), "full", many));
    }
    // With the limit lifted, the old bytes are whole and only the two expected entries remain.
    QCOMPARE(readFile(dir.path() + "/full.ini"), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"d.ini", "full.ini"}));
}

// toRecord folds each pause into the key before it: press A carries 10, release A carries 50, and
// the last press 0. Action 0 is a press and 1 a release.
void MacroStoreTest::recordFromEvents()
{
    // press A, 10 ms, release A, 50 ms, press LShift
    const MacroRecord r =
        MacroStore::toRecord("ab", {press(1, 0x04), pause(10), release(1, 0x04), pause(50), press(0, 0x02)});
    QCOMPARE(int(r.nameLength), 2);
    // All 30 bytes of the name field are compared, so the zero fill after "ab" is checked.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.name), 30), QByteArray("ab") + QByteArray(28, '\0'));
    QCOMPARE(int(r.eventCount), 3);
    const int expected[3][4] = {{0, 1, 0x04, 10}, {1, 1, 0x04, 50}, {0, 0, 0x02, 0}};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(int(r.events[i].action), expected[i][0]);
        QCOMPARE(int(r.events[i].kind), expected[i][1]);
        QCOMPARE(int(r.events[i].code), expected[i][2]);
        QCOMPARE(int(r.events[i].delay), expected[i][3]);
    }
    // The 67 slots after the three filled ones must be all zero bytes (3 + 67 = 70 slots).
    const unsigned char *rest = reinterpret_cast<const unsigned char *>(&r.events[3]);
    QVERIFY(std::all_of(rest, rest + sizeof(KeyEvent) * 67, [](unsigned char b) { return b == 0; }));

    // An empty list holds the name only; pauses in a row add up, a pause
    // before the first key has nothing to follow.
    QCOMPARE(int(MacroStore::toRecord("e", {}).eventCount), 0);
    // The pause of 5 before the first key is dropped. The pauses of 10 and 15 add up to the
    // press's 25.
    const MacroRecord p = MacroStore::toRecord("p", {pause(5), press(4, 1), pause(10), pause(15), release(4, 1)});
    QCOMPARE(int(p.eventCount), 2);
    QCOMPARE(int(p.events[0].delay), 25);
    QCOMPARE(int(p.events[1].delay), 0);

    // Summed pauses stop at what the mouse holds: a record with more is
    // refused whole by the mouse.
    const MacroRecord l =
        MacroStore::toRecord("l", {press(1, 4), pause(2000000), pause(2000000), release(1, 4), pause(4294967295u)});
    // The two pauses added together, and the largest 32-bit pause, both come out as pauseMaxMs.
    QCOMPARE(quint32(l.events[0].delay), MacroStore::pauseMaxMs);
    QCOMPARE(quint32(l.events[1].delay), MacroStore::pauseMaxMs);
}

// 100 presses are more than the record holds, so eventCount stops at recordEventMax. Ten
// three-byte characters fill the 30-byte name exactly and read back whole.
void MacroStoreTest::recordBoundsAndName()
{
    QVector<MacroEvent> many;
    for (int i = 0; i < 100; ++i)
        many << press(1, 4 + i % 26) << pause(1);
    const MacroRecord r = MacroStore::toRecord(QString(10, QChar(0x4E2D)), many);
    QCOMPARE(int(r.eventCount), MacroStore::recordEventMax);
    QCOMPARE(int(r.nameLength), 30);
    QCOMPARE(MacroStore::recordName(r), QString(10, QChar(0x4E2D)));
    // A longer name is cut on a character boundary.
    QCOMPARE(int(MacroStore::toRecord(QString(11, QChar(0x4E2D)), {}).nameLength), 30);

    // recordName stops at the first NUL. With no NUL in the field, it reads exactly the 30 bytes.
    MacroRecord raw;
    std::memset(&raw, 0, sizeof raw);
    std::memcpy(raw.name, "abc\0def", 7);
    QCOMPARE(MacroStore::recordName(raw), QString("abc"));
    std::memset(raw.name, 'z', 30); // no terminator in the field
    QCOMPARE(MacroStore::recordName(raw), QString(30, 'z'));
}

namespace {

// `pairs` presses and releases of letters, 5 ms between events.
QVector<MacroEvent> letterPairs(int pairs)
{
    QVector<MacroEvent> events;
    for (int i = 0; i < pairs; ++i)
        events << press(1, 0x04 + i % 26) << pause(5) << release(1, 0x04 + i % 26) << pause(5);
    return events;
}

} // namespace

// A list longer than the record is cut where no key is held whose release
// comes later: the mouse never keeps a key down because of the cut.
void MacroStoreTest::recordCutHoldsNoKey_data()
{
    QTest::addColumn<QVector<MacroEvent>>("events");
    QTest::addColumn<int>("kept");

    const MacroEvent shiftDown = press(0, 0x02), shiftUp = release(0, 0x02);
    const MacroEvent aDown = press(1, 0x04), aUp = release(1, 0x04);
    // 36 pairs are 72 key events. The first 35 pairs fill the 70 slots exactly, so the cut falls
    // between pairs.
    QTest::newRow("the last pair ends on the last slot") << letterPairs(36) << 70;
    // 34 pairs fill 68 slots. Shift+A would take slots 69 to 72, so the whole group is left out.
    QTest::newRow("Shift+A across the last slot")
        << letterPairs(34) + QVector<MacroEvent>{shiftDown, aDown, aUp, shiftUp} << 68;
    // The lone release takes slot 1, and the 34 pairs take slots 2 to 69. A's press would be slot
    // 70 with its release past it, so the record keeps 69 slots.
    QTest::newRow("a press on the last slot, its release past it")
        << QVector<MacroEvent>{shiftUp} + letterPairs(34) + QVector<MacroEvent>{aDown, aUp} << 69;
    // A key the macro itself never releases is the macro's own doing: it
    // stays, and the cut only leaves out the pair it would have split.
    QTest::newRow("a key the macro never releases") << QVector<MacroEvent>{shiftDown} + letterPairs(35) << 69;
    // Presses alone never hold a key past the cut, because nothing is released later, so all 70
    // slots fill.
    QTest::newRow("presses only") << QVector<MacroEvent>(80, aDown) << 70;
    // The same code of another kind is another key: releasing keyboard key 1
    // before the last slot does not release mouse button 1.
    QTest::newRow("mouse button 1 is not key 1")
        << letterPairs(34) + QVector<MacroEvent>{press(4, 1), release(1, 1), press(1, 1), release(4, 1)} << 68;
    // Shift goes down in slot 1 and comes up only after slot 70, so every possible cut leaves it
    // held: no key is kept.
    QTest::newRow("held from the first event to past the last slot")
        << QVector<MacroEvent>{shiftDown} + letterPairs(35) + QVector<MacroEvent>{shiftUp} << 0;
}

// The kept slots must be the first key events in order, with the pauses left out of the
// comparison, and every slot after them must be zero.
void MacroStoreTest::recordCutHoldsNoKey()
{
    QFETCH(QVector<MacroEvent>, events);
    QFETCH(int, kept);

    const MacroRecord record = MacroStore::toRecord(QStringLiteral("long"), events);
    QCOMPARE(int(record.eventCount), kept);
    // The slots are the list's first key events, in order.
    QVector<MacroEvent> keys;
    for (const MacroEvent &e : events)
        if (!e.isDelay())
            keys << e;
    for (int i = 0; i < kept; ++i) {
        QCOMPARE(int(record.events[i].action), keys.at(i).type == MacroEvent::Release ? 1 : 0);
        QCOMPARE(int(record.events[i].kind), keys.at(i).kind);
        QCOMPARE(int(record.events[i].code), keys.at(i).code);
    }
    const auto *rest = reinterpret_cast<const unsigned char *>(record.events + kept);
    QVERIFY(std::all_of(rest, rest + sizeof(KeyEvent) * (MacroStore::recordEventMax - kept),
                        [](unsigned char b) { return b == 0; }));
}

void MacroStoreTest::eventsFromRecord()
{
    MacroRecord r;
    std::memset(&r, 0, sizeof r);
    // Writes one slot by hand, narrowing each value to its field's type.
    auto set = [&r](int i, int action, int kind, int code, int delay) {
        r.events[i].action = static_cast<unsigned char>(action);
        r.events[i].kind = static_cast<unsigned char>(kind);
        r.events[i].code = static_cast<std::uint16_t>(code);
        r.events[i].delay = static_cast<std::uint32_t>(delay);
    };
    set(0, 0, 4, 0x02, 30);  // right button press
    set(1, 1, 4, 0x02, 20);  // release
    set(2, 0, 1, 0x58, 7);   // keypad Enter: stored as Enter
    set(3, 0, 2, 0x0183, 5); // consumer usage: no file code, left out
    set(4, 0, 0, 0x40, 99);  // RAlt; the last pause is not shown
    r.eventCount = 5;
    // Keypad 0x58 comes back as file code 0x28. The 12 ms pause is Enter's 7 plus the 5 of the
    // left-out consumer slot. The last slot's 99 is not shown.
    QCOMPARE(MacroStore::recordEvents(r), (QVector<MacroEvent>{press(4, 0x02), pause(30), release(4, 0x02), pause(20),
                                                               press(1, 0x28), pause(12), press(0, 0x40)}));

    // A count beyond the record's slots reads its 70 slots only: 69 keys
    // (the consumer usage left out) with 68 pauses between them.
    r.eventCount = 200;
    // Reading stops at 70 slots, whatever eventCount says. Leaving out the one consumer usage
    // gives 69 keys, with 68 pauses between them.
    QCOMPARE(MacroStore::recordEvents(r).size(), 69 + 68);
}

VELMORAX_TEST_GUILESS_MAIN(MacroStoreTest)
#include "tst_macrostore.moc"
