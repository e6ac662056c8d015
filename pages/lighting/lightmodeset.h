#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class LightModeSet;
}
namespace lighting {
class ColourEditor;
}

// A frameless dialog with the light editor of the mouse light panel (mode,
// sliders, colour board, presets, swatch) that keeps everything in its
// controls: it writes nothing to the device or the record and asks the
// device nothing.
class LightModeSet : public QDialog
{
    Q_OBJECT

public:
    explicit LightModeSet(QWidget *parent = nullptr);
    ~LightModeSet() override;

    QString pictureDir;

public slots:
    void SlotAllLanguage(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private slots:
    void on_LightMod_currentIndexChanged(int index);
    void on_CloseButton_clicked();
    // The colour editor's controls: each hands its one change to the shared
    // editor. Their bodies are one line of LIGHTEDITOR_COLOUR_SLOTS
    // (pages/lighting/lighteditor.h) in this class's .cpp.
    void on_RSpinBox_valueChanged(int);
    void on_GSpinBox_valueChanged(int);
    void on_BSpinBox_valueChanged(int);
    void on_AddR_clicked();
    void on_AddG_clicked();
    void on_AddB_clicked();
    void on_ReduceR_clicked();
    void on_ReduceG_clicked();
    void on_ReduceB_clicked();
    void on_toolButtonColorA_clicked();
    void on_toolButtonColorB_clicked();
    void on_toolButtonColorC_clicked();
    void on_toolButtonColorD_clicked();
    void on_toolButtonColorE_clicked();
    void on_toolButtonColorF_clicked();
    void on_toolButtonColorG_clicked();
    void on_toolButtonColorH_clicked();
    void on_toolButtonColorI_clicked();
    void on_toolButtonColorJ_clicked();
    void on_toolButtonColorK_clicked();
    void on_toolButtonColorL_clicked();
    void on_toolButtonColorM_clicked();
    void on_toolButtonColorN_clicked();

private:
    std::unique_ptr<Ui::LightModeSet> ui;
    lighting::ColourEditor *m_colour = nullptr;
};
