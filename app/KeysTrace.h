#pragma once

// Where the keyboard is, for the road test that types through a real X server, to which the main
// frame and every window inside it are one window. With ZOVA_KEYS_TRACE naming a file, the
// program appends to it a line "keys <window> <control>" each time the keyboard moves to
// another control, and "shown <window>" or "hidden <window>" as a window inside the main frame,
// or one of its own, shows or hides; the fields are apart by tabs. <window> is the class of the
// view of a window inside the main frame, the title of a window of its own (its class when it has
// none), "main" for the main frame outside its windows and "none" while the program has no
// keyboard; <control> is the class of the control with the keyboard. Without the variable
// nothing is written.
void InstallKeysTrace();
