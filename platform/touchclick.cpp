// The touch-screen click, played through QSoundEffect.
#include "touchclick.h"

#include <QSoundEffect>

TouchClick::TouchClick(QObject* parent)
    : QObject(parent)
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
    if (effect)
        return;
    // Qt Multimedia looks for the audio output here, not at start-up: a
    // missing one costs nothing before the window is up, and is no error.
    effect = new QSoundEffect(this);
    effect->setSource(source());
}

bool TouchClick::loaded() const
{
    return effect != nullptr;
}

void TouchClick::play()
{
    load();
    // A click still sounding is cut off and started again, as a tap on a
    // real key would.
    effect->stop();
    effect->play();
}
