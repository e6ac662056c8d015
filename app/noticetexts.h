#pragma once

// The catalogue texts a notice window can show. Each notice class lists all
// of them in a static texts(), and the code that shows a text takes it from
// that list by key; the tests measure every listed text in every language
// against the widget it goes to, and fail on a notice showing a text that is
// not listed (see watchNoticeTexts in app/widgets/notices.h).

#include "app/textcatalogue.h"

#include <QString>
#include <QVector>

struct NoticeText
{
    const char *widget;    // object name of the label or button that shows it
    const char *section;   // catalogue section
    const char *key;       // catalogue key
    bool keyboard = false; // from the catalogue's keyboard part

    QString text(int language = languageIndex) const;
};

using NoticeTexts = QVector<NoticeText>;

// The text of `key` from `texts` in `language`. A key the list does not
// hold gives an empty text and a warning.
QString listedText(const NoticeTexts &texts, const char *key, int language = languageIndex);

// Whether `shown` in the widget named `widget` is the text of an entry for
// that widget in one of the loaded languages. An empty text shows nothing
// and always counts as listed.
bool isListedText(const NoticeTexts &texts, const QString &widget, const QString &shown);

// The start of the warning a notice gives for a text it does not list.
inline constexpr char kUnlistedNoticeText[] = "Notice text not listed";
