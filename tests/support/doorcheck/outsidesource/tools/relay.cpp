/*
 * Code under tools that includes device/worker.h and starts the Worker it is given.
 */
#include "device/worker.h"

void startFromTools(Worker &worker)
{
    worker.start();
}
