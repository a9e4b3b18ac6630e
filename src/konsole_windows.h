// The program's only calls into the console's configuration and into other
// processes. konsole_windows.cpp holds the Windows calls; konsole_posix.cpp is
// the stand-in with which the program is built, run and tested on POSIX
// systems.
#pragma once

#include <string_view>

// Windows: switches the console's output code page to UTF-8 (65001); the input
// code page stays, the result is not looked at. While standard output is a
// console, std::cout then writes through WriteConsoleW, line by line (and on
// every flush), since some consoles garble UTF-8 bytes even under code page
// 65001; pipes and files keep getting the bytes.
// POSIX: no code page to switch; SIGPIPE is ignored, so that a closed standard
// output fails silently instead of ending the process before its exit code.
void konsoleVorbereiten();

// Shows the folder (UTF-8 path) in the file manager and returns at once: no
// wait, no result, every failure ignored. The opener is looked up along the
// absolute entries of PATH only, never in the current folder.
// Windows: "explorer" with the folder as its one argument, in quotes where it
// holds a blank, a tab or a quote, as Windows programs read their arguments.
// POSIX: "xdg-open" with the folder as its one argument,
// started directly (no shell), its standard streams on /dev/null, in a process
// group of its own. From the first call on, children of this process that end
// are reaped by the system (SA_NOCLDWAIT), so the opener leaves no zombie; a
// caller that waits for children of its own must not call this.
void ordnerZeigen(std::string_view ordner);
