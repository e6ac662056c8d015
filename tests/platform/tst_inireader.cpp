// The INI reader gives every key and value as QSettings gives them for the
// same bytes: the written forms the program's files use, the odd corners of
// the format, and a large set of generated texts made of its special
// characters.

#include "platform/inireader.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What QSettings makes of `bytes`: allKeys() with value() of each.
QMap<QString, QVariant> settingsView(const QTemporaryDir &dir, const QByteArray &bytes)
{
    // The counter gives every call its own file, f1.ini, f2.ini and so on, so no text is read
    // through a path an earlier text already used in this run.
    static int serial = 0;
    const QString path = dir.filePath(QStringLiteral("f%1.ini").arg(++serial));
    QFile file(path);
    // A short write would let QSettings judge fewer bytes than the reader gets, so the run stops
    // rather than compare unlike inputs.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    // Closing flushes the bytes before QSettings opens the same path.
    file.close();
    QSettings ini(path, QSettings::IniFormat);
    // With the UTF-8 codec, QSettings decodes non-ASCII bytes as UTF-8, and the reader's view is
    // compared against that decoding.
    ini.setIniCodec("UTF-8");
    QMap<QString, QVariant> out;
    // An empty key is kept with an invalid QVariant instead of being looked up, so the reader must
    // report such a key with an invalid value too, since difference() also compares types.
    for (const QString &key : ini.allKeys())
        out.insert(key, key.isEmpty() ? QVariant() : ini.value(key));
    return out;
}

// Renders a value for a failure message as its type name and its content, so values that print
// alike but differ in type still read apart: a string list shows as QStringList [a|b], and a
// QVariantList nests each item's own rendering, as QVariantList [QString "x"|QString "y"]. An
// invalid value has no type name and shows as invalid.
QString shown(const QVariant &value)
{
    QString text = QString::fromLatin1(value.typeName() ? value.typeName() : "invalid") + QLatin1Char(' ');
    if (value.type() == QVariant::StringList)
        return text + QLatin1Char('[') + value.toStringList().join(QLatin1String("|")) + QLatin1Char(']');
    if (value.type() == QVariant::List) {
        QStringList items;
        for (const QVariant &item : value.toList())
            items << shown(item);
        return text + QLatin1Char('[') + items.join(QLatin1String("|")) + QLatin1Char(']');
    }
    return text + QLatin1Char('"') + value.toString() + QLatin1Char('"');
}

// The first difference between the two views, or nothing.
QString difference(const QMap<QString, QVariant> &expected, const QMap<QString, QVariant> &actual)
{
    // QMap keys come sorted, so this catches a missing, extra or renamed key whatever order either
    // side read them in.
    if (expected.keys() != actual.keys())
        return QStringLiteral("keys: QSettings [%1], read [%2]")
            .arg(expected.keys().join(QLatin1String("|")), actual.keys().join(QLatin1String("|")));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant &mine = actual.value(it.key());
        // The type is checked as well because QVariant equality in Qt 5 may convert, so a QString
        // "1" and an int 1 could compare equal.
        if (it.value().userType() != mine.userType() || it.value() != mine)
            return QStringLiteral("%1: QSettings %2, read %3").arg(it.key(), shown(it.value()), shown(mine));
    }
    // An empty text means the views agree; compare() tests for exactly that.
    return QString();
}

// A literal's bytes, NUL bytes inside it included.
template <int N>
QByteArray bytesOf(const char (&text)[N])
{
    // N counts the literal's terminating NUL, so N - 1 bytes are kept: bytesOf("a\0b") has N = 4
    // and gives the three bytes a, NUL, b, where the const char * constructor would stop after a.
    return QByteArray(text, N - 1);
}

// Streams a QVariant with the given QDataStream version and returns the raw stream bytes, which
// the variants row splices unescaped between the parentheses of @Variant( and @DateTime(.
QByteArray variantText(const QVariant &value, QDataStream::Version version)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(version);
    out << value;
    return bytes;
}

} // namespace

// Checks inireader::read against QSettings for chosen rows, the installed catalogue and thousands
// of generated texts; all of them write their inputs into the one temporary folder held in dir.
class TestIniReader : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    void compare(const QByteArray &bytes)
    {
        const QString diff = difference(settingsView(dir, bytes), inireader::read(bytes));
        // The input is percent-encoded except for blank, =, [, ] and line feed, so NULs, CRs and
        // high bytes show up as codes while the line layout stays readable.
        QVERIFY2(diff.isEmpty(),
                 qPrintable(diff + QStringLiteral("\nin: ") + QString::fromLatin1(bytes.toPercentEncoding(" =[]\n"))));
    }

