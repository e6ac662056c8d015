#pragma once

// The bytes of the open mouse's record one change sets: what the writer
// queues, merges and notes (device/writer.h, device/notebook.h).

#include "device/devicestate.h"
#include "platform/hidusb/records.h"

#include <QByteArray>

#include <cstddef>

// The bytes of the record a change sets.
class RecordEdit
{
public:
    RecordEdit();
    void set(std::size_t offset, const void *bytes, std::size_t length);
    void setByte(std::size_t offset, int value);
    // Every byte where `to` differs from `from`.
    static RecordEdit between(const FlashDataMap &from, const FlashDataMap &to);
    // Every byte of `to`.
    static RecordEdit whole(const FlashDataMap &to);

    void apply(FlashDataMap &record) const;
    // Later edits win.
    void merge(const RecordEdit &later);
    bool empty() const;
    bool sets(std::size_t offset) const;
    const QByteArray &mask() const { return m_mask; }

private:
    QByteArray m_mask; // 1 where the edit sets the byte
    FlashDataMap m_value;
};
