/*
 * Gives Worker::start an empty body, with Worker taken from a .hpp header.
 */
#include "device/worker.hpp"

void Worker::start() {}
