// SPDX-License-Identifier: MIT
// The touch-screen click: the module's sound effect, loaded and played.
#include "touchclick.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace {

using MakeEffect = QObject* (*)(QObject* parent, const char* source);

QStringList moduleCandidates()
{
    const QString name = QStringLiteral("morvane_touchclick.so");
    // Beside the executable, as the build leaves it; else where it is
    // installed. Never a path from outside (the environment, the working
    // directory): whatever lies there would run inside the game.
    QStringList paths { QDir(QCoreApplication::applicationDirPath()).filePath(name) };
#ifdef MORVANE_TOUCHCLICK_INSTALLED
    paths << QStringLiteral(MORVANE_TOUCHCLICK_INSTALLED);
#endif
    return paths;
}

} // namespace

TouchClick::TouchClick(QObject* parent)
    : QObject(parent)
    , tried(false)
    , effect(nullptr)
{
}

TouchClick::~TouchClick() = default;

QUrl TouchClick::source()
{
    return QUrl(QStringLiteral("qrc:/sounds/click.wav"));
}

void TouchClick::load()
{
    if (tried)
        return;
    tried = true;
    for (const QString& path : moduleCandidates()) {
        if (!QFileInfo(path).isFile())
            continue;
        // Never unloaded: the effect's code must outlive the effect.
        QLibrary module(path);
        const auto make = reinterpret_cast<MakeEffect>(module.resolve("morvaneMakeTouchClick"));
        if (make) {
            effect = make(this, source().toString().toUtf8().constData());
            return;
        }
    }
}

bool TouchClick::loaded() const
{
    return tried;
}

void TouchClick::play()
{
    load();
    if (!effect)
        return;
    // A click still sounding is cut off and started again, as a second tap
    // on a real key would. Both are slots of QSoundEffect.
    QMetaObject::invokeMethod(effect, "stop");
    QMetaObject::invokeMethod(effect, "play");
}
