// SPDX-License-Identifier: MIT
// The scripted random source of the game tests (see scriptedrandom.h).
#include "scriptedrandom.h"

#include "game.h"

namespace testing {

namespace {

int script[ScriptedRandom::capacity];
int length = 0;
int taken = 0;
bool again = false;

} // namespace

void ScriptedRandom::clear(bool cycling)
{
    length = 0;
    taken = 0;
    again = cycling;
    gameRandom = next;
}

void ScriptedRandom::append(int draw)
{
    script[length++] = draw;
}

int ScriptedRandom::draws()
{
    return taken;
}

int ScriptedRandom::next()
{
    const int at = taken++;
    if (length == 0)
        return 0;
    if (again)
        return script[at % length];
    return at < length ? script[at] : 0;
}

} // namespace testing
