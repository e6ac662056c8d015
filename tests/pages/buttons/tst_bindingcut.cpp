// Button bindings over a link cut after every packet they send (the
// receiver pulled out, unplugged, the mouse gone silent): a key combination,
// a re-key, a macro rebinding and a bound macro saved again. The mouse never
// plays half a key sequence or a mix of two macros, the page reports only a
// binding the mouse confirmed, and once the link is back and the mouse has
// been read again the page shows what the mouse holds.

#include "support/buttonpagefixture.h"
#include "support/delayscale.h"
#include "support/macrofixture.h"
#include "support/testmain.h"

#include "app/macrostore.h"
#include "device/linkcontrols.h"
#include "pages/macro/macro.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QListWidget>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

namespace sim = hidusb::sim;
using buttonpagetest::kMouse;
using pagetest::mouseFlash;

// Its key sequence and its macro each span more than one block of the
// mouse's flash image.
constexpr int kButton = 1;

// A key combination over a mouse button, one combination over another,
// one macro over another of the same repeat mode, and a bound macro saved
// with other events on the macro page (sent to its button after a pause).
enum class Binding { KeyCombination, ReKey, MacroRebinding, MacroSave };

const KeyComboRecord &ctrlShiftA()
{
    static const KeyComboRecord keys = *buttonfn::parseKeyCombination("Ctrl+Shift+A");
    return keys;
}
const KeyComboRecord &altF4()
{
    static const KeyComboRecord keys = *buttonfn::parseKeyCombination("Alt+F4");
    return keys;
}

// Macro files of one repeat mode: rebinding between them sends only the
// macro, the function staying {6, button, 1}.
const QByteArray kFirstMacro = "1\n0x04 1 0\n20ms\n0x05 1 0\n20ms\n0x05 1 1\n20ms\n0x04 1 1\n";
const QByteArray kSecondMacro = "1\n0x01 0 0\n15ms\n0x06 1 0\n15ms\n0x06 1 1\n15ms\n0x01 0 1\n";
// What the macro page saves as "first": long enough to change more than one
// block of the mouse's image.
const QByteArray kSavedMacro = "1\n0x04 1 0\n10ms\n0x05 1 0\n10ms\n0x06 1 0\n10ms\n0x07 1 0\n10ms\n0x08 1 0\n10ms\n"
                               "0x08 1 1\n10ms\n0x07 1 1\n10ms\n0x06 1 1\n10ms\n0x05 1 1\n10ms\n0x04 1 1\n";

MacroRecord macroOf(const QByteArray &file, const QString &name)
{
    return MacroStore::toRecord(name, MacroStore::parse(file).events);
}

// One binding's button as the mouse may hold it: its function and the
// record that function plays.
struct Held
{
    ButtonFunction function{};
    QByteArray slot;

    bool operator==(const Held &o) const
    {
        return function.type == o.function.type && function.p1 == o.function.p1 && function.p2 == o.function.p2
               && slot == o.slot;
    }
};

template <typename Record>
QByteArray bytesOf(const Record &r)
{
    return QByteArray(reinterpret_cast<const char *>(&r), int(sizeof r));
}

struct Plan
{
    Binding binding;
    Held before, after;
    QString afterLabel;

    QByteArray slotOf(const FlashDataMap &r) const
    {
        return isMacro() ? bytesOf(r.macros[kButton]) : bytesOf(r.keyCombos[kButton]);
    }
    Held heldBy(const FlashDataMap &r) const { return Held{r.buttonFunctions[kButton], slotOf(r)}; }
    bool isMacro() const { return binding == Binding::MacroRebinding || binding == Binding::MacroSave; }
    // The macro the button is bound to afterwards.
    QString macroName() const { return binding == Binding::MacroSave ? QStringLiteral("first") : "second"; }
};

Plan planFor(Binding binding)
{
    Plan plan;
    plan.binding = binding;
    switch (binding) {
    case Binding::KeyCombination:
        plan.before = Held{buttonfn::factoryFunction(kButton), bytesOf(KeyComboRecord{})};
        plan.after = Held{ButtonFunction{5, 0, 0}, bytesOf(ctrlShiftA())};
        plan.afterLabel = QStringLiteral("Ctrl+Shift+A");
        break;
    case Binding::ReKey:
        plan.before = Held{ButtonFunction{5, 0, 0}, bytesOf(ctrlShiftA())};
        plan.after = Held{ButtonFunction{5, 0, 0}, bytesOf(altF4())};
        plan.afterLabel = QStringLiteral("Alt+F4");
        break;
    case Binding::MacroRebinding:
        plan.before = Held{ButtonFunction{6, kButton, 1}, bytesOf(macroOf(kFirstMacro, "first"))};
        plan.after = Held{ButtonFunction{6, kButton, 1}, bytesOf(macroOf(kSecondMacro, "second"))};
        break;
    case Binding::MacroSave:
        plan.before = Held{ButtonFunction{6, kButton, 1}, bytesOf(macroOf(kFirstMacro, "first"))};
        plan.after = Held{ButtonFunction{6, kButton, 1}, bytesOf(macroOf(kSavedMacro, "first"))};
        break;
    }
    return plan;
}

