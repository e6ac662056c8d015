// Button bindings over a link cut after every packet they send (the
// receiver pulled out, unplugged, the mouse gone silent): a key combination,
// a re-key, a macro rebinding, a bound macro saved again and renamed. The mouse never
// plays half a key sequence or a mix of two macros, the page reports only a
// binding the mouse confirmed, and once the link is back and the mouse has
// been read again the page shows what the mouse holds.

#include "support/buttonpagefixture.h"
#include "support/cutlink.h"
#include "support/cutsweep.h"
#include "support/delayscale.h"
#include "support/macrofixture.h"
#include "support/modalhandler.h"
#include "support/testmain.h"
#include "support/writerwait.h"

#include "app/macrostore.h"
#include "device/linkcontrols.h"
#include "device/writer.h"
#include "pages/macro/macro.h"
#include "platform/hidusb/hidusb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <cstring>
#include <memory>

using cutlink::cutName;
using cutlink::linkAtRest;
using cutlink::MainWindowStandIn;
using cutlink::settleLink;
using cutlink::waitUntil;

namespace {

namespace sim = hidusb::sim;
using buttonpagetest::altF4;
using buttonpagetest::ctrlShiftA;
using buttonpagetest::kFirstMacro;
using buttonpagetest::kMouse;
using buttonpagetest::kSavedMacro;
using buttonpagetest::macroOf;
using pagetest::mouseFlash;

// Its key sequence and its macro each span more than one block of the
// mouse's flash image.
constexpr int kButton = 1;

// A key combination over a mouse button, one combination over another,
// one macro over another of the same repeat mode, and a bound macro saved
// with other events on the macro page (sent to its button after a pause),
// and a bound macro renamed on the macro page (its button's record takes the
// new name).
enum class Binding { KeyCombination, ReKey, MacroRebinding, MacroSave, MacroRename };

// Of the repeat mode of kFirstMacro: rebinding between them sends only the
// macro, the function staying {6, button, 1}.
const QByteArray kSecondMacro = "1\n0x01 0 0\n15ms\n0x06 1 0\n15ms\n0x06 1 1\n15ms\n0x01 0 1\n";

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
    // The slot counts only while the function plays it.
    Held heldBy(const FlashDataMap &r) const
    {
        const ButtonFunction &f = r.buttonFunctions[kButton];
        return Held{f, f.type == (isMacro() ? 6 : 5) ? slotOf(r) : QByteArray()};
    }
    bool isMacro() const
    {
        return binding == Binding::MacroRebinding || binding == Binding::MacroSave || binding == Binding::MacroRename;
    }
    // The macro the button is bound to afterwards.
    QString macroName() const
    {
        switch (binding) {
        case Binding::MacroSave:
            return QStringLiteral("first");
        case Binding::MacroRename:
            return QStringLiteral("renamed");
        default:
            return QStringLiteral("second");
        }
    }
};

