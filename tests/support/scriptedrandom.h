// SPDX-License-Identifier: MIT
// The game core's random source in tests: a script of draws, handed out in
// order and then 0 (or, cycled, again from the start), with every draw
// counted. It keeps the script in fixed storage, so that a test counting
// heap allocations can use it too.
#ifndef MORVANE_TESTS_SUPPORT_SCRIPTEDRANDOM_H
#define MORVANE_TESTS_SUPPORT_SCRIPTEDRANDOM_H

#include <initializer_list>

namespace testing {

class ScriptedRandom
{
public:
    // The longest script.
    static constexpr int capacity = 64;

    // Points the game core's random source at these draws, then 0 for ever.
    static void use(std::initializer_list<int> draws)
    {
        start(draws.begin(), int(draws.size()), false);
    }
    template <class Draws> static void use(const Draws& draws)
    {
        start(draws.begin(), int(draws.size()), false);
    }
    // The same, but the draws come round again after the last.
    static void cycle(std::initializer_list<int> draws)
    {
        start(draws.begin(), int(draws.size()), true);
    }

    // Draws taken since the script was set.
    static int draws();

    // The game core's random source while a script is in use.
    static int next();

private:
    template <class It> static void start(It first, int count, bool cycling)
    {
        clear(cycling);
        for (int i = 0; i < count && i < capacity; ++i, ++first)
            append(*first);
    }
    static void clear(bool cycling);
    static void append(int draw);
};

} // namespace testing

#endif
