// SPDX-License-Identifier: MIT
// Counts the heap allocations made anywhere in the process, exactly: every
// malloc, calloc, realloc, aligned allocation and (through them) every
// operator new, from our code, the C++ library and the toolkit alike.
//
// Linking allocationcounter.cpp into a program is what installs the count;
// the turn and frame benchmarks and the allocation test share it.
#ifndef MORVANE_TESTS_SUPPORT_ALLOCATIONCOUNTER_H
#define MORVANE_TESTS_SUPPORT_ALLOCATIONCOUNTER_H

#include <cstdint>

namespace allocations {

// Allocations made so far by all threads.
std::uint64_t count();

// How the count is taken in this build, for reports.
const char* method();

} // namespace allocations

#endif
