// SPDX-License-Identifier: MIT
// The saved game file's values (see savefile.h).
#include "savefile.h"

#include <QtEndian>

namespace e2e {

// Converts the 84 bytes of a saved game to values and back, both ways at the same fixed offsets,
// so that bytes() after parse() gives the same bytes again. Only the size is checked; odd cell or
// flag values pass as they are.
std::optional<SaveFile> SaveFile::parse(const QByteArray& bytes)
{
    if (bytes.size() != 84)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    SaveFile f;
    f.julianDay = qFromBigEndian<quint32>(p);
    f.msecs = qFromBigEndian<quint32>(p + 4);
    // The last cell starts at 8 + 4 * 15 = 68, so the score follows at 72.
    for (int i = 0; i < 16; ++i)
        f.cells[i] = qFromBigEndian<qint32>(p + 8 + 4 * i);
    f.score = qFromBigEndian<qint32>(p + 72);
    f.gameWon = qFromBigEndian<qint32>(p + 76);
    f.gameOver = qFromBigEndian<qint32>(p + 80);
    return f;
}

QByteArray SaveFile::bytes() const
{
    QByteArray out(84, '\0');
    auto* p = reinterpret_cast<uchar*>(out.data());
    qToBigEndian<quint32>(julianDay, p);
    qToBigEndian<quint32>(msecs, p + 4);
    for (int i = 0; i < 16; ++i)
        qToBigEndian<qint32>(cells[i], p + 8 + 4 * i);
    qToBigEndian<qint32>(score, p + 72);
    qToBigEndian<qint32>(gameWon, p + 76);
    qToBigEndian<qint32>(gameOver, p + 80);
    return out;
}

} // namespace e2e
