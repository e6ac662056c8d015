/*
 * Forward-declares Worker; the page includes this header by a ../../ relative path.
 */
#pragma once

class Worker;
