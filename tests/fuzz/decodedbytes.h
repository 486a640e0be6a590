// SPDX-License-Identifier: MIT
// Shared by the fuzz targets: the saved game that an input's bytes hold, with
// the check that decoding keeps every stored value.
#ifndef MORVANE_TESTS_FUZZ_DECODEDBYTES_H
#define MORVANE_TESTS_FUZZ_DECODEDBYTES_H

#include "savedgameformat.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The saved game at the start of a fuzzer's input; false when the bytes hold
// none. Aborts, as a finding, when encoding the decoded game again changes
// any game value; a date or time that is no valid one need not survive (it
// is only shown).
inline bool decodeKeepingValues(const std::uint8_t* data, std::size_t size, SavedGame& out)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!decodeSavedGame(bytes, out))
        return false;
    const qsizetype stamp = 8;
    if (encodeSavedGame(out).sliced(stamp) != bytes.sliced(stamp, savedGameSize - stamp))
        std::abort();
    return true;
}

#endif
