/*
 * Helpers shared by the light editors, plus their colour editor. modeLayout maps a mode index to
 * the controls it offers, and showModeLayout applies that to widget lists, pairing each hidden
 * slider group with its grey line. ColourEditor keeps m_shown, the colour the boxes and swatch
 * last showed. A step, preset or board pick passes the guard, then choose shows the colour quietly
 * and calls send; boxChanged handles a committed box value. send hands the colour to the Send
 * callback and puts back held() when the write is refused, or when the latest taken change fails.
 */
#include "pages/lighting/lighteditor.h"

#include "app/widgets/look.h"
#include "device/setters.h"
#include "platform/desktop/screen.h"

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPoint>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QWidget>

namespace lighting {

// For example, mode 4 gives brightness and speed but no colour, and mode 3 gives brightness and
// colour but no speed. For 7 or -1, *layout is left untouched and false comes back.
bool modeLayout(int mode, ModeLayout *layout)
{
    switch (mode) {
    case 0:
        *layout = {false, false, false};
        return true;
    case 1:
    case 4:
    case 5:
        *layout = {true, true, false};
        return true;
    case 2:
        *layout = {true, true, true};
        return true;
    case 3:
        *layout = {true, false, true};
        return true;
    case 6:
        *layout = {true, false, false};
        return true;
    default:
        return false;
    }
}

bool showModeLayout(int mode, const LayoutWidgets &widgets)
{
    ModeLayout layout;
    if (!modeLayout(mode, &layout))
        return false;
    for (QWidget *w : widgets.brightness)
        w->setVisible(layout.brightness);
    widgets.brightnessLine->setVisible(!layout.brightness);
    for (QWidget *w : widgets.speed)
        w->setVisible(layout.speed);
    widgets.speedLine->setVisible(!layout.speed);
    for (QWidget *w : widgets.colour)
        w->setVisible(layout.colour);
    return true;
}

QColor presetColour(int preset)
{
    static const int kPresets[kPresetCount][3] = {
        {255, 0, 0},   {0, 255, 255},  {0, 255, 0},   {255, 0, 255},   {255, 255, 0},  {255, 80, 0},   {0, 0, 255},
        {227, 0, 127}, {46, 166, 223}, {96, 25, 133}, {255, 255, 255}, {139, 178, 36}, {255, 155, 51}, {208, 113, 173},
    };
    // The index counts from button A: preset 0 is A and 13 is N. A negative index, or one of 14 or
    // more, gives black instead of reading past the table.
    if (preset < 0 || preset >= kPresetCount)
        return QColor(0, 0, 0);
    return QColor(kPresets[preset][0], kPresets[preset][1], kPresets[preset][2]);
}

void styleModeList(QComboBox *list, const QString &pictureDir)
{
    // The list view is parented to the combo box and installed as its popup, so the comboListSheet
    // given to it styles the popup's items.
    auto *view = new QListView(list);
    list->setView(view);
    look::setSheet(list, look::comboSheet(pictureDir));
    look::setSheet(view, look::comboListSheet());
}

void styleSlider(QSlider *slider, const QString &pictureDir, const QString &handleImage, int handleOverhang)
{
    look::setSheet(slider, look::sliderSheet(pictureDir, handleImage, look::Role::Slider, handleOverhang));
}

void styleValueBox(QSpinBox *box)
{
    look::setSheet(box, look::colorSheet(QStringLiteral("QSpinBox"), look::Role::Label,
                                         QStringLiteral("background-color: transparent;border: 0px;")));
}

QString swatchSheet(const QColor &colour)
{
    return QStringLiteral("QLabel{background-color: %1;border: 2px solid %2;}")
        .arg(look::rgb(colour), look::rgb(QColor(220, 220, 220)));
}

namespace {

template <typename T>
T *named(QWidget *form, const QString &name)
{
    T *found = form->findChild<T *>(name);
    // A form without one of the editor's widgets is a build mistake, not a
    // state to carry on in.
    if (!found)
        qFatal("light editor: no widget %s", qPrintable(name));
    return found;
}

} // namespace

ColourEditor::Widgets ColourEditor::widgetsOf(QWidget *form, const QString &suffix, const char *board,
                                              const char *preview)
{
    Widgets w;
    w.red = named<QSpinBox>(form, QStringLiteral("RSpinBox") + suffix);
    w.green = named<QSpinBox>(form, QStringLiteral("GSpinBox") + suffix);
    w.blue = named<QSpinBox>(form, QStringLiteral("BSpinBox") + suffix);
    w.addRed = named<QToolButton>(form, QStringLiteral("AddR") + suffix);
    w.addGreen = named<QToolButton>(form, QStringLiteral("AddG") + suffix);
    w.addBlue = named<QToolButton>(form, QStringLiteral("AddB") + suffix);
    w.reduceRed = named<QToolButton>(form, QStringLiteral("ReduceR") + suffix);
    w.reduceGreen = named<QToolButton>(form, QStringLiteral("ReduceG") + suffix);
    w.reduceBlue = named<QToolButton>(form, QStringLiteral("ReduceB") + suffix);
    w.board = named<QLabel>(form, QLatin1String(board));
    w.preview = named<QLabel>(form, QLatin1String(preview));
    // The letter is 'A' plus the index, so preset 3 with suffix "_2" looks up toolButtonColorD_2.
    // presets thus ends up in A..N order, matching presetColour's indices.
    for (int preset = 0; preset < kPresetCount; ++preset)
        w.presets << named<QToolButton>(form, QStringLiteral("toolButtonColor") + QChar('A' + preset) + suffix);
    return w;
}

ColourEditor::ColourEditor(QWidget *panel, const Widgets &widgets, Send send, Guard guard, Held held)
    : QObject(panel), m_panel(panel), m_w(widgets), m_send(std::move(send)), m_guard(std::move(guard)),
      m_held(std::move(held))
{
    // m_shown starts as what the boxes hold, so the first choice is compared with the colour on
    // display.
    m_shown = colour();
    // A typed number counts once it is committed, not per digit.
    for (int channel = 0; channel < 3; ++channel)
        box(channel)->setKeyboardTracking(false);
}

void ColourEditor::style(const QString &pictureDir)
{
    const QString boxSheet = look::colorSheet(QStringLiteral("QSpinBox"), look::Role::LineEditSecond,
                                              QStringLiteral("background-color: black;border: 1px solid gray;"))
                             + QStringLiteral("QSpinBox:hover{background-color: transparent;}");
    for (int channel = 0; channel < 3; ++channel)
        look::setSheet(box(channel), boxSheet);
    for (QToolButton *b : {m_w.addRed, m_w.addGreen, m_w.addBlue})
        look::setSheet(b, look::imageSheet(QLatin1Char('#') + b->objectName(), pictureDir,
                                           look::Images(QStringLiteral("Add.png"))));
    for (QToolButton *b : {m_w.reduceRed, m_w.reduceGreen, m_w.reduceBlue})
        look::setSheet(b, look::imageSheet(QLatin1Char('#') + b->objectName(), pictureDir,
                                           look::Images(QStringLiteral("Reduce.png"))));
    for (int preset = 0; preset < m_w.presets.size(); ++preset) {
        QToolButton *b = m_w.presets[preset];
        const QString image = QStringLiteral("Color%1.png").arg(QChar('A' + preset));
        look::setSheet(b, look::imageSheet(QLatin1Char('#') + b->objectName(), pictureDir, look::Images(image),
                                           look::Fit::Stretch));
    }
    look::setSheet(m_w.board, look::imageSheet(QLatin1Char('#') + m_w.board->objectName(), pictureDir,
                                               look::Images(QStringLiteral("ColorBoard.png")), look::Fit::Stretch));
    look::setSheet(m_w.preview, look::imageSheet(QLatin1Char('#') + m_w.preview->objectName(), pictureDir,
                                                 look::Images(QStringLiteral("PreviewColor.png")), look::Fit::Stretch));
}

QSpinBox *ColourEditor::box(int channel) const
{
    return channel == 0 ? m_w.red : channel == 1 ? m_w.green : m_w.blue;
}

QColor ColourEditor::colour() const
{
    return QColor(m_w.red->value(), m_w.green->value(), m_w.blue->value());
}

void ColourEditor::setBoxSignalsBlocked(bool blocked)
{
    for (int channel = 0; channel < 3; ++channel)
        box(channel)->blockSignals(blocked);
}

void ColourEditor::showColour(const QColor &shown)
{
    const QColor c = shown.isValid() ? shown : QColor(0, 0, 0);
    // Each box's earlier blocked state is saved and put back rather than cleared, so boxes a
    // caller blocked with setBoxSignalsBlocked stay blocked afterwards.
    const bool wasBlocked[3] = {m_w.red->blockSignals(true), m_w.green->blockSignals(true),
                                m_w.blue->blockSignals(true)};
    m_w.red->setValue(c.red());
    m_w.green->setValue(c.green());
    m_w.blue->setValue(c.blue());
    for (int channel = 0; channel < 3; ++channel)
        box(channel)->blockSignals(wasBlocked[channel]);
    // m_shown is read back from the boxes, so it equals what they display; an invalid colour has
    // already become black.
    m_shown = colour();
    look::setSheet(m_w.preview, swatchSheet(m_shown));
}

void ColourEditor::choose(const QColor &chosen)
{
    // rgb() carries no alpha, so two colours that differ only in alpha count as equal and send
    // nothing.
    if (!chosen.isValid() || chosen.rgb() == m_shown.rgb())
        return;
    const QColor previous = m_shown;
    showColour(chosen);
    send(previous);
}

void ColourEditor::send(const QColor &)
{
    // Comparing lastChangeId before and after m_send tells whether the call handed over a change.
    // For example, before is 41 and the call yields 42, so m_lastTaken becomes 42. If a later
    // choice yields 43 before 42 fails, 42's failure no longer matches m_lastTaken, and the boxes
    // keep the later colour.
    const quint64 before = lastChangeId();
    if (!m_send(m_shown)) {
        showColour(m_held());
        return;
    }
    const quint64 id = lastChangeId();
    if (id == before)
        return; // nothing was taken: nothing to wait for
    // Taken, and still on its way: should the device not take it, the colour
    // it holds comes back, unless a later choice has been taken since (its
    // own outcome decides then).
    m_lastTaken = id;
    whenChangeDone(id, this, [this, id](bool held) {
        if (!held && id == m_lastTaken)
            showColour(m_held());
    });
}

// Unlike choose, this leaves the boxes as typed and only updates m_shown and the swatch, and no
// guard runs. A value set by showColour already matches m_shown, so it sends nothing even if a
// signal gets through.
void ColourEditor::boxChanged()
{
    const QColor now = colour();
    if (now.rgb() == m_shown.rgb())
        return;
    const QColor previous = m_shown;
    m_shown = now;
    look::setSheet(m_w.preview, swatchSheet(now));
    send(previous);
}

void ColourEditor::step(int channel, int delta)
{
    if (m_guard && !m_guard())
        return;
    QSpinBox *b = box(channel);
    // The new value is clamped to the box's range, and at a bound nothing is chosen: red at 255
    // with +1 stays 255 and returns here.
    const int next = qBound(b->minimum(), b->value() + delta, b->maximum());
    if (next == b->value())
        return;
    QColor c = colour();
    if (channel == 0)
        c.setRed(next);
    else if (channel == 1)
        c.setGreen(next);
    else
        c.setBlue(next);
    choose(c);
}

void ColourEditor::choosePreset(int preset)
{
    if (m_guard && !m_guard())
        return;
    choose(presetColour(preset));
}

void ColourEditor::pickFromScreen()
{
    if (m_guard && !m_guard())
        return;
    const QColor under = screen::colorAt(screen::cursorPos());
    // No pixel under the cursor (no screen there, a failed grab): the colour
    // stays as it is.
    if (!under.isValid())
        return;
    choose(QColor(under.red(), under.green(), under.blue()));
}

void ColourEditor::press(const QPoint &pos, const QList<QWidget *> &otherBoxes)
{
    QList<QWidget *> boxes = {m_w.red, m_w.green, m_w.blue};
    boxes += otherBoxes;
    bool onBox = false;
    for (QWidget *w : boxes) {
        // geometry() is in the parent's coordinates, so the press point is mapped from the panel
        // into each box's parent. Hidden boxes and null entries never count.
        if (w && w->isVisible() && w->geometry().contains(w->parentWidget()->mapFrom(m_panel, pos)))
            onBox = true;
    }
    // Keyboard tracking is off, so a box that loses focus commits a typed number. Focus is cleared
    // here, before any pick below.
    if (!onBox) {
        for (QWidget *w : boxes) {
            if (w)
                w->clearFocus();
        }
        m_panel->setFocus(Qt::OtherFocusReason);
    }
    QWidget *board = m_w.board;
    // The board is not among the boxes, so a press on it both clears box focus and picks.
    if (board->isVisible() && board->geometry().contains(board->parentWidget()->mapFrom(m_panel, pos)))
        pickFromScreen();
}

QList<QWidget *> ColourEditor::controls() const
{
    QList<QWidget *> list = {m_w.red,       m_w.green,       m_w.blue,       m_w.addRed, m_w.addGreen, m_w.addBlue,
                             m_w.reduceRed, m_w.reduceGreen, m_w.reduceBlue, m_w.board,  m_w.preview};
    for (QToolButton *b : m_w.presets)
        list << b;
    return list;
}

} // namespace lighting
