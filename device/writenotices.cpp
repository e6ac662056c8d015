#include "device/writenotices.h"

WriteNotices *WriteNotices::instance()
{
    static WriteNotices notices;
    // Its signal's argument, for the queued connections and spies on it.
    static const int finishType = qRegisterMetaType<CutFinish>();
    Q_UNUSED(finishType)
    return &notices;
}
