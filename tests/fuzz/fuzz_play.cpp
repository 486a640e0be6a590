// SPDX-License-Identifier: MIT
// libFuzzer target over the bytes that "Load Game" reads, without drawing:
// the first 84 bytes are decoded and loaded into the game as a load does, the
// rest of the input is a sequence of keys played on it, and after every key
// the invariants of a turn are checked. No widget and no platform plugin, so
// that an input costs microseconds.
#include "decodedbytes.h"
#include "game.h"
#include "gamekeys.h"
#include "savedgameformat.h"
#include "turncheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace testing;

namespace {

using namespace turncheck;

// Enough keys to play a loaded game into its end and start another; more only
// make an input slower.
constexpr std::size_t maxKeys = 32;

// Keys that no binding knows, for the unbound-key path.
const int unboundKeys[]
    = { 0, -1, 65, 4113, 4119, 4120, 0x1000000, 2147483647, -4114, 4114 ^ 1, 4118 + 65536, 16777 };

// Most bytes are one of the four moves; a few are the reset key or an
// unbound one.
int keyOf(std::uint8_t byte)
{
    if (byte >= 0xfc)
        return Reset;
    if (byte >= 0xf0)
        return unboundKeys[byte - 0xf0];
    static const int moves[] = { Left, Up, Right, Down };
    return moves[byte & 3];
}

[[noreturn]] void fail(const char* what, const Snapshot& before, int key, const Snapshot& after)
{
    std::fprintf(stderr, "turn fault, key %d: %s\n  before: %s\n  after:  %s\n", key, what,
        before.text().c_str(), after.text().c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    initGame(Reset, Left, Right, Up, Down);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SavedGame fromBytes;
    if (!decodeKeepingValues(data, size, fromBytes))
        return 0;

    restoreGameState(fromBytes);

    // New tiles follow the input, not the clock.
    std::srand(unsigned(size) * 2654435761u ^ unsigned(data[size - 1]));
    bool ordinary = Snapshot::take().ordinary();
    const std::size_t keys = size - std::size_t(savedGameSize);
    for (std::size_t i = 0; i < keys && i < maxKeys; ++i) {
        const int key = keyOf(data[std::size_t(savedGameSize) + i]);
        const Snapshot before = Snapshot::take();
        processKey(key);
        const Snapshot after = Snapshot::take();
        if (const char* fault = turnFault(before, key, after, ordinary))
            fail(fault, before, key, after);
        // A new game is ordinary whatever was loaded.
        ordinary = ordinary || key == Reset;
    }
    return 0;
}
