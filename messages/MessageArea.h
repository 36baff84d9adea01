#pragma once

// How the message area joins the rest of the program: at start-up, before the worker threads
// run, the window creators learn the classes of the message windows (kind 4), the full message
// window (kind 10) and the message server (kind 19), and worker thread 3 the maker of the
// interactive reply relay (kind 27), which it makes with the message server's formatter when the
// server's creator asks for it, and the maker of the Configure Alerts dialog (request 21).
void InstallMessageArea();
