// SPDX-License-Identifier: MIT
// The game core's key codes as the program binds them: the phone's arrow and
// page-up keys (platform/phonekeys.h), a key bound to nothing, and no key at
// all (what a tap outside the four regions acts as).
#ifndef MORVANE_TESTS_SUPPORT_GAMEKEYS_H
#define MORVANE_TESTS_SUPPORT_GAMEKEYS_H

#include "phonekeys.h"

namespace testing {

enum GameKey : int {
    Reset = PhoneKey::Prior,
    Left = PhoneKey::Left,
    Right = PhoneKey::Right,
    Up = PhoneKey::Up,
    Down = PhoneKey::Down,
    Unbound = 'A',
    NoKey = 0,
};

} // namespace testing

#endif
