#include "pages/settings/inportfail.h"
#include "ui_inportfail.h"

#include "app/widgets/look.h"
#include "app/widgets/notices.h"
#include "pages/settings/updataparam.h"
#include "platform/hidusb/records.h"

namespace {

// The words of a file waiting for its profile name that profile, as the
// profile box shows it.
const char *waitsForProfileKey(int slot)
{
    static const char *const keys[] = {"DialogConfigWaitsForProfile1", "DialogConfigWaitsForProfile2",
                                       "DialogConfigWaitsForProfile3", "DialogConfigWaitsForProfile4"};
    static_assert(sizeof keys / sizeof *keys == hidusb::kConfigSlots, "one text per profile");
    return keys[qBound(0, slot, hidusb::kConfigSlots - 1)];
}

} // namespace

InportFail::InportFail(QWidget *parent) : QDialog(parent), ui(new Ui::InportFail)
{
    ui->setupUi(this);
    pictureDir = look::setUpNotice(this, {ui->InportFailA, ui->label, ui->CloseButton, {ui->NewHong}});
    watchNoticeTexts(this, texts());
}

InportFail::~InportFail() = default;

const NoticeTexts &InportFail::texts()
{
    // A configuration file not imported (not one, another device's, not
    // taken whole by the mouse, or waiting for the profile it was imported
    // to), or (the button page's export) not written.
    static const NoticeTexts list = {
        {"label", "key", "DialogConfigError"},
        {"label", "key", "DialogEConfigMismatch"},
        {"label", "key", "DialogConfigNotTaken"},
        {"label", "key", "DialogConfigWaitsForProfile1"},
        {"label", "key", "DialogConfigWaitsForProfile2"},
        {"label", "key", "DialogConfigWaitsForProfile3"},
        {"label", "key", "DialogConfigWaitsForProfile4"},
        {"label", "key", "DialogExportFail"},
        {"NewHong", "common", "OK"},
    };
    return list;
}

void InportFail::SlotAllLanguage(int index)
{
    if (!textKey.isEmpty())
        ui->label->setText(listedText(texts(), textKey.toLatin1().constData(), index));
    else if (importResult == 1)
        ui->label->setText(listedText(texts(), "DialogConfigError", index));
    else if (importResult == 2)
        ui->label->setText(listedText(texts(), "DialogEConfigMismatch", index));
    else if (importResult == 3)
        ui->label->setText(listedText(texts(), "DialogConfigNotTaken", index));
    else if (importResult == 4)
        ui->label->setText(listedText(texts(), waitsForProfileKey(waitingSlot), index));
    ui->NewHong->setText(listedText(texts(), "OK", index));
}

void InportFail::on_NewHong_clicked()
{
    close();
}

void InportFail::on_CloseButton_clicked()
{
    close();
}
