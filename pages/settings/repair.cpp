/*
 * Asks whether to pair the device again. OK sets accepted, while Cancel and the close button clear
 * it, and all three close the dialog so the opener can read the answer.
 */
#include "pages/settings/repair.h"
#include "ui_repair.h"

#include "app/widgets/look.h"
#include "app/widgets/notices.h"

RePair::RePair(QWidget *parent) : QDialog(parent), ui(new Ui::RePair)
{
    ui->setupUi(this);
    look::NoticeParts parts{ui->RePairA, ui->label, ui->CloseButton, {ui->OK, ui->Cancel}};
    parts.returnButton = ui->OK;
    pictureDir = look::setUpNotice(this, parts);
    watchNoticeTexts(this, texts());
}

RePair::~RePair() = default;

const NoticeTexts &RePair::texts()
{
    static const NoticeTexts list = {
        {"label", "home", "Repair"}, {"OK", "common", "OK"}, {"Cancel", "common", "Cancel"}};
    return list;
}

void RePair::on_OK_clicked()
{
    // It is set before close() so that it is already in place once exec() returns to the opener.
    accepted = true;
    close();
}

void RePair::on_Cancel_clicked()
{
    accepted = false;
    close();
}

void RePair::on_CloseButton_clicked()
{
    accepted = false;
    close();
}

void RePair::SlotAllLanguage(int index)
{
    ui->label->setText(listedText(texts(), "Repair", index));
    ui->OK->setText(listedText(texts(), "OK", index));
    ui->Cancel->setText(listedText(texts(), "Cancel", index));
}
