/*
 * Shows and edits which function each physical mouse button has, through a selector list of
 * buttons beside a function list and option panels held in two stacked widgets. Three parallel
 * mirrors, buttonTypes, buttonValues and buttonExtras, hold type, p1 and p2 for every device
 * button. Refills copy the mirrors from a device record, ButtonFunctionOptions and MacroBinding
 * change them through hook lambdas built in the constructor, and selector labels are redrawn from
 * the mirrors with the record supplying details. PostMsg hub signals drive refills, language
 * changes and macro list changes, while the page's own slots open panels, guard the last left
 * click and send debounce or profile choices to the mouse. Construction order matters: the groups
 * exist before style sheets use them, and the mirrors are filled before the closing
 * SlotAllLanguage labels anything.
 */
#include "pages/buttons/buttoninterface.h"

#include "app/configini.h"
#include "app/delays.h"
#include "app/macrostore.h"
#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "app/widgets/look.h"
#include "app/widgets/myconmbobox.h"
#include "device/configfile.h"
#include "device/devicecache.h"
#include "device/devicestate.h"
#include "device/dpicodec.h"
#include "device/linkcontrols.h"
#include "device/pagelink.h"
#include "device/recordvalues.h"
#include "pages/buttons/buttonnotices.h"
#include "pages/buttons/buttonoptions.h"
#include "pages/buttons/macrobinding.h"
#include "pages/hubconnections.h"
#include "pages/settings/inportfail.h"
#include "pages/settings/updataparam.h"
#include "platform/keys/keytable.h"
#include "platform/userpaths.h"
#include "ui_buttoninterface.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

// Function-list, option and selector names of the form, in the order the
// page groups them.
const char *const kFunctionList[] = {"LeftKey_3", "RightKey_3", "MidKey", "BackKey_2", "ForWardKey", "DPI_2",
                                     "DPI_3",     "DPI_4",      "DPI_5",  "DPI_6",     "DPI_7",      "DPI_8",
                                     "DPI_9",     "DPI_10",     "DPI_11", "DPI_12",    "DPI_13"};

// Selector-list positions the Number buttons scroll to, rows 1..16.
const int kNumberScroll[buttonfn::kButtonCount] = {0,   20,  40,  60,  80,  100, 120, 140,
                                                   160, 180, 200, 220, 260, 280, 320, 360};

// Place of each multimedia key on its page (scroll position / 15), by the
// option's object name.
int multimediaPlace(const QString &option)
{
    // A name's position in this table times 15 gives the multimedia page's scroll offset; e.g.
    // VolumeUp sits at 5, so selectPhysicalButton scrolls that page to 75.
    static const char *const order[] = {
        "Player",       "StartPause_2",  "BackMusic_2",  "TopMusic_2",    "Mute",          "VolumeUp",
        "VolumeDown",   "VolumeDown_4",  "VolumeDown_5", "VolumeDown_6",  "VolumeDown_3",  "VolumeDown_8",
        "VolumeDown_9", "VolumeDown_10", "VolumeDown_7", "VolumeDown_12", "VolumeDown_13", "VolumeDown_11"};
    for (int i = 0; i < int(std::size(order)); ++i)
        if (option == QLatin1String(order[i]))
            return i;
    // A name not in the table gives 0, the same place as Player, so an unknown option leaves the
    // page at its top.
    return 0;
}

// Label lookups: "KeyOptions" labels of one value, the catalogue's last
// listed first; an empty text past the list's end.
QString optionLabel(const QString &value, int position, int language)
{
    const QStringList labels = catalogueKeyOptions(value, language);
    // A negative position or one past the end yields an empty text rather than failing, e.g.
    // position 3 of a two-label list; callers set that empty text on the button as is.
    return position >= 0 && position < labels.size() ? labels.at(position) : QString();
}

} // namespace

// Order here is load-bearing: pictureDir is set before SlotMouseIndex(0) uses it, the four groups
// are filled before applyStyleSheets walks functionGroup, the mirrors are filled before the
// closing SlotAllLanguage labels buttons, and functionOptions is created near the end.
Buttoninterface::Buttoninterface(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::Buttoninterface>())
{
    ui->setupUi(this);
    PostMsg *hub = PostMsg::instance();
    connect(hub, &PostMsg::SigMouseIndex, this, &Buttoninterface::SlotMouseIndex);

    pictureDir = look::pictureDir(QStringLiteral("Buttoninterface"));
    mainPageDir = userDataRoot() + QStringLiteral("/usersetting/MainPage");
    // mkpath also creates any missing parent folders, so the folder exists before anything is
    // saved to it.
    if (!QDir(mainPageDir).exists())
        QDir().mkpath(mainPageDir);
    // Draws the picture for index 0 at start, before any hub announcement arrives; pictureDir must
    // already be set.
    SlotMouseIndex(0);

    selectorGroup = new QButtonGroup(this);
    functionGroup = new QButtonGroup(this);
    optionGroup = new QButtonGroup(this);
    numberGroup = new QButtonGroup(this);
    // In an exclusive group at most one member is checked, which is why clearGroup and
    // uncheckAllOptions lift exclusivity while unchecking.
    for (QButtonGroup *group : {selectorGroup, functionGroup, optionGroup, numberGroup})
        group->setExclusive(true);
    // Selectors join the group in list order, not device order; the vector copy only gives the
    // range loop something to walk.
    for (const int b :
         std::vector<int>(buttonfn::selectorListOrder(), buttonfn::selectorListOrder() + buttonfn::kButtonCount))
        selectorGroup->addButton(selector(b));
    for (const char *name : kFunctionList)
        functionGroup->addButton(formButton(name));
    // Macro list buttons join optionGroup later through listButtonAdded, so this group grows with
    // the macro list.
    for (const QString &name : buttonoptions::rightPanelOptions())
        optionGroup->addButton(findChild<QAbstractButton *>(name));
    // Markers Number1 up to NumberN for N = kButtonCount; findChild returns nullptr for a marker
    // the form lacks.
    for (int n = 1; n <= buttonfn::kButtonCount; ++n)
        numberGroup->addButton(findChild<QToolButton *>(QStringLiteral("Number%1").arg(n)));

    // The configuration switch and the light toggles are not offered.
    ui->DPI_3->setVisible(false);
    ui->DPI_9->setVisible(false);

    // The sensor table must be loaded before any DPI code is turned into a number by codeToDpi
    // during labelling.
    readSensorTable();
    // Style sheets come after the groups are filled because applyStyleSheets picks each function
    // entry's sheet by walking functionGroup.
    applyStyleSheets();
    // The macro binding reads and changes the page only through these: the
    // selection, the mirrors, the labels, the macro list's group, the panels.
    MacroBinding::PageHooks macroHooks;
    // selectedButton and builtInDefault both go through functionOptions, which is only created
    // further down, so these two hooks work only once the constructor has passed that point.
    macroHooks.selectedButton = [this] { return selectedButton(); };
    // mirrorOf answers 0, 0, 0 for an index outside the mirrors.
    macroHooks.buttonState = [this](int b) { return mirrorOf(b); };
    macroHooks.label = [this](int b) { return selector(b) ? selector(b)->text() : QString(); };
    macroHooks.macroPrefix = [this] { return macroPrefix; };
    macroHooks.wouldLoseLeftClick = [this](int b, int type, int p1) { return wouldLoseLeftClick(b, type, p1); };
    // A written function sets the selector's text first and then the mirrors; unlike showStored it
    // does not redraw through showButtonFunction.
    macroHooks.showWritten = [this](int b, const ButtonFunction &f, const QString &label) {
        if (QToolButton *target = selector(b))
            target->setText(label);
        setButtonState(b, f.type, f.p1, f.p2);
    };
    // A stored function is redrawn against currentFlashData, so details such as a macro's name
    // come from the record the page holds.
    macroHooks.showStored = [this](int b, const ButtonFunction &f) {
        setButtonState(b, f.type, f.p1, f.p2);
        showButtonFunction(b, f.type, f.p1, f.p2, currentFlashData);
    };
    macroHooks.builtInDefault = [this](int b) { return functionOptions->builtInDefault(b); };
    macroHooks.assignKeyCombination = [this](int b, const QString &text, quint64 action) {
        return assignKeyCombination(b, text, action);
    };
    macroHooks.assignMultimediaKey = [this](int b, int key, quint64 action) {
        return assignMultimediaKey(b, key, action);
    };
    macroHooks.modelGroup = [this] { return modelGroup(); };
    // Each new macro list button becomes an exclusive option and reports clicks to
    // slotButtonClicked, which binds the macro by the button's text.
    macroHooks.listButtonAdded = [this](QToolButton *button) {
        optionGroup->addButton(button);
        connect(button, &QToolButton::clicked, this, &Buttoninterface::slotButtonClicked);
    };
    macroHooks.clearSelection = [this] { clearGroup(selectorGroup); };
    macroHooks.closePanels = [this] { closePanels(); };
    // The binding gets the macro list's scroll area and the picture folder; the hooks are moved
    // in, so macroHooks is left empty.
    macroBinding = std::make_unique<MacroBinding>(this, ui->scrollArea_7, pictureDir, std::move(macroHooks));
    // Built before functionOptions exists; see buildMacroList for the form widget this replaces.
    buildMacroList();

    connectBlockingHub(this);
    // A refill posted through the hub lands in SlotUpDataButtonUIB, the variant without WhenDone.
    connect(hub, &PostMsg::SigUpDataButtonUIC, this, &Buttoninterface::SlotUpDataButtonUIB);

    // The mirrors always hold one entry per device button; until the mouse is
    // read they hold the factory functions.
    for (int b = 0; b < buttonfn::kButtonCount; ++b) {
        // Each mirror gets exactly kButtonCount entries here; setButtonState and fillMirrors only
        // overwrite by index afterwards, so the size never changes.
        const ButtonFunction f = buttonfn::factoryFunction(b);
        buttonTypes << f.type;
        buttonValues << f.p1;
        buttonExtras << f.p2;
    }

    // The worker has no parent; this page releases it.
    workerOwner = std::make_unique<WorkerOwner>();

    // The page opens with the selector list on top and page_9 beside it, the same state
    // closePanels returns to.
    ui->stackedWidget->setCurrentWidget(ui->page);
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
    connect(hub, &PostMsg::SigAllLanguage, this, &Buttoninterface::SlotAllLanguage);
    connect(hub, &PostMsg::SigAddMacroButton, this, &Buttoninterface::SlotAddMacroButton);
    connect(hub, &PostMsg::SigDeleteMacroButton, this, &Buttoninterface::SlotDeleteMacroButton);
    connect(hub, &PostMsg::SigMacroRename, this, &Buttoninterface::SlotMacroRename);
    connect(hub, &PostMsg::SigUpDataMacro, this, &Buttoninterface::SlotUpDataMacro);

    // The function options write into the selected button through the page's
    // mirror, check marks and combination parser.
    ButtonFunctionOptions::PageHooks hooks;
    // uncheckAllOptions clears the macro list's buttons too, not only optionGroup's members.
    hooks.uncheckOptions = [this] { uncheckAllOptions(); };
    hooks.setButtonState = [this](int b, int type, int p1, int p2) { setButtonState(b, type, p1, p2); };
    hooks.buttonState = [this](int b) { return mirrorOf(b); };
    // Parsing does not need the page, so this hook captures nothing.
    hooks.keyComboRecord = [](const QString &text) { return buttonfn::parseKeyCombination(text); };
    hooks.wouldLoseLeftClick = [this](int b, int type, int p1) { return wouldLoseLeftClick(b, type, p1); };
    hooks.sensorModel = [this] { return sensorName; };
    // The option code sees the model's button count, which showModelButtons keeps current.
    hooks.buttonCount = [this] { return modelButtons; };
    functionOptions = new ButtonFunctionOptions(this, std::move(hooks), this);

    // The page may be built after the language was announced.
    SlotAllLanguage(languageIndex);
}

