/*
 * Gives Worker::start an empty body.
 */
#include "device/worker.h"

void Worker::start() {}
