// SPDX-License-Identifier: MIT
// The phone toolkit's key values. Qt 6 numbers its special keys from
// 0x01000000 where the phone's toolkit numbers them from 0x1000, with the same
// order within; the game and its key bindings see the phone's values.
#ifndef MORVANE_PLATFORM_PHONEKEYS_H
#define MORVANE_PLATFORM_PHONEKEYS_H

namespace PhoneKey {

enum : int {
    Escape = 0x1000,
    Left = 0x1012, // 4114
    Up = 0x1013, // 4115
    Right = 0x1014, // 4116
    Down = 0x1015, // 4117
    Prior = 0x1016, // 4118, page up
    Next = 0x1017, // 4119, page down
    Unknown = 0xffff,
};

// The phone toolkit's value for a Qt 6 key value (QKeyEvent::key()).
// Latin-1 keys keep their value, special keys move down to the phone's range,
// and keys the phone's toolkit has no value for become Unknown.
int fromQt(int qtKey);

} // namespace PhoneKey

#endif