// Hub disconnection and removal of posted calls come first so no queued slot runs against a page
// being torn down; the worker is released here, before stopDeviceWatch, rather than when its
// member is destroyed after this body.
Buttoninterface::~Buttoninterface()
{
    // No hub call reaches this page any more, including calls already posted:
    // dropping a posted blocking call releases the thread that waits for it.
    PostMsg::instance()->disconnect(this);
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);

    workerOwner.reset();
    stopDeviceWatch();
}

// Only styles; it reads pictureDir and functionGroup, both set before the constructor calls it.
void Buttoninterface::applyStyleSheets()
{
    const QString buttonText = look::rgb(look::Role::Button);
    // Every scroll content widget listed is drawn see-through so the page's own background shows
    // behind it.
    const QString transparent = QStringLiteral("background-color:transparent;border:none;");
    for (QWidget *w : {ui->scrollAreaWidgetContents_3, ui->scrollAreaWidgetContents_4, ui->scrollAreaWidgetContents_6,
                       ui->scrollAreaWidgetContents_8, ui->scrollAreaWidgetContents_9, ui->scrollAreaWidgetContents_12,
                       ui->scrollAreaWidgetContents_10, ui->scrollAreaWidgetContents_7})
        look::setSheet(w, transparent);

    const QString optionSheet = buttonoptions::optionSheet(pictureDir);
    // All option pages share one sheet built from the picture folder.
    for (QWidget *w : {ui->page_3, ui->page_9, ui->page_4, ui->page_6, ui->page_7, ui->page_10, ui->page_8})
        look::setSheet(w, optionSheet);

    // The selector list's content is transparent itself; checked selectors use
    // AMenuTitleChecked.png and the number labels sit on LabelNumber.png.
    look::setSheet(ui->scrollAreaWidgetContents_11,
                   QStringLiteral("#scrollAreaWidgetContents_11{background-color:transparent;border:none;}")
                       + look::imageSheet(QStringLiteral("QToolButton"), pictureDir,
                                          {QStringLiteral("AMenuTitle.png"), QString(), QString(),
                                           QStringLiteral("AMenuTitleChecked.png")},
                                          look::Fit::Centre, buttonText)
                       + look::imageSheet(QStringLiteral("QLabel"), pictureDir, {QStringLiteral("LabelNumber.png")},
                                          look::Fit::Centre, look::rgb(look::Role::Label)));
    ui->scrollArea_11->setFrameShape(QFrame::NoFrame);

    const QString combo = look::comboSheet(pictureDir);
    // Each combo gets its own QListView so the list sheet applies to its popup; ProjectChoose
    // keeps its default visible-item count while the two debounce boxes show 5.
    for (MyConmboBox *box : {ui->ProjectChoose, ui->DebunceRelease, ui->WheelDebunce}) {
        auto *view = new QListView(box);
        look::setSheet(view, look::comboListSheet());
        if (box != ui->ProjectChoose)
            box->setMaxVisibleItems(5);
        box->setView(view);
        look::setSheet(box, combo);
    }
    // DebunceButton wraps a combo; when comboBox() gives none, nothing is styled here.
    if (QComboBox *debounce = ui->DebunceButton->comboBox()) {
        auto *view = new QListView(debounce);
        look::setSheet(view, look::comboListSheet());
        debounce->setMaxVisibleItems(5);
        debounce->setView(view);
        look::setSheet(debounce, combo);
    }

    for (QLabel *label : {ui->label_3, ui->label_4, ui->label_5, ui->label_6})
        look::setSheet(label, look::colorSheet(QStringLiteral("QLabel")));
    for (QCheckBox *box : {ui->KeyDebunce, ui->WheelDebunce_2})
        look::setSheet(box, look::checkBoxSheet(pictureDir, QStringLiteral("CheckBoxChecked.png"),
                                                QStringLiteral("CheckBox.png")));
    for (QToolButton *button : {ui->ImportData, ui->OutputData})
        look::setSheet(button, look::imageSheet(QStringLiteral("QToolButton"), pictureDir,
                                                look::buttonImages(QStringLiteral("Reset"), look::Hover | look::Click),
                                                look::Fit::Stretch, buttonText));
    // Each number marker has three pictures: normal, hover and pressed.
    for (int n = 1; n <= buttonfn::kButtonCount; ++n)
        look::setSheet(findChild<QToolButton *>(QStringLiteral("Number%1").arg(n)),
                       look::imageSheet(QStringLiteral("QToolButton"), pictureDir,
                                        {QStringLiteral("NumberOrigin.png"), QStringLiteral("NumberHover.png"),
                                         QStringLiteral("NumberClick.png")},
                                        look::Fit::Centre, look::rgb(look::Role::Label)));

    const QString functionSheet = look::imageSheet(
        QStringLiteral("QToolButton"), pictureDir,
        {QStringLiteral("BMenuTitle.png"), QString(), QString(), QStringLiteral("BMenuTitleChecked.png")},
        look::Fit::Centre, look::rgb(look::Role::Label));
    const QString groupSheet = look::imageSheet(
        QStringLiteral("QToolButton"), pictureDir,
        {QStringLiteral("BMenuTitleB.png"), QString(), QString(), QStringLiteral("BMenuTitleCheckedB.png")},
        look::Fit::Centre, look::rgb(look::Role::Label));
    // The entries whose slots switch stackedWidget_2 to a panel page (DPI_4, DPI_7, DPI_9, DPI_11,
    // DPI_12, DPI_13, and DPI_10 to the macro page) get the B pictures; the rest get the plain
    // function sheet.
    for (QAbstractButton *b : functionGroup->buttons()) {
        static const QStringList opensPanel = {
            QStringLiteral("DPI_13"), QStringLiteral("DPI_11"), QStringLiteral("DPI_10"), QStringLiteral("DPI_9"),
            QStringLiteral("DPI_7"),  QStringLiteral("DPI_12"), QStringLiteral("DPI_4")};
        look::setSheet(b, opensPanel.contains(b->objectName()) ? groupSheet : functionSheet);
    }

    look::setSheet(ui->label, look::imageSheet(QStringLiteral("#label"), pictureDir, {QStringLiteral("Config.png")}));
    look::setSheet(ui->groupBox, look::imageSheet(QStringLiteral("#groupBox"), pictureDir,
                                                  {QStringLiteral("TiltleBack.png")}, look::Fit::Stretch));
    look::setSheet(ui->groupBox_4, QStringLiteral("#groupBox_4 {border: 0;}"));
    look::setSheet(ui->groupBox_2, QStringLiteral("#groupBox_2 {border: 0;}"));
    // Each area is styled by its own object name, e.g. #scrollArea_4{border: 0;}.
    for (QScrollArea *area : {ui->scrollArea_4, ui->scrollArea_3, ui->scrollArea_7, ui->scrollArea_8, ui->scrollArea_10,
                              ui->scrollArea_6, ui->scrollArea_9, ui->scrollArea_12})
        look::setSheet(area, QStringLiteral("#%1{border: 0;}").arg(area->objectName()));
}

