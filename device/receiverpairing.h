#pragma once

// Pairing cabled mice with a receiver: the receiver's ID, read from the
// receiver while its mouse answers, is written into every mouse on a cable,
// which then belongs to that receiver. The settings page and the update and
// repair dialog each keep one (over their own device lists).

#include "app/deviceallinfo.h"

#include <QByteArray>
#include <QList>

struct ReceiverPairing
{
    // Asks each entry of `devices` that is reached through a receiver for
    // the receiver's ID; when one answers, its ID is kept and written, with
    // the code of `receiverKind`, into every cabled entry. True when the last
    // receiver asked answered.
    bool pairMiceToReceiver(const QList<DeviceAllInfo> &devices, int receiverKind);
    // Writes the ID the last pairing kept into every cabled entry again.
    void writeStoredIdToMice(const QList<DeviceAllInfo> &devices, int receiverKind) const;

    // Whether the last receiver asked answered.
    bool storedReceiverOnline = false;
    // That receiver's ID in the order a mouse takes it (last byte first).
    QByteArray storedReceiverId;
};
