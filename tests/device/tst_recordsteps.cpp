// The order of a change of button functions, key sequences and macros: for
// pairs of records as a used mouse holds them, every block of every step
// arriving or not (a cut after any block) leaves each button with its old
// binding, no function, or its new one; and no step is sent that is not
// needed.
#include "device/buttonfunction.h"
#include "device/recordsteps.h"
#include "platform/hidusb/codec.h"
#include "platform/hidusb/dumpformat.h"
#include "support/testmain.h"
#include "support/usedrecord.h"

#include <QtTest>

#include <cstring>
#include <random>

namespace {

namespace dump = hidusb::dump;
using usedrecord::playing;
constexpr int kBlock = hidusb::proto::kImageBlockBytes;

// As the mouse holds it: through its image and back.
FlashDataMap normalised(const FlashDataMap &r)
{
    std::uint8_t image[dump::kImageSize];
    std::string why;
    if (!dump::recordToImage(r, image, &why))
        qFatal("record not representable: %s", why.c_str());
    FlashDataMap out;
    dump::imageToRecord(image, sizeof image, &out);
    return out;
}

KeyComboRecord keysOf(const char *text)
{
    return *buttonfn::parseKeyCombination(QString::fromLatin1(text));
}

MacroRecord macroOf(std::mt19937 &random, const QString &name)
{
    QVector<MacroEvent> events;
    const int count = 2 + int(random() % 30);
    for (int i = 0; i < count; ++i) {
        events.append(MacroEvent::key(1, int(4 + random() % 30), i % 2 == 0));
        events.append(MacroEvent::delay(quint32(10 + random() % 50)));
    }
    return MacroStore::toRecord(name, events);
}

// A used mouse: every slot holds something, some buttons play them.
FlashDataMap usedRecord(std::mt19937 &random)
{
    const char *combos[] = {"Alt+F4", "Ctrl+C", "Ctrl+Shift+A", "Ctrl+V", "F5", "Alt+Tab"};
    FlashDataMap r = dump::factoryRecord();
    r.reportRate = quint8(random() % 4);
    for (int b = 0; b < buttonfn::kButtonCount; ++b) {
        r.keyCombos[b] = keysOf(combos[random() % 6]);
        r.macros[b] = macroOf(random, QStringLiteral("m%1").arg(random() % 5));
        switch (random() % 4) {
        case 0:
            r.buttonFunctions[b] = buttonfn::factoryFunction(b);
            break;
        case 1:
            r.buttonFunctions[b] = ButtonFunction{buttonfn::KeyCombination, 0, 0};
            break;
        case 2:
            r.buttonFunctions[b] = ButtonFunction{buttonfn::Macro, quint8(b), quint8(1 + random() % 3)};
            break;
        default:
            r.buttonFunctions[b] = ButtonFunction{1, quint8(1 << (random() % 5)), 0};
        }
    }
    return normalised(r);
}

// Every state the mouse can pass through on the way: each step's changed
// blocks arriving in order, cut after any of them. Returns a description of
// the first button that plays neither its old binding, nothing, nor its new
// one; empty when there is none.
QString firstMix(const FlashDataMap &from, const FlashDataMap &to, const std::vector<FlashDataMap> &steps)
{
    std::uint8_t held[dump::kImageSize];
    dump::recordToImage(from, held);
    int stepNumber = 0;
    for (const FlashDataMap &step : steps) {
        ++stepNumber;
        std::uint8_t next[dump::kImageSize];
        dump::recordToImage(step, next);
        for (int block = 0; block < dump::kImageSize / kBlock; ++block) {
            if (std::memcmp(held + block * kBlock, next + block * kBlock, kBlock) == 0)
                continue;
            std::memcpy(held + block * kBlock, next + block * kBlock, kBlock);
            FlashDataMap now;
            dump::imageToRecord(held, sizeof held, &now);
            for (int b = 0; b < buttonfn::kButtonCount; ++b) {
                if (now.buttonFunctions[b].type == 0)
                    continue;
                const QByteArray plays = playing(now, b);
                if (plays != playing(from, b) && plays != playing(to, b))
                    return QStringLiteral("button %1 after block %2 of step %3").arg(b).arg(block).arg(stepNumber);
            }
        }
    }
    return QString();
}

bool same(const FlashDataMap &a, const FlashDataMap &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

class TestRecordSteps : public QObject
{
    Q_OBJECT
private slots:
    // Whole records over whole records, as an import does: never a mix.
    void importsNeverMix()
    {
        std::mt19937 random(37);
        for (int round = 0; round < 60; ++round) {
            const FlashDataMap from = usedRecord(random);
            const FlashDataMap to = usedRecord(random);
            const std::vector<FlashDataMap> steps = recordsteps::stepsBetween(from, to);
            QVERIFY(!steps.empty());
            QVERIFY(steps.size() <= 3);
            QVERIFY(same(steps.back(), to));
            const QString mix = firstMix(from, to, steps);
            QVERIFY2(mix.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(mix)));
        }
    }

    // A change is planned again after each step the mouse confirmed (from
    // what it holds then): the steps so taken never mix either, also where a
    // button parked by the first step has its type and parameters in two
    // blocks.
    void stepsPlannedAgainAfterEachStepNeverMix()
    {
        std::mt19937 random(53);
        for (int round = 0; round < 60; ++round) {
            const FlashDataMap from = usedRecord(random);
            FlashDataMap to = usedRecord(random);
            if (round % 3 == 0) {
                // Button 12 from a macro to a mouse button: parked, then its
                // parameters, then its type.
                to = from;
                to.buttonFunctions[12] = ButtonFunction{2, 1, 0};
            }
            std::vector<FlashDataMap> taken;
            FlashDataMap held = from;
            for (int step = 0; step < 4; ++step) {
                const std::vector<FlashDataMap> left = recordsteps::stepsBetween(held, to);
                if (left.empty())
                    break;
                taken.push_back(left.front());
                held = left.front();
            }
            QVERIFY(same(held, to));
            QVERIFY(taken.size() <= 3);
            const QString mix = firstMix(from, to, taken);
            QVERIFY2(mix.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(mix)));
        }
    }