QAbstractButton *Buttoninterface::formButton(const char *name) const
{
    // Gives nullptr when the form has no child of that name.
    return findChild<QAbstractButton *>(QLatin1String(name));
}

QToolButton *Buttoninterface::selector(int b) const
{
    const char *name = buttonfn::selectorName(b);
    // nullptr when selectorName has no name for b; callers that use the result directly rely on b
    // being a device button.
    return name ? findChild<QToolButton *>(QLatin1String(name)) : nullptr;
}

int Buttoninterface::selectedButton() const
{
    return functionOptions->selectedButton();
}

void Buttoninterface::setButtonState(int b, int type, int p1, int p2)
{
    // Out-of-range indices are ignored; the three mirrors are written together so their entries
    // stay aligned.
    if (b < 0 || b >= buttonfn::kButtonCount)
        return;
    buttonTypes[b] = type;
    buttonValues[b] = p1;
    buttonExtras[b] = p2;
}

ButtonFunction Buttoninterface::mirrorOf(int b) const
{
    // QList::value yields 0 past the end, so an unknown button reads as 0, 0, 0; each value is cut
    // to 8 bits.
    return ButtonFunction{quint8(buttonTypes.value(b)), quint8(buttonValues.value(b)), quint8(buttonExtras.value(b))};
}

// True when giving button b the function type/p1 would leave the model's buttons with no left
// click.
bool Buttoninterface::wouldLoseLeftClick(int b, int type, int p1) const
{
    if (b < 0 || b >= buttonfn::kButtonCount)
        return false;
    // Assigning left click itself can never lose it.
    if (type == buttonfn::MouseButton && p1 == buttonfn::LeftBit)
        return false;
    // The mouse's own record decides, over the buttons the model has. A
    // change still on its way to the mouse counts already: a button leaving
    // the left click is none any more, so two quick changes cannot take the
    // last two left clicks; one becoming a left click counts once the mouse
    // holds it.
    const bool changesTaken = currentFlashDataIsOpenDevice();
    // Example: a model with 5 buttons, mirrors showing left click on 0 and 2, but the record
    // holding right click on 2 because its new left click is still pending; for b = 0 others stays
    // 0 and own is true, so the change is refused.
    int others = 0;
    bool own = false;
    for (int k = 0; k < modelButtons; ++k) {
        bool left = buttonTypes.at(k) == buttonfn::MouseButton && buttonValues.at(k) == buttonfn::LeftBit;
        // The record is only consulted when it belongs to the open device; the k bound keeps the
        // index inside buttonFunctions.
        if (changesTaken && k < buttonfn::kButtonCount) {
            const ButtonFunction &f = currentFlashData.buttonFunctions[k];
            left = left && f.type == buttonfn::MouseButton && f.p1 == buttonfn::LeftBit;
        }
        if (!left)
            continue;
        if (k == b)
            own = true;
        else
            ++others;
    }
    // Only b as the single left click counts: if b is not a left click, or another one exists,
    // nothing is lost.
    return own && others == 0;
}

int Buttoninterface::dpiToCode(int dpi) const
{
    // Both conversions follow sensorName, which refillFrom sets from the model's Sensor entry.
    return buttonfn::dpiToCode(sensorTable, sensorName, dpi);
}

int Buttoninterface::codeToDpi(int code) const
{
    return buttonfn::codeToDpi(sensorTable, sensorName, code);
}

QString Buttoninterface::modelGroup() const
{
    // e.g. modelIndex 0 gives Drive1, the config group that holds KeyNumber and Sensor for that
    // model.
    return QStringLiteral("Drive") + QString::number(currentDevice.get().modelIndex + 1);
}

int Buttoninterface::modelButtonCount() const
{
    // The count comes from the KeyNumber value of the current model's group.
    return buttonfn::buttonCountFromCatalogue(ConfigIni::instance()->value(modelGroup(), QStringLiteral("KeyNumber")));
}

// ---------------------------------------------------------------------------
// Labels

void Buttoninterface::showButtonFunction(int b, int type, int p1, int p2, const FlashDataMap &record)
{
    // A button without a selector draws nothing.
    QToolButton *target = selector(b);
    if (!target)
        return;
    ButtonFunction function{quint8(type), quint8(p1), quint8(p2)};
    // functionLabel picks the kind from the function and the record; DPI codes become numbers
    // through codeToDpi.
    const buttonfn::FunctionLabel label =
        buttonfn::functionLabel(function, record, b, [this](int code) { return codeToDpi(code); });
    switch (label.kind) {
    // Unchanged keeps whatever text the selector already has, such as a placeholder set by
    // SlotAllLanguage.
    case buttonfn::FunctionLabel::Unchanged:
        return;
    case buttonfn::FunctionLabel::OptionText:
        target->setText(formButton(label.option)->text());
        return;
    case buttonfn::FunctionLabel::Text:
        target->setText(label.text);
        return;
    case buttonfn::FunctionLabel::DpiLockText:
        // e.g. the option's text followed by -800 for a lock at 800 DPI.
        target->setText(formButton(label.option)->text() + QLatin1Char('-') + QString::number(label.dpi));
        return;
    case buttonfn::FunctionLabel::MacroName:
        // The macro case also writes a file when none exists and tells the hub which button holds
        // a macro, on every redraw.
        target->setText(macroPrefix + label.text);
        // For a macro, p2 carries the repeat mode.
        writeMacroFile(label.text, p2, buttonfn::macroRecord(record, b));
        emit PostMsg::instance()->SigButtonToMacro(record, b);
        return;
    }
}

// Writes nothing when isSafeName rejects the name, when the path is empty, or when a file is
// already there.
void Buttoninterface::writeMacroFile(const QString &name, int repeatMode, const MacroRecord &macro)
{
    // A macro found on the mouse gets a file only when it has none: an
    // existing file either says the same already or holds the user's own
    // version, which a refill must never overwrite. A name read from the
    // mouse becomes a file name only when it is safe.
    if (!MacroStore::isSafeName(name))
        return;
    const QString folder = MacroStore::defaultFolder();
    const QString path = MacroStore::filePath(folder, name);
    if (path.isEmpty() || QFileInfo::exists(path))
        return;
    // The number goes through the same text form a file's mode line has, so repeatModeFromLine
    // treats a mode read off the mouse exactly as one read from a file.
    const int mode = MacroStore::repeatModeFromLine(QByteArray::number(repeatMode));
    // The folder may not exist yet; it is created before writeAtomically gets a path inside it.
    QDir().mkpath(folder);
    MacroStore::writeAtomically(path, MacroStore::format(mode, MacroStore::recordEvents(macro)));
}

