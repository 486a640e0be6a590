// SPDX-License-Identifier: MIT
// Saving and loading the game: the one saved game, save.dat in the
// application directory (byte format in savedgameformat.h).
#include "savedgameformat.h"
#include "widget.h"

#include "messagebox.h"
#include "zmessagebox.h"

#include <QFile>
#include <QSaveFile>

namespace {

QString savedGamePath()
{
    return QStringLiteral("%1/save.dat").arg(appDirectory());
}

// Writes the game to path through a temporary file renamed over it only
// once everything is on disk, so that a failed save keeps the previous one.
// QSaveFile refuses an existing file that may not be written (read-only, a
// directory) as the plain open would, so that one is left alone too.
bool writeGameFile(const QString& path, const SavedGame& game)
{
    // Unbuffered, and every step checked: a buffered QSaveFile whose flush
    // fails (a full disk, a file-size limit) still commits the short file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (!writeSavedGame(file, game) || !file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

void Widget::save()
{
    ZMessageBox* box = createMessageBox(this, QStringLiteral("OK"));

    const SavedGame game = recordGameState(QDateTime::currentDateTime());

    if (writeGameFile(savedGamePath(), game)) {
        box->setText(
            QStringLiteral("<h3>Game Saved!</h3><br>State on:\n%1").arg(game.savedAt.toString()));
        box->setIconPixmap(resourceIcon("Dialog_Complete"));
    } else {
        box->setText(QStringLiteral("<h3>Save Error!</h3><br>Cannot create save.dat file."));
        box->setIconPixmap(resourceIcon("Dialog_Error"));
    }

    box->exec();
    delete box;
}

void Widget::load()
{
    ZMessageBox* box = createMessageBox(this, QStringLiteral("OK"));

    // Every value is read before any is stored: a file too short to hold a
    // game is refused as a missing one is, and the game stays as it was.
    SavedGame game;
    QFile file(savedGamePath());
    if (file.open(QIODevice::ReadOnly) && readSavedGame(file, game)) {
        restoreGameState(game);
        box->setText(
            QStringLiteral("<h3>Game Loaded!</h3><br>State on:\n%1").arg(game.savedAt.toString()));
        box->setIconPixmap(resourceIcon("Dialog_Complete"));
        update();
    } else {
        box->setText(QStringLiteral("<h3>Load Error!</h3><br>Cannot find save.dat file."));
        box->setIconPixmap(resourceIcon("Dialog_Error"));
    }
    file.close();

    box->exec();
    delete box;
}
