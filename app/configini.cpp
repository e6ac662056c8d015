#include "app/configini.h"

#include "platform/owncatalogue.h"
#include "platform/userpaths.h"

#include <QSet>

namespace {

// Whether `key` lies in a model's group: "Drive<N>/", N a whole number from 1
// without leading zeros. Checked by hand: a regular expression would compile
// and keep a matcher for this one test at every start.
bool isModelKey(const QString &key)
{
    const QLatin1String prefix("Drive");
    if (!key.startsWith(prefix))
        return false;
    int at = prefix.size();
    if (at >= key.size() || key.at(at) < QLatin1Char('1') || key.at(at) > QLatin1Char('9'))
        return false;
    while (++at < key.size() && key.at(at) >= QLatin1Char('0') && key.at(at) <= QLatin1Char('9')) {
    }
    return at < key.size() && key.at(at) == QLatin1Char('/');
}

} // namespace

ConfigIni *ConfigIni::instance()
{
    // Created once, also when two threads ask at the same moment (a local
    // static is initialised under the compiler's own lock); never deleted.
    // It takes the process's one read of the file, which the device
    // library's simulator shares.
    static ConfigIni *const store = new ConfigIni(ownCatalogue());
    return store;
}

ConfigIni::ConfigIni(const QString &path) : m_path(path)
{
    QString error;
    QMap<QString, QVariant> values;
    const bool read = readIniFile(path, kOwnFileLimit, &values, &error);
    take(read, values, error);
}

ConfigIni::ConfigIni(const OwnCatalogue &catalogue) : m_path(catalogue.path)
{
    take(catalogue.read, catalogue.values, catalogue.error);
}

void ConfigIni::take(bool read, const QMap<QString, QVariant> &values, const QString &error)
{
    if (!read) {
        m_damaged = true;
        qWarning("VELMORAX cannot read its catalogue %s (%s): reinstall the program.", qPrintable(m_path),
                 qPrintable(error));
        return;
    }
    m_values = values;
    m_damaged = true;
    for (auto it = m_values.cbegin(); it != m_values.cend() && m_damaged; ++it)
        m_damaged = !isModelKey(it.key());
    if (m_damaged)
        qWarning("VELMORAX's catalogue %s describes no model: reinstall the program.", qPrintable(m_path));
}

bool ConfigIni::isCodedKey(const QString &key)
{
    static const QSet<QString> coded = {QStringLiteral("MM"),
                                        QStringLiteral("DM"),
                                        QStringLiteral("D2M"),
                                        QStringLiteral("D4M"),
                                        QStringLiteral("D8M"),
                                        QStringLiteral("Sensor"),
                                        QStringLiteral("CID"),
                                        QStringLiteral("VID"),
                                        QStringLiteral("USB_PID"),
                                        QStringLiteral("Wireless_PID"),
                                        QStringLiteral("Wireless2_PID"),
                                        QStringLiteral("Wireless4_PID"),
                                        QStringLiteral("Wireless8_PID")};
    return coded.contains(key);
}

QString ConfigIni::decode(const QString &coded)
{
    QString text = QString::fromUtf8(QByteArray::fromBase64(coded.toUtf8()));
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char(' '));
    return text;
}

QString ConfigIni::value(const QString &group, const QString &key)
{
    QString text = m_values.value(group + QLatin1Char('/') + key).toString();
    if (isCodedKey(key))
        text = decode(text);
    return text;
}

QStringList ConfigIni::valueList(const QString &group, const QString &key)
{
    QStringList list = m_values.value(group + QLatin1Char('/') + key).toStringList();
    if (isCodedKey(key)) {
        for (QString &item : list)
            item = decode(item);
    }
    return list;
}

QString ConfigIni::valueListItem(const QString &group, const QString &key, int index, const QString &fallback)
{
    const QStringList list = valueList(group, key);
    return index >= 0 && index < list.size() ? list.at(index) : fallback;
}
