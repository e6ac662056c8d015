// A macro export file as anyone could have made it: any bytes are read as
// one, pictures and all. Reading must stay inside the bytes and stop at what
// the mouse can play; a macro taken from it must be one the editor can keep:
// a safe name, a repeat mode, keys and pauses the mouse holds, and a macro
// file that the store reads back as the same macro.

#include "app/macroimport.h"
#include "app/macrostore.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Qt keeps a few bytes of some QDataStream reads on failure paths; leak
// reports stay off so the fuzzer looks for what matters here.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=0";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    MacroExport::Contents contents;
    if (MacroExport::read(&buffer, &contents) != MacroExport::Problem::None)
        return 0;

    if (!MacroStore::isSafeName(contents.name) || contents.events.size() > MacroStore::listItemMax)
        std::abort();
    const int mode = contents.repeatMode;
    if (!((mode >= 1 && mode <= 250) || mode == MacroStore::untilThisPressed || mode == MacroStore::untilThisReleased
          || mode == MacroStore::untilAnyPressed))
        std::abort();
    int keys = 0;
    for (const MacroEvent &event : contents.events) {
        if (event.isDelay()) {
            if (event.delayMs > MacroStore::pauseMaxMs)
                std::abort();
        } else {
            ++keys;
            if (event.code < 0 || event.code > 0xFF || event.kind < 0 || event.kind > 0xFF)
                std::abort();
        }
    }
    if (keys > MacroStore::recordEventMax)
        std::abort();

    const QByteArray file = MacroStore::format(contents.repeatMode, contents.events);
    if (file.size() > MacroStore::maxFileBytes)
        std::abort();
    const MacroStore::Contents back = MacroStore::parse(file);
    if (!back.hasModeLine || back.repeatMode != contents.repeatMode || back.events != contents.events
        || back.skippedLines != 0)
        std::abort();
    return 0;
}
