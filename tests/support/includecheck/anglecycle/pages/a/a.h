/*
 * Empty class A; b.cpp includes this header, while a.cpp includes b.h in angle brackets.
 */
#pragma once

class A
{};
