// DPI codes and the DPI grid: the sensor table file, the model's segments,
// encoding and decoding for every sensor of the shipped catalogue, stepping
// and the DPI-lock codes of the button functions.

#include "app/configini.h"
#include "device/dpicodec.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QtTest>

namespace {

// Joins every entry as name=code with single blanks, so one comparison checks the order, the names
// and the codes together; codes are read at the names' index, so both lists must be the same
// length.
QString names(const SensorTable &t)
{
    QStringList out;
    for (int i = 0; i < t.names.size(); ++i)
        out << t.names.at(i) + "=" + QString::number(t.codes.at(i));
    return out.join(' ');
}

// Reads the table from text in memory through readText, so each row needs no file.
SensorTable tableOf(const QByteArray &text)
{
    SensorTable t;
    t.readText(text);
    return t;
}

// QString::split on an empty string gives one empty item, so an empty string is mapped to an empty
// list here to give the "empty" and "no range" rows zero items.
DpiRange rangeOf(const QString &items)
{
    DpiRange r;
    r.parse(items.isEmpty() ? QStringList() : items.split(','));
    return r;
}

// A small table sensor: 800 -> 33, 1000 -> 41, nothing else.
const QByteArray kSmallTable = "#define SENSOR_T1_DPI_800\t33\n#define SENSOR_T1_DPI_1000\t41\n";

} // namespace

class TestDpiCodec : public QObject
{
    Q_OBJECT

private slots:
    // ----- the table file ---------------------------------------------------
    void tableLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("entries");