// The button page over the simulated mouse, the button holding the plan's
// binding before, the device page open (so the worker reads the mouse).
struct Page : buttonpagetest::Fixture
{
    explicit Page(const Plan &plan)
        : buttonpagetest::Fixture([&plan](FlashDataMap &r) {
              r.buttonFunctions[kButton] = plan.before.function;
              if (plan.isMacro())
                  std::memcpy(&r.macros[kButton], plan.before.slot.constData(), sizeof r.macros[kButton]);
              else
                  std::memcpy(&r.keyCombos[kButton], plan.before.slot.constData(), sizeof r.keyCombos[kButton]);
          })
    {
        devicePageActive = 1;
        emit PostMsg::instance()->SigAddMacroButton();
    }
    ~Page() { devicePageActive = 0; }

    QString label() const { return page->selector(kButton)->text(); }

    std::unique_ptr<Macro> macro;

    // Makes the binding as the user does; true when the page reports it done.
    bool bind(const Plan &plan)
    {
        switch (plan.binding) {
        case Binding::KeyCombination:
        case Binding::ReKey:
            return page->assignKeyCombination(kButton, plan.afterLabel);
        case Binding::MacroRebinding:
            break;
        case Binding::MacroSave:
            return saveMacro(plan);
        }
        page->selector(kButton)->click();
        w("DPI_10")->click();
        for (QToolButton *entry : page->macroListButtons())
            if (entry->text() == QLatin1String("second") && entry->isEnabled())
                entry->click();
        return label() == page->macroLabelPrefix() + "second";
    }

    // The macro page saves macro "first", bound to the button, with other
    // events; true once the mouse confirmed the new events.
    bool saveMacro(const Plan &plan)
    {
        macro = std::make_unique<Macro>(nullptr);
        macro->show();
        QListWidget *list = macrotest::child<QListWidget>(*macro, "listWidgetHong");
        const QList<QListWidgetItem *> found = list->findItems("first", Qt::MatchExactly);
        if (found.size() != 1)
            return false;
        list->setCurrentItem(found.first());
        emit list->clicked(list->currentIndex());
        QListWidget *events = macrotest::child<QListWidget>(*macro, "listWidgetKey");
        events->clear();
        for (const MacroEvent &e : MacroStore::parse(kSavedMacro).events)
            events->addItem(macro->makeEventItem(e));
        macro->eventsModified = true;
        macro->on_Save_clicked();
        // The button gets the saved macro after a pause; the setter has
        // finished once the mouse confirmed it whole or a step failed.
        const auto failedStep = [] {
            for (const sim::JournalEntry &e : sim::journal())
                if ((e.function == "ProtocolDataUpdate" || e.function == "ProtocolDataConfirmed")
                    && e.result == "false")
                    return true;
            return false;
        };
        // Generous: a sanitizer build on a loaded machine is slow, and the
        // wait ends as soon as the mouse confirmed or a step failed.
        QDeadlineTimer deadline(30000);
        while (!(plan.heldBy(currentFlashData) == plan.after) && !failedStep() && !deadline.hasExpired())
            QTest::qWait(5);
        return plan.heldBy(currentFlashData) == plan.after;
    }

    // What the page should show for `held`: the binding chosen, the one
    // before (as the page showed it), or no function while it is parked.
    QString labelFor(const Plan &plan, const Held &held, const QString &beforeLabel) const
    {
        if (held == plan.after)
            return plan.isMacro() ? page->macroLabelPrefix() + plan.macroName() : plan.afterLabel;
        if (held == plan.before)
            return beforeLabel;
        return text("DPI_5");
    }
};

// The main window's part: an offline notice marks the mouse offline, so the
// worker's online check reads it again once it answers.
struct MainWindowStandIn
{
    QMetaObject::Connection connection = QObject::connect(PostMsg::instance(), &PostMsg::SigMouseOffLineo, [](int) {
        offlinePending = true;
        restartPending = true;
    });
    ~MainWindowStandIn() { QObject::disconnect(connection); }
};

