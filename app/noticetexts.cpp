#include "app/noticetexts.h"

#include <QDebug>

QString NoticeText::text(int language) const
{
    return keyboard ? keyboardText(QLatin1String(section), QLatin1String(key), language)
                    : catalogueText(QLatin1String(section), QLatin1String(key), language);
}

QString listedText(const NoticeTexts &texts, const char *key, int language)
{
    for (const NoticeText &entry : texts)
        if (qstrcmp(entry.key, key) == 0)
            return entry.text(language);
    qWarning("%s: key \"%s\"", kUnlistedNoticeText, key);
    return QString();
}

bool isListedText(const NoticeTexts &texts, const QString &widget, const QString &shown)
{
    if (shown.isEmpty())
        return true;
    const int languages = qMax(1, languageTables.languageCount());
    // A shown text came from a language already read; the others are looked
    // at last, so that this check does not read every language file.
    for (const bool read : {true, false}) {
        for (int language = 0; language < languages; ++language) {
            if (catalogueLanguageRead(language) != read)
                continue;
            for (const NoticeText &entry : texts)
                if (widget == QLatin1String(entry.widget) && entry.text(language) == shown)
                    return true;
        }
    }
    return false;
}
