/*
 * Three small modal notices, each of which builds its form, passes its widgets to
 * look::setUpNotice (keeping the picture path it returns) and takes its text from the catalogue in
 * SlotAllLanguage. LeftButtonOnly also has showOver, which builds, translates, centres and runs a
 * notice in one call. Every button of these notices only closes the dialog and starts nothing
 * else.
 */
#include "pages/buttons/buttonnotices.h"

#include "app/textcatalogue.h"
#include "app/widgets/look.h"

#include "ui_groupmaxthree.h"
#include "ui_leftbuttononly.h"
#include "ui_makemacro.h"

// ---------------------------------------------------------------------------

LeftButtonOnly::LeftButtonOnly(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::LeftButtonOnly>())
{
    ui->setupUi(this);
    picturePath = look::setUpNotice(this, {ui->ButtonOnly, ui->label, ui->CloseButton});
}

LeftButtonOnly::~LeftButtonOnly() {}

void LeftButtonOnly::showOver(QWidget *opener)
{
    // The notice is a local object, so exec() blocks until it is closed and the dialog is
    // destroyed on return; no instance outlives the call.
    LeftButtonOnly notice;
    notice.SlotAllLanguage(languageIndex);
    // The offsets of -50 and -70 are the same ones the option dialogs of the button page use when
    // they centre on the page.
    look::centreOn(&notice, opener, -50, -70);
    notice.exec();
}

void LeftButtonOnly::on_CloseButton_clicked()
{
    close();
}

void LeftButtonOnly::SlotAllLanguage(int index)
{
    // Only the label is translated here; the buttons keep the text from the form.
    ui->label->setText(catalogueText(QStringLiteral("key"), QStringLiteral("DialogKeepLeftKey"), index));
}

// ---------------------------------------------------------------------------

MakeMacro::MakeMacro(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::MakeMacro>())
{
    ui->setupUi(this);
    picturePath = look::setUpNotice(this, {ui->MakeMacroA, ui->label, ui->CloseButton, {ui->NewHong}});
}

MakeMacro::~MakeMacro() {}

void MakeMacro::on_CloseButton_clicked()
{
    close();
}

void MakeMacro::on_NewHong_clicked()
{
    // The OK button closes the notice like the close button does; whoever opened it decides what
    // happens next.
    close();
}

void MakeMacro::SlotAllLanguage(int index)
{
    ui->label->setText(catalogueText(QStringLiteral("home"), QStringLiteral("MakeMaro"), index));
    // The OK caption comes from the shared "common" group, so every notice uses the same word.
    ui->NewHong->setText(catalogueText(QStringLiteral("common"), QStringLiteral("OK"), index));
}

// ---------------------------------------------------------------------------

GroupMaxThree::GroupMaxThree(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::GroupMaxThree>())
{
    ui->setupUi(this);
    picturePath = look::setUpNotice(this, {ui->MaxThree, ui->label, ui->CloseButton, {ui->NewHong}});
}

GroupMaxThree::~GroupMaxThree() {}

void GroupMaxThree::on_CloseButton_clicked()
{
    close();
}

void GroupMaxThree::on_NewHong_clicked()
{
    // As with MakeMacro, OK only closes the notice.
    close();
}

void GroupMaxThree::SlotAllLanguage(int index)
{
    ui->label->setText(catalogueText(QStringLiteral("home"), QStringLiteral("MaxThree"), index));
    ui->NewHong->setText(catalogueText(QStringLiteral("common"), QStringLiteral("OK"), index));
}