        QTest::newRow("hex value") << QByteArray("#define SENSOR_A_DPI_100\t0x1F\n") << "SENSOR_A_DPI_100=31";
        QTest::newRow("decimal value") << QByteArray("#define SENSOR_A_DPI_100\t31\n") << "SENSOR_A_DPI_100=31";
        QTest::newRow("last line without its end is left out") << QByteArray("#define A\t1\n#define B\t2") << "A=1";
        QTest::newRow("CR LF reads as LF") << QByteArray("#define A\t1\r\n#define B\t0x02\r\n") << "A=1 B=2";
        QTest::newRow("three parts, tab: always decimal")
            << QByteArray("#define A\t0x10 //\n#define B\t16 //\n") << "A=0 B=16";
        QTest::newRow("three parts, blank: hex when prefixed")
            << QByteArray("#define A 0x10\n#define B 16\n") << "A=16 B=16";
        QTest::newRow("three parts need a comment or a line end") << QByteArray("#define A 16") << "";
        QTest::newRow("four parts ignored") << QByteArray("#define A 1 // x\n") << "";
        QTest::newRow("comment lines ignored")
            << QByteArray("/* DPI codes of the A sensor. */\n * more text here\n") << "";
        QTest::newRow("bare define skipped") << QByteArray("#define GUARD_H\n#define A\t1\n") << "A=1";
        QTest::newRow("include guard and pragma skipped")
            << QByteArray("#ifndef X\n#define X\n#pragma once\n#endif\n#define A\t5\n") << "A=5";
        QTest::newRow("not a number reads 0") << QByteArray("#define A\tzz\n") << "A=0";
        QTest::newRow("a blank inside the value makes it no table line") << QByteArray("#define A\t 7 \n") << "";
        QTest::newRow("empty file") << QByteArray() << "";
        QTest::newRow("garbage") << QByteArray("\x01\xff\t\t \n\n \t\n#define\n#define \t\n") << "";
    }
    // Each row's text is read into a fresh table and its entries are compared in file order.
    void tableLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, entries);
        QCOMPARE(names(tableOf(text)), entries);
    }

    // SUPPORT_ lines fill the switch strings instead of the entry list; unlike table lines they
    // count when commented out with //, need no line end, and the last of two equal names wins.
    void switchLines()
    {
        const SensorTable t = tableOf("#define SUPPORT_RIPPLE\t3395,3950\n"
                                      "// SUPPORT_FIXLINE\tVX26\n" // commented out, still counts
                                      "#define SUPPORT_LOD_CAL\n"  // no tab, no list: skipped
                                      "#define SUPPORT_MOUSEPAD_CAL\tA\n"
                                      "#define SUPPORT_MOUSEPAD_CAL\tB\n" // a later line wins
                                      "#define SUPPORT_SENSOR_MODE_SEL\t3950");
        QCOMPARE(t.switches.ripple, QString("3395,3950"));
        QCOMPARE(t.switches.fixLine, QString("VX26"));
        QCOMPARE(t.switches.lodCal, QString());
        QCOMPARE(t.switches.mousepadCal, QString("B"));
        QCOMPARE(t.switches.sensorModeSel, QString("3950")); // switch lines need no line end
        QCOMPARE(t.switches.motionSync, QString());
        QVERIFY(t.names.isEmpty());

        // switchListsSensor matches a whole comma-separated item, and an empty list matches only
        // an empty sensor name.
        QVERIFY(switchListsSensor("3395,3950", "3950"));
        QVERIFY(!switchListsSensor("3395,3950", "VX26"));
        QVERIFY(switchListsSensor("", ""));
        QVERIFY(!switchListsSensor("", "3950"));
    }

    // The shipped file must give 128 entries, with VX26 as a table sensor and 3950 and 3395 as
    // arithmetic ones.
    void shippedTableAndCutOffCopies()
    {
        QFile file(sensorTablePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();

        SensorTable full;
        QVERIFY(full.readFile(sensorTablePath()));
        QCOMPARE(full.names.size(), 128);
        QVERIFY(full.isTableSensor("VX26"));
        QVERIFY(!full.isTableSensor("3950") && !full.isTableSensor("3395"));
        QCOMPARE(full.switches.sensorModeSel, QString("3395,3950"));
        QCOMPARE(full.switches.ripple, QString("3395,3950"));
        QCOMPARE(full.switches.fixLine, QString("3395,3950,VX26"));

        // A file cut off anywhere reads as the whole lines before the cut.
        for (int cut = 0; cut <= text.size(); cut += 7) {
            // Every 7-byte prefix of the file must read as a prefix of the full entry list, in the
            // same order and with the same codes, never as a changed or extra entry.
            const SensorTable part = tableOf(text.left(cut));
            QVERIFY(part.names.size() <= full.names.size());
            for (int i = 0; i < part.names.size(); ++i) {
                QCOMPARE(part.names.at(i), full.names.at(i));
                QCOMPARE(part.codes.at(i), full.codes.at(i));
            }
        }

        // A missing file makes readFile return false and adds no entries.
        SensorTable missing;
        QVERIFY(!missing.readFile(sensorTablePath() + ".missing"));
        QVERIFY(missing.names.isEmpty());
    }

    // ----- the DPI range ----------------------------------------------------
    void rangeParse_data()
    {
        // A range is min,max,step triples followed by one last item, the scale code, read as hex
        // ("22" gives 0x22); the segment count is the number of whole triples before that last
        // item.
        QTest::addColumn<QString>("items");
        QTest::addColumn<int>("segments");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("minimums");
        QTest::addColumn<QString>("maximums");

        QTest::newRow("one") << "100,1000,50,22" << 1 << 0x22 << "100"
                             << "1000";
        QTest::newRow("two") << "100,1000,50,1200,5000,100,22" << 2 << 0x22 << "100,1200"
                             << "1000,5000";
        // Eight items hold two whole triples (six items), so the 9 is dropped and the last item,
        // 22, is still the code.
        QTest::newRow("surplus item ignored") << "100,1000,50,1200,5000,100,9,22" << 2 << 0x22 << "100,1200"
                                              << "1000,5000";
        QTest::newRow("four") << "100,1000,50,1200,5000,100,6000,8000,100,9000,26000,200,33" << 4 << 0x33
                              << "100,1200,6000,9000"
                              << "1000,5000,8000,26000";
        QTest::newRow("empty") << "" << 0 << 0 << ""
                               << "";
        QTest::newRow("code only") << "33" << 0 << 0x33 << ""
                                   << "";
        // Sixteen items count five segments, yet no minimums or maximums are filled, so a fifth
        // segment gives no usable grid.
        QTest::newRow("five segments") << "1,2,1,3,4,1,5,6,1,7,8,1,9,10,1,11" << 5 << 0x11 << ""
                                       << "";
        // A code that is not hex reads 0 while the segments are still kept.
        QTest::newRow("garbage code") << "100,1000,50,zz" << 1 << 0 << "100"
                                      << "1000";
    }
    void rangeParse()
    {
        QFETCH(QString, items);
        QFETCH(int, segments);
        QFETCH(int, scale);
        QFETCH(QString, minimums);
        QFETCH(QString, maximums);
        const DpiRange r = rangeOf(items);
        QCOMPARE(r.segmentCount, segments);
        QCOMPARE(r.scaleCode, scale);
        QStringList mins, maxs;
        for (int v : r.segmentMinimums)
            mins << QString::number(v);
        for (int v : r.segmentMaximums)
            maxs << QString::number(v);
        QCOMPARE(mins.join(','), minimums);
        QCOMPARE(maxs.join(','), maximums);
    }

    // Parsing again with a code only sets the count to 0 and clears the number lists, but the
    // segment texts of the earlier list stay, so callers must check valid() or segmentCount and
    // not the segments array.
    void invalidRangeKeepsLastSegments()
    {
        DpiRange r = rangeOf("100,1000,50,1200,5000,100,22");
        r.parse({"33"});
        QCOMPARE(r.segmentCount, 0);
        QVERIFY(!r.valid());
        QCOMPARE(r.segments[1].max, QString("5000")); // texts of the last valid list
        QVERIFY(r.segmentMinimums.isEmpty());
        QCOMPARE(r.lowest(), 0);
        QCOMPARE(r.highest(), 0);
    }

    // ----- encoding and decoding ----------------------------------------------
    void encode_data()
    {
        // Each row encodes one DPI for a stage and then decodes the stored bytes; decoded is the
        // DPI the mouse would report back.
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QString>("sensor");
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("previousFlags");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("decoded");

        const QByteArray none;
        // 26000 / 50 - 1 = 519 = 0x207; for 3950 the bits above the low byte (value 2) appear in
        // the flags as 0x88, and decoding gives 26000 again.
        QTest::newRow("3950 high bits folded") << none << "3950"
                                               << "50,26000,50,00" << 26000 << 0 << 519 << 0x88 << 26000;
        // Without folding only the low byte survives: 519 % 256 = 7, so the mouse reads (7 + 1) x
        // 50 = 400.
        QTest::newRow("other sensor keeps its flags")
            << none << "PAW"
            << "50,26000,50,00" << 26000 << 0 << 519 << 0x00 << (519 % 256 + 1) * 50;
        // 125 / 50 - 1 = 1, which decodes to (1 + 1) x 50 = 100, so an off-grid DPI is cut down to
        // a multiple of 50.
        QTest::newRow("cut down to 50") << none << "PAW"
                                        << "50,26000,50,00" << 125 << 0 << 1 << 0 << 100;
        // With scale 0x33 the fourth segment divides by 200: 9100 / 200 - 1 = 44, which decodes as
        // 45 x 200 = 9000.
        QTest::newRow("0x33 last segment") << none << "PAW"
                                           << "100,1000,50,1200,5000,100,6000,8000,100,9000,26000,200,33" << 9100 << 0
                                           << 9100 / 200 - 1 << 0x33 << 9000;
        // The third segment gets flags 0x11 and divides by 100: 6100 / 100 - 1 = 60.
        QTest::newRow("0x33 third segment")
            << none << "PAW"
            << "100,1000,50,1200,5000,100,6000,8000,100,9000,26000,200,33" << 6100 << 0 << 60 << 0x11 << 6100;
        // Every segment's minimum is encoded with its own segment, the DPI
        // just below it with the segment below.
        const QString four = "100,1000,50,1200,5000,100,6000,8000,100,9000,26000,200,33";
        // Across the four segments the flags are 0x00, 0x22, 0x11 and 0x33, that is divisors 50,
        // 100, 100 and 200, and a DPI in a gap takes the divisor of the segment below.
        QTest::newRow("0x33 below the first segment") << none << "PAW" << four << 50 << 0 << 0 << 0x00 << 50;
        QTest::newRow("0x33 first segment's minimum") << none << "PAW" << four << 100 << 0 << 1 << 0x00 << 100;
        // 1150 lies in the gap, so it uses the first segment's divisor: 1150 / 50 - 1 = 22.
        QTest::newRow("0x33 below the second segment") << none << "PAW" << four << 1150 << 0 << 22 << 0x00 << 1150;
        QTest::newRow("0x33 second segment's minimum") << none << "PAW" << four << 1200 << 0 << 11 << 0x22 << 1200;
        QTest::newRow("0x33 below the third segment") << none << "PAW" << four << 5950 << 0 << 58 << 0x22 << 5900;
        QTest::newRow("0x33 third segment's minimum") << none << "PAW" << four << 6000 << 0 << 59 << 0x11 << 6000;
        QTest::newRow("0x33 below the fourth segment") << none << "PAW" << four << 8950 << 0 << 88 << 0x11 << 8900;
        QTest::newRow("0x33 fourth segment's minimum") << none << "PAW" << four << 9000 << 0 << 44 << 0x33 << 9000;
        // In a two-segment list with scale 0x33 the second segment still gets 0x22: 2000 / 100 - 1
        // = 19.
        QTest::newRow("0x33 two segments, second") << none << "PAW"
                                                   << "100,1000,50,1200,5000,100,33" << 2000 << 0 << 19 << 0x22 << 2000;
        QTest::newRow("0x33 below every segment") << none << "PAW"
                                                  << "100,1000,50,1200,5000,100,33" << 60 << 0 << 0 << 0x00 << 50;
        // With scale 0x11 the second segment gets 0x11; 1000 is still in the first segment, so
        // 1000 / 50 - 1 = 19.
        QTest::newRow("0x11 at first maximum") << none << "PAW"
                                               << "100,1000,50,1200,5000,100,11" << 1000 << 0 << 19 << 0x00 << 1000;
        QTest::newRow("0x11 above first maximum") << none << "PAW"
                                                  << "100,1000,50,1200,5000,100,11" << 1200 << 0 << 11 << 0x11 << 1200;
        // 30000 / 100 - 1 = 299 = 0x12B; the folded high bit adds 0x44 to the segment's 0x22,
        // giving 0x66.
        QTest::newRow("0x22 above, 3950 folds over the scale")
            << none << "3950"
            << "50,10000,50,10100,30000,100,22" << 30000 << 0 << 299 << 0x66 << 30000;
        // An empty or broken list scales nothing, even with a scale code.
        QTest::newRow("no range") << none << "PAW"
                                  << "" << 12000 << 0 << 239 << 0 << 12000;
        QTest::newRow("code without segments") << none << "PAW"
                                               << "22" << 12000 << 0 << 239 << 0 << 12000;
        QTest::newRow("0x33 without segments") << none << "PAW"
                                               << "33" << 12000 << 0 << 239 << 0 << 12000;
        // Below the lowest DPI: code 0, never a negative code (0xFF on the wire).
        QTest::newRow("below lowest") << none << "PAW"
                                      << "50,26000,50,00" << 30 << 0 << 0 << 0 << 50;
        QTest::newRow("zero") << none << "3950"
                              << "" << 0 << 0 << 0 << 0 << 50;
        QTest::newRow("negative") << none << "3395"
                                  << "" << -400 << 0 << 0 << 0 << 50;
        // 60000 / 50 - 1 = 1199 is held at 0x3FF = 1023, whose high bits give flags 0xCC and which
        // decodes as 1024 x 50 = 51200.
        QTest::newRow("beyond ten bits stays off the scale bits") << none << "3950"
                                                                  << "" << 60000 << 0 << 0x3FF << 0xCC << 51200;

        // A table sensor takes the code listed for the exact DPI name.
        QTest::newRow("table hit") << kSmallTable << "T1"
                                   << "" << 800 << 0 << 33 << 0 << 800;
        // On a miss the code is dpi / 50 without the minus one (700 gives 14), and such a code has
        // no name, so it decodes to 0.
        QTest::newRow("table miss: dpi / 50") << kSmallTable << "T1"
                                              << "" << 700 << 0 << 14 << 0 << 0;
        // On a miss the previous flags choose the divisor: after 0x22, 700 / 100 = 7.
        QTest::newRow("table miss after 0x22: dpi / 100") << kSmallTable << "T1"
                                                          << "" << 700 << 0x22 << 7 << 0 << 0;
        // A table sensor in a scaled segment looks up dpi divided by 2: 1600 becomes 800, which
        // gives code 33 with flags 0x11, and decoding doubles 800 back to 1600.
        QTest::newRow("table, divided by the scale")
            << kSmallTable << "T1"
            << "100,1000,50,1200,5000,100,11" << 1600 << 0 << 33 << 0x11 << 1600;
        QTest::newRow("table, 0x22 doubles") << kSmallTable << "T1"
                                             << "100,1000,50,1200,5000,100,22" << 2000 << 0 << 41 << 0x22 << 2000;
    }
    void encode()
    {
        QFETCH(QByteArray, table);
        QFETCH(QString, sensor);
        QFETCH(QString, range);
        QFETCH(int, dpi);
        QFETCH(int, previousFlags);
        QFETCH(int, code);
        QFETCH(int, flags);
        QFETCH(int, decoded);

        const SensorTable t = tableOf(table);
        const DpiCode c = encodeStageDpi(t, rangeOf(range), sensor, dpi, previousFlags);
        QCOMPARE(c.code, code);
        QCOMPARE(c.flags, flags);
        // What the mouse stores: the code's low byte and the flags byte.
        QCOMPARE(decodeStageDpi(t, sensor, c.code & 0xFF, c.flags & 0xFF), decoded);
    }

    void decodeTableNames()
    {
        // A third name also carries code 33, to show which name wins on a duplicate code.
        const SensorTable t = tableOf(kSmallTable + "#define SENSOR_T1_DPI_1200\t33\n");
        QCOMPARE(decodeStageDpi(t, "T1", 33, 0), 800);     // the first name with the code wins
        QCOMPARE(decodeStageDpi(t, "T1", 99, 0), 0);       // no name has it
        // Each of 0x22 and 0x11 doubles the looked-up DPI, so 800 x 2 x 2 = 3200.
        QCOMPARE(decodeStageDpi(t, "T1", 33, 0x33), 3200); // 0x22 and 0x11 double once each
        // The DPI follows the sensor's own prefix, so a sensor name holding
        // a capital I (or "DPI") reads its number.
        const SensorTable pix = tableOf("#define SENSOR_PIX_DPI_800\t5\n#define SENSOR_DPIX_DPI_1600\t7\n");
        // The DPI is read after the sensor's own "SENSOR_<name>_DPI_" prefix, so the DPIX sensor
        // reads 1600.
        QCOMPARE(decodeStageDpi(pix, "PIX", 5, 0), 800);
        QCOMPARE(decodeStageDpi(pix, "DPIX", 7, 0), 1600);
    }

    // Every value of every shipped model's grid comes back as itself, and a
    // value between grid points comes back cut down, never above it.
    void shippedModelsRoundTrip_data()
    {
        // One row for each DriveN group up to Option/DeviceTotal, named by group and sensor; fewer
        // than three models fails the data function.
        QTest::addColumn<QString>("group");
        ConfigIni catalogue(QCoreApplication::applicationDirPath() + "/usersetting/Config.ini");
        const int total = catalogue.value("Option", "DeviceTotal").toInt();
        QVERIFY(total >= 3);
        for (int n = 1; n <= total; ++n) {
            const QString group = "Drive" + QString::number(n);
            QTest::newRow(qPrintable(group + " " + catalogue.value(group, "Sensor"))) << group;
        }
    }
    // The catalogue and the shipped table are read again for each row, so each model is checked on
    // its own.
    void shippedModelsRoundTrip()
    {
        QFETCH(QString, group);
        ConfigIni catalogue(QCoreApplication::applicationDirPath() + "/usersetting/Config.ini");
        const QString sensor = catalogue.value(group, "Sensor");
        DpiRange range;
        range.parse(catalogue.valueList(group, "DPIRange"));
        QVERIFY(range.valid());
        SensorTable table;
        QVERIFY(table.readFile(sensorTablePath()));

        int checked = 0;
        for (int s = 0; s < range.segmentCount; ++s) {
            QVERIFY(range.stepOf(s) > 0);
            for (int dpi = range.minOf(s); dpi <= range.maxOf(s); dpi += range.stepOf(s)) {
                // The previous flags alternate between 0x00 and 0x22 from one value to the next,
                // and each grid value must still round-trip.
                const int flags0 = checked % 2 ? 0x22 : 0x00; // the stage's flags before the write
                const DpiCode c = encodeStageDpi(table, range, sensor, dpi, flags0);
                QVERIFY2(c.code >= 0 && c.flags >= 0 && c.flags <= 0xFF, qPrintable(QString::number(dpi)));
                // Only 3395 and 3950 fold high bits into the flags, so only those may have codes
                // above one byte.
                if (sensor != "3395" && sensor != "3950")
                    QVERIFY2(c.code <= 0xFF, qPrintable(QString::number(dpi)));
                QCOMPARE(decodeStageDpi(table, sensor, c.code & 0xFF, c.flags), dpi);
                // A value on the grid must also be left as it is by snapDpi.
                QCOMPARE(snapDpi(range, dpi).value, dpi);
                ++checked;
            }
        }
        // Summed over all segments, more than 100 grid values must have been checked.
        QVERIFY(checked > 100);

        // Off-grid values of arithmetic sensors: cut down to 50 x divisor.
        if (!table.isTableSensor(sensor)) {
            // Steps of 37 hit off-grid values; each must decode at or below the input and less
            // than 200 under it, 200 being the largest divisor.
            for (int dpi = range.lowest(); dpi <= range.highest(); dpi += 37) {
                const DpiCode c = encodeStageDpi(table, range, sensor, dpi, 0);
                const int back = decodeStageDpi(table, sensor, c.code & 0xFF, c.flags);
                QVERIFY2(back <= dpi && dpi - back < 200, qPrintable(QString::number(dpi)));
            }
        }
        // The edges of the range and just outside it.
        const int low = decodeStageDpi(table, sensor, encodeStageDpi(table, range, sensor, range.lowest(), 0).code,
                                       encodeStageDpi(table, range, sensor, range.lowest(), 0).flags);
        QCOMPARE(low, range.lowest());
        // Even 50 below the lowest DPI the code must stay at 0 or above.
        const DpiCode below = encodeStageDpi(table, range, sensor, range.lowest() - 50, 0);
        QVERIFY(below.code >= 0);
    }

    // ----- stepping ------------------------------------------------------------
    void snap_data()
    {
        // snapDpi gives the snapped value and the page step of the segment it landed in, or 0 when
        // no segment applies.
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("in");
        QTest::addColumn<int>("out");
        QTest::addColumn<int>("pageStep");

        const QString two = "100,1000,50,1200,5000,100,22";
        // Inside a segment the value is cut down to a multiple of its step: 1234 gives 1200 with
        // step 100.
        QTest::newRow("second segment") << two << 1234 << 1200 << 100;
        // A value between two segments goes up to the next segment's minimum.
        QTest::newRow("gap goes up") << two << 1100 << 1200 << 100;
        QTest::newRow("first segment") << two << 987 << 950 << 50;
        QTest::newRow("first maximum") << two << 1000 << 1000 << 50;
        // Outside every segment the value is kept and the page step is 0.
        QTest::newRow("below grid") << two << 60 << 60 << 0;
        QTest::newRow("above grid") << two << 5100 << 5100 << 0;
        // Multiples of the step are counted from 0, so 180 gives 150, not 175.
        QTest::newRow("rounds from 0, not from the minimum") << "75,1000,50,11" << 180 << 150 << 50;
        QTest::newRow("no grid") << "" << 1234 << 1234 << 0;
        QTest::newRow("five segments") << "1,2,1,3,4,1,5,6,1,7,8,1,9,10,1,11" << 3 << 3 << 0;
        // A step that is 0, negative or not a number leaves the value unchanged with page step 0.
        QTest::newRow("step 0") << "100,1000,0,11" << 555 << 555 << 0;
        QTest::newRow("step not a number") << "100,1000,abc,11" << 555 << 555 << 0;
        // The gap still rises to 1200 even though that segment's step is 0, and the page step
        // stays 0.
        QTest::newRow("step 0, gap still goes up") << "100,1000,50,1200,5000,0,22" << 1100 << 1200 << 0;
        QTest::newRow("negative step") << "100,1000,-50,11" << 555 << 555 << 0;
    }
    void snap()
    {
        QFETCH(QString, range);
        QFETCH(int, in);
        QFETCH(int, out);
        QFETCH(int, pageStep);
        const DpiSnap s = snapDpi(rangeOf(range), in);
        QCOMPARE(s.value, out);
        QCOMPARE(s.pageStep, pageStep);
    }

    void plusMinus_data()
    {
        // up and down are stepDpiUp and stepDpiDown of the value on the given range.
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("up");
        QTest::addColumn<int>("down");

        const QString two = "100,1000,50,1200,5000,100,22";
        QTest::newRow("inside first") << two << 950 << 1000 << 900;
        // From a segment's maximum, up jumps to the next segment's minimum.
        QTest::newRow("first maximum") << two << 1000 << 1200 << 950;
        // From a segment's minimum, down subtracts that segment's own step, here into the gap,
        // 1200 to 1100.
        QTest::newRow("second minimum") << two << 1200 << 1300 << 1100;
        // The ends are not clamped: up from the last maximum and down from the first minimum leave
        // the range.
        QTest::newRow("last maximum") << two << 5000 << 5100 << 4900;
        QTest::newRow("first minimum") << two << 100 << 150 << 50;
        // In a gap both directions go to the next segment's minimum.
        QTest::newRow("in the gap") << two << 1100 << 1200 << 1200;
        QTest::newRow("outside") << two << 6000 << 6000 << 6000;
        QTest::newRow("one segment") << "100,1000,50,22" << 1000 << 1050 << 950;
        QTest::newRow("no grid") << "" << 800 << 800 << 800;
        QTest::newRow("five segments") << "1,2,1,3,4,1,5,6,1,7,8,1,9,10,1,11" << 3 << 3 << 3;
        QTest::newRow("step 0") << "100,1000,0,11" << 500 << 500 << 500;
    }
    void plusMinus()
    {
        QFETCH(QString, range);
        QFETCH(int, value);
        QFETCH(int, up);
        QFETCH(int, down);
        QCOMPARE(stepDpiUp(rangeOf(range), value), up);
        QCOMPARE(stepDpiDown(rangeOf(range), value), down);
    }

    // ----- DPI lock and stage count -------------------------------------------------
    void dpiLock()
    {
        // Without table entries the lock code is dpi / 50 - 1: 800 gives 15 and 125 gives 1.
        const SensorTable empty;
        QCOMPARE(dpiLockCode(empty, "3395", 800), 15);
        QCOMPARE(dpiLockValue(empty, "3395", 15), 800);
        QCOMPARE(dpiLockCode(empty, "3395", 125), 1);
        for (int dpi = 100; dpi <= 1200; dpi += 100)
            QCOMPARE(dpiLockValue(empty, "3950", dpiLockCode(empty, "3950", dpi)), dpi);

        const SensorTable small = tableOf(kSmallTable);
        QCOMPARE(dpiLockCode(small, "T1", 800), 33);
        QCOMPARE(dpiLockCode(small, "T1", 1000), 41);
        // For a table sensor a miss gives dpi / 50 with no minus one, 700 gives 14, and that code
        // reads back as 0.
        QCOMPARE(dpiLockCode(small, "T1", 700), 14);
        QCOMPARE(dpiLockValue(small, "T1", 33), 800);
        QCOMPARE(dpiLockValue(small, "T1", 14), 0);

        SensorTable shipped;
        QVERIFY(shipped.readFile(sensorTablePath()));
        for (int dpi = 100; dpi <= 1200; dpi += 100)
            QCOMPARE(dpiLockValue(shipped, "VX26", dpiLockCode(shipped, "VX26", dpi)), dpi);
    }

    void stageCount_data()
    {
        // A count above 8 is held at 8, and a missing, zero, negative or non-numeric text gives 1.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("6") << "6" << 6;
        QTest::newRow("8") << "8" << 8;
        QTest::newRow("above 8") << "12" << 8;
        QTest::newRow("missing") << "" << 1;
        QTest::newRow("zero") << "0" << 1;
        QTest::newRow("negative") << "-3" << 1;
        QTest::newRow("not a number") << "eight" << 1;
    }
    void stageCount()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(stageCountFromCatalogue(text), count);
    }
};

VELMORAX_TEST_GUILESS_MAIN(TestDpiCodec)
#include "tst_dpicodec.moc"
