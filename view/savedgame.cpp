// SPDX-License-Identifier: MIT
// Saving and loading the game: the one saved game, save.dat in the
// application directory (byte format in savedgameformat.h).
#include "widget.h"

#include "appdirectory.h"
#include "atomicsave.h"
#include "messagebox.h"
#include "regularfile.h"
#include "savedgameformat.h"

namespace {

QString savedGamePath()
{
    return QStringLiteral("%1/save.dat").arg(appDirectory());
}

// A failed save, or one killed midway, keeps the previous game whole. Where
// no temporary file can be made beside save.dat but save.dat itself may be
// written, it is written in place, as the phone did. Only a regular file, or
// a link to one (a player may keep the save elsewhere), is replaced.
bool writeGameFile(const QString& path, const SavedGame& game)
{
    SaveRules rules;
    rules.followLink = true;
    rules.inPlaceFallback = true;
    return saveAtomically(
        path, [&game](QIODevice& file) { return writeSavedGame(file, game); }, rules);
}

} // namespace

void Widget::save()
{
    reportOutcome(this, QStringLiteral("OK"), [] {
        const SavedGame game = recordGameState(QDateTime::currentDateTime());
        if (writeGameFile(savedGamePath(), game))
            return Outcome { QStringLiteral("<h3>Game Saved!</h3><br>State on:\n%1")
                                 .arg(game.savedAt.toString()),
                resourceIcon("Dialog_Complete") };
        return Outcome { QStringLiteral("<h3>Save Error!</h3><br>Cannot create save.dat file."),
            resourceIcon("Dialog_Error") };
    });
}

void Widget::load()
{
    reportOutcome(this, QStringLiteral("OK"), [this] {
        // Every value is read before any is stored: a file too short to hold
        // a game is refused as a missing one is, and the game stays as it
        // was. Only the bytes a game needs are read, and only from a regular
        // file: a FIFO or a device under the name would hang or flood the
        // load.
        SavedGame game;
        QByteArray bytes;
        if (!readRegularFile(savedGamePath(), savedGameSize, &bytes)
            || !decodeSavedGame(bytes, game))
            return Outcome { QStringLiteral("<h3>Load Error!</h3><br>Cannot find save.dat file."),
                resourceIcon("Dialog_Error") };
        restoreGameState(game);
        update();
        // The date and time come from the file: shown as text, never markup.
        return Outcome { QStringLiteral("<h3>Game Loaded!</h3><br>State on:\n%1")
                             .arg(game.savedAt.toString().toHtmlEscaped()),
            resourceIcon("Dialog_Complete") };
    });
}
