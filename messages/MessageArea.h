#pragma once

// How the message area joins the rest of the program.

// The maker by which worker thread 3 makes the interactive reply relay (1260, kind 27) with
// the message server's formatter; at start-up, before the worker threads run.
void InstallMessageArea();

// Makes what a logon needs of the message area, each when no window of its kind exists yet:
// the two message windows (kind 4) at the foot of the main frame, the hidden message server
// (kind 19) and, in worker thread 3, the reply relay (kind 27); then refreshes both message
// windows. GUI thread.
void CreateMessageArea();
