#pragma once

namespace hidusb {

// The device-access library: opens a device and talks to it.
class Library
{
public:
    bool open(const char *path);
};

} // namespace hidusb
