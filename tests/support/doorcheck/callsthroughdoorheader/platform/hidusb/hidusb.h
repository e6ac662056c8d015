#pragma once

// The library's calls.
bool UsbFinderC_Open(const char *path);
