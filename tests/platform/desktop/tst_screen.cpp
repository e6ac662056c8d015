/*
 * Checks the screen helpers through a settable ScreenSource: the scale and font factors are pure
 * functions tested on tables, and setSource swaps the source every screen:: query reads.
 * FakeScreen has a settable width and dpi, and returns a fixed cursor position and colour so each
 * query can be traced back to it. The program runs without any application object.
 */
#include "platform/desktop/screen.h"
#include "support/testmain.h"

#include <QtTest>

namespace {
class FakeScreen : public ScreenSource
{
public:
    int width = 0;
    qreal dpi = 96;
    int desktopWidth() const override { return width; }
    qreal logicalDpi() const override { return dpi; }
    QPoint cursorPos() const override { return QPoint(7, 9); }
    QColor colorAt(const QPoint &) const override { return QColor(1, 2, 3); }
};
} // namespace

class TestScreen : public QObject
{
    Q_OBJECT

private slots:
    // Widths up to and including 1920 give 0, 1921 through 3839 give 1, 3840 and 5120 give 2, and
    // 5760 gives 3. A width of 0 means unknown.
    void scaleFactor_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("factor");
        QTest::newRow("unknown") << 0 << 0;
        QTest::newRow("1280") << 1280 << 0;
        QTest::newRow("exactly 1920") << 1920 << 0;
        QTest::newRow("1921") << 1921 << 1;
        QTest::newRow("2560") << 2560 << 1;
        QTest::newRow("3839") << 3839 << 1;
        QTest::newRow("3840") << 3840 << 2;
        QTest::newRow("5120") << 5120 << 2;
        QTest::newRow("5760") << 5760 << 3;
    }

    void scaleFactor()
    {
        QFETCH(int, width);
        QFETCH(int, factor);
        QCOMPARE(screen::scaleFactorForWidth(width), factor);
    }

    // The factor is 96 divided by the dpi: 120 gives 0.8 and 72 gives 1.3333334. A zero or
    // negative dpi is treated as 96. QCOMPARE compares floats fuzzily.
    void fontFactor_data()
    {
        QTest::addColumn<qreal>("dpi");
        QTest::addColumn<float>("factor");
        QTest::newRow("96") << qreal(96) << 1.0f;
        QTest::newRow("120") << qreal(120) << 0.8f;
        QTest::newRow("144") << qreal(144) << 0.6666667f;
        QTest::newRow("192") << qreal(192) << 0.5f;
        QTest::newRow("72") << qreal(72) << 1.3333334f;
        QTest::newRow("zero means unknown") << qreal(0) << 1.0f;
        QTest::newRow("negative means unknown") << qreal(-5) << 1.0f;
    }

    void fontFactor()
    {
        QFETCH(qreal, dpi);
        QFETCH(float, factor);
        QCOMPARE(screen::fontFactorForDpi(dpi), factor);
    }

    // fontFactor follows the installed source's dpi, so 120 gives 0.8 here. Passing nullptr
    // removes the fake before it goes out of scope.
    void installedSourceAnswersUntilRemoved()
    {
        FakeScreen fake;
        fake.width = 3840;
        fake.dpi = 120;
        screen::setSource(&fake);
        QCOMPARE(screen::desktopWidth(), 3840);
        QCOMPARE(screen::logicalDpi(), qreal(120));
        QCOMPARE(screen::fontFactor(), 0.8f);
        QCOMPARE(screen::cursorPos(), QPoint(7, 9));
        QCOMPARE(screen::colorAt(QPoint()), QColor(1, 2, 3));
        screen::setSource(nullptr);
        QVERIFY(&screen::source() != &fake);
    }

    // DISPLAY is restored only when it had a value, and an unknown display falls back to 96 dpi.
    void systemSourceWithoutDisplayKnowsNoWidth()
    {
        // No application object and no X display: the width is unknown,
        // which means no scale factor is set.
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        QCOMPARE(screen::desktopWidth(), 0);
        QCOMPARE(screen::logicalDpi(), qreal(96));
        if (!display.isEmpty())
            qputenv("DISPLAY", display);
    }
};

// The test object is run directly rather than through the usual macro, so no application object
// exists during the test.
int main(int argc, char *argv[])
{
    // Deliberately no application object: the scale factor is decided
    // before one exists.
    TestScreen test;
    return velmoraxtest::exec(&test, argc, argv);
}
#include "tst_screen.moc"
