#pragma once

// The library's call and its Library, declared here rather than included.
bool UsbFinderC_Open(const char *path);

namespace hidusb {
class Library
{
public:
    bool open(const char *path);
};
} // namespace hidusb

void refillPages();

inline bool openFromDoor(const char *path)
{
    return UsbFinderC_Open(path);
}

template <typename Path>
bool openWithLibrary(Path path)
{
    hidusb::Library library;
    return library.open(path);
}
