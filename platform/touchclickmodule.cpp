// SPDX-License-Identifier: MIT
// The touch click's module: a QSoundEffect reading the click, made on demand
// by the program once its window is up (see touchclick.h).
#include <QSoundEffect>
#include <QString>
#include <QUrl>

extern "C" Q_DECL_EXPORT QObject* morvaneMakeTouchClick(QObject* parent, const char* source)
{
    // Qt Multimedia looks for the audio output here: a missing one is no
    // error, the effect just stays silent.
    auto* effect = new QSoundEffect(parent);
    effect->setSource(QUrl(QString::fromUtf8(source)));
    return effect;
}
