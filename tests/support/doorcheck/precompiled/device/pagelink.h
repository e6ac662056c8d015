/*
 * Declares refillPages; including it also brings in Worker from device/worker.h.
 */
#pragma once

#include "device/worker.h"

void refillPages();
