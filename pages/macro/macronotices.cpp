/*
 * Three notice dialogs built the same way. Each constructor sets up its designer form, passes its
 * frame, label, close button and OK button with the OK pictures to look::setUpNotice, keeps the
 * picture path it returns, and registers its catalogue list with watchNoticeTexts. SlotAllLanguage
 * then fills the label and OK button for a language index from that same static list. Only
 * DeleteConfirm records which button ended it; the other two just close.
 */
#include "pages/macro/macronotices.h"
#include "ui_deleteconfirm.h"
#include "ui_keynumberlimit.h"
#include "ui_samemacro.h"

#include "app/widgets/look.h"
#include "app/widgets/notices.h"

namespace {

// Works for any form that has a `label` and a `NewHong` button: the label gets the entry found
// under `key` and the button gets the one under "OK", both in language `index`.
template <typename Form>
void setNoticeTexts(Form *ui, const NoticeTexts &texts, const char *key, int index)
{
    ui->label->setText(listedText(texts, key, index));
    ui->NewHong->setText(listedText(texts, "OK", index));
}

} // namespace

SameMacro::SameMacro(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::SameMacro>())
{
    ui->setupUi(this);
    picturePath = look::setUpNotice(this, {ui->SameMacroA,
                                           ui->label,
                                           ui->CloseButton,
                                           {ui->NewHong},
                                           QStringLiteral("Confirm.png"),
                                           QStringLiteral("ConfirmClick.png"),
                                           ui->NewHong});
    // The list registered here is the same static object SlotAllLanguage reads from, so both use
    // one set of keys.
    watchNoticeTexts(this, texts());
}

SameMacro::~SameMacro() = default;

const NoticeTexts &SameMacro::texts()
{
    // The label's key here must match the key SlotAllLanguage passes to setNoticeTexts, or the
    // label would get no entry.
    static const NoticeTexts list = {{"label", "macro", "DialogSameMacroName"}, {"NewHong", "common", "OK"}};
    return list;
}

void SameMacro::SlotAllLanguage(int index)
{
    setNoticeTexts(ui.get(), texts(), "DialogSameMacroName", index);
}

void SameMacro::on_NewHong_clicked()
{
    close();
}

void SameMacro::on_CloseButton_clicked()
{
    close();
}

KeyNumberLimit::KeyNumberLimit(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::KeyNumberLimit>())
{
    ui->setupUi(this);
    picturePath = look::setUpNotice(this, {ui->LimitA,
                                           ui->label,
                                           ui->CloseButton,
                                           {ui->NewHong},
                                           QStringLiteral("Confirm.png"),
                                           QStringLiteral("ConfirmClick.png"),
                                           ui->NewHong});
    watchNoticeTexts(this, texts());
}

KeyNumberLimit::~KeyNumberLimit() = default;

const NoticeTexts &KeyNumberLimit::texts()
{
    static const NoticeTexts list = {{"label", "macro", "DialogMaxMacroKey"}, {"NewHong", "common", "OK"}};
    return list;
}

void KeyNumberLimit::SlotAllLanguage(int index)
{
    setNoticeTexts(ui.get(), texts(), "DialogMaxMacroKey", index);
}

void KeyNumberLimit::on_NewHong_clicked()
{
    close();
}

void KeyNumberLimit::on_CloseButton_clicked()
{
    close();
}

DeleteConfirm::DeleteConfirm(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::DeleteConfirm>())
{
    ui->setupUi(this);
    picturePath = look::setUpNotice(this, {ui->DeleteConfirmA,
                                           ui->label,
                                           ui->CloseButton,
                                           {ui->NewHong},
                                           QStringLiteral("Confirm.png"),
                                           QStringLiteral("ConfirmClick.png"),
                                           ui->NewHong});
    watchNoticeTexts(this, texts());
}

DeleteConfirm::~DeleteConfirm() = default;

const NoticeTexts &DeleteConfirm::texts()
{
    static const NoticeTexts list = {{"label", "macro", "DialogDeleteMacro"}, {"NewHong", "common", "OK"}};
    return list;
}

void DeleteConfirm::SlotAllLanguage(int index)
{
    setNoticeTexts(ui.get(), texts(), "DialogDeleteMacro", index);
}

void DeleteConfirm::on_NewHong_clicked()
{
    // Set before close() so a caller that reads `confirmed` once the dialog has ended sees the OK.
    confirmed = true;
    close();
}

void DeleteConfirm::on_CloseButton_clicked()
{
    // Reset so a dialog shown again after an earlier OK does not still report it as confirmed.
    confirmed = false;
    close();
}
