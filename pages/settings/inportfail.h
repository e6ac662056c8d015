#pragma once

#include "app/noticetexts.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class InportFail;
}

// Notice of a configuration file that was not imported; its text follows
// importResult (1: not a configuration file, 2: made for another device,
// 3: the mouse did not confirm all of it, 4: the mouse is in another profile,
// and the file waits for its own, waitingSlot).
class InportFail : public QDialog
{
    Q_OBJECT

public:
    explicit InportFail(QWidget *parent = nullptr);
    ~InportFail() override;

    // Every catalogue text the notice can show (see app/noticetexts.h).
    static const NoticeTexts &texts();

    // A catalogue key (section "key") whose text replaces the import texts:
    // the same notice tells of a configuration file that could not be
    // written.
    QString textKey;
    // importResult 4: the profile (0-based) the file waits for. Set before
    // SlotAllLanguage() shows the text.
    int waitingSlot = 0;

public slots:
    void SlotAllLanguage(int index);

private slots:
    void on_NewHong_clicked();
    void on_CloseButton_clicked();

private:
    std::unique_ptr<Ui::InportFail> ui;
    QString pictureDir;
};
