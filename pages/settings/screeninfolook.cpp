/*
 * Styles a screen-info dialog from the widgets given in ScreenInfoParts, each group taking images
 * from pictureDir. The frame, the labels, the picture slots, the file buttons, the screen switch,
 * the brightness slider and the close button each get their own sheet. Scaling to the screen comes
 * last, after every sheet is set. Callers get the folder to pass from screenInfoPictureDir().
 */
#include "pages/settings/screeninfolook.h"

#include "app/widgets/look.h"
#include "platform/desktop/dialogflags.h"

#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

void styleScreenInfo(QDialog *dialog, const ScreenInfoParts &parts, const QString &pictureDir)
{
    dialog->setWindowFlags(dialogWindowFlags());
    const QString buttonColor = look::rgb(look::Role::Button);
    look::setSheet(parts.frame, look::imageSheet(QStringLiteral("#InputPicAFrame"), pictureDir,
                                                 {QStringLiteral("Back.png")}, look::Fit::Centre));
    for (QLabel *label : parts.labels)
        look::setSheet(label, look::colorSheet(QStringLiteral("QLabel")));
    // Picture slots show Pic.png, with PicHover.png fourth and empty strings for the two image
    // states between.
    for (QToolButton *slot : parts.pictureSlots)
        look::setSheet(slot, look::imageSheet(QStringLiteral("QToolButton"), pictureDir,
                                              look::Images(QStringLiteral("Pic.png"), QString(), QString(),
                                                           QStringLiteral("PicHover.png")),
                                              look::Fit::Stretch, buttonColor));
    for (QToolButton *button : parts.fileButtons)
        look::setSheet(button,
                       look::imageSheet(QStringLiteral("QToolButton"), pictureDir,
                                        look::Images(QStringLiteral("Button.png"), QStringLiteral("ButtonHover.png")),
                                        look::Fit::Stretch, buttonColor));
    // The switch puts Close.png and Open.png in the same first and fourth places, with white in
    // place of the button colour.
    look::setSheet(parts.screenSwitch, look::imageSheet(QStringLiteral("#CheckButton"), pictureDir,
                                                        look::Images(QStringLiteral("Close.png"), QString(), QString(),
                                                                     QStringLiteral("Open.png")),
                                                        look::Fit::Centre, look::rgb(QColor(Qt::white))));
    look::setSheet(parts.brightness,
                   look::sliderSheet(pictureDir, QStringLiteral("Slider.png"), look::Role::Slider, 1));
    look::setSheet(parts.closeButton,
                   look::imageSheet(QStringLiteral("QToolButton"), pictureDir,
                                    look::Images(QStringLiteral("CloseButton.png"), QStringLiteral("CloseHover.png"),
                                                 QStringLiteral("CloseClick.png"))));
    look::scaleToScreen(dialog);
}

QString screenInfoPictureDir()
{
    return look::pictureDir(QStringLiteral("ScreeInfo"));
}
