/*
 * Builds the application's look from three sources: theme colours read from Config.ini group
 * "Option" through the kRoles table with built-in fallbacks, picture folders reached through Qt's
 * "picture" search-path prefix, and fixed text. The sheet builders only join strings, and many of
 * them call rgb(Role) while they build, so each sheet reflects the configuration at build time.
 * setSheet() applies a sheet to a visible widget at once. For a hidden widget it parks the sheet
 * in a dynamic property, and one shared event filter applies it on the widget's first Show. Font
 * scaling reads a whole widget tree before changing any font. Notice set-up combines sheets, the
 * Return shortcut and screen scaling.
 */
#include "app/widgets/look.h"

#include "app/configini.h"
#include "platform/desktop/dialogflags.h"
#include "platform/desktop/fonts.h"
#include "platform/desktop/screen.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QToolTip>
#include <QVector>
#include <QWidget>

namespace look {

namespace {

// One theme role's Config.ini key and the colour used when that key is missing or malformed.
struct RoleEntry
{
    Role role;
    const char *key;
    QRgb fallback; // the shipped theme
};

// Searched linearly by entry(), so order is irrelevant, but each Role needs exactly one row; a
// role without a row would silently take the first row's key and colour.
const RoleEntry kRoles[] = {
    {Role::Label, "LabelColor", qRgb(214, 222, 235)},
    {Role::Button, "ButtonColor", qRgb(236, 250, 255)},
    {Role::ComboText, "ComboxTextColor", qRgb(214, 222, 235)},
    {Role::ComboSelect, "ComboxSelectColor", qRgb(0, 122, 158)},
    {Role::ComboBackground, "ComboxBackGroundColor", qRgb(38, 43, 52)},
    {Role::Slider, "SliderColor", qRgb(0, 200, 255)},
    {Role::LineEdit, "LinEditColor", qRgb(214, 222, 235)},
    {Role::LineEditSecond, "LinEditColorSecond", qRgb(0, 200, 255)},
};

// Linear scan over eight rows; a role not found falls through to kRoles[0], the Label row.
const RoleEntry &entry(Role role)
{
    for (const RoleEntry &e : kRoles)
        if (e.role == role)
            return e;
    return kRoles[0];
}

// Joins without quoting, so `dir` must already be in the "picture:<page>/" form pictureDir()
// gives: url("picture:Dialog/", "Close.png") is "url(picture:Dialog/Close.png)".
QString url(const QString &dir, const QString &image)
{
    return QStringLiteral("url(") + dir + image + QLatin1Char(')');
}

} // namespace

// ---------------------------------------------------------------------------

QString roleKey(Role role)
{
    return QLatin1String(entry(role).key);
}

QColor fallbackColor(Role role)
{
    return QColor(entry(role).fallback);
}

// Reads only the first three items: {" 0", "128", "300", "9"} gives (0, 128, 255), because 300 is
// clamped and "9" is ignored. A single non-integer among the first three, such as "x", gives the
// role's fallback.
QColor colorFromList(const QStringList &items, Role role)
{
    if (items.size() < 3)
        return fallbackColor(role);
    int rgbValues[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int value = items.at(i).trimmed().toInt(&ok);
        if (!ok)
            return fallbackColor(role);
        rgbValues[i] = qBound(0, value, 255);
    }
    return QColor(rgbValues[0], rgbValues[1], rgbValues[2]);
}

// Reads the list from ConfigIni on every call and keeps no copy here, so a sheet built later
// reflects the value the configuration holds then.
QColor color(Role role)
{
    return colorFromList(ConfigIni::instance()->valueList(QStringLiteral("Option"), roleKey(role)), role);
}

QString rgb(const QColor &c)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

QString rgb(Role role)
{
    return rgb(color(role));
}

// The same three components as rgb(Role), without the "rgb(...)" wrapper, for code that stores
// them as text.
QString rgbNumbers(Role role)
{
    const QColor c = color(role);
    return QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Every Ink value has its case; the return after the switch only handles a value cast from outside
// the enum.
QColor color(Ink ink)
{
    switch (ink) {
    case Ink::White:
        return QColor(255, 255, 255);
    case Ink::Unavailable:
        return QColor(120, 126, 136);
    case Ink::UnreadStage:
        return QColor(255, 0, 0);
    case Ink::Warning:
        return QColor(255, 106, 0);
    }
    return QColor(255, 255, 255);
}

QString rgb(Ink ink)
{
    return rgb(color(ink));
}

// ---------------------------------------------------------------------------

namespace {

const char kPicturePrefix[] = "picture";

} // namespace

// The first registered search path wins; before any is registered, the answer is computed from the
// application directory but not yet registered.
QString pictureFolder()
{
    const QStringList folders = QDir::searchPaths(QLatin1String(kPicturePrefix));
    return folders.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/Picture") : folders.first();
}

void setPictureFolder(const QString &folder)
{
    QDir::setSearchPaths(QLatin1String(kPicturePrefix), {folder});
}

// Registers the folder lazily on first use, so "picture:" resolves in QPixmap and in sheets
// without any start-up call; the returned text names the prefix, never the real path, e.g.
// pictureDir("Sensor") is "picture:Sensor/".
QString pictureDir(const QString &page)
{
    if (QDir::searchPaths(QLatin1String(kPicturePrefix)).isEmpty())
        setPictureFolder(pictureFolder());
    return QLatin1String(kPicturePrefix) + QLatin1Char(':') + page + QLatin1Char('/');
}

// ---------------------------------------------------------------------------

QString colorSheet(const QString &selector, Role role, const QString &extra)
{
    // `extra` lands inside the same braces after the colour, so it must be complete declarations
    // ending in ';'.
    return selector + QStringLiteral("{color: ") + rgb(role) + QLatin1Char(';') + extra + QLatin1Char('}');
}

QString disabledColorSheet(const QString &selector)
{
    return selector + QStringLiteral("{color: ") + rgb(QColor(115, 115, 115)) + QStringLiteral(";}");
}

QString fieldSheet(const QString &selector, Role role)
{
    return colorSheet(selector, role, QStringLiteral("background-color: rgb(63, 63, 63);border: none;"));
}

Images buttonImages(const QString &base, int states)
{
    Images images;
    images.normal = base + QStringLiteral(".png");
    if (states & Hover)
        images.hover = base + QStringLiteral("Hover.png");
    if (states & Click)
        images.pressed = base + QStringLiteral("Click.png");
    if (states & Checked)
        images.checked = base + QStringLiteral("Checked.png");
    return images;
}

// Centre uses background-image plus centring and no-repeat, and Stretch uses border-image. Each
// state rule repeats only the image property, so everything else comes from the base rule.
// buttonImages("Close", Hover | Click) with Centre yields the base rule with Close.png, then
// ":hover" with CloseHover.png and ":pressed" with CloseClick.png.
QString imageSheet(const QString &selector, const QString &dir, const Images &images, Fit fit, const QString &textColor,
                   const QString &extra)
{
    const QString property =
        fit == Fit::Centre ? QStringLiteral("background-image: ") : QStringLiteral("border-image: ");
    QString sheet = selector + QStringLiteral("{border:0px;");
    if (fit == Fit::Centre)
        sheet += QStringLiteral("background-position:center;background-repeat:no-repeat;");
    if (!images.normal.isEmpty())
        sheet += property + url(dir, images.normal) + QLatin1Char(';');
    if (!textColor.isEmpty())
        sheet += QStringLiteral("color: ") + textColor + QLatin1Char(';');
    sheet += extra + QLatin1Char('}');
    // Fixed order hover, pressed, checked: with equal specificity the later rule wins, so a
    // pressed image shows over the hover image while the mouse is held.
    const std::pair<const char *, const QString *> states[] = {
        {":hover", &images.hover}, {":pressed", &images.pressed}, {":checked", &images.checked}};
    for (const auto &state : states) {
        if (!state.second->isEmpty())
            sheet += selector + QLatin1String(state.first) + QLatin1Char('{') + property + url(dir, *state.second)
                     + QStringLiteral(";}");
    }
    return sheet;
}

// The label-colour rule for `selector` comes first, followed by one indicator rule per check
// state.
QString checkBoxSheet(const QString &dir, const QString &checkedImage, const QString &uncheckedImage,
                      const QString &selector)
{
    return colorSheet(selector) + selector + QStringLiteral("::indicator:checked{image: ") + url(dir, checkedImage)
           + QStringLiteral(";}") + selector + QStringLiteral("::indicator:unchecked{image: ")
           + url(dir, uncheckedImage) + QStringLiteral(";}");
}

// %1 appears twice, once for the box text and once for the popup text, so both share the ComboText
// role; the seven arguments fill %1 to %7 in order.
QString comboSheet(const QString &dir)
{
    const QString text = rgb(Role::ComboText);
    return QStringLiteral("QComboBox{border: 1px solid gray; color: %1; border-image: %2;}"
                          "QComboBox::drop-down:button{border-radius:5px; background:%3;}"
                          " QComboBox::down-arrow{image: %4; right: 8px; }"
                          "QComboBox::down-arrow:on{ image: %5;}"
                          "QComboBox QAbstractItemView::item{height:25px;}"
                          "QComboBox QAbstractItemView {outline: 0px solid gray; border: 1px  solid gray;color: %1;"
                          " border-image: %6;selection-background-color: %7; }")
        .arg(text, url(dir, QStringLiteral("ComboboxBack.png")), rgb(Role::ComboBackground),
             url(dir, QStringLiteral("Menu.png")), url(dir, QStringLiteral("MenuClicked.png")),
             url(dir, QStringLiteral("ComboboxTextBack.png")), rgb(Role::ComboSelect));
}

QString comboListSheet()
{
    const QString select = rgb(Role::ComboSelect);
    return QStringLiteral("QListView::item:selected{background-color: %1;}QListView::item:hover{background-color: %1;}")
        .arg(select);
}

QString menuSheet()
{
    return QStringLiteral("QMenu{background-color: %1;color: %2;border: 1px solid %3;padding: 2px;}"
                          "QMenu::item{padding: 4px 18px;}QMenu::item:selected{background-color: %3;}")
        .arg(rgb(Role::ComboBackground), rgb(Role::ComboText), rgb(Role::ComboSelect));
}

// The first arg() replaces both %1 with the negated overhang, e.g. handleOverhang 3 gives
// margin-left and margin-right of -3px; the second arg() fills %2 and %3.
QString sliderSheet(const QString &dir, const QString &handleImage, Role fill, int handleOverhang)
{
    return QStringLiteral("QSlider::groove:horizontal{border-radius: 2px;height: 5px;background:#ffffff;}"
                          "QSlider::handle:horizontal{border-radius: 2px;width: 6px;height: 18px;"
                          "margin-top: -9px;margin-left: %1px;margin-bottom: -9px;margin-right: %1px;border-image: %2;}"
                          "QSlider::sub-page:horizontal{border-radius: 2px;background-color: %3;}"
                          "QSlider::add-page:horizontal{border-radius: 2px;background-color: rgb(255,255,255);}")
        .arg(-handleOverhang)
        .arg(url(dir, handleImage), rgb(fill));
}

QString transparentTabSheet()
{
    return QStringLiteral("QTabWidget::pane{border: 0px;background-color: transparent;}");
}

// Zero width hides the bar while its scrolling still works.
QString selectorScrollBarSheet(bool shown)
{
    return shown ? QStringLiteral("QScrollBar {width:10px;}") : QStringLiteral("QScrollBar {width:0px;}");
}

QString framedNumberSheet()
{
    return colorSheet(QStringLiteral("QSpinBox"), Role::LineEditSecond,
                      QStringLiteral("background-color: transparent;border: 1px solid gray;"))
           + QStringLiteral("QSpinBox:hover{border: 1px solid gray;}");
}

QString darkListSheet(const QString &objectName, const QString &dir)
{
    return QStringLiteral(
               "#%1{background:transparent;color:rgb(255,255,255);outline:0px;border:0px;}"
               "#%1::item:selected,#%1::item:selected:!active{"
               "background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #ff6a00,stop:1 #ff6a00);color:rgb(255,255,255);}"
               "#%1::item:hover{background:transparent;}"
               "#%1 QScrollBar:vertical{width:20px;margin:22px 0px 22px 0px;background:rgb(30,30,30);}"
               "#%1 QScrollBar::handle:vertical{background:rgb(117,117,117);border-radius:3px;min-height:30px;"
               "margin:2px 4px 2px 6px;}"
               "#%1 QScrollBar::add-page:vertical,#%1 QScrollBar::sub-page:vertical{background:rgb(30,30,30);}"
               "#%1 QScrollBar::sub-line:vertical{height:25px;background:rgb(30,30,30);subcontrol-position:top;"
               "subcontrol-origin:margin;}"
               "#%1 QScrollBar::add-line:vertical{height:25px;background:rgb(30,30,30);subcontrol-position:bottom;"
               "subcontrol-origin:margin;}"
               "#%1 QScrollBar::up-arrow:vertical{image:url(%2Up.png);width:15px;height:15px;margin:1px 2px 1px 4px;}"
               "#%1 QScrollBar::down-arrow:vertical{image:url(%2Down.png);width:15px;height:15px;"
               "margin:1px 2px 1px 4px;}")
        .arg(objectName, dir);
}

QString disabledButtonTextColor()
{
    return QStringLiteral("rgb(127,127,127)");
}

QString stageButtonSheet(const QString &dir, const QString &image)
{
    return imageSheet(QStringLiteral("QToolButton"), dir, Images(image), Fit::Centre, rgb(Role::Button),
                      QStringLiteral("border-radius:3px;"));
}

// The swatch colour goes into `extra` as background-color, and textColor stays empty, so the image
// is drawn centred over that colour.
QString stageSwatchSheet(const QString &selector, const QString &dir, const QString &image, const QString &rgbNumbers)
{
    const QString colour =
        rgbNumbers.isEmpty() ? rgb(Ink::UnreadStage) : QStringLiteral("rgb(") + rgbNumbers + QLatin1Char(')');
    return imageSheet(selector, dir, Images(image), Fit::Centre, QString(),
                      QStringLiteral("border-radius:3px;background-color:") + colour + QLatin1Char(';'));
}

// ---------------------------------------------------------------------------

namespace {

// Dynamic property holding a sheet that waits for the widget's first show; its presence is what
// sheetOf() checks.
const char kPendingSheet[] = "velmoraxPendingSheet";

// Applies a widget's kept-aside sheet on its first show. One filter serves
// every widget; it lives as long as the application object.
class SheetOnShow : public QObject
{
public:
    using QObject::QObject;

    // Removes itself before applying, so each widget costs one Show check. The property is cleared
    // before setStyleSheet(), so sheetOf() then reads the real sheet. Returning false lets the
    // Show proceed normally.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *widget = static_cast<QWidget *>(watched);
            widget->removeEventFilter(this);
            const QVariant pending = widget->property(kPendingSheet);
            widget->setProperty(kPendingSheet, QVariant());
            if (pending.isValid())
                widget->setStyleSheet(pending.toString());
        }
        return false;
    }
};

// QPointer becomes null when the application object deletes the filter, so the next call builds a
// new one.
SheetOnShow *sheetFilter()
{
    // Parented to the application object so it goes with it; a test that
    // builds a second application gets a fresh filter.
    static QPointer<SheetOnShow> filter;
    if (!filter)
        filter = new SheetOnShow(QCoreApplication::instance());
    return filter;
}

} // namespace

