/*
 * Empty class B, which a.cpp includes with angle brackets.
 */
#pragma once

class B
{};
