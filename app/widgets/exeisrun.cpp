/*
 * Shows the "already running" notice and two macro-page messages, and takes its texts straight
 * from a language file because it can run before the catalogue is loaded. The constructor reads
 * the file of the stored language, and SlotChangeLanguage reads another file when the language
 * changes. collectTexts walks that file with walkCatalogue, sets the label and button texts at
 * once and keeps the two macro messages for showSelectMacroFirst and showStopRecordFirst. Texts
 * listed in texts() are also kept by "section/key" in m_fileTexts, which the watchNoticeTexts
 * lookup queries.
 */
#include "app/widgets/exeisrun.h"

#include "app/macroini.h"
#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "app/widgets/look.h"
#include "app/widgets/notices.h"
#include "platform/userpaths.h"

#include "ui_exeisrun.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

ExeIsRun::ExeIsRun(QWidget *parent) : QDialog(parent), ui(new Ui::ExeIsRun)
{
    ui->setupUi(this);
    connect(PostMsg::instance(), &PostMsg::SigChangeLanguage, this, &ExeIsRun::SlotChangeLanguage);
    pictureDir = look::noticePictureDir();
    look::styleNotice(this, {ui->DeleteConfirmA, ui->label, ui->CloseButton, {ui->NewHong}});
    // The stored language, not the process-wide one: this notice may run
    // before anything else has read the settings. An index that names no
    // language file shows English.
    SlotChangeLanguage(storedLanguageIndex());
    look::scaleToScreen(this);
    // A second start shows this notice before anything loaded the catalogue:
    // what it read from the language file is what it lists.
    watchNoticeTexts(this, texts(), [this](const NoticeText &entry) {
        // Answers only from m_fileTexts, so an entry the language files lacked yields an empty
        // text.
        return m_fileTexts.value(QLatin1String(entry.section) + QLatin1Char('/') + QLatin1String(entry.key));
    });
}

ExeIsRun::~ExeIsRun() = default;

const NoticeTexts &ExeIsRun::texts()
{
    static const NoticeTexts list = {{"label", "home", "OnRun"},
                                     {"label", "macro", "DialogSelectMacroFirst"},
                                     {"label", "macro", "DialogStopRecordFirst"},
                                     {"NewHong", "common", "OK"}};
    return list;
}

namespace {
// Empty means the default folder beside the executable; it is file-scope, so it applies to every
// ExeIsRun.
QString languageFolderOverride;
}

QString ExeIsRun::languageFolder()
{
    if (!languageFolderOverride.isEmpty())
        return languageFolderOverride;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Language");
}

void ExeIsRun::setLanguageFolder(const QString &folder)
{
    languageFolderOverride = folder;
}

QString ExeIsRun::languageFilePath(int index)
{
    const QStringList files = languageFileNames();
    // Indexes beyond the three language files give an empty path, which readLanguageFile ignores.
    if (index < 0 || index >= files.size())
        return QString();
    return languageFolder() + QLatin1Char('/') + files.at(index);
}

void ExeIsRun::SlotChangeLanguage(int index)
{
    readLanguageFile(languageFilePath(index));
}

void ExeIsRun::readLanguageFile(const QString &path)
{
    if (path.isEmpty())
        return;
    QByteArray json;
    if (!readRegularFile(path, kOwnFileLimit, &json))
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // A file that is unreadable, over kOwnFileLimit, invalid or not an object changes nothing, so
    // the texts of the previous file stay.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return;
    collectTexts(doc.object());
}

void ExeIsRun::collectTexts(const QJsonValue &value)
{
    if (!value.isObject())
        return;
    // The side and section are members and are not reset between files, so a walk starts where the
    // previous one ended until a "mouse", "keyboard" or section key sets them; no array visitor is
    // passed, so arrays are skipped.
    walkCatalogue(value, QString(), {inMousePart, currentSection},
                  [this](const QString &key, const QJsonValue &member) {
                      // Only non-empty strings on the mouse side count.
                      if (!member.isString() || member.toString().isEmpty() || !inMousePart)
                          return;
                      const QString text = member.toString();
                      for (const NoticeText &entry : texts())
                          if (currentSection == QLatin1String(entry.section) && key == QLatin1String(entry.key))
                              m_fileTexts.insert(currentSection + QLatin1Char('/') + key, text);
                      // The macro texts are only stored here; the label shows them when
                      // showSelectMacroFirst or showStopRecordFirst runs.
                      if (currentSection == QLatin1String("macro")) {
                          if (key == QLatin1String("DialogSelectMacroFirst"))
                              selectMacroFirstText = text;
                          else if (key == QLatin1String("DialogStopRecordFirst"))
                              stopRecordFirstText = text;
                      } else if (currentSection == QLatin1String("common")) {
                          if (key == QLatin1String("OK"))
                              ui->NewHong->setText(text);
                      } else if (currentSection == QLatin1String("home")) {
                          if (key == QLatin1String("OnRun"))
                              ui->label->setText(text);
                      }
                  });
}

void ExeIsRun::showSelectMacroFirst()
{
    // Empty if no language file read so far had this text.
    ui->label->setText(selectMacroFirstText);
}

void ExeIsRun::showStopRecordFirst()
{
    ui->label->setText(stopRecordFirstText);
}

QString ExeIsRun::labelText() const
{
    return ui->label->text();
}

QString ExeIsRun::buttonText() const
{
    return ui->NewHong->text();
}

void ExeIsRun::on_NewHong_clicked()
{
    close();
}

void ExeIsRun::on_CloseButton_clicked()
{
    close();
}
