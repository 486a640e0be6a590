// SPDX-License-Identifier: MIT
// The hand-made saved game (see savedsample.h).
#include "savedsample.h"

namespace testing {

namespace {

// Every field is a big-endian 32-bit number: 0x02d72afe is 47655678, the milliseconds from
// midnight to 13:14:15.678, and 0x00000104 is the score 260.
const char sampleHex[] = "00258754 02d72afe"
                         "00000002 00000004 00000000 00000008"
                         "00000010 00000000 00000000 000003e8"
                         "00000800 00000000 00000000 00000000"
                         "ffffffff 00000000 00001000 00000002"
                         "00000104"
                         "00000001 00000001";

} // namespace

QByteArray sampleBytes()
{
    // fromHex skips the spaces between the groups, leaving 21 fields of 4 bytes, 84 in all.
    return QByteArray::fromHex(sampleHex);
}

const QDateTime sampleSavedAt(QDate(2021, 9, 18), QTime(13, 14, 15, 678));
const QList<int> sampleCells = { 2, 4, 0, 8, 16, 0, 0, 1000, 2048, 0, 0, 0, -1, 0, 4096, 2 };

QList<int> sampleState(int won, int over)
{
    return sampleCells + QList<int> { 260, won, over };
}

} // namespace testing