// Compares against sheetOf(), so repeating a sheet that is still pending also does nothing. A
// later call on a hidden widget only overwrites the pending text; the last one given is what the
// first show applies.
void setSheet(QWidget *widget, const QString &sheet)
{
    if (!widget)
        return;
    // Setting a sheet re-polishes the widget and all it holds (on the device
    // page about 60 ms); the same text again changes nothing.
    if (sheetOf(widget) == sheet)
        return;
    // Without an application there is no filter parent, so the sheet is applied at once. Clearing
    // the pending property keeps an earlier parked sheet from replacing this one at the next show.
    if (widget->isVisible() || !QCoreApplication::instance()) {
        widget->setProperty(kPendingSheet, QVariant());
        widget->setStyleSheet(sheet);
        return;
    }
    // Installing the same filter again moves it to the front; it stays one.
    widget->installEventFilter(sheetFilter());
    widget->setProperty(kPendingSheet, sheet);
}

// The pending sheet takes precedence over the applied one, because it is what the widget will have
// once shown.
QString sheetOf(const QWidget *widget)
{
    if (!widget)
        return QString();
    const QVariant pending = widget->property(kPendingSheet);
    return pending.isValid() ? pending.toString() : widget->styleSheet();
}

// ---------------------------------------------------------------------------

