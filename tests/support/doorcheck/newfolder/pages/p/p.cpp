/*
 * Gets Worker only by way of util/relay.h, which includes device/worker.h.
 */
#include "util/relay.h"

Worker *worker = nullptr;
