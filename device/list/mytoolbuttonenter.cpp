/*
 * Refreshes the device-list entry that a button's object name points to whenever the pointer
 * enters the button.
 */
#include "device/list/mytoolbuttonenter.h"

#include "device/devicelist.h"

mytoolButtonEnter::mytoolButtonEnter(QWidget *parent) : QToolButton(parent) {}

mytoolButtonEnter::~mytoolButtonEnter() = default;

void mytoolButtonEnter::enterEvent(QEvent *)
{
    // A name like "btn3" refreshes entry 3; any name not holding a decimal number once "btn" is
    // removed refreshes entry 0.
    refreshDeviceEntry(entryIndex(objectName()));
}

void mytoolButtonEnter::leaveEvent(QEvent *) {}
