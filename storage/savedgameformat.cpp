// SPDX-License-Identifier: MIT
// The saved game file's bytes (see savedgameformat.h).
#include "savedgameformat.h"

#include "game.h"

#include <QDataStream>
#include <QIODevice>

namespace {

// The phone's toolkit wrote a date-time as two 32-bit fields (Julian day,
// then milliseconds since midnight); newer stream versions write 13 bytes.
constexpr QDataStream::Version streamVersion = QDataStream::Qt_2_0;

} // namespace

QByteArray encodeSavedGame(const SavedGame& game)
{
    QByteArray bytes;
    bytes.reserve(savedGameSize);
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    out << game.savedAt;
    for (qint32 cell : game.cells)
        out << cell;
    out << game.score << game.gameWon << game.gameOver;
    return bytes;
}

bool decodeSavedGame(QByteArrayView data, SavedGame& game)
{
    if (data.size() < savedGameSize)
        return false;

    // Everything is read into a copy first, so that a refused file leaves
    // the caller's game as it was.
    SavedGame read;
    QDataStream in(QByteArray::fromRawData(data.data(), savedGameSize));
    in.setVersion(streamVersion);
    in >> read.savedAt;
    for (qint32& cell : read.cells)
        in >> cell;
    in >> read.score >> read.gameWon >> read.gameOver;
    if (in.status() != QDataStream::Ok)
        return false;

    game = read;
    return true;
}

bool writeSavedGame(QIODevice& device, const SavedGame& game)
{
    return device.write(encodeSavedGame(game)) == savedGameSize;
}

SavedGame recordGameState(const QDateTime& savedAt)
{
    SavedGame game;
    game.savedAt = savedAt;
    for (int i = 0; i < 16; ++i)
        game.cells[i] = board[i];
    game.score = score;
    game.gameWon = gameWon;
    game.gameOver = gameOver;
    return game;
}

void restoreGameState(const SavedGame& game)
{
    for (int i = 0; i < 16; ++i)
        board[i] = game.cells[i];
    score = game.score;
    gameWon = game.gameWon;
    gameOver = game.gameOver;
}
