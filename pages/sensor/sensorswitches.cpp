/*
 * Three sensor on/off switches (ripple control, straight line and motion sync) share SensorSwitch,
 * which holds a toggle, a caption, an optional tip label, a setter function and per-language tip
 * places. Each subclass builds its form and passes its widgets, setter and tip table to setUp. Its
 * click slot, connected by name through setupUi, forwards to clicked. clicked turns the new state
 * into 1 or 0 for the setter and gives sendOrRestore the setter's result, the toggle and the
 * previous state. moveTip places the tip icon for the language in use.
 */
#include "pages/sensor/sensorswitches.h"
#include "ui_motionsync.h"
#include "ui_rippecontrol.h"
#include "ui_straightline.h"

#include "app/widgets/look.h"
#include "device/devicestate.h"
#include "device/pagelink.h"

#include <QLabel>
#include <QToolButton>

namespace {

// Tip icon places, per language index 0, 1, 2, 3, 4, 5, 7.
constexpr int kRippleTips[7] = {175, 170, 187, 190, 175, 175, 175};
// Each table has seven places. Slot 6 belongs to language 7, as tipSlot maps it.
constexpr int kStraightTips[7] = {170, 187, 187, 190, 175, 175, 175};
constexpr int kMotionTips[7] = {160, 190, 190, 190, 175, 175, 175};

// Languages 0 to 5 use their own slot, language 7 uses slot 6, and any other value gives -1, so
// moveTip leaves the icon where it is. For example, 3 gives slot 3, 7 gives slot 6, and 6 gives
// -1.
int tipSlot(int language)
{
    if (language >= 0 && language <= 5)
        return language;
    return language == 7 ? 6 : -1;
}

} // namespace

SensorSwitch::SensorSwitch(QWidget *parent) : QFrame(parent) {}

// The three-argument setUp runs first so that the toggle and caption are styled the same way with
// or without a tip. The tip label then gets Tips.png stretched over it.
void SensorSwitch::setUp(QToolButton *toggle, QLabel *caption, QLabel *tip, Setter setter, const TipPlaces &tipX)
{
    setUp(toggle, caption, setter);
    m_tip = tip;
    m_tipX = tipX;
    look::setSheet(tip, look::imageSheet(QStringLiteral("QLabel"), look::pictureDir(QStringLiteral("Sensor")),
                                         look::Images(QStringLiteral("Tips.png")), look::Fit::Stretch));
}

// The toggle's sheet is keyed to its object name, so it reaches that one button only: Close.png in
// the first image slot and Open.png in the fourth.
void SensorSwitch::setUp(QToolButton *toggle, QLabel *caption, Setter setter)
{
    m_toggle = toggle;
    m_caption = caption;
    m_setter = setter;
    const QString dir = look::pictureDir(QStringLiteral("Sensor"));
    look::setSheet(caption, look::colorSheet(QStringLiteral("QLabel")));
    look::setSheet(toggle, look::imageSheet(QLatin1Char('#') + toggle->objectName(), dir,
                                            look::Images(QStringLiteral("Close.png"), QString(), QString(),
                                                         QStringLiteral("Open.png"))));
}

void SensorSwitch::setOn(bool on)
{
    m_toggle->setChecked(on);
}

bool SensorSwitch::isOn() const
{
    return m_toggle->isChecked();
}

void SensorSwitch::setCaption(const QString &text)
{
    m_caption->setText(text);
}

// A switch built with the three-argument setUp has no tip label, so its tooltip goes on the
// caption.
void SensorSwitch::setTipText(const QString &text)
{
    (m_tip ? m_tip : m_caption)->setToolTip(text);
}

// Worked case for RippeControl with language 2: slot 2 gives 187, and with a frame 200 wide and a
// tip 20 wide the icon goes to min(187, 180) = 180, at y 3.
void SensorSwitch::moveTip(int language)
{
    const int slot = tipSlot(language);
    // A place past the frame's right edge would cut the icon off; it stops
    // at the edge instead.
    if (m_tip && slot >= 0)
        m_tip->move(qMin(m_tipX[slot], width() - m_tip->width()), 3);
}

// While uiReady is false a click sends nothing. Otherwise the setter gets 1 for on and 0 for off,
// and !checked is the state sendOrRestore can put back on the toggle.
void SensorSwitch::clicked(bool checked)
{
    if (!uiReady)
        return;
    sendOrRestore(m_setter(checked ? 1 : 0), m_toggle, &QToolButton::setChecked, !checked);
}

RippeControl::RippeControl(QWidget *parent) : SensorSwitch(parent), ui(new Ui::RippeControl)
{
    ui->setupUi(this);
    // RippeControl_2 is the toggle, label the caption and label_2 the tip label; the other two
    // switches follow the same pattern.
    setUp(ui->RippeControl_2, ui->label, ui->label_2, &setRippleControl, kRippleTips);
}

RippeControl::~RippeControl() = default;

// setupUi connects this slot by its on_<object>_clicked name; it adds nothing to the shared
// clicked.
void RippeControl::on_RippeControl_2_clicked(bool checked)
{
    clicked(checked);
}

StraightLine::StraightLine(QWidget *parent) : SensorSwitch(parent), ui(new Ui::StraightLine)
{
    ui->setupUi(this);
    setUp(ui->StraightLine_2, ui->label, ui->label_2, &setStraightLine, kStraightTips);
}

StraightLine::~StraightLine() = default;

void StraightLine::on_StraightLine_2_clicked(bool checked)
{
    clicked(checked);
}

MotionSync::MotionSync(QWidget *parent) : SensorSwitch(parent), ui(new Ui::MotionSync)
{
    ui->setupUi(this);
    setUp(ui->MotionSync_2, ui->label, ui->label_2, &setMotionSync, kMotionTips);
}

MotionSync::~MotionSync() = default;

void MotionSync::on_MotionSync_2_clicked(bool checked)
{
    clicked(checked);
}
