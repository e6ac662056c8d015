#pragma once

// What the writer knows of every configuration slot of a mouse, kept beside
// the device's cache so that it outlives the program:
//  - the last record the mouse confirmed in each slot it has been read in;
//  - the blocks of a change that were on their way as the mouse switched to
//    another slot with its own button, and so may have landed there
//    ("landings"): the image as it was sent, and which of its blocks.
// Once the slot a landing went to is read again, the writer puts back what
// the slot held there, or, when it never read that slot, tells the user.

#include "platform/hidusb/records.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <functional>

namespace slotrecords {

// The mouse's image travels in blocks of this many bytes.
constexpr int kBlockBytes = 48;
constexpr int kImageBytes = 6912;
constexpr int kBlocks = kImageBytes / kBlockBytes;

struct Landing
{
    int slot = -1;     // the slot it landed in, -1 while not known yet
    int from = -1;     // the slot the mouse had reported as it went
    QByteArray blocks; // kBlocks bytes: 1 where the block may have landed
    QByteArray image;  // kImageBytes: the image the blocks were sent from
};

struct Slots
{
    std::array<bool, hidusb::kConfigSlots> known{};
    std::array<FlashDataMap, hidusb::kConfigSlots> records{};
    QList<Landing> landings;
};

// The settings of the record that lie in the given blocks of its image.
enum Setting { Buttons = 1, Lights = 2, Sensor = 4 };
int settingsIn(const QByteArray &blocks);

// The file beside the cache of the device with cache name `cacheName`.
QString path(const QString &cacheName);

// What was kept for the device; nothing when there is no file, or it is
// damaged, not a regular file or too large. A record that `sound` refuses
// (one no page of the open model writes) is dropped: it would be sent back.
Slots load(const QString &cacheName, const std::function<bool(const FlashDataMap &)> &sound);
// Replaces the file, whole or not at all; nothing kept removes it.
bool save(const QString &cacheName, const Slots &kept);

// Removes the files of every device (tests).
void removeAllForTests();

} // namespace slotrecords
