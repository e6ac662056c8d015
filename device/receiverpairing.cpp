#include "device/receiverpairing.h"

#include "device/linkcontrols.h"

namespace {

// The code of a receiver kind in the pairing record, -1 for a kind without
// one.
int kindCode(int receiverKind)
{
    switch (receiverKind) {
    case 1:
        return 0;
    case 2:
    case 4:
        return 1;
    case 8:
        return 4;
    default:
        return -1;
    }
}

} // namespace

bool ReceiverPairing::pairMiceToReceiver(const QList<DeviceAllInfo> &devices, int receiverKind)
{
    storedReceiverOnline = false;
    for (const DeviceAllInfo &entry : devices) {
        if (entry.wired)
            continue;
        QByteArray id;
        storedReceiverOnline = readReceiverId(entry.path, &id);
        storedReceiverId.clear();
        if (!storedReceiverOnline)
            continue;
        // A mouse takes the receiver's ID last byte first.
        for (int i = 2; i >= 0; --i)
            storedReceiverId.append(id.at(i));
        writeStoredIdToMice(devices, receiverKind);
    }
    return storedReceiverOnline;
}

// The record is the receiver's ID, 0 and the code of the receiver's kind.
// A kind no code is known for sends nothing: a wrong code would pair the
// mouse as another kind of receiver.
void ReceiverPairing::writeStoredIdToMice(const QList<DeviceAllInfo> &devices, int receiverKind) const
{
    const int code = kindCode(receiverKind);
    if (!storedReceiverOnline || code < 0 || storedReceiverId.size() != 3)
        return;
    const unsigned char record[5] = {quint8(storedReceiverId.at(0)), quint8(storedReceiverId.at(1)),
                                     quint8(storedReceiverId.at(2)), 0, quint8(code)};
    for (const DeviceAllInfo &entry : devices)
        if (entry.wired)
            writeReceiverIdToMouse(entry.path, record);
}
