#pragma once

#include <QWidget>

#include "platform/hidusb/records.h"

#include <memory>

namespace Ui {
class LampLight;
}

// The lighting page of the device view: the DPI LED effect panel above the
// mouse light panel. The receiver's panels (light bar, indicator LEDs,
// LED-information choice) are built and kept up to date on tabs the page
// does not show. It shows every record that reaches it (device data, a
// loaded record, the defaults) in its panels with their controls quiet, so a
// refill never writes anything back; the panels write the user's changes.
class LampLight : public QWidget
{
    Q_OBJECT

public:
    explicit LampLight(QWidget *parent = nullptr);
    ~LampLight() override;

public slots:
    void SlotAllLanguage(int index);
    void SlotUpDataLightUILight(FlashDataMap DataMap);
    void SlotUpDataLightUIA(FlashDataMap DataMap);
    void SlotFormResetLight();
    void SlotUpDataDPILed(FlashDataMap DataMap);
    void SlotRGBValue(DongleRGB *Rgb);
    void SlotForm();
    void SlotFormB();
    // A byte as the one Latin-1 character it codes; nothing connects it.
    QString ByteToQString(uchar a);

public:
    // Sleep time by list index 0..10 (10 s up to 40 min); no control of the
    // page offers it.
    void on_StopCloseTime_activated(int index);

protected:
    // Swallowed: the page's texts change through SlotAllLanguage only, and
    // the base class's handling of a change adds nothing its children need.
    void changeEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private slots:
    // Connected by name to the mouse light panel's number boxes and mode
    // list and to the hidden scroll bar, and doing nothing: the panel
    // handles its own controls, and the page never scrolls.
    void on_LightSpinBox_2_valueChanged(int);
    void on_SpeedSpinBox_2_valueChanged(int);
    void on_LightMod_editTextChanged(const QString &);
    void on_LightMod_activated(int);
    void on_verticalScrollBar_valueChanged(int);

private:
    enum class Source { Device, LoadedRecord, HeldRecord };
    void refill(const FlashDataMap &record, Source source);
    void showDpiLed(const FlashDataMap &record);
    void showMouseLight(const FlashDataMap &record);
    void showReceiverLight();
    // The receiver's light bar and indicator LEDs as held now.
    void showReceiverRecords();

    std::unique_ptr<Ui::LampLight> ui;
};
