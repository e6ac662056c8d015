#include "platform/inireader.h"

#include <QDataStream>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTextCodec>

#include <cstring>

namespace inireader {

namespace {

// Blanks that end a line or are skipped before one, and the characters
// that end a run of plain text within a line.
bool isLineSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isSpecial(char c)
{
    return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
}

// Finds the next logical line from `pos`: a line break inside quotes or
// after a backslash does not end it, a ';' outside quotes does (the rest is
// a comment), and comment lines and blank lines are passed over. False at
// the end of the text.
bool nextLine(const QByteArray &data, int &pos, int &lineStart, int &lineLen, int &equalsPos)
{
    const int dataLen = data.size();
    bool inQuotes = false;
    equalsPos = -1;

    lineStart = pos;
    while (lineStart < dataLen && isLineSpace(data.at(lineStart)))
        ++lineStart;

    int i = lineStart;
    while (i < dataLen) {
        char ch = data.at(i);
        while (!isSpecial(ch)) {
            if (++i == dataLen)
                goto done;
            ch = data.at(i);
        }
        ++i;
        if (ch == '=') {
            if (!inQuotes && equalsPos == -1)
                equalsPos = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == lineStart + 1) {
                ++lineStart;
            } else if (!inQuotes) {
                --i;
                goto done;
            }
        } else if (ch == '\\') {
            if (i < dataLen) {
                const char escaped = data.at(i++);
                if (i < dataLen) {
                    const char next = data.at(i);
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else { // ';'
            if (i == lineStart + 1) {
                while (i < dataLen && data.at(i) != '\n' && data.at(i) != '\r')
                    ++i;
                while (i < dataLen && isLineSpace(data.at(i)))
                    ++i;
                lineStart = i;
            } else if (!inQuotes) {
                --i;
                goto done;
            }
        }
    }
done:
    pos = i;
    lineLen = i - lineStart;
    return lineLen > 0;
}

// A group or key name: each byte a Latin-1 character, '\' for '/', %XX and
// %UXXXX for any other character; a '%' with no valid code after it stays.
void appendName(const QByteArray &data, int from, int to, QString &out)
{
    int i = from;
    while (i < to) {
        const int ch = uchar(data.at(i));
        if (ch == '\\') {
            out += QLatin1Char('/');
            ++i;
            continue;
        }
        if (ch != '%' || i == to - 1) {
            out += QLatin1Char(char(ch));
            ++i;
            continue;
        }
        int digits = 2;
        int first = i + 1;
        if (data.at(i + 1) == 'U') {
            ++first;
            digits = 4;
        }
        bool ok = false;
        const int code = first + digits > to ? 0 : data.mid(first, digits).toInt(&ok, 16);
        if (!ok) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        out += QChar(code);
        i = first + digits;
    }
}

void chopTrailingBlanks(QString &text, int limit)
{
    int n = text.size() - 1;
    while (n >= limit && (text.at(n) == QLatin1Char(' ') || text.at(n) == QLatin1Char('\t')))
        text.truncate(n--);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A value: text, or, when a comma outside quotes splits it, a list of
// texts. Quotes keep blanks and commas; outside them blanks at either end
// of a text go. Backslash escapes as in C (\n, \t, \x41, \101 ...); a
// backslash before a line break joins the lines. Bytes are UTF-8.
bool readValue(const QByteArray &data, int from, int to, QString &text, QStringList &list)
{
    static const char escapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
                                      {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    QTextCodec *const utf8 = QTextCodec::codecForName("UTF-8");
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    int i = from;

    const auto skipBlanks = [&] {
        while (i < to && (data.at(i) == ' ' || data.at(i) == '\t'))
            ++i;
    };
    skipBlanks();
    int chopLimit = text.size();
    while (i < to) {
        const char c = data.at(i);
        if (c == '\\') {
            ++i;
            if (i >= to) {
                // A backslash at the very end keeps the blanks before it.
                chopLimit = text.size();
                break;
            }
            const char e = data.at(i++);
            bool named = false;
            for (const auto &escape : escapes) {
                if (e == escape[0]) {
                    text += QLatin1Char(escape[1]);
                    named = true;
                    break;
                }
            }
            if (named) {
                chopLimit = text.size();
                continue;
            }
            if (e == 'x' || (e >= '0' && e <= '7')) {
                const bool hex = e == 'x';
                if (hex && (i >= to || hexDigit(data.at(i)) < 0)) {
                    // "\x" with no digit after it stands for nothing.
                    chopLimit = text.size();
                    continue;
                }
                uint code = hex ? 0 : uint(e - '0');
                while (i < to) {
                    const char d = data.at(i);
                    const int digit = hex ? hexDigit(d) : (d >= '0' && d <= '7' ? d - '0' : -1);
                    if (digit < 0)
                        break;
                    code = (code << (hex ? 4 : 3)) + uint(digit);
                    ++i;
                }
                text += QChar(ushort(code));
                chopLimit = text.size();
                continue;
            }
            if ((e == '\n' || e == '\r') && i < to) {
                const char next = data.at(i);
                if ((next == '\n' || next == '\r') && next != e)
                    ++i;
            }
            // Any other escaped character is dropped.
            chopLimit = text.size();
            continue;
        }
        if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                chopLimit = text.size();
            }
            continue;
        }
        if (c == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingBlanks(text, chopLimit);
            if (!isList) {
                isList = true;
                list.clear();
            }
            list.append(text);
            text.clear();
            quoted = false;
            ++i;
            skipBlanks();
            chopLimit = text.size();
            continue;
        }
        int j = i + 1;
        while (j < to && data.at(j) != '\\' && data.at(j) != '"' && data.at(j) != ',')
            ++j;
        text += utf8->toUnicode(data.constData() + i, j - i);
        i = j;
    }
    if (!quoted)
        chopTrailingBlanks(text, chopLimit);
    if (isList)
        list.append(text);
    return isList;
}

// The numbers of "@Rect(1 2 3 4)" and its kin, split at blanks.
QStringList typedArguments(const QString &text, int open)
{
    QStringList out;
    QString item;
    for (int i = open + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(')')) {
            out.append(item);
        } else if (c == QLatin1Char(' ')) {
            out.append(item);
            item.clear();
        } else {
            item.append(c);
        }
    }
    return out;
}

// A text that QSettings would have written for a typed value stands for
// that value; "@@" stands for a text beginning with "@".
QVariant typedValue(const QString &text)
{
    if (!text.startsWith(QLatin1Char('@')))
        return text;
    if (text.endsWith(QLatin1Char(')'))) {
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return text.midRef(11, text.size() - 12).toLatin1();
        if (text.startsWith(QLatin1String("@String(")))
            return text.mid(8, text.size() - 9);
        if (text.startsWith(QLatin1String("@Variant(")) || text.startsWith(QLatin1String("@DateTime("))) {
            const bool dateTime = text.at(1) == QLatin1Char('D');
            QByteArray bytes = text.midRef(dateTime ? 10 : 9).toLatin1();
            QDataStream stream(&bytes, QIODevice::ReadOnly);
            stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            QVariant value;
            stream >> value;
            return value;
        }
        if (text.startsWith(QLatin1String("@Rect("))) {
            const QStringList a = typedArguments(text, 5);
            if (a.size() == 4)
                return QRect(a.at(0).toInt(), a.at(1).toInt(), a.at(2).toInt(), a.at(3).toInt());
        } else if (text.startsWith(QLatin1String("@Size("))) {
            const QStringList a = typedArguments(text, 5);
            if (a.size() == 2)
                return QSize(a.at(0).toInt(), a.at(1).toInt());
        } else if (text.startsWith(QLatin1String("@Point("))) {
            const QStringList a = typedArguments(text, 6);
            if (a.size() == 2)
                return QPoint(a.at(0).toInt(), a.at(1).toInt());
        } else if (text == QLatin1String("@Invalid()")) {
            return QVariant();
        }
    }
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    return text;
}

// A list stays a list of texts unless one of them is a typed value.
QVariant typedList(const QStringList &items)
{
    QStringList texts = items;
    for (QString &item : texts) {
        if (!item.startsWith(QLatin1Char('@')))
            continue;
        if (item.size() >= 2 && item.at(1) == QLatin1Char('@')) {
            item.remove(0, 1);
            continue;
        }
        QVariantList values;
        for (const QString &each : items)
            values.append(typedValue(each));
        return values;
    }
    return texts;
}

// The key as a lookup sees it: no '/' at either end, none doubled.
QString normalized(const QString &key)
{
    QString out;
    out.reserve(key.size());
    for (const QChar c : key) {
        if (c == QLatin1Char('/') && (out.isEmpty() || out.endsWith(QLatin1Char('/'))))
            continue;
        out += c;
    }
    if (out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

void readSection(const QString &prefix, const QByteArray &data, QMap<QString, QVariant> *keys)
{
    int pos = 0;
    int lineStart = 0;
    int lineLen = 0;
    int equalsPos = -1;
    while (nextLine(data, pos, lineStart, lineLen, equalsPos)) {
        if (equalsPos == -1)
            continue;
        int keyEnd = equalsPos;
        while (keyEnd > lineStart && (data.at(keyEnd - 1) == ' ' || data.at(keyEnd - 1) == '\t'))
            --keyEnd;
        QString key = prefix;
        appendName(data, lineStart, keyEnd, key);
        QString text;
        QStringList list;
        const bool isList = readValue(data, equalsPos + 1, lineStart + lineLen, text, list);
        keys->insert(key, isList ? typedList(list) : typedValue(text));
    }
}

} // namespace

QMap<QString, QVariant> read(const QByteArray &bytes)
{
    // The text of each group, the text of a group that appears more than
    // once joined in the order it appears; keys before the first group are
    // in the unnamed one.
    QMap<QString, QByteArray> sections;
    QString current;
    int currentStart = 0;
    int pos = bytes.startsWith("\xef\xbb\xbf") ? 3 : 0;
    int lineStart = 0;
    int lineLen = 0;
    int equalsPos = -1;
    const auto flush = [&] {
        QByteArray &text = sections[current];
        if (!text.isEmpty())
            text.append('\n');
        text += bytes.mid(currentStart, lineStart - currentStart);
    };
    while (nextLine(bytes, pos, lineStart, lineLen, equalsPos)) {
        if (bytes.at(lineStart) != '[')
            continue;
        flush();
        const int close = bytes.indexOf(']', lineStart);
        const int nameLen = close == -1 || close >= lineStart + lineLen ? lineLen - 1 : close - lineStart - 1;
        const QByteArray name = bytes.mid(lineStart + 1, nameLen).trimmed();
        current.clear();
        if (name.compare("general", Qt::CaseInsensitive) != 0) {
            if (name.compare("%general", Qt::CaseInsensitive) == 0)
                current = QString::fromLatin1(name.mid(1));
            else
                appendName(name, 0, name.size(), current);
            current += QLatin1Char('/');
        }
        currentStart = pos;
    }
    lineStart = bytes.size();
    flush();

    // Groups in the order of their names: where two spell the same key
    // ("[a]" with "b\c=", "[a\b]" with "c="), the later group's value holds.
    QMap<QString, QVariant> stored;
    for (auto it = sections.cbegin(); it != sections.cend(); ++it)
        readSection(it.key(), it.value(), &stored);

    // Each key as a lookup of it finds it: a key that a lookup spells
    // otherwise ("a//b", "/a") finds the value of the key it is spelled as.
    QMap<QString, QVariant> out;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        out.insert(it.key(), it.key().isEmpty() ? QVariant() : stored.value(normalized(it.key())));
    return out;
}

} // namespace inireader
