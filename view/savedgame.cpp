// SPDX-License-Identifier: MIT
// Saving and loading the game: the one saved game, save.dat in the
// application directory (byte format in savedgameformat.h).
#include "regularfile.h"
#include "savedgameformat.h"
#include "widget.h"

#include "messagebox.h"
#include "zmessagebox.h"

#include <QSaveFile>

#include <cerrno>

#include <unistd.h>

namespace {

QString savedGamePath()
{
    return QStringLiteral("%1/save.dat").arg(appDirectory());
}

// Puts the previous contents back into the file that an in-place save
// truncated, as far as the disk lets it.
void restoreInPlace(int fd, const QByteArray& previous)
{
    qsizetype done = 0;
    while (done < previous.size()) {
        const ssize_t n = ::pwrite(
            fd, previous.constData() + done, size_t(previous.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
    if (::ftruncate(fd, off_t(previous.size())) == 0)
        (void)syncFileData(fd);
}

// Writes the game to path through a temporary file renamed over it only
// once everything is on disk, so that a failed save keeps the previous one.
// Where no temporary file can be made beside it (a directory that may not be
// written) but save.dat itself may be, it is written in place, as the phone
// did, and a failure midway writes the previous bytes back. Only a regular
// file, or a link to one, is replaced: a FIFO, a device or anything else
// under the name is left as it is.
bool writeGameFile(const QString& path, const SavedGame& game)
{
    QByteArray previous;
    switch (writeTarget(path, true)) {
    case WriteTarget::Missing:
        break;
    case WriteTarget::Regular:
        // A load reads no more than this either.
        if (!readRegularFile(path, savedGameSize, &previous))
            previous.clear();
        break;
    case WriteTarget::Other:
        return false;
    }

    // Unbuffered, and every step checked: a buffered QSaveFile whose flush
    // fails (a full disk, a file-size limit) still commits the short file,
    // and its commit ignores a failed sync.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    // QSaveFile refuses an existing file that may not be written (read-only,
    // a directory) as the plain open would, so that one is left alone too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const bool inPlace = isSameFile(file.handle(), path);
    if (!writeSavedGame(file, game) || !file.flush() || file.error() != QFileDevice::NoError
        || !syncToDisk(file)) {
        if (inPlace)
            restoreInPlace(file.handle(), previous);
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
    // Only the bytes a game needs are read, and only from a regular file: a
    // FIFO or a device under the name would hang or flood the load.
    SavedGame game;
    QByteArray bytes;
    if (readRegularFile(savedGamePath(), savedGameSize, &bytes) && decodeSavedGame(bytes, game)) {
        restoreGameState(game);
        // The date and time come from the file: shown as text, never markup.
        box->setText(QStringLiteral("<h3>Game Loaded!</h3><br>State on:\n%1")
                         .arg(game.savedAt.toString().toHtmlEscaped()));
        box->setIconPixmap(resourceIcon("Dialog_Complete"));
        update();
    } else {
        box->setText(QStringLiteral("<h3>Load Error!</h3><br>Cannot find save.dat file."));
        box->setIconPixmap(resourceIcon("Dialog_Error"));
    }

    box->exec();
    delete box;
}
