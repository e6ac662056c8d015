/*
 * Tests two settings stores. ConfigIni reads a device catalogue in which some keys hold
 * Base64-coded text and the rest is plain, and it reports a catalogue with no model group as
 * damaged. MacroIni holds the user's settings, writes each change to disk at once and keeps the
 * file whole when a write fails. writeCatalogue rewrites Config.ini in the shared temporary
 * folder, so each data row reads a fresh file. Slots run in declaration order, so the singleton
 * race test comes first, while no ConfigIni instance exists yet.
 */
#include "app/configini.h"
#include "app/macroini.h"
#include "platform/userpaths.h"
#include "support/filesizelimit.h"
#include "support/testmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {
// Encodes the bytes of text as Base64, the coded form the catalogue stores; e.g. b64("10") gives
// "MTA=".
QString b64(const char *text)
{
    return QString::fromLatin1(QByteArray(text).toBase64());
}
} // namespace

class TestSettingsStores : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString writeCatalogue(const QByteArray &content)
    {
        const QString path = dir.path() + QStringLiteral("/Config.ini");
        QFile file(path);
        // Truncate makes a shorter row replace the previous row's file completely instead of
        // leaving its tail behind.
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
        file.close();
        return path;
    }

private slots:
    // First, while the catalogue store does not exist yet: the library's
    // threads that ask at the same moment must all get the one store.
    void firstUseFromManyThreadsMakesOneStore()
    {
        // Eight threads wait on go so they call instance() as close together as possible. Each
        // writes only its own slot of the vector, so the writes do not race.
        std::vector<ConfigIni *> catalogues(8, nullptr);
        std::vector<std::thread> threads;
        std::atomic<bool> go{false};
        for (size_t t = 0; t < catalogues.size(); ++t) {
            threads.emplace_back([&, t] {
                while (!go)
                    std::this_thread::yield();
                catalogues[t] = ConfigIni::instance();
            });
        }
        go = true;
        for (std::thread &thread : threads)
            thread.join();
        for (ConfigIni *store : catalogues)
            QCOMPARE(store, ConfigIni::instance());
        // The shared store is expected to live under a "usersetting" folder.
        QVERIFY(ConfigIni::instance()->filePath().endsWith(QStringLiteral("/usersetting/Config.ini")));
    }

    // The rows show which keys are decoded: Sensor, CID, D4M and MM. MID and DeviceTotal are
    // returned as stored. Key names are case-sensitive, spaces and line breaks are dropped from
    // decoded text, and input that is not Base64 reads as empty instead of being returned raw.
    void codedValues_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("coded sensor") << "Drive1"
                                      << "Sensor" << b64("3395") << "3395";
        QTest::newRow("MID is plain") << "Drive1"
                                      << "MID" << b64("3395") << b64("3395");
        QTest::newRow("DeviceTotal is plain") << "Option"
                                              << "DeviceTotal"
                                              << "3"
                                              << "3";
        QTest::newRow("space inside decoded text") << "Drive1"
                                                   << "Sensor" << b64("33 95") << "3395";
        QTest::newRow("line break inside decoded text") << "Drive1"
                                                        << "Sensor" << b64("33\n95\n") << "3395";
        QTest::newRow("coded CID in Option") << "Option"
                                             << "CID" << b64("10") << "10";
        QTest::newRow("firmware name") << "Drive2"
                                       << "D4M" << b64("RX4K_A") << "RX4K_A";
        QTest::newRow("UTF-8 text") << "Drive1"
                                    << "MM" << QString::fromLatin1(QString::fromUtf8("鼠标").toUtf8().toBase64())
                                    << QString::fromUtf8("鼠标");
        QTest::newRow("case matters for coded keys") << "Drive1"
                                                     << "sensor" << b64("3395") << b64("3395");
        QTest::newRow("garbage decodes leniently") << "Drive1"
                                                   << "Sensor"
                                                   << "!!!!"
                                                   << "";
    }

    void codedValues()
    {
        QFETCH(QString, group);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        // Builds a one-group file; for the first row it is "[Drive1]\nSensor=MzM5NQ==\n", which
        // should read back as "3395".
        const QString path = writeCatalogue(QStringLiteral("[%1]\n%2=%3\n").arg(group, key, stored).toUtf8());
        ConfigIni store(path);
        QCOMPARE(store.value(group, key), expected);
    }

    void lists()
    {
        // Comma-separated values are split and each item of a coded key is decoded on its own: VID
        // has two coded items, USB_PID one, and LabelColor is plain.
        const QString path = writeCatalogue(QStringLiteral("[Option]\nVID=%1,%2\nLabelColor=200,210,220\n"
                                                           "ButtonColor=1,2\nUSB_PID=%3\n")
                                                .arg(b64("248A"), b64("3554"), b64("5D03"))
                                                .toUtf8());
        ConfigIni store(path);
        QCOMPARE(store.valueList(QStringLiteral("Option"), QStringLiteral("VID")), (QStringList{"248A", "3554"}));
        QCOMPARE(store.valueList(QStringLiteral("Option"), QStringLiteral("USB_PID")), QStringList{"5D03"});
        QCOMPARE(store.valueList(QStringLiteral("Option"), QStringLiteral("LabelColor")),
                 (QStringList{"200", "210", "220"}));
        // An absent key gives an empty list, not a list with one empty text.
        QCOMPARE(store.valueList(QStringLiteral("Option"), QStringLiteral("Missing")), QStringList());
        QCOMPARE(store.valueListItem(QStringLiteral("Option"), QStringLiteral("VID"), 1), QStringLiteral("3554"));
        // An index past the end (2 of a two-item list) or a negative one gives the supplied
        // default instead of an item.
        QCOMPARE(store.valueListItem(QStringLiteral("Option"), QStringLiteral("VID"), 2, QStringLiteral("-1")),
                 QStringLiteral("-1"));
        QCOMPARE(store.valueListItem(QStringLiteral("Option"), QStringLiteral("VID"), -1, QStringLiteral("x")),
                 QStringLiteral("x"));
    }

    // A missing file is not an error: every lookup gives an empty text or list, so a caller's
    // toInt() on a count or id reads 0.
    void absentCatalogueIsEmpty()
    {
        ConfigIni store(dir.path() + QStringLiteral("/does-not-exist.ini"));
        QCOMPARE(store.value(QStringLiteral("Option"), QStringLiteral("CID")), QString());
        QCOMPARE(store.value(QStringLiteral("Option"), QStringLiteral("CID")).toInt(), 0);
        QCOMPARE(store.value(QStringLiteral("Option"), QStringLiteral("DeviceTotal")), QString());
        QVERIFY(store.valueList(QStringLiteral("Option"), QStringLiteral("VID")).isEmpty());
    }

    // A catalogue describes a model only with a group "Drive<N>", N a whole
    // number from 1 written without leading zeros; without one it is damaged.
    void catalogueWithoutAModelIsDamaged_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("first model") << QByteArray("[Option]\nDeviceTotal=1\n[Drive1]\nMID=29\n") << false;
        QTest::newRow("model 12 alone") << QByteArray("[Drive12]\nMID=29\n") << false;
        QTest::newRow("model 10") << QByteArray("[Drive10]\nMID=29\n") << false;
        QTest::newRow("options only") << QByteArray("[Option]\nDeviceTotal=1\n") << true;
        QTest::newRow("model 0") << QByteArray("[Drive0]\nMID=29\n") << true;
        QTest::newRow("leading zero") << QByteArray("[Drive01]\nMID=29\n") << true;
        QTest::newRow("no number") << QByteArray("[Drive]\nMID=29\n") << true;
        QTest::newRow("letters after the number") << QByteArray("[Drive1a]\nMID=29\n") << true;
        QTest::newRow("lower case") << QByteArray("[drive1]\nMID=29\n") << true;
        QTest::newRow("prefix before the name") << QByteArray("[XDrive1]\nMID=29\n") << true;
        // Only group names count; a key spelled like a model group does not make the catalogue
        // sound.
        QTest::newRow("key named like a model") << QByteArray("[Option]\nDrive1=29\n") << true;
        QTest::newRow("digit of another script") << QByteArray("[Drive1\xd9\xa3]\nMID=29\n") << true;
        QTest::newRow("empty file") << QByteArray() << true;
    }

    void catalogueWithoutAModelIsDamaged()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, damaged);
        // The store is a temporary built straight from the written path, so damaged() is judged on
        // this file alone.
        QCOMPARE(ConfigIni(writeCatalogue(content)).damaged(), damaged);
    }

    // Four threads make 200 paired reads each on one shared store. Any read that gives a different
    // value is counted atomically, so a non-zero count means concurrent reads disagreed.
    void concurrentReadersSeeTheSameValues()
    {
        const QString path = writeCatalogue(
            QStringLiteral("[Option]\nCID=%1\nVID=%2,%3\n").arg(b64("10"), b64("248A"), b64("3554")).toUtf8());
        ConfigIni store(path);
        QAtomicInt wrong = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 200; ++i) {
                    if (store.value("Option", "CID") != QLatin1String("10")
                        || store.valueList("Option", "VID").size() != 2)
                        wrong.fetchAndAddRelaxed(1);
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(int(wrong), 0);
    }

    void userSettingsSurviveARestart()
    {
        const QString path = dir.path() + QStringLiteral("/Macro.ini");
        {
            MacroIni store(path);
            // A key never written reads as an empty text.
            QCOMPARE(store.value(QStringLiteral("Language"), QStringLiteral("Language")), QString());
            store.setValue(QStringLiteral("Language"), QStringLiteral("Language"), QStringLiteral("2"));
            store.setValue(QStringLiteral("AutoStart"), QStringLiteral("Enable"), QStringLiteral("true"));
        }
        // A fresh store over the same file, as after a restart.
        MacroIni again(path);
        QCOMPARE(again.value(QStringLiteral("Language"), QStringLiteral("Language")), QStringLiteral("2"));
        QCOMPARE(again.value(QStringLiteral("AutoStart"), QStringLiteral("Enable")), QStringLiteral("true"));
        // A key that was never set still reads empty after the reopen.
        QCOMPARE(again.value(QStringLiteral("FindNew"), QStringLiteral("IsShow")), QString());
    }

    // The file is read while the store is still alive, so setValue must already have written to
    // disk before it returns.
    void userSettingsAreWrittenAtOnce()
    {
        const QString path = dir.path() + QStringLiteral("/Now.ini");
        MacroIni store(path);
        store.setValue(QStringLiteral("FindNew"), QStringLiteral("IsShow"), QStringLiteral("1"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("IsShow=1"));
    }

    // The file stays readable by QSettings, whatever the texts hold.
    void userSettingsKeepAnyText_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "Device"
                               << "Last"
                               << "2";
        QTest::newRow("plain with blanks") << "Device"
                                           << "Name"
                                           << "Mouse 1.0 / x+y:z";
        QTest::newRow("empty") << "FindNew"
                               << "IsShow"
                               << "";
        QTest::newRow("commas stay one text") << "Recent"
                                              << "File"
                                              << "a,b, c";
        QTest::newRow("blanks at the ends") << "Name"
                                            << "Last"
                                            << "  padded  ";
        QTest::newRow("quotes and backslashes") << "Path"
                                                << "Dir"
                                                << "C:\\x\\\"y\"";
        QTest::newRow("line breaks and tab") << "Note"
                                             << "Text"
                                             << "one\ntwo\r\tthree";
        QTest::newRow("typed-value marker") << "Note"
                                            << "At"
                                            << "@Variant(abc)";
        QTest::newRow("comment and group marks") << "Note"
                                                 << "Marks"
                                                 << ";[x]=y #z";
        QTest::newRow("UTF-8") << "Note"
                               << "Name" << QString::fromUtf8("鼠标 Мышь");
        QTest::newRow("odd names") << "My Group;[1]"
                                   << "key=%\u00e9"
                                   << "v";
        QTest::newRow("group General") << "General"
                                       << "Key"
                                       << "g";
    }

    void userSettingsKeepAnyText()
    {
        QFETCH(QString, group);
        QFETCH(QString, key);
        QFETCH(QString, text);
        // A local folder, shadowing the member, so each row starts with no file.
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/Macro.ini");
        {
            MacroIni store(path);
            // Writing a second key first makes the file always hold exactly two keys, which is
            // what allKeys() checks at the end.
            QVERIFY(store.setValue(QStringLiteral("Language"), QStringLiteral("Language"), QStringLiteral("1")));
            QVERIFY(store.setValue(group, key, text));
        }
        MacroIni again(path);
        QCOMPARE(again.value(group, key), text);
        QCOMPARE(again.value(QStringLiteral("Language"), QStringLiteral("Language")), QStringLiteral("1"));
        // Reading the file with QSettings and the UTF-8 codec shows that the file uses QSettings'
        // own escaping. Two keys means the odd text did not split into extra keys or groups.
        QSettings plain(path, QSettings::IniFormat);
        plain.setIniCodec("UTF-8");
        QCOMPARE(plain.value(group + QLatin1Char('/') + key).toString(), text);
        QCOMPARE(plain.allKeys().size(), 2);
    }

    // A full disk: the file keeps what was stored before, whole; the new
    // value holds for the rest of the run and is written once there is room.
    void userSettingsSurviveAFullDisk()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/Macro.ini");
        MacroIni store(path);
        QVERIFY(store.setValue(QStringLiteral("Language"), QStringLiteral("Language"), QStringLiteral("2")));
        QVERIFY(store.setValue(QStringLiteral("AutoStart"), QStringLiteral("Enable"), QStringLiteral("true")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        // Starts true so the test shows that setValue really returned false, not that the value
        // was left unset.
        bool written = true;
        {
            // Inside this scope writes are expected to fail as on a full disk; active() confirms
            // the limit actually took effect before the test relies on it.
            FileSizeLimit full(8);
            QVERIFY(full.active());
            written = store.setValue(QStringLiteral("Language"), QStringLiteral("Language"), QStringLiteral("1"));
        }
        QVERIFY(!written);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The failed write must leave the earlier bytes untouched, not a truncated or half-written
        // file.
        QCOMPARE(file.readAll(), before);
        file.close();
        // Hidden files are listed too, so any temporary or lock file left behind by the failed
        // write would show up here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Macro.ini"});
        // The running store keeps the new value in memory, while a fresh store over the file still
        // reads the old "2".
        QCOMPARE(store.value(QStringLiteral("Language"), QStringLiteral("Language")), QStringLiteral("1"));
        QCOMPARE(MacroIni(path).value(QStringLiteral("Language"), QStringLiteral("Language")), QStringLiteral("2"));

        // Once writes succeed again, saving any key also writes the pending Language value, which
        // the fresh store below reads as "1" with AutoStart kept.
        QVERIFY(store.setValue(QStringLiteral("FindNew"), QStringLiteral("IsShow"), QStringLiteral("0")));
        MacroIni again(path);
        QCOMPARE(again.value(QStringLiteral("Language"), QStringLiteral("Language")), QStringLiteral("1"));
        QCOMPARE(again.value(QStringLiteral("AutoStart"), QStringLiteral("Enable")), QStringLiteral("true"));
    }

    // A lock file left by a killed run, cut short or whole, must not hold
    // the GUI thread while the store writes.
    void aLeftOverLockDoesNotHoldTheWriter_data()
    {
        QTest::addColumn<QByteArray>("lock");
        QTest::newRow("cut short") << QByteArray("12");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("of a process that is gone") << QByteArray("999999999\nvelmorax\nhost\n");
    }

    void aLeftOverLockDoesNotHoldTheWriter()
    {
        QFETCH(QByteArray, lock);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/Macro.ini");
        // The lock is named after the settings path with ".lock" appended and is written before
        // the store opens.
        QFile stale(path + QStringLiteral(".lock"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(lock);
        stale.close();
        MacroIni store(path);
        QElapsedTimer timer;
        timer.start();
        store.setValue(QStringLiteral("Language"), QStringLiteral("Language"), QStringLiteral("1"));
        // The write must finish within 3000 ms and reach the disk, so a left-over lock is expected
        // to be taken over, not waited on.
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(MacroIni(path).value(QStringLiteral("Language"), QStringLiteral("Language")), QStringLiteral("1"));
    }

    // The stored text must map to index 0, 1 or 2; a missing, out-of-range, negative or
    // non-numeric value gives 0.
    void storedLanguage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("index");
        QTest::newRow("missing") << QString() << 0;
        QTest::newRow("English") << "0" << 0;
        QTest::newRow("Chinese") << "1" << 1;
        QTest::newRow("Russian") << "2" << 2;
        QTest::newRow("past the languages") << "3" << 0;
        QTest::newRow("negative") << "-1" << 0;
        QTest::newRow("not a number") << "ru" << 0;
    }

    void storedLanguage()
    {
        QFETCH(QString, stored);
        QFETCH(int, index);
        // Uses the application's singleton, whose file must sit directly under userDataRoot();
        // storedLanguageIndex() reads the Language value back through it.
        MacroIni *store = MacroIni::instance();
        QCOMPARE(store->filePath(), userDataRoot() + QStringLiteral("/Macro.ini"));
        store->setValue(QStringLiteral("Language"), QStringLiteral("Language"), stored);
        QCOMPARE(storedLanguageIndex(), index);
    }
};

// Expands to a main function that needs no GUI application object.
VELMORAX_TEST_GUILESS_MAIN(TestSettingsStores)
#include "tst_settingsstores.moc"
