// SPDX-License-Identifier: MIT
// Game core: the one game the program plays, as module-level state, and the
// functions that start it, move it and decide when it is over.
//
// Plain procedural code over fixed storage: no allocation, no exceptions and
// no user-interface dependency. Flags are integers; any non-zero value counts
// as set, since a loaded file may hold any value.
#ifndef MORVANE_GAME_GAME_H
#define MORVANE_GAME_GAME_H

// The cells, row-major (cell = row * 4 + column), 0 for empty.
extern int board[16];
extern int score;
extern int gameWon;
extern int gameOver;

// The key codes that processKey recognises, set once by initGame.
extern int keyReset;
extern int keyLeft;
extern int keyRight;
extern int keyUp;
extern int keyDown;

// The empty cells as last collected, in increasing cell index; unused
// entries are null.
extern int* freeCells[16];

// Scratch lines of the moves.
extern int mergedLine[4];
extern int packedLine[4];

// The random source of tile placement. The program leaves it on the C
// library's rand; tests point it at a scripted sequence. It must return
// non-negative values, as rand does.
extern int (*gameRandom)();

// Game state and tile placement.
void initGame(int reset, int left, int right, int up, int down);
void newGame();
void spawnTiles(int count);
int collectFreeCells();
void clearFreeCells();
void clearLineBuffers();

// Line collapse and board moves. A line holds 4 cells; index 0 is the end
// towards which the tiles slide.
int* getLine(int row, int* dest);
void setLine(int row, const int* src);
int linesEqual(const int* a, const int* b);
int* packLine(const int* line);
void clearMergedLine();
int* mergeLine(const int* packed);
void rotateBoard(int degrees);
void moveLeft();
void moveRight();
void moveUp();
void moveDown();

// Turn processing.
int canMove();
void processKey(int key);

#endif