namespace {

// Depth first, parent before children, recording each font as it is before any change.
void collectFonts(QWidget *widget, QVector<QPair<QWidget *, QFont>> &out)
{
    out.append(qMakePair(widget, widget->font()));
    for (QObject *child : widget->children()) {
        if (child->isWidgetType())
            collectFonts(static_cast<QWidget *>(child), out);
    }
}

// `namedRules` switches on the main window's two special widget names.
void scaleTree(QWidget *widget, float factor, bool namedRules)
{
    if (!widget)
        return;
    // Read every font first: a child that inherits its parent's font must
    // end at its own old size times the factor, not at the parent's new
    // size times the factor again.
    QVector<QPair<QWidget *, QFont>> found;
    collectFonts(widget, found);
    // At factor 1 a font stays as it is unless its family is renamed below;
    // setting it again would only send the widget's subtree a font change (a
    // costly relayout at start).
    const bool unscaled = factor == 1.0f;
    for (auto &item : found) {
        QFont font = item.second;
        // Point sizes scale exactly, while pixel sizes are rounded and kept at least 1: 13 px at
        // factor 0.75 gives 9.75 and then 10. A font with neither size set only gets the family
        // check.
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * factor);
        else if (font.pixelSize() > 0)
            font.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
        // A design family the system lacks is named by the family that
        // draws it: the same glyphs, found at once.
        const QString family = fonts::drawingFamily(font.family());
        const bool renamed = family != font.family();
        if (renamed)
            font.setFamily(family);
        const bool unchanged = unscaled && !renamed;
        const QString name = item.first->objectName();
        // "Receive_2" keeps its font, but its children are still in `found` and are scaled.
        if (!unchanged && (!namedRules || name != QLatin1String("Receive_2")))
            item.first->setFont(font);
        // The tool-tip font follows "NoApear" even when that widget's own font was left unchanged.
        if (namedRules && name == QLatin1String("NoApear"))
            QToolTip::setFont(font);
    }
}

} // namespace

