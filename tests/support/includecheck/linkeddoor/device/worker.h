/*
 * Forward-declares Worker; the page includes this header by the bare name worker.h.
 */
#pragma once

class Worker;
