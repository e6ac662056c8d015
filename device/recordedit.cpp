/*
 * Holds one partial change to a record as a full value copy plus a per-byte mask of kFlashDataSize
 * flags. set writes bytes and marks them. between and whole build edits from records. apply copies
 * only the marked bytes onto a record. merge overlays a later edit so that its marked bytes
 * replace this edit's.
 */
#include "device/recordedit.h"

#include <cstring>

RecordEdit::RecordEdit() : m_mask(kFlashDataSize, '\0')
{
    std::memset(&m_value, 0, sizeof m_value);
}

void RecordEdit::set(std::size_t offset, const void *bytes, std::size_t length)
{
    // A range that does not fit is dropped whole, not clipped. The test subtracts from the size
    // instead of adding offset and length, so a huge length cannot wrap round and pass.
    if (offset >= std::size_t(kFlashDataSize) || length > std::size_t(kFlashDataSize) - offset)
        return;
    std::memcpy(recordBytes(m_value) + offset, bytes, length);
    std::memset(m_mask.data() + offset, 1, length);
}

void RecordEdit::setByte(std::size_t offset, int value)
{
    const unsigned char byte = static_cast<unsigned char>(value);
    set(offset, &byte, 1);
}

RecordEdit RecordEdit::between(const FlashDataMap &from, const FlashDataMap &to)
{
    RecordEdit edit;
    const unsigned char *a = recordBytes(from);
    const unsigned char *b = recordBytes(to);
    for (int i = 0; i < kFlashDataSize; ++i)
        if (a[i] != b[i])
            edit.set(std::size_t(i), b + i, 1);
    return edit;
}

RecordEdit RecordEdit::whole(const FlashDataMap &to)
{
    RecordEdit edit;
    edit.set(0, &to, sizeof to);
    return edit;
}

void RecordEdit::apply(FlashDataMap &record) const
{
    unsigned char *out = recordBytes(record);
    const unsigned char *in = recordBytes(m_value);
    for (int i = 0; i < kFlashDataSize; ++i)
        if (m_mask.at(i))
            out[i] = in[i];
}

void RecordEdit::merge(const RecordEdit &later)
{
    // The later values are copied in first and the masks joined after, so a byte both edits set
    // ends with the later value.
    later.apply(m_value);
    for (int i = 0; i < kFlashDataSize; ++i)
        if (later.m_mask.at(i))
            m_mask[i] = 1;
}

bool RecordEdit::empty() const
{
    // Empty means no byte is marked, whatever m_value holds.
    return !m_mask.contains('\1');
}

bool RecordEdit::sets(std::size_t offset) const
{
    return offset < std::size_t(kFlashDataSize) && m_mask.at(int(offset)) != 0;
}