void scaleChildren(QWidget *widget, float factor)
{
    scaleTree(widget, factor, false);
}

void scaleFonts(QWidget *widget, float factor)
{
    scaleTree(widget, factor, true);
}

// Sets points only after the family, so e.g. 10 points at a factor of 0.75 becomes 7.5 points.
QFont screenFont(const QString &family, qreal points)
{
    QFont font(family);
    font.setPointSizeF(points * screen::fontFactor());
    return font;
}

// Skips factor 1 entirely, so unlike scaleChildren() no family is renamed on a screen that needs
// no scaling.
void scaleToScreen(QWidget *widget)
{
    const float factor = screen::fontFactor();
    if (factor != 1.0f)
        scaleChildren(widget, factor);
}

// Worked case: a 12-point font tries 12, 11, 10, 9 and 8 (8 is still at least two thirds of 12)
// and stops at the first that fits. If none fits, it stays at 8 and the text overflows.
void fitText(QLabel *label)
{
    if (!label)
        return;
    // The size before fitting is kept with the font fitting gave, so a later
    // call starts from it again; a font someone else set since is the new
    // starting size.
    static const char *const kBase = "lookFitBaseFont";
    static const char *const kFitted = "lookFitFont";
    QFont font = label->font();
    const QVariant base = label->property(kBase);
    // The stored fitted font still matching means nobody changed the font since, so fitting
    // restarts from the stored base; otherwise the current font becomes the new base.
    if (base.isValid() && label->property(kFitted).value<QFont>() == font)
        font = base.value<QFont>();
    label->setProperty(kBase, font);
    // The contents rect excludes margins, so the label's margins reduce the room the text gets.
    const int room = label->contentsRect().width();
    const bool points = font.pointSizeF() > 0;
    const qreal size = points ? font.pointSizeF() : font.pixelSize();
    for (qreal step = size; step >= size * 2 / 3; step -= 1) {
        if (points)
            font.setPointSizeF(step);
        else
            font.setPixelSize(qRound(step));
        if (QFontMetrics(font).horizontalAdvance(label->text()) <= room)
            break;
    }
    label->setProperty(kFitted, font);
    // Calling setFont() only on a change avoids a font-change event and relayout when the size
    // found is the one already set.
    if (label->font() != font)
        label->setFont(font);
}

