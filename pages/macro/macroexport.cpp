#include "pages/macro/macroexport.h"

#include <QDataStream>
#include <QIODevice>
#include <QSize>

namespace MacroExport {

namespace {

void writeField(QDataStream &stream, const QByteArray &text, int size)
{
    QByteArray field = text.left(size);
    field.append(QByteArray(size - field.size(), '\0'));
    stream.writeBytes(field.constData(), static_cast<uint>(field.size()));
}

// The icon's pictures without the files they were loaded from: an export
// names no folder of the machine it was made on.
QIcon picturesOnly(const QIcon &icon)
{
    QIcon out;
    for (const QSize &size : icon.availableSizes())
        out.addPixmap(icon.pixmap(size));
    return out;
}

} // namespace

bool write(QIODevice *device, const QString &name, int repeatMode, const QVector<Item> &items)
{
    QDataStream stream(device);
    stream.setVersion(streamVersion);
    writeField(stream, QByteArray(tagText), tagBytes);
    writeField(stream, name.toUtf8(), nameBytes);
    writeField(stream, QByteArray::number(repeatMode), modeBytes);
    stream << qint32(items.size());
    for (const Item &item : items) {
        stream << item.text << picturesOnly(item.icon);
        if (!item.text.contains(QLatin1String("ms")))
            stream << (item.release ? "1" : "0");
    }
    return stream.status() == QDataStream::Ok;
}

} // namespace MacroExport
