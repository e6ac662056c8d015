/*
 * Forward-declares Worker; the page includes this header with angle brackets.
 */
#pragma once

class Worker;