// Only the model's buttons are labelled, from the mirrors, with the record supplying details such
// as macro contents.
void Buttoninterface::labelAll(const FlashDataMap &record)
{
    for (int b = 0; b < modelButtons; ++b)
        showButtonFunction(b, buttonTypes.at(b), buttonValues.at(b), buttonExtras.at(b), record);
}

// All kButtonCount entries are overwritten, including buttons the model lacks, so the mirrors keep
// their full size.
void Buttoninterface::fillMirrors(const FlashDataMap &record)
{
    for (int b = 0; b < buttonfn::kButtonCount; ++b) {
        const ButtonFunction f = buttonfn::buttonFunction(record, b);
        buttonTypes[b] = f.type;
        buttonValues[b] = f.p1;
        buttonExtras[b] = f.p2;
    }
}

void Buttoninterface::showModelButtons(int count)
{
    // Set first because stackSelectorRows and any later labelAll stop at modelButtons.
    modelButtons = count;
    for (int b = 0; b < buttonfn::kButtonCount; ++b) {
        // Selectors and labels past count are hidden, not removed, so a later model with more
        // buttons shows them again.
        selector(b)->setVisible(b < count);
        findChild<QLabel *>(QStringLiteral("ButtonLabel%1").arg(b + 1))->setVisible(b < count);
    }
    stackSelectorRows();
}

// The form keeps the sixth row out of sight and ends the list's content at
// the fifth, which would leave every button past the fifth out of reach.
// Rows past the fifth that the mouse has are stacked in list order below the
// fifth, and the content grows so the list scrolls to the last of them.
void Buttoninterface::stackSelectorRows()
{
    // Rows 0 to 4 keep their form positions; e.g. with buttons present in rows 0 to 7, rows 5, 6
    // and 7 land at y 214, 249 and 284, each label one pixel lower.
    constexpr int kFirstStackedRow = 5; // rows are 0-based here
    constexpr int kFirstStackedY = 214;
    constexpr int kRowPitch = 35;
    constexpr int kBottomMargin = 5;
    int y = kFirstStackedY;
    int bottom = 0;
    for (int row = 0; row < buttonfn::kButtonCount; ++row) {
        const int b = buttonfn::selectorListOrder()[row];
        QToolButton *button = selector(b);
        // A button the model lacks neither moves nor advances y, so the present rows stack without
        // gaps.
        if (b >= modelButtons)
            continue;
        if (row >= kFirstStackedRow) {
            button->move(button->x(), y);
            if (QLabel *label = findChild<QLabel *>(QStringLiteral("ButtonLabel%1").arg(row + 1)))
                label->move(label->x(), y + 1);
            y += kRowPitch;
        }
        // bottom tracks the lowest edge of any visible selector, moved or not; geometry().bottom()
        // is y plus height minus one, hence the +1.
        bottom = qMax(bottom, button->geometry().bottom() + 1);
    }
    QWidget *content = ui->scrollAreaWidgetContents_11;
    // Never smaller than the visible area; e.g. a 30 px high button placed at 284 gives bottom 314
    // and a content height of at least 319.
    content->setFixedHeight(qMax(ui->scrollArea_11->height(), bottom + kBottomMargin));
}

// ---------------------------------------------------------------------------
// Refills

void Buttoninterface::refillFrom(const FlashDataMap &record)
{
    // The record's sleepTime goes out to the hub multiplied by 10.
    emit PostMsg::instance()->SigLightToFrom(record.sleepTime * 10);

    // The sensor name must be known before labelAll, because DPI labels go through codeToDpi.
    sensorName = ConfigIni::instance()->value(modelGroup(), QStringLiteral("Sensor"));
    // The selectors are fitted to the model before labelling, since labelAll stops at
    // modelButtons.
    showModelButtons(modelButtonCount());

    fillMirrors(record);
    labelAll(record);

    // DebunceButton is set without a blocker; the two combos below are blocked so showing the
    // mouse's values sends nothing back to it.
    ui->DebunceButton->setIndex(record.debounceTime);
    // The indices are stored first so the debounce slots restore to these values when a later send
    // fails.
    releaseDebounceIndex = record.releaseDebounce;
    wheelDebounceIndex = recordvalues::wheelDebounceIndexOf(record.wheelDebounce);
    const QSignalBlocker blockRelease(ui->DebunceRelease);
    const QSignalBlocker blockWheel(ui->WheelDebunce);
    ui->DebunceRelease->setCurrentIndex(releaseDebounceIndex);
    ui->WheelDebunce->setCurrentIndex(wheelDebounceIndex);
}

void Buttoninterface::SlotUpDataButtonUIButton(FlashDataMap DataMap)
{
    // The guard lives for the whole refill, and on_ProjectChoose_activated asks
    // PageRefill::running(ButtonPage) while it exists; this slot differs from SlotUpDataButtonUIB
    // only by WhenDone.
    PageRefill refill(PageRefill::ButtonPage, PageRefill::WhenDone);
    refillFrom(DataMap);
}

void Buttoninterface::SlotUpDataButtonUIB(FlashDataMap DataMap)
{
    PageRefill refill(PageRefill::ButtonPage);
    refillFrom(DataMap);
}

void Buttoninterface::SlotFormResetButton()
{
    PageRefill refill(PageRefill::ButtonPage);
    closePanels();

    // A silent mouse with nothing cached: the factory functions, with the
    // selectors saying so, on the buttons the model has.
    showModelButtons(modelButtonCount());
    // Zero-initialised, then every button gets its factory function, so every other field of the
    // record stays zero.
    FlashDataMap factory{};
    for (int b = 0; b < buttonfn::kButtonCount; ++b)
        factory.buttonFunctions[b] = buttonfn::factoryFunction(b);
    fillMirrors(factory);
    labelAll(factory);

    // The debounce boxes go back to fixed positions, the two combos under blockers so nothing is
    // sent, and 60 goes out on SigLightToFrom.
    ui->DebunceButton->setIndex(8);
    const QSignalBlocker blockRelease(ui->DebunceRelease);
    const QSignalBlocker blockWheel(ui->WheelDebunce);
    ui->DebunceRelease->setCurrentIndex(2);
    ui->WheelDebunce->setCurrentIndex(2);
    emit PostMsg::instance()->SigLightToFrom(60);
}

// Rebuilds the profile list: a positive count gives that many entries, 0 gives a single entry 1,
// and a negative count leaves the box empty.
void Buttoninterface::SlotUpDataConfigUI(int ToTalItem, int SelectIndex, bool ItemEnable)
{
    {
        const QSignalBlocker block(ui->ProjectChoose);
        ui->ProjectChoose->clear();
        if (ToTalItem > 0) {
            for (int k = 1; k <= ToTalItem; ++k)
                ui->ProjectChoose->addItem(configPrefix + QString::number(k));
        } else if (ToTalItem == 0) {
            ui->ProjectChoose->addItem(configPrefix + QStringLiteral("1"));
        }
    }
    // Enabled state follows the caller, independent of how many items there are.
    ui->ProjectChoose->setEnabled(ItemEnable);
    // e.g. 3 entries with SelectIndex 5 gives index -1, so nothing is current and the announced
    // text is empty; with a count of 0 the one added item stays current.
    if (ToTalItem > 0)
        ui->ProjectChoose->setCurrentIndex(SelectIndex >= 0 && SelectIndex < ToTalItem ? SelectIndex : -1);
    // Announced after the blocker's scope ends, even when the text is empty.
    emit PostMsg::instance()->SigAddConfig(ui->ProjectChoose->currentText());
}

void Buttoninterface::SlotMouseIndex(int index)
{
    // Index n picks mouse<n>.png from the picture folder as ui->widget's background.
    look::setSheet(ui->widget,
                   look::imageSheet(QStringLiteral("#widget"), pictureDir, {QStringLiteral("mouse%1.png").arg(index)}));
}

// ---------------------------------------------------------------------------
// Selection and the option panel

