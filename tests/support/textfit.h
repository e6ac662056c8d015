#pragma once

// How a label or button shows a text, measured as Qt draws it: the lines a
// word-wrapping label breaks the text into within its contents rectangle,
// and whether the whole text fits. For the tests that check that every text
// a window can show, in every language, is shown whole and reads well.

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace textfit {

// The lines `text` takes in `label`, as the label breaks it (only at line
// breaks when the label does not wrap).
inline QStringList lines(const QLabel *label, const QString &text)
{
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, label->font());
    QTextOption option;
    option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
    layout.setTextOption(option);
    QStringList out;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->wordWrap() ? label->contentsRect().width() : 1e6);
        out << laid.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator);
    }
    layout.endLayout();
    return out;
}

// Empty when `text` fits `label` whole; otherwise what it needs and has.
inline QString misfit(const QLabel *label, const QString &text)
{
    const QRect room = label->contentsRect();
    int flags = int(label->alignment());
    if (label->wordWrap())
        flags |= Qt::TextWordWrap;
    const QRect needed = label->fontMetrics().boundingRect(room, flags, text);
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return QString();
    return QStringLiteral("\"%1\" needs %2x%3 px, has %4x%5 (%6 lines)")
        .arg(text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height())
        .arg(lines(label, text).size());
}

// Empty when `text` fits on `button` in one line, with two pixels to spare
// on each side; otherwise what it needs and has.
inline QString misfit(const QAbstractButton *button, const QString &text)
{
    const QFontMetrics metrics(button->font());
    const int width = metrics.horizontalAdvance(text);
    if (width + 4 <= button->width() && metrics.height() <= button->height())
        return QString();
    return QStringLiteral("\"%1\" needs %2x%3 px, has %4x%5")
        .arg(text)
        .arg(width + 4)
        .arg(metrics.height())
        .arg(button->width())
        .arg(button->height());
}

// Where a line break falls inside `word` (e.g. a unit that must stay
// whole); empty when none does.
inline QString breakInside(const QStringList &lines, const QString &word)
{
    const QString text = lines.join(QString());
    int end = 0;
    for (int i = 0; i + 1 < lines.size(); ++i) {
        end += lines.at(i).size();
        for (int at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1))
            if (at < end && end < at + word.size())
                return lines.at(i) + QStringLiteral(" | ") + lines.at(i + 1);
    }
    return QString();
}

// Where a line ends with a number and the next one starts with a word: the
// number torn from the unit it counts ("35 | minutes", "3 | seconds");
// empty when no line does.
inline QString numberTornFromUnit(const QStringList &lines)
{
    static const QRegularExpression endsWithNumber(QStringLiteral("\\d\\s*$"));
    static const QRegularExpression startsWithWord(QStringLiteral("^\\s*\\p{L}"));
    for (int i = 0; i + 1 < lines.size(); ++i)
        if (endsWithNumber.match(lines.at(i)).hasMatch() && startsWithWord.match(lines.at(i + 1)).hasMatch())
            return lines.at(i) + QStringLiteral(" | ") + lines.at(i + 1);
    return QString();
}

// The last line when a text of several lines leaves it a single word (in
// Chinese, at most two characters besides punctuation); empty otherwise.
inline QString loneLastWord(const QStringList &lines)
{
    if (lines.size() < 2)
        return QString();
    QString last = lines.last().trimmed();
    last.remove(QRegularExpression(QStringLiteral("[\\p{P}\\s]+$")));
    const bool chinese = last.contains(QRegularExpression(QStringLiteral("\\p{Han}")));
    // A no-break space joins the last two words as a blank between them does.
    const bool lone =
        chinese ? last.size() <= 2 : std::none_of(last.begin(), last.end(), [](QChar c) { return c.isSpace(); });
    return lone ? lines.last() : QString();
}

// Empty when `shown`, the lines of a text as laid out, read well: no line
// break inside a unit or between a number and its unit, and no lone last
// word in a text of several lines; otherwise the first problem found.
inline QString readingProblem(const QStringList &shown)
{
    for (const char *unit : {"分钟", "毫秒"}) {
        const QString split = breakInside(shown, QString::fromUtf8(unit));
        if (!split.isEmpty())
            return QStringLiteral("a line ends inside a unit: ") + split;
    }
    const QString torn = numberTornFromUnit(shown);
    if (!torn.isEmpty())
        return QStringLiteral("a number torn from its unit: ") + torn;
    if (!loneLastWord(shown).isEmpty())
        return QStringLiteral("a lone last word: ") + shown.join(QStringLiteral(" | "));
    return QString();
}

// Empty when `text` is shown whole in `label` and reads well (above);
// otherwise the first problem found.
inline QString problem(const QLabel *label, const QString &text)
{
    const QString wrong = misfit(label, text);
    if (!wrong.isEmpty())
        return wrong;
    return readingProblem(lines(label, text));
}

} // namespace textfit
