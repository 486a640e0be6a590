// SPDX-License-Identifier: MIT
// The touch-screen click through the sound server (see touchclick.h).
#include "touchclick.h"

#include "pulseloop.h"

#include <QFile>
#include <QtEndian>

#include <pulse/context.h>
#include <pulse/scache.h>
#include <pulse/stream.h>

#include <dlfcn.h>

namespace {

// The few calls of the client library that the click makes, looked up once
// in the library opened at run time.
struct Pulse
{
    decltype(&pa_context_new) contextNew;
    decltype(&pa_context_set_state_callback) contextSetStateCallback;
    decltype(&pa_context_get_state) contextGetState;
    decltype(&pa_context_connect) contextConnect;
    decltype(&pa_context_disconnect) contextDisconnect;
    decltype(&pa_context_unref) contextUnref;
    decltype(&pa_context_play_sample) contextPlaySample;
    decltype(&pa_operation_unref) operationUnref;
    decltype(&pa_stream_new) streamNew;
    decltype(&pa_stream_set_state_callback) streamSetStateCallback;
    decltype(&pa_stream_get_state) streamGetState;
    decltype(&pa_stream_connect_upload) streamConnectUpload;
    decltype(&pa_stream_write) streamWrite;
    decltype(&pa_stream_finish_upload) streamFinishUpload;
    decltype(&pa_stream_unref) streamUnref;
};

template <typename F> bool find(void* library, const char* name, F* function)
{
    *function = reinterpret_cast<F>(dlsym(library, name));
    return *function != nullptr;
}

// The library, or null when this machine has none; opened once and kept.
const Pulse* pulse()
{
    static const Pulse* const table = []() -> const Pulse* {
        // The game has no console: the library's own diagnostics (a shared
        // memory pool it cannot make, a server that breaks the protocol) go
        // to the system log, unless the user has chosen where with one of its
        // variables.
        const bool logAsked = qEnvironmentVariableIsSet("PULSE_LOG_SYSLOG")
            || qEnvironmentVariableIsSet("PULSE_LOG_JOURNAL");
        if (!logAsked)
            qputenv("PULSE_LOG_SYSLOG", "1");
        void* library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
        static Pulse p;
        const bool all = find(library, "pa_context_new", &p.contextNew)
            && find(library, "pa_context_set_state_callback", &p.contextSetStateCallback)
            && find(library, "pa_context_get_state", &p.contextGetState)
            && find(library, "pa_context_connect", &p.contextConnect)
            && find(library, "pa_context_disconnect", &p.contextDisconnect)
            && find(library, "pa_context_unref", &p.contextUnref)
            && find(library, "pa_context_play_sample", &p.contextPlaySample)
            && find(library, "pa_operation_unref", &p.operationUnref)
            && find(library, "pa_stream_new", &p.streamNew)
            && find(library, "pa_stream_set_state_callback", &p.streamSetStateCallback)
            && find(library, "pa_stream_get_state", &p.streamGetState)
            && find(library, "pa_stream_connect_upload", &p.streamConnectUpload)
            && find(library, "pa_stream_write", &p.streamWrite)
            && find(library, "pa_stream_finish_upload", &p.streamFinishUpload)
            && find(library, "pa_stream_unref", &p.streamUnref);
        return all ? &p : nullptr;
    }();
    return table;
}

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
    , loop(new PulseLoop(this))
    , context(nullptr)
    , upload(nullptr)
    , unanswered(0)
    , current(Idle)
{
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, &TouchClick::giveUp);
}

TouchClick::~TouchClick()
{
    drop();
    freeRetired();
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
    if (lastTry.isValid() && lastTry.elapsed() < 1000)
        return;
    const Pulse* pa = pulse();
    if (!pa) {
        setState(Unavailable);
        return;
    }
    lastTry.start();
    context = pa->contextNew(loop->api(), "Morvane");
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
    const Pulse* pa = pulse();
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
    const Pulse* pa = pulse();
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
    const Pulse* pa = pulse();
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
    const Pulse* pa = pulse();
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
    const Pulse* pa = pulse();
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