void Buttoninterface::clearGroup(QButtonGroup *group)
{
    // An exclusive group will not let its checked button be unchecked, so exclusivity is lifted
    // for the loop and restored after it.
    group->setExclusive(false);
    for (QAbstractButton *button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

void Buttoninterface::setScroll(QScrollArea *area, int position)
{
    // Positions are pixels of the slider; selectPhysicalButton uses 15 per list row.
    area->verticalScrollBar()->setSliderPosition(position);
}

void Buttoninterface::closePanels()
{
    // Back to the starting state: selector list page, page_9 beside it, and the scroll bar sheet
    // with true, the one selectPhysicalButton uses for button 0.
    ui->stackedWidget->setCurrentWidget(ui->page);
    ui->scrollArea_11->verticalScrollBar()->setStyleSheet(look::selectorScrollBarSheet(true));
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
}

void Buttoninterface::uncheckAllOptions()
{
    optionGroup->setExclusive(false);
    for (QAbstractButton *button : optionGroup->buttons())
        button->setChecked(false);
    // Macro list buttons are unchecked within the same non-exclusive window, whether or not they
    // belong to optionGroup.
    for (QToolButton *button : macroBinding->buttons())
        button->setChecked(false);
    optionGroup->setExclusive(true);
}

void Buttoninterface::selectPhysicalButton(int b)
{
    if (b < 0 || b >= buttonfn::kButtonCount)
        return;
    // The mouse must keep one left click: the only button holding it cannot
    // be opened for another function.
    if (wouldLoseLeftClick(b, buttonfn::Undefined, 0)) {
        ui->stackedWidget->setCurrentWidget(ui->page);
        ui->stackedWidget_2->setCurrentWidget(ui->page_9);
        clearGroup(selectorGroup);
        LeftButtonOnly::showOver(this);
        return;
    }

    // The scroll bar sheet differs only for button 0.
    ui->scrollArea_11->verticalScrollBar()->setStyleSheet(look::selectorScrollBarSheet(b == 0));

    const int t = buttonTypes.at(b);
    const int v = buttonValues.at(b);
    // A type outside Undefined to Wheel opens nothing: two scroll positions reset and the list
    // stays where it was.
    if (t < buttonfn::Undefined || t > buttonfn::Wheel) {
        setScroll(ui->scrollArea_10, 0);
        setScroll(ui->scrollArea_4, 0);
        return;
    }

    const buttonoptions::FunctionPanel *panel = buttonoptions::functionPanel(t, v);
    // Without a panel for this type and value, page_9 is shown with no entry or option checked.
    QWidget *page = panel ? findChild<QWidget *>(QLatin1String(panel->page)) : ui->page_9;
    const char *function = panel ? panel->entry : nullptr;
    const char *option = buttonoptions::panelOption(t, v);
    const int k = panel ? panel->listRow : 0;
    int lockIndex = 0;
    // A lock maps to one of the listed options only for 100 to 1200 in steps of 100; e.g. 800 DPI
    // gives lockIndex 7 and a scroll of 105, any other DPI keeps panelOption's choice and scroll
    // 0.
    if (t == buttonfn::DpiLock) {
        const int dpi = codeToDpi(v);
        if (dpi % 100 == 0 && dpi >= 100 && dpi <= 1200) {
            lockIndex = dpi / 100 - 1;
            option = buttonoptions::dpiLockOptions().at(lockIndex).object;
        }
    }

    // The function list opens before either branch below.
    ui->stackedWidget->setCurrentWidget(ui->page_2);

    if (t == buttonfn::KeyCombination) {
        // Key combinations are labelled from currentFlashData; a multimedia key opens its page and
        // scrolls to it, anything else checks DPI_8 with page_9 shown.
        const buttonfn::FunctionLabel label = buttonfn::keySequenceLabel(buttonfn::keyCombo(currentFlashData, b));
        if (label.kind == buttonfn::FunctionLabel::OptionText) {
            formButton(label.option)->setChecked(true);
            ui->DPI_12->setChecked(true);
            ui->stackedWidget_2->setCurrentWidget(ui->page_3);
            // e.g. VolumeUp gives 15 * 5 = 75.
            setScroll(ui->scrollArea_3, 15 * multimediaPlace(QLatin1String(label.option)));
            setScroll(ui->scrollArea_4, 240);
        } else {
            ui->stackedWidget_2->setCurrentWidget(ui->page_9);
            ui->DPI_8->setChecked(true);
            setScroll(ui->scrollArea_3, 0);
            setScroll(ui->scrollArea_4, 120);
        }
        return;
    }

    ui->stackedWidget_2->setCurrentWidget(page);
    if (function)
        formButton(function)->setChecked(true);
    if (option)
        formButton(option)->setChecked(true);

    if (t == buttonfn::Macro) {
        // NUL characters are removed before comparing with prefix plus macro name; every matching
        // entry is checked and scrolled to 15 * (i + 1), so with duplicates the last match sets
        // the scroll.
        const QString label = selector(b)->text().remove(QChar(0));
        const QList<QToolButton *> &macros = macroBinding->buttons();
        for (int i = 0; i < macros.size(); ++i) {
            if (macroPrefix + macros.at(i)->text() == label) {
                macros.at(i)->setChecked(true);
                setScroll(ui->scrollArea_7, 15 * (i + 1));
            }
        }
        setScroll(ui->scrollArea_10, 0);
        setScroll(ui->scrollArea_4, 225);
        return;
    }
    // e.g. a panel entry at listRow 8 scrolls the function list to 120.
    setScroll(ui->scrollArea_10, 15 * lockIndex);
    setScroll(ui->scrollArea_4, 15 * k);
}

void Buttoninterface::selectByNumber(int row)
{
    // Asked only for the notice: a silent mouse still gets the selection.
    checkDeviceOnline();
    // row is the marker's 1-based number and maps to a device button through the list order, not
    // one to one.
    const int b = buttonfn::selectorListOrder()[row - 1];
    // A marker of a button the model does not have selects nothing.
    if (b >= modelButtons)
        return;
    // setChecked does not emit clicked, so only the check mark moves; the function list is not
    // opened.
    selector(b)->setChecked(true);
    // e.g. row 13 scrolls to 260.
    setScroll(ui->scrollArea_11, kNumberScroll[row - 1]);
}

// The form's selector names are not in device order: FireKey is 0, RightKey 1, BackKey 2, TopMusic
// 3, StartPause 4, BackMusic 5, and ButtonN is N - 1.
void Buttoninterface::on_FireKey_clicked()
{
    selectPhysicalButton(0);
}
void Buttoninterface::on_RightKey_clicked()
{
    selectPhysicalButton(1);
}
void Buttoninterface::on_BackKey_clicked()
{
    selectPhysicalButton(2);
}
void Buttoninterface::on_StartPause_clicked()
{
    selectPhysicalButton(4);
}
void Buttoninterface::on_TopMusic_clicked()
{
    selectPhysicalButton(3);
}
void Buttoninterface::on_BackMusic_clicked()
{
    selectPhysicalButton(5);
}
void Buttoninterface::on_Button7_clicked()
{
    selectPhysicalButton(6);
}
void Buttoninterface::on_Button8_clicked()
{
    selectPhysicalButton(7);
}
void Buttoninterface::on_Button9_clicked()
{
    selectPhysicalButton(8);
}
void Buttoninterface::on_Button10_clicked()
{
    selectPhysicalButton(9);
}
void Buttoninterface::on_Button11_clicked()
{
    selectPhysicalButton(10);
}
void Buttoninterface::on_Button12_clicked()
{
    selectPhysicalButton(11);
}
void Buttoninterface::on_Button13_clicked()
{
    selectPhysicalButton(12);
}
void Buttoninterface::on_Button14_clicked()
{
    selectPhysicalButton(13);
}
void Buttoninterface::on_Button15_clicked()
{
    selectPhysicalButton(14);
}
void Buttoninterface::on_Button16_clicked()
{
    selectPhysicalButton(15);
}
void Buttoninterface::on_Number1_clicked()
{
    selectByNumber(1);
}
void Buttoninterface::on_Number2_clicked()
{
    selectByNumber(2);
}
void Buttoninterface::on_Number3_clicked()
{
    selectByNumber(3);
}
void Buttoninterface::on_Number4_clicked()
{
    selectByNumber(4);
}
void Buttoninterface::on_Number5_clicked()
{
    selectByNumber(5);
}
void Buttoninterface::on_Number6_clicked()
{
    selectByNumber(6);
}
void Buttoninterface::on_Number7_clicked()
{
    selectByNumber(7);
}
void Buttoninterface::on_Number8_clicked()
{
    selectByNumber(8);
}
void Buttoninterface::on_Number9_clicked()
{
    selectByNumber(9);
}
void Buttoninterface::on_Number10_clicked()
{
    selectByNumber(10);
}
void Buttoninterface::on_Number11_clicked()
{
    selectByNumber(11);
}
void Buttoninterface::on_Number12_clicked()
{
    selectByNumber(12);
}
void Buttoninterface::on_Number13_clicked()
{
    selectByNumber(13);
}
void Buttoninterface::on_Number14_clicked()
{
    selectByNumber(14);
}
void Buttoninterface::on_Number15_clicked()
{
    selectByNumber(15);
}
void Buttoninterface::on_Number16_clicked()
{
    selectByNumber(16);
}

// Index 0 is the selector list page.
void Buttoninterface::on_stackedWidget_currentChanged(int index)
{
    // The function list covers the selector list while it is open.
    if (index == 0)
        ui->scrollArea_11->raise();
    else
        ui->stackedWidget->raise();
}

// The option slots the form connects by name. Each hands its option's object
// name to the one handler all options share.
// clang-format off
#define BUTTONINTERFACE_OPTION_SLOT(Option) \
    void Buttoninterface::on_##Option##_clicked(bool checked) { functionOptions->optionClicked(#Option, checked); }

// e.g. BUTTONINTERFACE_OPTION_SLOT(Mute) defines on_Mute_clicked(bool checked), which calls
// optionClicked with "Mute" and checked; DPI_4, DPI_6 and the panel entries have hand-written
// slots below.
BUTTONINTERFACE_OPTION_SLOT(LeftKey_3)
BUTTONINTERFACE_OPTION_SLOT(RightKey_3)
BUTTONINTERFACE_OPTION_SLOT(MidKey)
BUTTONINTERFACE_OPTION_SLOT(BackKey_2)
BUTTONINTERFACE_OPTION_SLOT(ForWardKey)
BUTTONINTERFACE_OPTION_SLOT(DPI_2)
BUTTONINTERFACE_OPTION_SLOT(DPI_3)
BUTTONINTERFACE_OPTION_SLOT(DPI_5)
BUTTONINTERFACE_OPTION_SLOT(Player)
BUTTONINTERFACE_OPTION_SLOT(StartPause_2)
BUTTONINTERFACE_OPTION_SLOT(BackMusic_2)
BUTTONINTERFACE_OPTION_SLOT(TopMusic_2)
BUTTONINTERFACE_OPTION_SLOT(Mute)
BUTTONINTERFACE_OPTION_SLOT(VolumeUp)
BUTTONINTERFACE_OPTION_SLOT(VolumeDown)
BUTTONINTERFACE_OPTION_SLOT(VolumeDown_4)
BUTTONINTERFACE_OPTION_SLOT(VolumeDown_5)
BUTTONINTERFACE_OPTION_SLOT(VolumeDown_6)
BUTTONINTERFACE_OPTION_SLOT(VolumeDown_3)
BUTTONINTERFACE_OPTION_SLOT(VolumeDown_8)
BUTTONINTERFACE_OPTION_SLOT(VolumeDown_9)
BUTTONINTERFACE_OPTION_SLOT(VolumeDown_7)
BUTTONINTERFACE_OPTION_SLOT(VolumeDown_10)
BUTTONINTERFACE_OPTION_SLOT(VolumeDown_12)
BUTTONINTERFACE_OPTION_SLOT(VolumeDown_13)
BUTTONINTERFACE_OPTION_SLOT(VolumeDown_11)
BUTTONINTERFACE_OPTION_SLOT(VolumeUp_4)
BUTTONINTERFACE_OPTION_SLOT(VolumeUp_5)
BUTTONINTERFACE_OPTION_SLOT(VolumeUp_6)
BUTTONINTERFACE_OPTION_SLOT(VolumeUp_7)
BUTTONINTERFACE_OPTION_SLOT(VolumeUp_11)
BUTTONINTERFACE_OPTION_SLOT(VolumeUp_12)
BUTTONINTERFACE_OPTION_SLOT(VolumeUp_13)
BUTTONINTERFACE_OPTION_SLOT(VolumeUp_16)
BUTTONINTERFACE_OPTION_SLOT(VolumeUp_15)
BUTTONINTERFACE_OPTION_SLOT(VolumeUp_19)
BUTTONINTERFACE_OPTION_SLOT(VolumeUp_20)
BUTTONINTERFACE_OPTION_SLOT(VolumeUp_22)
BUTTONINTERFACE_OPTION_SLOT(VolumeUp_18)
BUTTONINTERFACE_OPTION_SLOT(VolumeUp_24)
BUTTONINTERFACE_OPTION_SLOT(VolumeUp_23)
BUTTONINTERFACE_OPTION_SLOT(VolumeUp_21)
BUTTONINTERFACE_OPTION_SLOT(VolumeUp_2)
BUTTONINTERFACE_OPTION_SLOT(VolumeDown_2)
BUTTONINTERFACE_OPTION_SLOT(VolumeUp_8)
BUTTONINTERFACE_OPTION_SLOT(VolumeUp_9)
BUTTONINTERFACE_OPTION_SLOT(VolumeUp_10)
BUTTONINTERFACE_OPTION_SLOT(VolumeUp_14)
BUTTONINTERFACE_OPTION_SLOT(VolumeDown_14)

#undef BUTTONINTERFACE_OPTION_SLOT
// clang-format on

void Buttoninterface::on_DPI_4_clicked()
{
    // Opens this entry's panel page; DPI_7, DPI_9, DPI_11, DPI_12 and DPI_13 below follow the same
    // pattern with their own pages.
    ui->stackedWidget_2->setCurrentWidget(ui->page_8);
}

void Buttoninterface::on_DPI_4_clicked(bool)
{
    // The entry only opens its page (the slot without argument).
}

void Buttoninterface::on_DPI_7_clicked()
{
    ui->stackedWidget_2->setCurrentWidget(ui->page_7);
}

void Buttoninterface::on_DPI_9_clicked()
{
    ui->stackedWidget_2->setCurrentWidget(ui->page_6);
}

void Buttoninterface::on_DPI_11_clicked()
{
    ui->stackedWidget_2->setCurrentWidget(ui->page_4);
}

void Buttoninterface::on_DPI_12_clicked()
{
    ui->stackedWidget_2->setCurrentWidget(ui->page_3);
}

void Buttoninterface::on_DPI_13_clicked()
{
    ui->stackedWidget_2->setCurrentWidget(ui->page_10);
}

void Buttoninterface::on_DPI_6_clicked()
{
    // Opens the fire-key dialog; writing happens only through writeFireKey.
    functionOptions->chooseFireKey();
}

void Buttoninterface::on_DPI_6_clicked(bool checked)
{
    // The entry's own clicked(true) is a double click, which only opens the
    // dialog (the slot without argument): nothing is written before the
    // dialog was confirmed. Called with true by anything else, it writes the
    // values last confirmed.
    if (sender() == ui->DPI_6)
        return;
    // Reached only when called directly or emitted by something other than DPI_6 itself.
    functionOptions->writeFireKey(checked);
}

void Buttoninterface::on_DPI_8_clicked()
{
    // Opens the key combination dialog through functionOptions.
    functionOptions->chooseKeyCombination();
}

void Buttoninterface::mousePressEvent(QMouseEvent *event)
{
    // QWidget's default mouseDoubleClickEvent also calls this handler; the type test leaves those
    // presses out.
    if (event->button() != Qt::LeftButton || event->type() != QEvent::MouseButtonPress)
        return;
    const QPoint p = event->pos();
    // q is the click moved up by 340 pixels and is the point tested against stackedWidget in two
    // of the cases below.
    const QPoint q = p - QPoint(0, 340);
    auto in = [](QWidget *w, const QPoint &point) { return w->geometry().contains(point); };
    // These lambdas read the stacks each time, so the second chain below sees any closePanels the
    // first chain has just done.
    auto functionOpen = [this] { return ui->stackedWidget->currentIndex() != 0; };
    // Index 4 of stackedWidget_2 counts as the debounce-shown state.
    auto debounceShown = [this] { return ui->stackedWidget_2->currentIndex() == 4; };
    auto clearSelection = [this] {
        clearGroup(selectorGroup);
        closePanels();
    };

    // The first chain only closes panels; the second, evaluated afterwards, also clears the
    // selection.
    if (functionOpen() && !debounceShown()) {
        if (!in(ui->groupBox, p))
            closePanels();
    } else if (functionOpen() && debounceShown()) {
        if (!in(ui->scrollArea_11, p) && !in(ui->stackedWidget, q))
            closePanels();
    }

    if (!functionOpen() && debounceShown()) {
        if (!in(ui->scrollArea_11, p) || in(ui->stackedWidget, q))
            clearSelection();
    } else if (functionOpen() && debounceShown()) {
        if (!in(ui->groupBox, p))
            clearSelection();
    } else if (functionOpen() && !debounceShown()) {
        if (!in(ui->scrollArea_11, p) && !in(ui->stackedWidget, p) && !in(ui->stackedWidget_2, p))
            clearSelection();
    }

    // Markers lose their check unless the click lands on one of them.
    bool onMarker = false;
    for (QAbstractButton *marker : numberGroup->buttons())
        onMarker = onMarker || in(marker, p);
    if (!onMarker)
        clearGroup(numberGroup);

    // A click on the mouse picture always clears the selection and closes the panels.
    if (in(ui->widget, p))
        clearSelection();
}

// ---------------------------------------------------------------------------
// Key sequences

bool Buttoninterface::assignKeyCombination(int button, QString text, quint64 action)
{
    // Panels are reset before and after, so the page ends with the function list open, no option
    // checked and page_9 shown, whether or not anything was written.
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
    uncheckAllOptions();
    const std::optional<KeyComboRecord> record = buttonfn::parseKeyCombination(text);
    // Unparsable text writes nothing and returns false.
    const bool written = record && functionOptions->writeKeySequence(button, *record, text, action);
    ui->stackedWidget->setCurrentWidget(ui->page_2);
    ui->scrollArea_11->verticalScrollBar()->setStyleSheet(look::selectorScrollBarSheet(true));
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
    return written;
}

bool Buttoninterface::assignMultimediaKey(int button, int key, quint64 action)
{
    // Only one-byte keys are looked up; e.g. 0x1FF is refused before any lookup.
    if (key < 0 || key > 0xFF)
        return false;
    const keytable::ConsumerKey *consumer = keytable::consumerKeyByLowByte(quint8(key));
    // A key with no consumer entry is refused.
    if (!consumer)
        return false;
    // The label written is the option button's current text, so it follows the language in use.
    return functionOptions->writeKeySequence(button, buttonfn::makeConsumerKeyRecord(consumer->usage),
                                             formButton(consumer->option)->text(), action);
}

// ---------------------------------------------------------------------------
// Texts

void Buttoninterface::SlotAllLanguage(int index)
{
    // A language without a loaded dictionary reads the English texts.
    const int language = catalogueLanguage(index);

    // The function list keeps a font of its own; every run after the first
    // (the constructor's, before the page's fonts are scaled with the window)
    // brings it to the screen's size.
    const QString family = QStringLiteral("微软雅黑");
    // Language index 4 gets 7 points, every other one 9.
    const int points = index == 4 ? 7 : 9;
    // The first run uses a plain QFont; languageApplied becomes 1 after it, so later runs use
    // look::screenFont.
    const QFont functionFont = languageApplied == 1 ? look::screenFont(family, points) : QFont(family, points);
    for (QAbstractButton *button : functionGroup->buttons())
        button->setFont(functionFont);
    languageApplied = 1;

    const QString importText = catalogueText(QStringLiteral("key"), QStringLiteral("Import"), language);
    const QString exportText = catalogueText(QStringLiteral("key"), QStringLiteral("Export"), language);
    // Tooltips carry the texts only for language index 5 and are cleared for every other.
    ui->ImportData->setToolTip(index == 5 ? importText : QString());
    ui->ImportData->setText(importText);
    ui->OutputData->setToolTip(index == 5 ? exportText : QString());
    ui->OutputData->setText(exportText);

    // labels(value, n) is the n-th KeyOptions label of a value, empty when the list is shorter;
    // single is position 0.
    auto labels = [language](const char *value, int position) {
        return optionLabel(QLatin1String(value), position, language);
    };
    auto single = [language](const char *value) { return optionLabel(QLatin1String(value), 0, language); };

    ui->FireKey->setText(labels("0x0100", 3));
    ui->RightKey->setText(labels("0x0200", 3));
    ui->BackKey->setText(labels("0x0400", 0));
    ui->StartPause->setText(labels("0x1000", 0));
    ui->TopMusic->setText(labels("0x0800", 0));
    ui->BackMusic->setText(labels("0x0100", 0));
    // Selectors 6 and 7 get fixed DPI texts; from 8 on every selector gets the same placeholder
    // until labelAll replaces it for the model's buttons.
    ui->Button7->setText(QStringLiteral("DPI+"));
    ui->Button8->setText(QStringLiteral("DPI-"));
    for (int b = 8; b < buttonfn::kButtonCount; ++b)
        selector(b)->setText(labels("0x0100", 0));

    ui->LeftKey_3->setText(labels("0x0100", 3));
    ui->RightKey_3->setText(labels("0x0200", 3));
    ui->MidKey->setText(labels("0x0400", 0));
    ui->BackKey_2->setText(labels("0x0800", 0));
    ui->ForWardKey->setText(labels("0x1000", 0));
    ui->DPI_2->setText(single("7"));
    ui->DPI_6->setText(single("4"));
    ui->DPI_8->setText(single("5"));
    ui->DPI_5->setText(single("0"));
    ui->DPI_13->setText(single("B"));
    ui->DPI_11->setText(single("3"));
    ui->DPI_7->setText(single("2"));
    ui->DPI_12->setText(single("1005"));
    ui->DPI_10->setText(single("6"));

    // Each consumer key's option gets its catalogue text when the form has that button; missing
    // ones are skipped.
    for (int i = 0; i < keytable::consumerKeyCount(); ++i) {
        const keytable::ConsumerKey &key = keytable::consumerKeyAt(i);
        if (QAbstractButton *option = formButton(key.option))
            option->setText(single(key.textKey));
    }
    ui->VolumeUp_2->setText(labels("0x0100", 2));
    ui->VolumeDown_2->setText(labels("0x0200", 2));
    ui->VolumeUp_14->setText(labels("0x0100", 1));
    ui->VolumeDown_14->setText(labels("0x0200", 1));
    ui->VolumeUp_8->setText(labels("0x0100", 0));

    ui->label_3->setText(catalogueText(QStringLiteral("key"), QStringLiteral("KeyDebounceTime"), language));
    ui->label_4->setText(catalogueText(QStringLiteral("key"), QStringLiteral("ButtonDown"), language));
    ui->label_5->setText(catalogueText(QStringLiteral("key"), QStringLiteral("ButtonUp"), language));
    ui->label_6->setText(catalogueText(QStringLiteral("key"), QStringLiteral("RollerDebounceTime"), language));

    // macroPrefix stands before every macro name on a selector, so selectPhysicalButton's match
    // follows the language; labels are redrawn below with the new prefix.
    macroPrefix = catalogueText(QStringLiteral("macro"), QStringLiteral("MacroSeond"), language);
    configPrefix = catalogueOption(QStringLiteral("ProfileOptions"), QStringLiteral("0"), language);
    // Every '1' is removed from the entry text, and ProjectChoose items are this prefix followed
    // by their number.
    configPrefix.remove(QLatin1Char('1'));

    const QString ms = QStringLiteral("ms");
    // DebunceButton items read only ms; release items are their index plus ms, e.g. item 3 reads
    // 3ms; wheel items come from wheelDebounceMsAt.
    for (int i = 0; i < DebounceTime::kItemCount; ++i)
        ui->DebunceButton->setItemText(i, ms);
    for (int j = 0; j < ui->DebunceRelease->count(); ++j)
        ui->DebunceRelease->setItemText(j, QString::number(j) + ms);
    for (int k = 0; k < ui->WheelDebunce->count(); ++k)
        ui->WheelDebunce->setItemText(k, QString::number(recordvalues::wheelDebounceMsAt(k)) + ms);

    // The labels follow the new texts: from the open device's record when
    // one is held, else from the cache of the device chosen last.
    FlashDataMap source{};
    bool haveRecord = false;
    // Three cases: the open device's record; a cache loaded for the last chosen device, replaced
    // by currentFlashData when the device is online; or no record at all.
    if (currentFlashDataIsOpenDevice()) {
        source = currentFlashData;
        haveRecord = true;
    } else if (loadDeviceCache(selectedCacheName.get(), &source)) {
        if (deviceOnline)
            source = currentFlashData;
        haveRecord = true;
    }
    // Only the model's buttons are shown, with or without a record.
    showModelButtons(modelButtonCount());
    // Without a record the mirrors keep their values and the selectors keep the placeholders set
    // above.
    if (haveRecord) {
        fillMirrors(source);
        labelAll(source);
    }
    {
        const QSignalBlocker block(ui->ProjectChoose);
        // The current index survives re-texting, with signals blocked so nothing is sent.
        const int current = ui->ProjectChoose->currentIndex();
        for (int k = 0; k < ui->ProjectChoose->count(); ++k)
            ui->ProjectChoose->setItemText(k, configPrefix + QString::number(k + 1));
        ui->ProjectChoose->setCurrentIndex(current);
    }
    // The profile text is announced again in the new language.
    emit PostMsg::instance()->SigAddConfig(ui->ProjectChoose->currentText());
}

void Buttoninterface::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Re-texting must not look like a user's choice: no box writes to
        // the mouse because its items were refilled.
        const QSignalBlocker blockSlot(ui->ProjectChoose);
        const QSignalBlocker blockRelease(ui->DebunceRelease);
        const QSignalBlocker blockWheel(ui->WheelDebunce);
        // retranslateUi rewrites the form's texts, so the three indices are read before it and set
        // back after it, all inside the blockers.
        const int slot = ui->ProjectChoose->currentIndex();
        const int release = ui->DebunceRelease->currentIndex();
        const int wheel = ui->WheelDebunce->currentIndex();
        ui->retranslateUi(this);
        ui->ProjectChoose->setCurrentIndex(slot);
        ui->DebunceRelease->setCurrentIndex(release);
        ui->WheelDebunce->setCurrentIndex(wheel);
    }
    // The base class still receives every event, LanguageChange included.
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------
// Page actions

bool Buttoninterface::exportButtonConfig(const QString &path, const FlashDataMap &record)
{
    const QString group = QStringLiteral("Drive") + QString::number(currentDevice.get().modelIndex + 1);
    // Same group name as modelGroup(); that group's sensor is written into the file together with
    // the record.
    return writeConfigFile(path, ConfigIni::instance()->value(group, QStringLiteral("Sensor")), record);
}

void Buttoninterface::on_OutputData_clicked()
{
    // Only a record read from the open device in this attach is the mouse's
    // configuration; anything else would export another one.
    if (!currentFlashDataIsOpenDevice()) {
        // Without the open device's record the offline notice is shown instead of a dialog.
        emit PostMsg::instance()->SigMouseOffLineo(0);
        return;
    }
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("FileSave"), dialogStartFolder(QStringLiteral("G:")), QStringLiteral("File(*.bin)"));
    // Cancel returns an empty path, which exports nothing.
    if (!path.isEmpty())
        exportTo(path);
}

