// SPDX-License-Identifier: MIT
// The game core: state, tile placement, moves and turns (see game.h).
#include "game.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>

int board[16];
int score;
int gameWon;
int gameOver;

int keyReset;
int keyLeft;
int keyRight;
int keyUp;
int keyDown;

int* freeCells[16];

int mergedLine[4];
int packedLine[4];

int (*gameRandom)() = std::rand;

namespace {

const int winningTile = 1 << 11;

// Sums and doubles wrap around in 32 bits, as on the phone: a loaded file
// may hold any value, and signed overflow would be undefined.
int wrappingAdd(int a, int b)
{
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

int cell(int row, int column)
{
    return board[row * 4 + column];
}

} // namespace

// --- Game state and tile placement ------------------------------------------

void initGame(int reset, int left, int right, int up, int down)
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    keyReset = reset;
    keyLeft = left;
    keyRight = right;
    keyUp = up;
    keyDown = down;
    newGame();
}

void newGame()
{
    gameOver = 0;
    score = 0;
    gameWon = 0;
    for (int& c : board)
        c = 0;
    clearFreeCells();
    clearLineBuffers();
    spawnTiles(2);
}

void spawnTiles(int count)
{
    for (int i = 0; i < count; ++i) {
        // Rebuilt before every placement, so a cell just filled is not chosen again.
        const int n = collectFreeCells();
        if (n == 0)
            continue;
        const int r = gameRandom() % 100;
        // r + 1 runs from 1 to 100, so the quotient can reach n: that wraps to
        // the first free cell, which so gets one extra share of the hundred.
        const int index = ((r + 1) * n / 100) % n;
        const int s = gameRandom() % 100 + 1;
        *freeCells[index] = s > 89 ? 4 : 2;
    }
}

int collectFreeCells()
{
    // Every cell is written to the next slot and kept only when it is empty;
    // the slots past the last empty cell are then emptied. Same list as
    // clearing first and appending, without a branch per cell or a second
    // full clear on every turn.
    int n = 0;
    for (int& c : board) {
        freeCells[n] = &c;
        n += c == 0;
    }
    for (int i = n; i < 16; ++i)
        freeCells[i] = nullptr;
    return n;
}

void clearFreeCells()
{
    for (int*& p : freeCells)
        p = nullptr;
}

void clearLineBuffers()
{
    for (int i = 0; i < 4; ++i) {
        mergedLine[i] = 0;
        packedLine[i] = 0;
    }
}

// --- Line collapse and board moves ------------------------------------------

int* getLine(int row, int* dest)
{
    for (int i = 0; i < 4; ++i)
        dest[i] = board[row * 4 + i];
    return dest;
}

void setLine(int row, const int* src)
{
    for (int i = 0; i < 4; ++i)
        board[row * 4 + i] = src[i];
}

int linesEqual(const int* a, const int* b)
{
    for (int i = 0; i < 4; ++i) {
        if (a[i] != b[i])
            return 0;
    }
    return 1;
}

int* packLine(const int* line)
{
    int out = 0;
    for (int i = 0; i < 4; ++i) {
        if (line[i] != 0)
            packedLine[out++] = line[i];
    }
    if (out == 0) {
        for (int i = 0; i < 4; ++i)
            packedLine[i] = line[i];
    }
    return packedLine;
}

void clearMergedLine()
{
    for (int& v : mergedLine)
        v = 0;
}

int* mergeLine(const int* packed)
{
    clearMergedLine();
    if (packed[0] == 0) {
        // A packed line that starts empty is all empty.
        for (int i = 0; i < 4; ++i)
            mergedLine[i] = packed[i];
        return mergedLine;
    }
    int i = 0;
    int out = 0;
    do {
        int v = packed[i];
        if (i <= 2 && packed[i + 1] == v) {
            v = wrappingAdd(v, v);
            score = wrappingAdd(score, v);
            if (v == winningTile)
                gameWon = 1;
            ++i; // the partner tile is consumed
        }
        mergedLine[out++] = v;
        ++i;
    } while (i <= 3 && packed[i] != 0);
    return mergedLine;
}

void rotateBoard(int degrees)
{
    // One clockwise quarter turn for every 90 degrees while more than 89 are
    // left; four turns give the board back, so the remaining ones are made in
    // a single pass: the same board as turning one quarter at a time.
    if (degrees <= 89)
        return;
    const int turns = ((degrees - 90) / 90 + 1) % 4;
    if (turns == 0)
        return;
    // Row r after one turn is column r of the board read bottom up; after
    // two, row 3 - r read backwards; after three, column 3 - r read top down.
    int turned[16];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (turns == 1)
                turned[r * 4 + c] = cell(3 - c, r);
            else if (turns == 2)
                turned[r * 4 + c] = cell(3 - r, 3 - c);
            else
                turned[r * 4 + c] = cell(c, 3 - r);
        }
    }
    for (int i = 0; i < 16; ++i)
        board[i] = turned[i];
}

void moveLeft()
{
    int changed = 0;
    for (int row = 0; row < 4; ++row) {
        clearLineBuffers();
        packLine(getLine(row, mergedLine));
        mergeLine(packedLine);
        const int equal = linesEqual(getLine(row, packedLine), mergedLine);
        setLine(row, mergedLine);
        if (changed == 0 && equal == 0)
            changed = 1;
    }
    // The tile goes in while the board is still turned by the other moves,
    // so the free-cell scan order follows the direction of the move.
    if (changed == 1)
        spawnTiles(1);
}

void moveRight()
{
    rotateBoard(180);
    moveLeft();
    rotateBoard(180);
}

void moveUp()
{
    rotateBoard(270);
    moveLeft();
    rotateBoard(90);
}

void moveDown()
{
    rotateBoard(90);
    moveLeft();
    rotateBoard(270);
}

// --- Turn processing ----------------------------------------------------------

int canMove()
{
    if (collectFreeCells() > 0)
        return 1;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            if (c <= 2 && cell(r, c) == cell(r, c + 1))
                return 1;
            if (r <= 2 && cell(r, c) == cell(r + 1, c))
                return 1;
        }
    }
    return 0;
}

void processKey(int key)
{
    if (key == keyReset)
        newGame();
    if (canMove() == 0)
        gameOver = 1;
    if (gameWon != 0)
        return;
    if (gameOver == 0) {
        if (key == keyLeft)
            moveLeft();
        else if (key == keyRight)
            moveRight();
        else if (key == keyUp)
            moveUp();
        else if (key == keyDown)
            moveDown();
    }
    if (gameWon != 0)
        return;
    if (canMove() == 0)
        gameOver = 1;
}
