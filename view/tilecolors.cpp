// SPDX-License-Identifier: MIT
// The colours of the cells (see tilecolors.h).
#include "tilecolors.h"

// Matches the fill by exact value and the ink by a threshold, so 4096 falls to the default fill
// yet still gets light ink.
unsigned int tileColor(int value)
{
    switch (value) {
    case 2:
        return 0xFFEEE4DA;
    case 4:
        return 0xFFEDE0C8;
    case 8:
        return 0xFFF2B179;
    case 16:
        return 0xFFF59563;
    case 32:
        return 0xFFF67C5F;
    case 64:
        return 0xFFF65E3B;
    case 128:
        return 0xFFEDCF72;
    case 256:
        return 0xFFEDCC61;
    case 512:
        return 0xFFEDC850;
    case 1024:
        return 0xFFEDC53F;
    case 1 << 11:
        return 0xFFEDC22E;
    default:
        return 0xFFCDC1B4;
    }
}

// An empty cell's 0 gets the dark ink too, but draw() never uses it because face() leaves the font
// null.
unsigned int textColor(int value)
{
    return value <= 15 ? 0xFF776E65 : 0xFFF9F6F2;
}
