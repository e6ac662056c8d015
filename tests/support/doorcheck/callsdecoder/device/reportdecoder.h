#pragma once

// Starts the wait before the open device is read again after a report.
void restartReReadTimer();
