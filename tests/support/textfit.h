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
#include <QVector>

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

// The words of our Chinese texts that meet at a line break of theirs, as
// the texts are laid out in their windows. Chinese sets no blank between
// words, and a label breaks its lines between any two characters; a break
// between two Chinese characters falls well only where one of these words
// ends and another begins, and never inside one. A text laid out anew may
// break elsewhere: read the words around the new break, and either add them
// here or change the text (a word joiner, U+2060, keeps a word on one line).
inline const QStringList &chineseWords()
{
    static const QStringList words = [] {
        QStringList out;
        for (const char *word : {
                 // Units, never torn from each other.
                 "分钟",
                 "毫秒",
                 // Words a line once broke.
                 "程序",
                 "在线",
                 "不在线",
                 "此语言",
                 "不要",
                 "现已",
                 "请勿",
                 "字符",
                 "控制字符",
                 "保存",
                 "移到",
                 // The words at the breaks of our texts.
                 "鼠标",
                 "使用",
                 "设置",
                 "保留",
                 "一个",
                 "设备",
                 "列表中",
                 "开始",
                 "此前",
                 "及",
                 "或",
                 "期间",
                 "其他",
                 "文件夹",
                 "升级",
                 "所需",
                 "未读取",
                 "可以",
                 "部分",
                 "更改",
                 "无法",
             })
            out << QString::fromUtf8(word);
        return out;
    }();
    return words;
}

// Where a line ends between two Chinese characters other than between two
// words of chineseWords(): inside one of them, or where none ends or none
// begins; empty when no line does.
inline QString chineseWordBroken(const QStringList &lines)
{
    const auto han = [](QChar c) { return c.script() == QChar::Script_Han; };
    // The lines joined as read: a word joiner is no character of a word.
    QString text;
    QVector<int> ends;
    for (int i = 0; i < lines.size(); ++i) {
        text += QString(lines.at(i)).remove(QChar(0x2060));
        ends << text.size();
    }
    const QStringList &words = chineseWords();
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const int at = ends.at(i);
        if (at == 0 || at >= text.size() || !han(text.at(at - 1)) || !han(text.at(at)))
            continue;
        const QString where = lines.at(i) + QStringLiteral(" | ") + lines.at(i + 1);
        for (const QString &word : words)
            for (int from = qMax(0, at - word.size() + 1); from < at; ++from)
                if (QStringRef(&text, from, word.size()) == word)
                    return QStringLiteral("a line ends inside the word %1: %2").arg(word, where);
        const bool wordEnds =
            std::any_of(words.begin(), words.end(), [&](const QString &w) { return text.leftRef(at).endsWith(w); });
        const bool wordBegins =
            std::any_of(words.begin(), words.end(), [&](const QString &w) { return text.midRef(at).startsWith(w); });
        if (!wordEnds || !wordBegins)
            return QStringLiteral("a line ends between Chinese characters where no known word %1: %2")
                .arg(wordEnds ? QStringLiteral("begins") : QStringLiteral("ends"), where);
    }
    return QString();
}

// Empty when `shown`, the lines of a text as laid out, read well: no line
// break inside a word or between a number and its unit, and no lone last
// word in a text of several lines; otherwise the first problem found.
inline QString readingProblem(const QStringList &shown)
{
    const QString split = chineseWordBroken(shown);
    if (!split.isEmpty())
        return split;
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