// Lets the reports still on their way reach the page: their callbacks wait
// for this (GUI) thread.
void settleLink()
{
    QDeadlineTimer deadline(5000);
    while (!sim::waitIdle(10) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
}

void restoreLink(sim::Cut cut)
{
    if (cut == sim::Cut::Silent)
        QVERIFY(sim::wake(kMouse));
    else
        QVERIFY(sim::plug(QStringLiteral("receiver")));
}

QString cutName(sim::Cut cut)
{
    switch (cut) {
    case sim::Cut::PullOut:
        return QStringLiteral("pulled out");
    case sim::Cut::Unplug:
        return QStringLiteral("unplugged");
    case sim::Cut::Silent:
        return QStringLiteral("silent");
    }
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(Binding)
Q_DECLARE_METATYPE(sim::Cut)

class TestBindingCut : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The worker's online check brings the re-read once the link is back.
        // A quarter keeps each step's confirmation wait well above the time
        // the simulated mouse may take to write its flash file meanwhile.
        testdelays::shrink(0.25);
    }

    void init()
    {
        QVERIFY(macrotest::emptyFolder());
        macrotest::writeMacro("first", kFirstMacro);
        macrotest::writeMacro("second", kSecondMacro);
    }

    void cleanup()
    {
        UsbServer_Exit();
        sim::waitIdle();
    }

    void bindingCutAfterEveryPacket_data()
    {
        QTest::addColumn<Binding>("binding");
        QTest::addColumn<sim::Cut>("cut");
        const std::pair<const char *, Binding> bindings[] = {{"key combination", Binding::KeyCombination},
                                                             {"re-key", Binding::ReKey},
                                                             {"macro rebinding", Binding::MacroRebinding},
                                                             {"saved bound macro", Binding::MacroSave}};
        for (const auto &binding : bindings)
            for (const sim::Cut cut : {sim::Cut::PullOut, sim::Cut::Unplug, sim::Cut::Silent})
                QTest::addRow("%s, %s", binding.first, qPrintable(cutName(cut))) << binding.second << cut;
    }

    void bindingCutAfterEveryPacket()
    {
        QFETCH(Binding, binding);
        QFETCH(sim::Cut, cut);
        Plan plan = planFor(binding);

        // How many packets the whole binding takes.
        int packets = 0;
        {
            Page page(plan);
            QVERIFY(page.bind(plan));
            QVERIFY(plan.heldBy(mouseFlash()) == plan.after);
            packets = int(sim::counters().packetsToDevice);
            settleLink();
        }
        QVERIFY(packets > 0);

        for (int k = 1; k <= packets; ++k) {
            const QByteArray where = QByteArray("cut after packet ") + QByteArray::number(k);
            Page page(plan);
            const QString beforeLabel = page.label();
            MainWindowStandIn mainWindow;
            QVERIFY(sim::cutAfter(cut == sim::Cut::Silent ? kMouse : QStringLiteral("receiver"), k, cut));
            QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
            const bool done = page.bind(plan);

            // Never half of one binding and half of the other.
            const Held held = plan.heldBy(mouseFlash());
            QVERIFY2(held == plan.before || held == plan.after || held.function.type == 0, where.constData());
            // Done only when the mouse holds the binding; otherwise the page
            // keeps what it showed and says the mouse does not answer.
            if (done) {
                QVERIFY2(held == plan.after, where.constData());
                QCOMPARE(page.label(), page.labelFor(plan, plan.after, beforeLabel));
                QCOMPARE(offline.count(), 0);
                settleLink();
                continue;
            }
            QCOMPARE(page.label(), beforeLabel);
            QVERIFY2(offline.count() >= 1, where.constData());

            // The mouse read again: the page shows what it holds.
            restoreLink(cut);
            const QString expected = page.labelFor(plan, held, beforeLabel);
            QTRY_VERIFY2_WITH_TIMEOUT(
                currentFlashDataIsOpenDevice() && page.label() == expected,
                qPrintable(
                    QStringLiteral("%1: %2 instead of %3").arg(QString::fromLatin1(where), page.label(), expected)),
                30000);
            QVERIFY(plan.heldBy(currentFlashData) == held);
            settleLink();
        }
    }
};

VELMORAX_TEST_MAIN(TestBindingCut)
#include "tst_bindingcut.moc"
