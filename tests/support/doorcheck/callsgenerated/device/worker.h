#pragma once

// Runs the reads and writes of the open device off the GUI thread.
class Worker
{
public:
    void start();
    // Told when a pass ends; the build generates its body.
    void passFinished();
};
