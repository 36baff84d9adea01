#pragma once

// How the broadcast path joins the rest of the program: at start-up, before the worker threads
// run, worker thread 5 learns the makers of the broadcast subscription window (kind 24), the
// broadcast relay (kind 61) and the ticker relay (kind 58); the window creators learn the
// hidden views that host the index store (kind 15) and the inquiry store (kind 16) in their
// worker threads; and the subscription window and the store windows get what they read of the
// application data.
void InstallBroadcastWindows();
