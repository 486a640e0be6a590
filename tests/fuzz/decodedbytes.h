// SPDX-License-Identifier: MIT
// Shared by the fuzz targets: the saved game that an input's bytes hold, with
// the check that decoding keeps every stored value.
#ifndef MORVANE_TESTS_FUZZ_DECODEDBYTES_H
#define MORVANE_TESTS_FUZZ_DECODEDBYTES_H

#include "savedgameformat.h"

#include <QByteArrayView>

#include <cstdlib>

// False when the bytes hold no saved game. Aborts, as a finding, when encoding
// the decoded game again changes any game value; a date or time that is no
// valid one need not survive (it is only shown).
inline bool decodeKeepingValues(QByteArrayView bytes, SavedGame& out)
{
    if (!decodeSavedGame(bytes, out))
        return false;
    const qsizetype stamp = 8;
    if (encodeSavedGame(out).sliced(stamp) != bytes.sliced(stamp, savedGameSize - stamp))
        std::abort();
    return true;
}

#endif
