/*
 * Stores one device record per cache name in the Device_Info folder under the user data root. The
 * file holds a 4-byte length followed by the raw record. Loading accepts only a file of exactly
 * kDeviceCacheFileSize bytes whose length equals kFlashDataSize.
 */
#include "device/devicecache.h"

#include "device/devicestate.h"
#include "platform/atomicfile.h"
#include "platform/userpaths.h"

#include <QDataStream>

#include <cstring>

namespace {
// Cache names are plain file names; anything that could leave the folder is refused.
bool validCacheName(const QString &name)
{
    // Refusing both kinds of slash and the dot names keeps every path directly inside Device_Info.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && name != QLatin1String(".") && name != QLatin1String("..");
}
} // namespace

QString deviceCachePath(const QString &name)
{
    return userDataRoot() + QStringLiteral("/Device_Info/") + name;
}

bool loadDeviceCache(const QString &name, FlashDataMap *record)
{
    if (!validCacheName(name) || !record)
        return false;
    QByteArray stored;
    // A file of any other size, shorter or longer, is refused whole.
    if (!readRegularFile(deviceCachePath(name), kDeviceCacheFileSize, &stored) || stored.size() != kDeviceCacheFileSize)
        return false;
    QDataStream in(stored);
    quint32 length = 0;
    in >> length;
    if (length != quint32(kFlashDataSize))
        return false;
    QByteArray bytes(kFlashDataSize, Qt::Uninitialized);
    if (in.readRawData(bytes.data(), kFlashDataSize) != kFlashDataSize || in.status() != QDataStream::Ok)
        return false;
    // record is changed only after the whole read has succeeded, so a failed load leaves it as it
    // was.
    std::memcpy(record, bytes.constData(), kFlashDataSize);
    return true;
}

bool saveDeviceCache(const QString &name, const FlashDataMap &record)
{
    if (!validCacheName(name))
        return false;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // writeBytes puts a quint32 length before the bytes, which is the layout loadDeviceCache
    // checks.
    out.writeBytes(reinterpret_cast<const char *>(&record), uint(kFlashDataSize));
    if (out.status() != QDataStream::Ok)
        return false;
    return atomicfile::write(deviceCachePath(name), bytes);
}
