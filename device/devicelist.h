#pragma once

// The device list as the list page sees it: the entries it shows, the rules
// it applies when it builds its views, the refresh of one entry, and the
// face the list page registers so that discovery can tell it of a list
// change. Discovery (device/discovery.h) keeps the list; widget code includes
// only this header of it. QtCore only.

#include "app/deviceallinfo.h"

#include <QList>

// What the list page does at the steps of a list change.
class DeviceListView
{
public:
    // Shows or hides the repair button and sets the prompt (start of every
    // list change).
    virtual void updateRepairPrompt() = 0;
    // Rebuilds the device views from listedDevices (end of every list change).
    virtual void buildDeviceButtons() = 0;
    // Repaints the button, marker and icon of entry n of listedDevices.
    virtual void repaintDeviceEntry(int n) = 0;

protected:
    ~DeviceListView() = default;
};

// The list page while it exists (it sets and clears this itself).
extern DeviceListView *listPage;

// Devices the list page shows (after the cable rule); entry N is button "btn"+N.
extern QList<DeviceAllInfo> listedDevices;

// "Option"/"DeviceTotal", read by the list page's constructor; the model
// index of an unrecognised device.
extern int deviceTotal;

// While one of these lives unreleased, a list change that the library's
// device-change callback hands over from its own thread waits: the main
// window holds the changes until its first frame is on screen, so that frame
// does not wait for the library's first look at the devices. A change asked
// for on the GUI thread itself runs at once, as ever. release() runs the
// change that waited, once; a hold that ends unreleased drops it (the list
// page it held for ends with it). GUI thread only.
class ListChangeHold
{
public:
    ListChangeHold();
    ~ListChangeHold();
    ListChangeHold(const ListChangeHold &) = delete;
    ListChangeHold &operator=(const ListChangeHold &) = delete;

    void release();
    bool holding() const { return m_holding; }

private:
    bool m_holding = true;
};

// Re-identifies entry n, refreshes its online state and receiver ID, and has
// the list page repaint its button (no-op when out of range).
void refreshDeviceEntry(int n);

// Duplicate rule: counts the entries per connection group and model index
// (refreshing each entry's address on the way) and tells whether two
// devices of the same model sit in the same group.
bool applyDuplicateRule();
// Cable rule: for every model with exactly one wired device, removes the
// model's non-wired entries from listedDevices (enumeratedDevices keeps them).
void applyCableRule();