bool Buttoninterface::exportTo(const QString &chosen)
{
    // Checked again because exportTo can be reached without on_OutputData_clicked, and the
    // dialog's event loop runs in between.
    if (!currentFlashDataIsOpenDevice())
        return false;
    // withDefaultSuffix supplies bin where the chosen name needs it.
    const QString path = withDefaultSuffix(chosen, QStringLiteral("bin"));
    // A copy, so the record exported cannot change while the file is written.
    const FlashDataMap record = currentFlashData;
    if (exportButtonConfig(path, record))
        return true;
    // On failure the notice is shown and false is returned.
    showExportFailed();
    return false;
}

void Buttoninterface::showExportFailed()
{
    // A local notice shown modally; its text key selects the export failure text.
    InportFail notice;
    notice.textKey = QStringLiteral("DialogExportFail");
    notice.SlotAllLanguage(languageIndex);
    look::centreOn(&notice, this);
    notice.exec();
}

void Buttoninterface::on_ImportData_clicked()
{
    // Import asks openDeviceAnswers, not whether a record of the open device is held.
    if (!openDeviceAnswers()) {
        emit PostMsg::instance()->SigMouseOffLineo(0);
        return;
    }
    // The guard lasts until the slot returns, covering both the file dialog and the wait notice.
    const ModalOperation import;
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("SelectFile"), dialogStartFolder(QStringLiteral("G:")), QStringLiteral("File(*.bin)"));
    if (!path.isEmpty()) {
        UpDataParam wait;
        // The file is the writer's from here, held until the notice's job.
        wait.startImport(path);
        look::centreOn(&wait, this, -75, -65);
        wait.exec();
    }
}

