/*
 * Builds a frameless, styled dialog that holds a light mode list, brightness and speed sliders and
 * a colour editor. The editor's writer accepts every colour, and the colour it reports is its own.
 * Choosing a mode only rearranges the controls through lighting::showModeLayout. The colour slots
 * come from LIGHTEDITOR_COLOUR_SLOTS, and presses on the dialog go to the colour editor. Closing
 * emits the shared SigButtonCheck signal first.
 */
#include "pages/lighting/lightmodeset.h"
#include "ui_lightmodeset.h"

#include "app/postmsg.h"
#include "app/widgets/look.h"
#include "pages/lighting/lighteditor.h"
#include "platform/desktop/dialogflags.h"

#include <QMouseEvent>

LightModeSet::LightModeSet(QWidget *parent) : QDialog(parent), ui(new Ui::LightModeSet)
{
    ui->setupUi(this);
    pictureDir = look::pictureDir(QStringLiteral("ScreeInfo"));
    setWindowFlags(dialogWindowFlags());

    // The empty suffix matches the one given to LIGHTEDITOR_COLOUR_SLOTS below.
    const auto w = lighting::ColourEditor::widgetsOf(this, QStringLiteral(""), "label_7", "labelPreView");
    // Purely local: every choice is kept, nothing goes anywhere.
    m_colour = new lighting::ColourEditor(
        this, w, [](const QColor &) { return true; }, {}, [this] { return m_colour->colour(); });

    for (QWidget *label : {ui->label, ui->label_2, ui->label_3, ui->label_6, ui->label_8, ui->label_11, ui->label_10,
                           ui->label_12, ui->label_13})
        look::setSheet(label, look::colorSheet(QStringLiteral("QLabel")));
    look::setSheet(ui->LightModeSetframe, look::imageSheet(QStringLiteral("#LightModeSetframe"), pictureDir,
                                                           look::Images(QStringLiteral("Back.png"))));
    look::setSheet(ui->CloseButton,
                   look::imageSheet(QStringLiteral("QToolButton"), pictureDir,
                                    look::Images(QStringLiteral("CloseButton.png"), QStringLiteral("CloseHover.png"),
                                                 QStringLiteral("CloseClick.png"))));
    // This runs after m_colour exists, because the handler reads m_colour->controls().
    on_LightMod_currentIndexChanged(ui->LightMod->currentIndex());
    lighting::styleModeList(ui->LightMod, pictureDir);
    lighting::styleSlider(ui->horizontalLight, pictureDir, QStringLiteral("Slider.png"), 1);
    lighting::styleSlider(ui->horizontalSpeed, pictureDir, QStringLiteral("Slider.png"), 1);
    m_colour->style(pictureDir);
    look::scaleToScreen(this);
}

LightModeSet::~LightModeSet() = default;

void LightModeSet::on_LightMod_currentIndexChanged(int index)
{
    // The groups handed over for index are: brightness (a slider only, since this dialog has no
    // value box), the first separator, speed, the second separator, and the colour controls
    // together with their labels.
    lighting::showModeLayout(index, {{ui->horizontalLight},
                                     ui->line,
                                     {ui->horizontalSpeed},
                                     ui->line_2,
                                     m_colour->controls()
                                         + QList<QWidget *>{ui->label_6, ui->label_8, ui->label_11, ui->label_10,
                                                            ui->label_12, ui->label_13}});
}

void LightModeSet::on_CloseButton_clicked()
{
    // The shared PostMsg signal goes out before the dialog closes.
    emit PostMsg::instance()->SigButtonCheck();
    close();
}

LIGHTEDITOR_COLOUR_SLOTS(LightModeSet, )

void LightModeSet::mousePressEvent(QMouseEvent *event)
{
    // Only real presses reach the colour editor, which gets the position in dialog coordinates.
    if (event->type() != QEvent::MouseButtonPress)
        return;
    m_colour->press(event->pos());
}

void LightModeSet::SlotAllLanguage(int) {}
