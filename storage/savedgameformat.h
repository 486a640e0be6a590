// SPDX-License-Identifier: MIT
// The saved game file's bytes: the game state as 84 bytes of big-endian
// 32-bit fields, in the data stream form of the phone's toolkit, so that a
// file written on the phone loads here and one written here loads there.
//
//   offset  0  date of the save, Julian Day Number (unsigned)
//   offset  4  time of the save, milliseconds since midnight (unsigned)
//   offset  8  the 16 cells, row-major (signed)
//   offset 72  score (signed)
//   offset 76  won flag (signed)
//   offset 80  over flag (signed)
//
// No header, magic number or checksum. Qt Core and the game core only, with no
// widget or application object needed, so that any code can decode untrusted
// bytes.
#ifndef MORVANE_STORAGE_SAVEDGAMEFORMAT_H
#define MORVANE_STORAGE_SAVEDGAMEFORMAT_H

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QtGlobal>

class QIODevice;

struct SavedGame
{
    QDateTime savedAt; // local date and time of the save
    qint32 cells[16] = {};
    qint32 score = 0;
    qint32 gameWon = 0;
    qint32 gameOver = 0;
};

// The length of the file; a longer file holds the game in its first bytes.
constexpr qsizetype savedGameSize = 84;

// The game's 84 bytes.
QByteArray encodeSavedGame(const SavedGame& game);

// Decodes the first 84 bytes of data into game. Any bytes are accepted as
// values (cells and flags are taken as read); only data shorter than 84 bytes
// is refused: then it returns false and game is left as it was.
bool decodeSavedGame(QByteArrayView data, SavedGame& game);

// Writes the game's 84 bytes to the device; true when all of them were
// accepted. A buffered device may still fail later, at flush or commit.
bool writeSavedGame(QIODevice& device, const SavedGame& game);

// The game core's state (cells, score, flags) as a record saved at savedAt,
// and back: the one place where the two are copied into each other.
SavedGame recordGameState(const QDateTime& savedAt);
void restoreGameState(const SavedGame& game);

#endif
