// SPDX-License-Identifier: MIT
// The client library and its GLib main loop, opened at run time (see
// pulselibrary.h).
#include "pulselibrary.h"

#include "symbols.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

bool glibEventLoopHere()
{
    // Qt's GLib dispatchers (also those of its window-system plugins) derive
    // from this one, which runs the default context on the main thread and a
    // context of its own on any other.
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const QCoreApplication* app = QCoreApplication::instance();
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib") && app
        && QThread::currentThread() == app->thread();
}

const PulseLibrary* pulseLibrary()
{
    static const PulseLibrary* const table = []() -> const PulseLibrary* {
        // The game has no console: the library's own diagnostics (a shared
        // memory pool it cannot make, a server that breaks the protocol) go
        // to the system log, unless the user has chosen where with one of its
        // variables.
        const bool logAsked = qEnvironmentVariableIsSet("PULSE_LOG_SYSLOG")
            || qEnvironmentVariableIsSet("PULSE_LOG_JOURNAL");
        if (!logAsked)
            qputenv("PULSE_LOG_SYSLOG", "1");
        void* pulse = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!pulse)
            return nullptr;
        // It links the client library and GLib, which Qt has loaded already.
        void* loop = dlopen("libpulse-mainloop-glib.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!loop)
            return nullptr;
        static PulseLibrary p;
        const bool all = findSymbol(pulse, "pa_context_new", &p.contextNew)
            && findSymbol(pulse, "pa_context_set_state_callback", &p.contextSetStateCallback)
            && findSymbol(pulse, "pa_context_get_state", &p.contextGetState)
            && findSymbol(pulse, "pa_context_connect", &p.contextConnect)
            && findSymbol(pulse, "pa_context_disconnect", &p.contextDisconnect)
            && findSymbol(pulse, "pa_context_unref", &p.contextUnref)
            && findSymbol(pulse, "pa_context_play_sample", &p.contextPlaySample)
            && findSymbol(pulse, "pa_operation_unref", &p.operationUnref)
            && findSymbol(pulse, "pa_stream_new", &p.streamNew)
            && findSymbol(pulse, "pa_stream_set_state_callback", &p.streamSetStateCallback)
            && findSymbol(pulse, "pa_stream_get_state", &p.streamGetState)
            && findSymbol(pulse, "pa_stream_connect_upload", &p.streamConnectUpload)
            && findSymbol(pulse, "pa_stream_write", &p.streamWrite)
            && findSymbol(pulse, "pa_stream_finish_upload", &p.streamFinishUpload)
            && findSymbol(pulse, "pa_stream_unref", &p.streamUnref)
            && findSymbol(loop, "pa_glib_mainloop_new", &p.mainloopNew)
            && findSymbol(loop, "pa_glib_mainloop_get_api", &p.mainloopApi)
            && findSymbol(loop, "pa_glib_mainloop_free", &p.mainloopFree)
            && findSymbol(loop, "g_main_context_default", &p.defaultContext);
        return all ? &p : nullptr;
    }();
    return table;
}
