// The names of the macro editor's events: file codes to names and back,
// codes read from the mouse, and the mouse-button names of the language.

#include "app/macrokeynames.h"
#include "support/testmain.h"

#include <QtTest>

// The lookups are checked both ways and against each other. The language change made in
// mouseNamesFollowLanguage does not carry into later test functions, because init runs again
// first.
class MacroKeyNamesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void codeToName_data();
    void codeToName();
    void nameToCode_data();
    void nameToCode();
    void everyNamedCodeRoundTrips();
    void deviceCodeToName_data();
    void deviceCodeToName();
    void mouseNamesFollowLanguage();
};

// Qt Test calls init before every test function. Each function therefore starts with the same five
// English names in the shared mouseButtonNames slots, even after mouseNamesFollowLanguage has
// changed or cleared them.
void MacroKeyNamesTest::init()
{
    const char *names[] = {"Left", "Right", "Middle", "Back", "Forward"};
    // The slots are written by index 0 to 4, one per name listed above, so mouseButtonNames must
    // hold at least five entries.
    for (int i = 0; i < 5; ++i)
        mouseButtonNames[i] = QString::fromLatin1(names[i]);
}

// Each row pairs a file code and a kind with the name expected. The same code is named by its
// kind: 0x20 is "3" as a key (kind 1), "RShift" as a modifier (kind 0) and nothing as a mouse
// button (kind 4). Kind 2 gets no name, even for 0x04, which is "A" as a key.
void MacroKeyNamesTest::codeToName_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("0x20 key") << "0x20" << 1 << "3";
    QTest::newRow("0x20 modifier") << "0x20" << 0 << "RShift";
    QTest::newRow("0x20 mouse") << "0x20" << 4 << "";
    // Mouse names come from the slots that init filled, so these rows expect its English names.
    QTest::newRow("0x01 mouse") << "0x01" << 4 << "Left";
    QTest::newRow("0x10 mouse") << "0x10" << 4 << "Forward";
    QTest::newRow("0x08 mouse") << "0x08" << 4 << "Back";
    QTest::newRow("A") << "0x04" << 1 << "A";
    QTest::newRow("Z") << "0x1D" << 1 << "Z";
    QTest::newRow("0") << "0x27" << 1 << "0";
    QTest::newRow("right arrow") << "0x4F" << 1 << QString(QChar(0x2192));
    QTest::newRow("up arrow") << "0x52" << 1 << QString(QChar(0x2191));
    QTest::newRow("backslash") << "0x31" << 1 << "\\";
    QTest::newRow("Num9") << "0x61" << 1 << "Num9";
    QTest::newRow("Num.") << "0x63" << 1 << "Num.";
    QTest::newRow("F12") << "0x45" << 1 << "F12";
    QTest::newRow("APPs") << "0x65" << 1 << "APPs";
    QTest::newRow("LCtrl") << "0x01" << 0 << "LCtrl";
    QTest::newRow("RWin") << "0x80" << 0 << "RWin";
    // The code text is matched as written: lower-case "0x2b" finds no row, though "0x2B" is Tab in
    // nameToCode_data.
    QTest::newRow("lower-case text") << "0x2b" << 1 << "";
    // Codes inside the key range that have no row, and 0x66 just past the last row, give an empty
    // name, never a neighbour's.
    QTest::newRow("gap 0x32") << "0x32" << 1 << "";
    QTest::newRow("gap 0x58") << "0x58" << 1 << "";
    QTest::newRow("gap 0x64") << "0x64" << 1 << "";
    QTest::newRow("beyond 0x65") << "0x66" << 1 << "";
    QTest::newRow("consumer kind") << "0x04" << 2 << "";
}

void MacroKeyNamesTest::codeToName()
{
    QFETCH(QString, code);
    QFETCH(int, kind);
    QFETCH(QString, name);
    QCOMPARE(macroCodeToKeyName(code, kind), name);
}

// keyNameToCode answers the code in upper-case hex text, then the kind. It answers an empty list
// when no row has the name.
void MacroKeyNamesTest::nameToCode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("codeAndKind");
    QTest::newRow("3") << "3" << QStringList{"0x20", "1"};
    QTest::newRow("RShift") << "RShift" << QStringList{"0x20", "0"};
    // The empty name resolves to key code 0x00. everyNamedCodeRoundTrips counts this as a name.
    QTest::newRow("empty name") << "" << QStringList{"0x00", "1"};
    QTest::newRow("Tab") << "Tab" << QStringList{"0x2B", "1"};
    QTest::newRow("Num+ whole") << "Num+" << QStringList{"0x57", "1"};
    QTest::newRow("left arrow") << QString(QChar(0x2190)) << QStringList{"0x50", "1"};
    QTest::newRow("mouse middle") << "Middle" << QStringList{"0x04", "4"};
    QTest::newRow("F1 after mouse names") << "F1" << QStringList{"0x3A", "1"};
    QTest::newRow("no row") << "Nope" << QStringList();
    // Names match exactly: "tab" does not find "Tab".
    QTest::newRow("case counts") << "tab" << QStringList();
}

