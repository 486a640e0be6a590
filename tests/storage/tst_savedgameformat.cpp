// SPDX-License-Identifier: MIT
// The saved game's 84 bytes: the fields where the phone's toolkit put them,
// a hand-made file decoded, the length that is refused, and any bytes taken
// as values.
#include "savedgameformat.h"
#include "savedsample.h"

#include <QRandomGenerator>
#include <QTest>

using namespace testing;

namespace {

SavedGame sampleGame()
{
    SavedGame game;
    game.savedAt = sampleSavedAt;
    for (int i = 0; i < 16; ++i)
        game.cells[i] = sampleCells[i];
    game.score = 260;
    game.gameWon = 1;
    game.gameOver = 1;
    return game;
}

// A game state as one list: the 16 cells, score, won, over.
QList<int> savedGameState(const SavedGame& game)
{
    QList<int> state(game.cells, game.cells + 16);
    state << game.score << game.gameWon << game.gameOver;
    return state;
}

} // namespace

class TestSavedGameFormat : public QObject
{
    Q_OBJECT

private slots:
    void encodeLaysOutTheFields();
    void decodeHandMadeFile();
    void decodeLength_data();
    void decodeLength();
    void decodeArbitraryBytes();
};

void TestSavedGameFormat::encodeLaysOutTheFields()
{
    const QByteArray bytes = encodeSavedGame(sampleGame());
    QCOMPARE(bytes.size(), savedGameSize);
    QCOMPARE(bytes.toHex(' '), sampleBytes().toHex(' '));
    QCOMPARE(bytes.mid(72, 4), QByteArray::fromHex("00000104"));
}

void TestSavedGameFormat::decodeHandMadeFile()
{
    SavedGame game;
    QVERIFY(decodeSavedGame(sampleBytes(), game));
    QCOMPARE(game.savedAt, sampleSavedAt);
    QCOMPARE(savedGameState(game), sampleState(1, 1));
}

void TestSavedGameFormat::decodeLength_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("accepted");

    const QByteArray sample = sampleBytes();
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("one byte") << sample.left(1) << false;
    QTest::newRow("83 bytes") << sample.left(83) << false;
    QTest::newRow("84 bytes") << sample << true;
    QTest::newRow("one byte more") << sample + '\x7f' << true;
    QTest::newRow("another game after it") << sample + QByteArray(84, '\xff') << true;
}

void TestSavedGameFormat::decodeLength()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, accepted);

    // A refused decode must leave every field as it was.
    SavedGame game;
    game.savedAt = QDateTime(QDate(2000, 1, 1), QTime(1, 2, 3));
    for (int i = 0; i < 16; ++i)
        game.cells[i] = 100 + i;
    game.score = 77;
    game.gameWon = 5;
    game.gameOver = 6;
    const SavedGame before = game;

    QCOMPARE(decodeSavedGame(data, game), accepted);
    if (accepted) {
        QCOMPARE(game.savedAt, sampleSavedAt);
        QCOMPARE(savedGameState(game), sampleState(1, 1));
    } else {
        QCOMPARE(game.savedAt, before.savedAt);
        QCOMPARE(savedGameState(game), savedGameState(before));
    }
}

void TestSavedGameFormat::decodeArbitraryBytes()
{
    // Any 84 bytes are a game: the cells and flags come back exactly as they
    // stand, whatever the date and time fields hold.
    QList<QByteArray> inputs
        = { QByteArray(84, '\0'), QByteArray(84, '\xff'), QByteArray(84, '\x80') };
    QRandomGenerator random(20260920);
    for (int n = 0; n < 200; ++n) {
        QByteArray bytes(84, '\0');
        for (char& b : bytes)
            b = char(random.bounded(256));
        inputs << bytes;
    }
    for (const QByteArray& bytes : inputs) {
        SavedGame game;
        QVERIFY(decodeSavedGame(bytes, game));
        QCOMPARE(encodeSavedGame(game).mid(8).toHex(), bytes.mid(8).toHex());
    }
}

QTEST_GUILESS_MAIN(TestSavedGameFormat)
#include "tst_savedgameformat.moc"
