// SPDX-License-Identifier: MIT
// The PulseAudio client library and its GLib main loop, opened at run time
// (dlopen) when a sound is first wanted: a machine without them still runs
// the program, silently, and the start never pays for loading them.
//
// The library's own GLib main loop attaches to GLib's default context,
// which Qt's event loop runs on the main thread when Qt is built with GLib
// (as Debian's is): the client then runs in the same loop as everything
// else, with no thread of its own and no lock, and is called back only when
// its socket is ready or one of its timers is due.
#ifndef MORVANE_SOUND_PULSELIBRARY_H
#define MORVANE_SOUND_PULSELIBRARY_H

#include <pulse/context.h>
#include <pulse/glib-mainloop.h>
#include <pulse/scache.h>
#include <pulse/stream.h>

// The few calls that the sound makes, looked up once in the libraries.
struct PulseLibrary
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
    decltype(&pa_glib_mainloop_new) mainloopNew;
    decltype(&pa_glib_mainloop_get_api) mainloopApi;
    decltype(&pa_glib_mainloop_free) mainloopFree;
    decltype(&g_main_context_default) defaultContext;
};

// Whether Qt's event loop on this thread runs GLib's default context, where
// the library's main loop attaches: not with a Qt built without GLib, with
// QT_NO_GLIB set, or on another thread, where nothing would dispatch the
// library's events.
bool glibEventLoopHere();

// The libraries, or null when this machine lacks one of them. Opened once
// and kept.
const PulseLibrary* pulseLibrary();

#endif
