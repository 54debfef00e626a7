// The signals that end the program (hangup, interrupt, quit, terminate) and the terminal state
// their handler puts back before the program goes.
#pragma once
#include <termios.h>

namespace tk {

// Installs the one handler for SIGHUP, SIGINT, SIGQUIT and SIGTERM. Called once at start, before
// the terminal backend exists: ncurses installs handlers of its own only for signals still at
// their default then, and those would end the program without putting the terminal back.
// The handler puts back the registered terminal, removes the temporary files of writes still in
// progress and ends the program with status 128 + the signal's number. The body work file stays:
// a session that did not end in order keeps it for the next start.
void InstallEndSignals();

// While the terminal backend owns the terminal it registers the modes it found there and the
// descriptor they belong to; mouse says whether the backend switched mouse reporting on.
void RegisterTerminalRestore(int fd, const termios& modes, bool mouse) noexcept;
// The terminal is no longer the backend's (handed to an outside program, or given back).
void ClearTerminalRestore() noexcept;

}  // namespace tk