private slots:
    // settingsView() stops the whole run if it cannot write, so an unusable folder is reported
    // here first.
    void initTestCase() { QVERIFY(dir.isValid()); }

    void readsAsQSettings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("groups and keys") << QByteArray("[Language]\nLanguage=2\n[AutoStart]\nEnable=1\n");
        QTest::newRow("keys before any group") << QByteArray("a=1\nb = two words \n[g]\nc=3\n");
        // Group names that differ only in case, a leading %, or blanks inside the brackets.
        QTest::newRow("General and %General")
            << QByteArray("[General]\nx=1\n[%General]\ny=2\n[general]\nz=3\n[ %general ]\nw=4\n");
        QTest::newRow("a group twice") << QByteArray("[g]\na=1\nb=1\n[h]\nc=1\n[g]\na=2\n");
        QTest::newRow("a key twice") << QByteArray("[g]\na=1\na=2\n");
        QTest::newRow("codes in names") << QByteArray(
            "[My%20Group%3B%5B1%5D]\nkey%3D%25%E9=v\nsub\\key=w\n%U00E9%U4E2D=x\n%zz=y\n%=z\n%U12=q\n");
        QTest::newRow("Latin-1 bytes in a name") << QByteArray("[gr\xc3\xbc\xc3\x9f]\nk\xe9y=v\n");
        QTest::newRow("quoted texts") << QByteArray(
            "[q]\na=\"  padded  \"\nb=\"a,b, c\"\nc=\"semi;colon = eq\"\nd=\"\"\ne=\"x\" y \"z\"\n");
        // Named, hexadecimal, octal and unknown escapes, a lone \x, and a backslash at the end of
        // a value, also after blanks.
        QTest::newRow("escapes") << QByteArray(
            "[e]\na=\\a\\b\\f\\n\\r\\t\\v\\\"\\?\\'\\\\\nb=\\x41\\x4e2d\\101\\7\\q\\x\nc=\\x\nd=x\\\ne=y  \\\n"
            "f=\\x41 \ng=\\101\t\n");
        QTest::newRow("line continuation") << QByteArray("[c]\na=one\\\ntwo\nb=three\\\r\nfour\nc=five\\\n\rsix\n");
        QTest::newRow("quotes across lines") << QByteArray("[c]\na=\"one\ntwo\"\nb=\"open\n[x]\nc=3\n");
        QTest::newRow("comments") << QByteArray("; top\n[c] ; after the group\n;k=v\na=1 ; trailing\nb=\"2 ; kept\"\n"
                                                "  ; indented\nc=3\n");
        QTest::newRow("lists") << QByteArray("[l]\na=1,2,3\nb= x , y ,\nc=,\nd=\"a, b\", c\ne=\"q\" , r  ,\"s\"\n");
        // Well-formed typed values next to malformed ones: a Rect with two numbers, an unknown
        // type, a bare @ and @@, and a closing parenthesis inside a Point.
        QTest::newRow("typed values") << QByteArray(
            "[t]\na=@@at\nb=@String(s)\nc=@ByteArray(b\\0c)\nd=@Invalid()\ne=@Rect(1 2 3 4)\n"
            "f=@Size(5 6)\ng=@Point(7 8)\nh=@Rect(1 2)\ni=@Other(x)\nj=@\nk=@@\nl=@Point(1)2 3)\n");
        QTest::newRow("typed values in lists") << QByteArray("[t]\na=@@x, y\nb=@String(s), t\nc=p, @Size(1 2)\n");
        // Values a and b carry real QDataStream output in two stream versions; c and d spell their
        // bytes with escapes instead.
        QTest::newRow("variants") << QByteArray(
            "[v]\na=@Variant(" + variantText(QVariant(42), QDataStream::Qt_4_0) + ")\nb=@DateTime("
            + variantText(QVariant(QDateTime(QDate(2024, 5, 6), QTime(7, 8))), QDataStream::Qt_5_6)
            + ")\nc=@Variant(\\0\\0\\0\\n\\0\\0\\0\\0\\x4\\0\\x41\\0\\x42)\nd=@Variant(\\xff\\xff)\n");
        QTest::newRow("UTF-8 and bad bytes")
            << QByteArray("[u]\na=\xe9\xbc\xa0\xe6\xa0\x87 \xd0\x9c\nb=\xff\xfe x\nc=\xe9\xbc\n");
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbfk=v\n[g]\na=1\n");
        QTest::newRow("byte order mark before a group") << QByteArray("\xef\xbb\xbf[g]\na=1\n");
        QTest::newRow("CR LF and CR") << QByteArray("[g]\r\na=1\r\nb=2\rc=3\r\r\n\n");
        QTest::newRow("no line break at the end") << QByteArray("[g]\na=1");
        QTest::newRow("broken group lines") << QByteArray("[open\na=1\n[a;b]\nb=2\n[x]y]\nc=3\n[]\nd=4\n[ ]\ne=5\n");
        QTest::newRow("lines without =") << QByteArray("[g]\njust text\na=1\n\"q=uoted\"\nb\n");
        QTest::newRow("empty names") << QByteArray("=top\n[g]\n=v\n \t= w\n");
        QTest::newRow("slashes in names")
            << QByteArray("[a]\nb\\c=1\n[a\\b]\nc=2\n[x]\n\\\\y=3\n\\z\\=4\n[\\w]\nv=5\n");
        QTest::newRow("blanks around =") << QByteArray("[g]\n  a \t =  1\t \n\tb=\t\n");
        // bytesOf keeps the NUL bytes inside group and key names that a plain QByteArray literal
        // would cut off.
        QTest::newRow("NUL bytes") << bytesOf("[g\0x]\na\0b=c\0d\n[general\0z]\ne=f\n");
    }

    void readsAsQSettings()
    {
        QFETCH(QByteArray, bytes);
        compare(bytes);
    }

    // The catalogue the program ships, as it is installed beside the tests.
    void readsTheShippedCatalogueAsQSettings()
    {
        QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/usersetting/Config.ini"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Both bounds keep a missing or cut-short file from passing: two empty views would compare
        // equal.
        QVERIFY(bytes.size() > 100);
        QVERIFY(inireader::read(bytes).size() > 10);
        compare(bytes);
    }

    // Texts of the format's own characters in every order: what a table of
    // chosen cases leaves out.
    void readsGeneratedTextsAsQSettings()
    {
        // Single format characters, partial and whole percent codes, partial escapes, typed-value
        // openings, single high bytes and a byte order mark, so random joins hit boundaries such
        // as a code cut off by a line break.
        static const char *const pieces[] = {"[",
                                             "]",
                                             "=",
                                             "\"",
                                             ";",
                                             ",",
                                             "\\",
                                             "\n",
                                             "\r",
                                             " ",
                                             "\t",
                                             "\v",
                                             "%",
                                             "%4",
                                             "%41",
                                             "%U",
                                             "%U00",
                                             "%U4E2D",
                                             "@",
                                             "@@",
                                             "a",
                                             "B",
                                             "F",
                                             "0",
                                             "7",
                                             "x",
                                             "/",
                                             "-",
                                             "'",
                                             "?",
                                             "\x01",
                                             "\xc3",
                                             "\xa9",
                                             "\xff",
                                             "\xef\xbb\xbf",
                                             "General",
                                             "%General",
                                             "k=v\n",
                                             "[g]\n",
                                             ")",
                                             "\\x",
                                             "\\x4",
                                             "\\1",
                                             "\\777",
                                             "\\n",
                                             "\\\n",
                                             "\\\r\n",
                                             "@String(",
                                             "@ByteArray(",
                                             "@Variant(",
                                             "@DateTime(",
                                             "@Size(",
                                             "@Point(",
                                             "@Rect(1 2 3 4)",
                                             "@Invalid()"};
        const int count = int(sizeof pieces / sizeof *pieces);
        // A fixed seed makes the 3000 texts the same on every run, so a failing text comes back
        // the next time.
        QRandomGenerator random(20240607);
        for (int n = 0; n < 3000; ++n) {
            QByteArray bytes;
            // bounded(1, 60) excludes its upper end, so a text has 1 to 59 pieces.
            const int length = random.bounded(1, 60);
            // bounded(40) is 0 about once in 40 draws; then a NUL byte goes in instead of a piece,
            // since the C strings of pieces cannot hold one.
            for (int i = 0; i < length; ++i)
                bytes += random.bounded(40) ? QByteArray(pieces[random.bounded(count)]) : QByteArray(1, '\0');
            compare(bytes);
            // Stopping at the first failure leaves one text in the log instead of a failure for
            // every later text.
            if (QTest::currentTestFailed())
                return;
        }
    }
};

VELMORAX_TEST_GUILESS_MAIN(TestIniReader)
#include "tst_inireader.moc"
