#pragma once

#include "app/deviceallinfo.h"

#include <QString>
#include <QWidget>

#include <memory>

class QButtonGroup;
class PreVier;
class Advanced;
class Buttoninterface;
class LampLight;
class Macro;
class Sensor;
class FormSetting;
class UpDataParam;
namespace Ui {
class Dialog;
}

// The device page: header with the seven page buttons, battery gauge and
// connection icon, and the stack of the pages of one open device.
class Dialog : public QWidget
{
    Q_OBJECT

public:
    explicit Dialog(QWidget *parent = nullptr);
    ~Dialog() override;

    // The page's wait notice, shown after every device pass.
    UpDataParam *waitNotice() const { return updateNotice; }
    // The header shows the mouse silent until it answers again.
    void showMouseSilent();

public slots:
    // Receivers of the hub.
    void SlotSecondDialog();
    void SlotIsUsb(bool Usb, bool IsVs);
    void SlotUpDataParam(int index);
    void SlotStartRecord(int index);
    void SlotBattery(bool IsCharg, int Number, bool IsText);
    void SlotMouseIndex(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void WindowMin();
    void on_ButtonMain_clicked();
    void on_SensorButton_clicked();
    void on_MacroButton_clicked();
    void on_LightsButton_clicked();
    void on_UpArrow_clicked();
    void on_SetButton_clicked();
    void on_CloseButton_clicked();
    void on_FormSetting_clicked();
    void on_PreButton_clicked();
    void on_stackedWidgetDialog_currentChanged(int index);
    void on_Advanced_clicked();

private:
    void applyHeaderImages();
    void saveOpenDeviceCache();
    // A device was chosen: one other than the page showed starts from what
    // the page shows before any device reported.
    void deviceChosen(const DeviceAllInfo &chosen);

    std::unique_ptr<Ui::Dialog> ui;
    QButtonGroup *pageGroup = nullptr;
    PreVier *preVier = nullptr;
    Advanced *advancedPage = nullptr;
    Buttoninterface *buttonPage = nullptr;
    LampLight *lightPage = nullptr;
    Macro *macroPage = nullptr;
    Sensor *sensorPage = nullptr;
    FormSetting *settingPage = nullptr;
    UpDataParam *updateNotice = nullptr;
    QString pictureDir;
    // The battery gauge as the page was built, before any battery report.
    QString m_noBatteryText;
    int m_noBatteryValue = 0;
    QString m_noBatterySheet;
    // The device whose reports the page shows.
    QString m_shownPath;
    quint16 m_shownId = 0;
};
