// The vendor and product ids as text: what the catalogue, the scenarios and
// the library's callers write is read, and nothing else is.

#include "platform/hidusb/hexid.h"
#include "support/testmain.h"

#include <QtTest>

class TestHidUsbHexId : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a text, whether it must be read, and the id it must yield. Only hexadecimal
    // text is read, with an optional 0x or 0X prefix, white space only around it, and a value of
    // at most 16 bits. The value column is ignored on refused rows.
    void readsAnId_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("value");
        QTest::newRow("prefixed") << "0x3A7C" << true << 0x3A7C;
        QTest::newRow("prefix in capitals") << "0X7c24" << true << 0x7C24;
        QTest::newRow("bare") << "3a7c" << true << 0x3A7C;
        QTest::newRow("white space around") << " \t0x0001\n" << true << 0x0001;
        QTest::newRow("largest") << "0xFFFF" << true << 0xFFFF;
        QTest::newRow("zero") << "0" << true << 0;
        // The number of leading zeros sets no limit; only the value has to fit in 16 bits.
        QTest::newRow("leading zeros") << "0x000000000000012" << true << 0x12;
        // 0x10000 is one more than 0xFFFF, the largest id.
        QTest::newRow("past 16 bits") << "0x10000" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("prefix alone") << "0x" << false << 0;
        QTest::newRow("not hexadecimal") << "0x3G7C" << false << 0;
        QTest::newRow("words") << "not a number" << false << 0;
        QTest::newRow("negative") << "-1" << false << 0;
        QTest::newRow("space inside") << "0x3A 7C" << false << 0;
        QTest::newRow("prefix twice") << "0x0x12" << false << 0;
        QTest::newRow("sign") << "+12" << false << 0;
        QTest::newRow("digit of another script") << QString::fromUtf8("0x1\xd9\xa3") << false << 0;
    }
    void readsAnId()
    {
        QFETCH(QString, text);
        QFETCH(bool, read);
        QFETCH(int, value);
        // A refused text leaves the id as it was.
        std::uint16_t id = 0xBEEF;
        // The preset 0xBEEF is what the next comparison expects on every refused row.
        QCOMPARE(hidusb::parseHexId(text, &id), read);
        QCOMPARE(int(id), read ? value : 0xBEEF);
    }
};

VELMORAX_TEST_GUILESS_MAIN(TestHidUsbHexId)
#include "tst_hidusb_hexid.moc"
