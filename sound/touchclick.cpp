// SPDX-License-Identifier: MIT
// The touch-screen click through the sound server (see touchclick.h).
#include "touchclick.h"

#include "pulselibrary.h"

#include <QFile>
#include <QtEndian>

namespace {

// One name for every copy of the game: a new upload replaces the old one,
// so the server's cache holds the click once.
const char* const sampleName = "morvane-touch-click";

// The samples and their format, from a canonical PCM file ("fmt " and then
// "data"); an empty result when the file is not one.
QByteArray samplesOf(const QByteArray& wave, pa_sample_spec* format)
{
    const int fmt = wave.indexOf("fmt ");
    const int data = wave.indexOf("data");
    if (!wave.startsWith("RIFF") || fmt < 0 || data < fmt || wave.size() < data + 8
        || wave.size() < fmt + 24)
        return QByteArray();
    const auto* p = reinterpret_cast<const uchar*>(wave.constData());
    if (qFromLittleEndian<quint16>(p + fmt + 8) != 1
        || qFromLittleEndian<quint16>(p + fmt + 22) != 16)
        return QByteArray();
    format->format = PA_SAMPLE_S16LE;
    format->channels = quint8(qFromLittleEndian<quint16>(p + fmt + 10));
    format->rate = qFromLittleEndian<quint32>(p + fmt + 12);
    return wave.mid(data + 8, int(qFromLittleEndian<quint32>(p + data + 4)));
}

} // namespace

TouchClick::TouchClick(QObject* parent)
    : QObject(parent)
    , loop(nullptr)
    , context(nullptr)
    , upload(nullptr)
    , unanswered(0)
    , current(Idle)
{
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, &TouchClick::giveUp);
}

// Every context goes before the main loop that it runs on.
TouchClick::~TouchClick()
{
    drop();
    freeRetired();
    if (loop)
        pulseLibrary()->mainloopFree(loop);
}

QByteArray TouchClick::waveFile()
{
    QFile f(QStringLiteral(":/sounds/click.wav"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TouchClick::connectToServer()
{
    if (current == Connecting || current == Ready || current == Unavailable)
        return;
    if (lastTry.isValid() && lastTry.elapsed() < retryMs)
        return;
    // Checked first: with another event loop the libraries are never loaded.
    const PulseLibrary* pa = glibEventLoopHere() ? pulseLibrary() : nullptr;
    if (!pa) {
        setState(Unavailable);
        return;
    }
    lastTry.start();
    if (!loop)
        loop = pa->mainloopNew(pa->defaultContext());
    context = loop ? pa->contextNew(pa->mainloopApi(loop), "Morvane") : nullptr;
    if (!context) {
        setState(Failed);
        return;
    }
    pa->contextSetStateCallback(context, &TouchClick::contextChanged, this);
    deadline.start(timeoutMs);
    setState(Connecting);
    // Never start a server of our own: the player's session has one or not.
    if (pa->contextConnect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        giveUp();
}

void TouchClick::contextChanged(pa_context* context, void* self)
{
    auto* click = static_cast<TouchClick*>(self);
    const PulseLibrary* pa = pulseLibrary();
    switch (pa->contextGetState(context)) {
    case PA_CONTEXT_READY: {
        pa_sample_spec format {};
        click->pcm = samplesOf(waveFile(), &format);
        if (!click->pcm.isEmpty())
            click->upload = pa->streamNew(context, sampleName, &format, nullptr);
        if (!click->upload) {
            click->giveUp();
            break;
        }
        pa->streamSetStateCallback(click->upload, &TouchClick::streamChanged, click);
        if (pa->streamConnectUpload(click->upload, size_t(click->pcm.size())) < 0)
            click->giveUp();
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        click->giveUp();
        break;
    default:
        break;
    }
}

void TouchClick::streamChanged(pa_stream* stream, void* self)
{
    auto* click = static_cast<TouchClick*>(self);
    const PulseLibrary* pa = pulseLibrary();
    switch (pa->streamGetState(stream)) {
    case PA_STREAM_READY:
        if (pa->streamWrite(stream, click->pcm.constData(), size_t(click->pcm.size()), nullptr, 0,
                PA_SEEK_RELATIVE)
                < 0
            || pa->streamFinishUpload(stream) < 0)
            click->giveUp();
        break;
    case PA_STREAM_TERMINATED:
        // The upload is finished: the sample is in the cache.
        pa->streamSetStateCallback(stream, nullptr, nullptr);
        pa->streamUnref(stream);
        click->upload = nullptr;
        click->deadline.stop();
        click->setState(Ready);
        if (click->pendingPress.isValid() && click->pendingPress.elapsed() <= lateMs)
            click->sendPlay();
        click->pendingPress.invalidate();
        break;
    case PA_STREAM_FAILED:
        click->giveUp();
        break;
    default:
        break;
    }
}

void TouchClick::play()
{
    if (current == Ready) {
        sendPlay();
        return;
    }
    pendingPress.start();
    connectToServer();
}

void TouchClick::sendPlay()
{
    const PulseLibrary* pa = pulseLibrary();
    pa_operation* op = pa->contextPlaySample(
        context, sampleName, nullptr, PA_VOLUME_NORM, &TouchClick::playAnswered, this);
    if (!op) {
        giveUp();
        return;
    }
    pa->operationUnref(op);
    // A server that takes plays and never answers them has stalled.
    if (unanswered++ == 0)
        deadline.start(timeoutMs);
}

void TouchClick::playAnswered(pa_context* context, int, void* self)
{
    auto* click = static_cast<TouchClick*>(self);
    if (context != click->context)
        return; // a connection given up since
    if (--click->unanswered == 0)
        click->deadline.stop();
    else
        click->deadline.start(timeoutMs);
}

// Lets the connection go, without waiting for the server. From inside one of
// the library's callbacks the library is still using it, so it is freed from
// the event loop; no callback of it reaches the click after this.
void TouchClick::drop()
{
    deadline.stop();
    unanswered = 0;
    if (!context && !upload)
        return;
    const PulseLibrary* pa = pulseLibrary();
    if (upload)
        pa->streamSetStateCallback(upload, nullptr, nullptr);
    if (context)
        pa->contextSetStateCallback(context, nullptr, nullptr);
    retired.push_back({ context, upload });
    context = nullptr;
    upload = nullptr;
    QMetaObject::invokeMethod(this, &TouchClick::freeRetired, Qt::QueuedConnection);
}

void TouchClick::freeRetired()
{
    // With nothing to free the library is not asked for: a click that never
    // connected, a keyboard player's, never loads it, at its end either.
    if (retired.empty())
        return;
    const PulseLibrary* pa = pulseLibrary();
    for (const Retired& r : retired) {
        if (r.upload)
            pa->streamUnref(r.upload);
        if (r.context) {
            pa->contextDisconnect(r.context);
            pa->contextUnref(r.context);
        }
    }
    retired.clear();
}

void TouchClick::giveUp()
{
    drop();
    lastTry.start();
    pendingPress.invalidate();
    setState(Failed);
}

void TouchClick::setState(State state)
{
    if (state == current)
        return;
    current = state;
    emit stateChanged(state);
}