void Buttoninterface::on_ProjectChoose_activated(int index)
{
    // A choice is sent when the open device answers or while a button-page refill runs; otherwise
    // the box returns to pressedIndex unsent and the offline notice appears.
    if (openDeviceAnswers() || PageRefill::running(PageRefill::ButtonPage)) {
        // The slot is announced when the mouse reports it (SlotUpDataConfigUI).
        chooseConfigSlot(index);
        return;
    }
    const QSignalBlocker block(ui->ProjectChoose);
    ui->ProjectChoose->setCurrentIndex(ui->ProjectChoose->pressedIndex);
    emit PostMsg::instance()->SigMouseOffLineo(0);
}

void Buttoninterface::on_ProjectChoose_currentIndexChanged(int)
{
    // A change of index alone sends nothing; the user's choice is activated().
}

void Buttoninterface::on_DebunceRelease_currentIndexChanged(int index)
{
    // Nothing is sent before uiReady, nor for index -1, which a cleared box reports.
    if (!uiReady || index < 0)
        return;
    // On success the new index becomes the one to restore; on failure sendOrRestore has the old
    // index and the setter to put it back.
    if (sendOrRestore(setReleaseDebounce(index), ui->DebunceRelease, &QComboBox::setCurrentIndex, releaseDebounceIndex))
        releaseDebounceIndex = index;
}

