// The signals that end the program (hangup, interrupt, quit, terminate) and the terminal state
// their handler puts back before the program goes.
#pragma once
#include <sys/types.h>
#include <termios.h>

namespace tk {

// Installs the one handler for SIGHUP, SIGINT, SIGQUIT and SIGTERM. Called once at start, before
// the terminal backend exists: ncurses installs handlers of its own only for signals still at
// their default then, and those would end the program without putting the terminal back.
// An outside program running when the signal comes is passed the signal first (its whole process
// group), given a few seconds to end and then killed, so that nothing is left holding the
// terminal. The handler then puts back the registered terminal, removes the temporary files of writes still in
// progress and ends the program with status 128 + the signal's number. The body work file stays:
// a session that did not end in order keeps it for the next start.
void InstallEndSignals();

// While the terminal backend owns the terminal it registers the modes it found there and the
// descriptor they belong to; mouse says whether the backend switched mouse reporting on.
void RegisterTerminalRestore(int fd, const termios& modes, bool mouse) noexcept;
// The terminal is no longer the backend's (given back at the end).
void ClearTerminalRestore() noexcept;

// While an outside program runs: its process group (it leads it) and the terminal descriptor
// whose foreground it was given, or -1 when it was not given the terminal.
void RegisterOutsideProgram(pid_t group, int terminalFd) noexcept;
void ClearOutsideProgram() noexcept;

}  // namespace tk