// ---------------------------------------------------------------------------

QPoint centredPosition(const QPoint &openerPos, const QSize &opener, const QSize &dialog, int dx, int dy)
{
    // C++ integer division truncates toward zero, as the placement wants.
    return QPoint(openerPos.x() + (opener.width() - dialog.width()) / 2 + dx,
                  openerPos.y() + (opener.height() - dialog.height()) / 2 + dy);
}

// Worked case: opener at (100, 100) sized 800x600 and dialog 300x200 with dx -50 and dy -70 gives
// x = 100 + 250 - 50 = 300 and y = 100 + 200 - 70 = 230. A 301-pixel-wide dialog over a 300-pixel
// opener gets an offset of -1 / 2 = 0.
void centreOn(QWidget *dialog, const QWidget *opener, int dx, int dy)
{
    if (!dialog || !opener)
        return;
    // mapToGlobal() converts the opener's top-left into screen coordinates, so the opener may be a
    // child widget of a page.
    dialog->move(centredPosition(opener->mapToGlobal(QPoint(0, 0)), opener->size(), dialog->size(), dx, dy));
}

// ---------------------------------------------------------------------------

QString noticePictureDir()
{
    return pictureDir(QStringLiteral("WarningDialog"));
}

// Each part may be null and is then skipped; all sheets go through setSheet(), so a notice built
// hidden decodes its images only on exec().
void styleNotice(QDialog *dialog, const NoticeParts &parts)
{
    dialog->setWindowFlags(dialogWindowFlags());
    const QString dir = noticePictureDir();

    if (parts.label) {
        setSheet(parts.label,
                 colorSheet(QStringLiteral("QLabel"), Role::Label, QStringLiteral("background:transparent;")));
        // Long translations wrap before they reach the panel's edges.
        parts.label->setContentsMargins(10, 0, 10, 0);
    }
    // The picture is fitted to the frame: notices differ in height and a
    // centred picture would lose its top and bottom edges on the lower ones.
    if (parts.frame)
        setSheet(parts.frame, QStringLiteral("QFrame#%1{border:0px;border-image:%2 0 0 0 0 stretch stretch;}")
                                  .arg(parts.frame->objectName(), url(dir, QStringLiteral("BackGround.png"))));
    if (parts.closeButton)
        setSheet(parts.closeButton,
                 imageSheet(QStringLiteral("QToolButton"), dir, buttonImages(QStringLiteral("Close"), Hover | Click)));
    // One sheet is built and shared by every confirmation button: a stretched image with a pressed
    // image only, no hover rule, and the button caption colour.
    const QString confirmSheet = imageSheet(QStringLiteral("QToolButton"), dir,
                                            {parts.confirmImage, QString(), parts.confirmClickImage, QString()},
                                            Fit::Stretch, rgb(Role::Button));
    for (QToolButton *button : parts.confirmButtons)
        setSheet(button, confirmSheet);
}

// The language slot may already have run once before this point, so the shortcut is set directly
// here and again on every later language change. Passing `button` as the connection's context ends
// the connection when the button is destroyed.
void finishNotice(QDialog *dialog, const NoticeParts &parts)
{
    // Connected after the notice's language slot, so it runs after the
    // slot's new button texts have replaced the shortcut with a mnemonic.
    if (QToolButton *button = parts.returnButton) {
        button->setShortcut(QKeySequence(Qt::Key_Return));
        QObject::connect(PostMsg::instance(), &PostMsg::SigAllLanguage, button,
                         [button] { button->setShortcut(QKeySequence(Qt::Key_Return)); });
    }
    // Scaling runs after the shortcut and look are set, over the whole dialog tree, once per call.
    scaleToScreen(dialog);
}

} // namespace look
