#pragma once

// Runs the reads and writes of the open device off the GUI thread.
class Worker
{
public:
    void start();
};
