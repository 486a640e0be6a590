// SPDX-License-Identifier: MIT
// The translation of Qt 6 key values into the phone toolkit's (see phonekeys.h).
#include "phonekeys.h"

namespace PhoneKey {

int fromQt(int qtKey)
{
    const int qtSpecial = 0x01000000;
    if (qtKey >= 0 && qtKey <= 0xff)
        return qtKey;
    if (qtKey >= qtSpecial && qtKey <= qtSpecial + 0xfff)
        return qtKey - qtSpecial + Escape;
    return Unknown;
}

} // namespace PhoneKey