void Buttoninterface::on_WheelDebunce_currentIndexChanged(int index)
{
    if (!uiReady || index < 0)
        return;
    // The wheel box sends the milliseconds wheelDebounceMsAt gives for the index, not the index
    // itself.
    if (sendOrRestore(setWheelDebounce(recordvalues::wheelDebounceMsAt(index)), ui->WheelDebunce,
                      &QComboBox::setCurrentIndex, wheelDebounceIndex))
        wheelDebounceIndex = index;
}

// ---------------------------------------------------------------------------
// Macros (the binding itself is the helper's)

void Buttoninterface::buildMacroList()
{
    macroBinding->build();
    // The form's own contents widget is gone with the list's.
    ui->scrollAreaWidgetContents_7 = nullptr;
}

void Buttoninterface::SlotAddMacroButton()
{
    // The whole macro list is rebuilt through the binding.
    macroBinding->rebuild();
}

QList<QToolButton *> Buttoninterface::macroListButtons() const
{
    return macroBinding->buttons();
}

void Buttoninterface::on_DPI_10_clicked()
{
    // With at least one macro the macro page opens; with none page_9 shows and the user is asked
    // to make a macro first.
    if (!macroBinding->buttons().isEmpty()) {
        ui->stackedWidget_2->setCurrentWidget(ui->page_5);
        return;
    }
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
    showMakeMacroNotice();
}

void Buttoninterface::showMakeMacroNotice()
{
    MakeMacro notice;
    notice.SlotAllLanguage(languageIndex);
    // The notice is placed off the page's centre by -50 and -70 and shown modally.
    look::centreOn(&notice, this, -50, -70);
    notice.exec();
}

bool Buttoninterface::loadMacroRecord(const QString &name, MacroRecord *record, int *repeatMode) const
{
    return macroBinding->loadRecord(name, record, repeatMode);
}

void Buttoninterface::slotButtonClicked(bool checked)
{
    // Only a click that leaves the button checked binds; the binding looks the macro up by the
    // button's visible text.
    if (!checked)
        return;
    if (auto *button = qobject_cast<QToolButton *>(sender()))
        macroBinding->bind(button->text());
}

void Buttoninterface::SlotDeleteMacroButton(QString MacroName)
{
    // Deletions, renames and saves from the macro editor all go to the binding, which holds the
    // macro list.
    macroBinding->deleted(MacroName);
}

void Buttoninterface::SlotMacroRename(QString MacroName, QString NewName)
{
    macroBinding->renamed(MacroName, NewName);
}

void Buttoninterface::SlotUpDataMacro(QString MacroName, int index)
{
    macroBinding->saved(MacroName, index);
}