Plan planFor(Binding binding)
{
    Plan plan;
    plan.binding = binding;
    switch (binding) {
    case Binding::KeyCombination:
        plan.before = Held{buttonfn::factoryFunction(kButton), QByteArray()};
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
    case Binding::MacroRename:
        plan.before = Held{ButtonFunction{6, kButton, 1}, bytesOf(macroOf(kFirstMacro, "first"))};
        plan.after = Held{ButtonFunction{6, kButton, 1}, bytesOf(macroOf(kFirstMacro, "renamed"))};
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

    // Makes the binding as the user does; true when the page reports it done
    // (it shows the binding once the mouse confirmed it).
    bool bind(const Plan &plan)
    {
        switch (plan.binding) {
        case Binding::KeyCombination:
        case Binding::ReKey:
            if (!page->assignKeyCombination(kButton, plan.afterLabel))
                return false;
            writerwait::ended();
            return label() == plan.afterLabel;
        case Binding::MacroRebinding:
            break;
        case Binding::MacroSave:
            return saveMacro(plan);
        case Binding::MacroRename:
            return renameMacro(plan);
        }
        page->selector(kButton)->click();
        w("DPI_10")->click();
        for (QToolButton *entry : page->macroListButtons())
            if (entry->text() == QLatin1String("second") && entry->isEnabled())
                entry->click();
        writerwait::ended();
        return label() == page->macroLabelPrefix() + "second";
    }

    // The macro page saves macro "first", bound to the button, with other
    // events; true once the mouse confirmed the new events.
    bool saveMacro(const Plan &plan)
    {
        macro = macrotest::pageEditing(QStringLiteral("first"), kSavedMacro);
        if (!macro)
            return false;
        // The button gets the saved macro after a pause, asked of the macro
        // page by this signal; the spy, connected after the page, hears it
        // once the page's write has finished (confirmed or failed).
        QSignalSpy sentToButton(PostMsg::instance(), &PostMsg::SigMacroDownLoadData);
        macro->on_Save_clicked();
        // Generous: a sanitizer build on a loaded machine is slow, and the
        // wait ends with the signal.
        if (sentToButton.isEmpty() && !sentToButton.wait(60000))
            return false;
        writerwait::ended();
        return plan.heldBy(currentFlashData) == plan.after;
    }

    // The macro page renames macro "first", bound to the button; true when
    // the button page shows the new name (the mouse confirmed it).
    bool renameMacro(const Plan &plan)
    {
        // An earlier round renamed the file: each starts from "first".
        if (!macrotest::emptyFolder())
            return false;
        macrotest::writeMacro("first", kFirstMacro);
        macrotest::writeMacro("second", kSecondMacro);
        macro = std::make_unique<Macro>(nullptr);
        macro->show();
        QListWidget *list = macrotest::child<QListWidget>(*macro, "listWidgetHong");
        const QList<QListWidgetItem *> found = list->findItems("first", Qt::MatchExactly);
        if (found.size() != 1)
            return false;
        list->setCurrentItem(found.first());
        emit list->clicked(list->currentIndex());
        ModalHandler modal;
        modal.queue(macrotest::enterName(QStringLiteral("renamed")));
        macro->RenameMacro();
        writerwait::ended();
        return label() == page->macroLabelPrefix() + plan.macroName();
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

// Lets the reports still on their way reach the page: their callbacks wait
// for this (GUI) thread.
void restoreLink(sim::Cut cut)
{
    if (cut == sim::Cut::Silent)
        QVERIFY(sim::wake(kMouse));
    else
        QVERIFY(sim::plug(QStringLiteral("receiver")));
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

    void cleanup() { cutlink::endLink(); }

    // A read of the whole record on its way while a binding goes out (a
    // second pass of the worker, the read behind a finished cut): the
    // mouse answers with the record before the binding. Taken as the
    // mouse's, it was sent back over the binding's steps. It neither undoes
    // nor fails the binding, and the page ends with what the mouse holds.
    void bindingWithARecordReadOnItsWay_data()
    {
        QTest::addColumn<Binding>("binding");
        QTest::addColumn<int>("roundTrip");
        for (const int roundTrip : {0, 8, 30}) {
            QTest::addRow("key combination, round trip %d ms", roundTrip) << Binding::KeyCombination << roundTrip;
            QTest::addRow("macro rebinding, round trip %d ms", roundTrip) << Binding::MacroRebinding << roundTrip;
        }
    }
    void bindingWithARecordReadOnItsWay()
    {
        QFETCH(Binding, binding);
        QFETCH(int, roundTrip);
        const Plan plan = planFor(binding);
        Page page(plan);
        // The mouse's reports reach the program, as on the device page.
        restartReportLink();
        settleLink();
        QVERIFY(currentFlashDataIsOpenDevice());
        sim::setRoundTrip(roundTrip);
        MainWindowStandIn mainWindow;
        QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
        QVERIFY(UsbServer_ReadAllFlashData());
        QVERIFY(page.bind(plan));
        QVERIFY(waitUntil([] { return currentFlashDataIsOpenDevice() && linkAtRest(); }, 60000));
        QCOMPARE(offline.count(), 0);
        QVERIFY(plan.heldBy(mouseFlash()) == plan.after);
        QVERIFY(plan.heldBy(currentFlashData) == plan.after);
        QCOMPARE(page.label(), page.labelFor(plan, plan.after, QString()));
    }

    // The mouse's record taken over (as a dump's answer is) while a binding's
    // step is on the link: the binding is on its way, not cut. It ends as it
    // would have, and nobody is told that a cut change was finished.
    void recordTakenDuringAStepIsNoCut_data()
    {
        QTest::addColumn<Binding>("binding");
        QTest::newRow("key combination") << Binding::KeyCombination;
        QTest::newRow("re-key") << Binding::ReKey;
    }
    void recordTakenDuringAStepIsNoCut()
    {
        QFETCH(Binding, binding);
        const Plan plan = planFor(binding);
        Page page(plan);
        // The mouse's reports reach the program, and the slot it holds is
        // known, as on the device page.
        restartReportLink();
        UsbServer_ReadConfig();
        settleLink();
        MainWindowStandIn mainWindow;
        QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
        QSignalSpy finished(WriteNotices::instance(), &WriteNotices::cutChangeFinished);
        // The first step's answer is held back from the program: the
        // binding stays on its way while its record is taken over.
        sim::setRoundTrip(20);
        sim::holdResends(true);
        QVERIFY(page.page->assignKeyCombination(kButton, plan.afterLabel));
        const bool held = waitUntil([] { return sim::waitResendHeld(0); }, 60000);
        FlashDataMap onMouse;
        QVERIFY(sim::flashRecord(kMouse, &onMouse));
        const quint64 change = lastChangeId();
        const bool onItsWay = changeOutcome(change) < 0;
        if (held && onItsWay)
            Writer::instance()->recordRead(onMouse, 0, ProtocolDataOnlineTurns());
        sim::holdResends(false);
        QVERIFY(held && onItsWay);
        QVERIFY(writerwait::held(change));
        QVERIFY(waitUntil([] { return currentFlashDataIsOpenDevice() && linkAtRest(); }, 60000));
        settleLink();
        QVERIFY(plan.heldBy(mouseFlash()) == plan.after);
        QCOMPARE(page.label(), plan.afterLabel);
        QCOMPARE(offline.count(), 0);
        QCOMPARE(finished.count(), 0);
    }

    // The step fails while the library still counts the mouse as answering
    // (a write refused). Should the mouse fall silent as the writer hears of
    // it, the library knowing only after the writer looked, the silence is
    // told once the online check finds it, and only once; should it go on
    // answering, no silence is told, and the binding is finished once read.
    void cutToldWhenTheLibraryHearsOfTheSilence_data()
    {
        QTest::addColumn<bool>("fallsSilent");
        QTest::newRow("falls silent as the step fails") << true;
        QTest::newRow("goes on answering") << false;
    }
    void cutToldWhenTheLibraryHearsOfTheSilence()
    {
        QFETCH(bool, fallsSilent);
        const Plan plan = planFor(Binding::KeyCombination);
        Page page(plan);
        MainWindowStandIn mainWindow;
        QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
        QSignalSpy finished(WriteNotices::instance(), &WriteNotices::cutChangeFinished);
        QVERIFY(sim::rejectNextWrites(kMouse, 1));
        bool answeredAsItFailed = false;
        QMetaObject::Connection failing;
        failing = QObject::connect(Writer::instance(), &Writer::readAgainWanted, [&] {
            QObject::disconnect(failing);
            answeredAsItFailed = openDeviceAnswers();
            if (fallsSilent)
                QVERIFY(sim::sleep(kMouse));
        });
        const bool done = page.bind(plan);
        QObject::disconnect(failing);
        QVERIFY(!done);
        QVERIFY(answeredAsItFailed);

        cutlink::RefillSeen reread;
        if (fallsSilent) {
            QVERIFY2(waitUntil([&] { return offline.count() >= 1; }, 60000), "the silence was told to nobody");
            QVERIFY(sim::wake(kMouse));
        }
        // The mouse read again: the binding is finished and told so.
        QVERIFY(waitUntil(
            [&] {
                return !reread.isEmpty() && currentFlashDataIsOpenDevice()
                       && plan.heldBy(currentFlashData) == plan.after && linkAtRest();
            },
            60000));
        settleLink();
        QVERIFY(plan.heldBy(mouseFlash()) == plan.after);
        QCOMPARE(offline.count(), fallsSilent ? 1 : 0);
        QCOMPARE(finished.count(), 1);
    }

    // Each binding cut after its packets, in the three ways: each row after
    // every packet of it when the sweep runs whole, the three rows of a
    // binding sharing a sample of them under the sanitizers (see
    // cutsweep.h).
    void bindingCutAfterEveryPacket_data()
    {
        QTest::addColumn<Binding>("binding");
        QTest::addColumn<sim::Cut>("cut");
        const std::pair<const char *, Binding> bindings[] = {{"key combination", Binding::KeyCombination},
                                                             {"re-key", Binding::ReKey},
                                                             {"macro rebinding", Binding::MacroRebinding},
                                                             {"saved bound macro", Binding::MacroSave},
                                                             {"renamed bound macro", Binding::MacroRename}};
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

        for (const int k : cutsweep::packets(packets, int(cut))) {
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
                QCOMPARE(offline.count(), 0);
                // The worker's pass may refill the page meanwhile: from the
                // same record.
                settleLink();
                QCOMPARE(page.label(), page.labelFor(plan, plan.after, beforeLabel));
                continue;
            }
            // Not done: the page shows what it showed, or (once the mouse was
            // looked for as silent) the last record it confirmed.
            QVERIFY2(page.label() == beforeLabel || page.label() == page.labelFor(plan, held, beforeLabel),
                     where.constData());
            // The notice comes through the event loop: waited for as it
            // comes, not looked for at one moment.
            QVERIFY2(waitUntil([&] { return offline.count() >= 1; }, 60000), where.constData());

            // The mouse read again: the change is finished, whether the cut
            // left the button parked or still on its old binding (the user's
            // word stands), the page shows it, and the user hears of that
            // once; a change the mouse did hold whole is not sent again.
            QSignalSpy finished(WriteNotices::instance(), &WriteNotices::cutChangeFinished);
            // The re-read's refill: the page may show the same label before.
            cutlink::RefillSeen reread;
            restoreLink(cut);
            const QString expected = page.labelFor(plan, plan.after, beforeLabel);
            QVERIFY2(
                waitUntil(
                    [&] {
                        return !reread.isEmpty() && currentFlashDataIsOpenDevice() && page.label() == expected
                               && plan.heldBy(currentFlashData) == plan.after && linkAtRest();
                    },
                    60000),
                qPrintable(
                    QStringLiteral("%1: %2 instead of %3").arg(QString::fromLatin1(where), page.label(), expected)));
            settleLink();
            FlashDataMap onMouse;
            QVERIFY(sim::flashRecord(kMouse, &onMouse));
            QVERIFY2(plan.heldBy(onMouse) == plan.after, where.constData());
            QCOMPARE(finished.count(), held == plan.after ? 0 : 1);
        }
    }

    // A bound macro deleted on the macro page: its button gets the model's
    // default back (a key combination on the second model, a multimedia key
    // on the third), its key slot holding Alt+F4 from an earlier binding.
    // Cut after every packet (the three ways of cutting sharing the packets
    // as above): the button plays the deleted macro, nothing,
    // or its default, never Alt+F4; a failure is told once, and once the
    // mouse answers the page shows what it holds.
    void macroDeletionCutAfterEveryPacket_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("button");
        QTest::addColumn<sim::Cut>("cut");
        for (const sim::Cut cut : {sim::Cut::PullOut, sim::Cut::Unplug, sim::Cut::Silent}) {
            QTest::addRow("key combination default, %s", qPrintable(cutName(cut))) << 1 << 7 << cut;
            QTest::addRow("multimedia default, %s", qPrintable(cutName(cut))) << 2 << 6 << cut;
        }
    }
    void macroDeletionCutAfterEveryPacket()
    {
        QFETCH(int, model);
        QFETCH(int, button);
        QFETCH(sim::Cut, cut);
        const MacroRecord first = macroOf(kFirstMacro, "first");
        const auto bound = [&](FlashDataMap &r) {
            r.buttonFunctions[button] = ButtonFunction{6, quint8(button), 1};
            r.macros[button] = first;
            r.keyCombos[button] = altF4();
        };
        const auto openPage = [&](std::unique_ptr<buttonpagetest::Fixture> &page) {
            page = std::make_unique<buttonpagetest::Fixture>(bound);
            currentDevice.update([model](DeviceAllInfo &d) { d.modelIndex = model; });
            // The page labels the model's buttons.
            page->page->SlotUpDataButtonUIB(page->start);
            devicePageActive = 1;
            emit PostMsg::instance()->SigAddMacroButton();
        };
        const auto label = [&](const buttonpagetest::Fixture &page) { return page.page->selector(button)->text(); };

        // The whole deletion: its packets and the default's label.
        int packets = 0;
        KeyComboRecord defaultKeys{};
        QString defaultLabel;
        {
            std::unique_ptr<buttonpagetest::Fixture> page;
            openPage(page);
            const QString beforeLabel = label(*page);
            QCOMPARE(beforeLabel, page->page->macroLabelPrefix() + "first");
            emit PostMsg::instance()->SigDeleteMacroButton(beforeLabel);
            const FlashDataMap flash = mouseFlash();
            QCOMPARE(int(flash.buttonFunctions[button].type), 5);
            QVERIFY(std::memcmp(&flash.keyCombos[button], &altF4(), sizeof altF4()) != 0);
            defaultKeys = flash.keyCombos[button];
            defaultLabel = label(*page);
            packets = int(sim::counters().packetsToDevice);
            settleLink();
            devicePageActive = 0;
        }
        QVERIFY(packets > 0);

        for (const int k : cutsweep::packets(packets, int(cut))) {
            const QByteArray where = QByteArray("cut after packet ") + QByteArray::number(k);
            std::unique_ptr<buttonpagetest::Fixture> page;
            openPage(page);
            const QString beforeLabel = label(*page);
            MainWindowStandIn mainWindow;
            QVERIFY(sim::cutAfter(cut == sim::Cut::Silent ? kMouse : QStringLiteral("receiver"), k, cut));
            QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
            emit PostMsg::instance()->SigDeleteMacroButton(beforeLabel);
            const quint64 deletion = lastChangeId();

            const FlashDataMap flash = mouseFlash();
            const ButtonFunction held = flash.buttonFunctions[button];
            const bool parked = held.type == 0;
            const bool old = held.type == 6 && std::memcmp(&flash.macros[button], &first, sizeof first) == 0;
            const bool isDefault =
                held.type == 5 && std::memcmp(&flash.keyCombos[button], &defaultKeys, sizeof defaultKeys) == 0;
            QVERIFY2(parked || old || isDefault, where.constData());
            if (writerwait::held(deletion)) {
                QVERIFY2(isDefault, where.constData());
                QCOMPARE(offline.count(), 0);
                settleLink();
                QCOMPARE(label(*page), defaultLabel);
                devicePageActive = 0;
                continue;
            }
            QVERIFY2(waitUntil([&] { return offline.count() >= 1; }, 60000), where.constData());
            QCOMPARE(offline.count(), 1);
            QCOMPARE(label(*page), beforeLabel);

            // Once the mouse answers, the deletion is finished (the button
            // gets its default, parked or not), the page shows it, and that
            // is told once.
            QSignalSpy finished(WriteNotices::instance(), &WriteNotices::cutChangeFinished);
            cutlink::RefillSeen reread;
            restoreLink(cut);
            const QString expected = defaultLabel;
            QVERIFY2(
                waitUntil(
                    [&] {
                        return !reread.isEmpty() && currentFlashDataIsOpenDevice() && label(*page) == expected
                               && linkAtRest();
                    },
                    60000),
                qPrintable(
                    QStringLiteral("%1: %2 instead of %3").arg(QString::fromLatin1(where), label(*page), expected)));
            settleLink();
            QCOMPARE(finished.count(), isDefault ? 0 : 1);
            devicePageActive = 0;
        }
    }
};

VELMORAX_TEST_MAIN(TestBindingCut)
#include "tst_bindingcut.moc"