void MacroKeyNamesTest::nameToCode()
{
    QFETCH(QString, name);
    QFETCH(QStringList, codeAndKind);
    QCOMPARE(keyNameToCode(name), codeAndKind);
}

// Every code from 0 to 255 is tried for the modifier, key and mouse kinds. Each code that has a
// name must come back through macroEventFromName as the same kind and code.
void MacroKeyNamesTest::everyNamedCodeRoundTrips()
{
    // Every code with a name comes back to the same code and kind, so a
    // name on screen never changes what is stored.
    int named = 0;
    for (int kind : {0, 1, 4}) {
        for (int code = 0; code < 256; ++code) {
            const QString name = macroEventName(kind, code);
            // Key code 0 is counted although its name is empty, because the empty name maps back
            // to kind 1, code 0.
            if (name.isEmpty() && !(kind == 1 && code == 0))
                continue;
            // The total fixes the size of the tables: a row added or lost changes the count.
            ++named;
            int k = -1, c = -1;
            QVERIFY2(macroEventFromName(name, &k, &c), qPrintable(name));
            QCOMPARE(k, kind);
            QCOMPARE(c, code);
        }
    }
    // 96 keyboard rows (with the empty name), 8 modifiers, 5 mouse buttons.
    QCOMPARE(named, 96 + 8 + 5);
}

// keyCodeToName takes the number the mouse reports. In the rows, 0x01, 0x02 and 0x80 are named as
// modifiers whatever the kind, even 1 and 5. 0x04, 0x08, 0x20 and 0x40 are modifiers only for kind
// 0.
void MacroKeyNamesTest::deviceCodeToName_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    // Here 0x58 is named "Enter". As a file code, 0x58 has no name (codeToName's gap row).
    QTest::newRow("keypad enter") << 0x58 << 1 << "Enter";
    QTest::newRow("0x40 modifier") << 0x40 << 0 << "RAlt";
    QTest::newRow("0x40 key") << 0x40 << 1 << "F7";
    QTest::newRow("0x40 consumer") << 0x40 << 2 << "F7";
    QTest::newRow("0x04 key") << 0x04 << 1 << "A";
    QTest::newRow("0x04 modifier") << 0x04 << 0 << "LAlt";
    QTest::newRow("0x04 other") << 0x04 << 2 << "";
    QTest::newRow("0x08 modifier") << 0x08 << 0 << "LWin";
    QTest::newRow("0x10 key") << 0x10 << 1 << "M";
    QTest::newRow("0x20 modifier") << 0x20 << 0 << "RShift";
    QTest::newRow("0x01 any") << 0x01 << 1 << "LCtrl";
    QTest::newRow("0x02 any") << 0x02 << 5 << "LShift";
    QTest::newRow("0x80 any") << 0x80 << 1 << "RWin";
    QTest::newRow("zero") << 0 << 1 << "";
    QTest::newRow("no row") << 0x64 << 1 << "";
    QTest::newRow("Space") << 0x2C << 1 << "Space";
}

void MacroKeyNamesTest::deviceCodeToName()
{
    QFETCH(int, code);
    QFETCH(int, kind);
    QFETCH(QString, name);
    QCOMPARE(keyCodeToName(code, kind), name);
}

// mouseButtonName names one button bit. 3 has two bits set and gets nothing. Changing slot 0
// renames the left button both ways, and the old English name stops matching.
void MacroKeyNamesTest::mouseNamesFollowLanguage()
{
    QCOMPARE(mouseButtonName(0x10), QString("Forward"));
    QCOMPARE(mouseButtonName(3), QString());
    mouseButtonNames[0] = QString::fromUtf8("左键");
    QCOMPARE(macroEventName(4, 0x01), QString::fromUtf8("左键"));
    QCOMPARE(keyNameToCode(QString::fromUtf8("左键")), (QStringList{"0x01", "4"}));
    QCOMPARE(keyNameToCode("Left"), QStringList());
    // Before the first language pass no mouse name matches anything.
    for (QString &n : mouseButtonNames)
        n.clear();
    // With every mouse slot cleared, the empty name must still find key code 0x00, not an empty
    // mouse slot.
    QCOMPARE(keyNameToCode(""), (QStringList{"0x00", "1"}));
}

VELMORAX_TEST_GUILESS_MAIN(MacroKeyNamesTest)
#include "tst_macrokeynames.moc"
