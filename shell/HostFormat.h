#pragma once

// The host-format flag: set at logon when the system-information reply marks header byte 8 with
// a non-blank character, cleared when the byte is a blank. A host that sets it lays out some
// replies (the liquidity schedule's) its newer way. Written by the sign-on handler's thread, read
// on the GUI thread.
namespace HostFormat {

bool IsSet();
void Set(bool set);

} // namespace HostFormat