    // One button's change, and how many steps it takes.
    void oneButton_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("fromKind"); // 0 mouse button, 1 key combination, 2 macro, 3 no function
        QTest::addColumn<int>("toKind");
        QTest::addColumn<bool>("slotChanges");
        QTest::addColumn<int>("steps");
        // The old function does not play the slot: slot, then function.
        QTest::newRow("key combination over a mouse button") << 1 << 0 << 1 << true << 2;
        QTest::newRow("macro over a mouse button") << 2 << 0 << 2 << true << 2;
        QTest::newRow("key default over a macro") << 7 << 2 << 1 << true << 2;
        // The button plays the slot being rewritten: parked first.
        QTest::newRow("re-key") << 1 << 1 << 1 << true << 3;
        QTest::newRow("macro over a macro") << 3 << 2 << 2 << true << 3;
        // Same slot, other function: one send.
        QTest::newRow("key combination kept, function back") << 4 << 1 << 0 << false << 1;
        QTest::newRow("from no function") << 4 << 3 << 1 << true << 2;
        // Button 12's type and parameters travel in two blocks: parked, then
        // the parameters, then the type.
        QTest::newRow("torn function") << 12 << 0 << 2 << false << 3;
    }
    void oneButton()
    {
        QFETCH(int, button);
        QFETCH(int, fromKind);
        QFETCH(int, toKind);
        QFETCH(bool, slotChanges);
        QFETCH(int, steps);
        std::mt19937 random(7);
        FlashDataMap from = usedRecord(random);
        const auto functionOf = [button](int kind) {
            switch (kind) {
            case 0:
                return ButtonFunction{1, 4, 0};
            case 1:
                return ButtonFunction{buttonfn::KeyCombination, 0, 0};
            case 2:
                return ButtonFunction{buttonfn::Macro, quint8(button), 2};
            default:
                return ButtonFunction{0, 0, 0};
            }
        };
        from.buttonFunctions[button] = functionOf(fromKind);
        FlashDataMap to = from;
        to.buttonFunctions[button] = functionOf(toKind);
        // The record the new function plays changes.
        if (slotChanges && toKind == 1) {
            const KeyComboRecord f5 = keysOf("F5");
            const bool holdsF5 = std::memcmp(&from.keyCombos[button], &f5, sizeof f5) == 0;
            to.keyCombos[button] = holdsF5 ? keysOf("Ctrl+Shift+A") : f5;
        }
        if (slotChanges && toKind == 2) {
            FlashDataMap r = to;
            r.macros[button] = macroOf(random, QStringLiteral("other"));
            to.macros[button] = normalised(r).macros[button];
        }
        const std::vector<FlashDataMap> planned = recordsteps::stepsBetween(from, to);
        QCOMPARE(int(planned.size()), steps);
        QVERIFY(firstMix(from, to, planned).isEmpty());
        QVERIFY(recordsteps::changesBindings(from, to));
        QCOMPARE(recordsteps::changedButtons(from, to), std::vector<int>{button});
    }

    void nothingToSend()
    {
        std::mt19937 random(1);
        const FlashDataMap r = usedRecord(random);
        QVERIFY(recordsteps::stepsBetween(r, r).empty());
        FlashDataMap other = r;
        other.sleepTime = quint8(r.sleepTime + 1);
        QCOMPARE(int(recordsteps::stepsBetween(r, other).size()), 1);
        QVERIFY(!recordsteps::changesBindings(r, other));
    }
};

VELMORAX_TEST_GUILESS_MAIN(TestRecordSteps)
#include "tst_recordsteps.moc"
