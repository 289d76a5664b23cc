// The terminal's modes and the signals that end or stop the program.
//
// The console takes the terminal when it starts: raw mode on standard input
// when that is a terminal, and handlers for the ending signals. However the
// program then ends, normally or by one of those signals, the terminal gets
// its modes back, keys typed ahead are thrown away and, when standard output
// is a terminal, the restore sequence puts its scroll region and cursor back.
// Ctrl-Z hands the terminal to the shell while the program is stopped. Only
// one console takes the terminal at a time.
#ifndef PLATFORM_TERMINAL_SIGNALS_H_
#define PLATFORM_TERMINAL_SIGNALS_H_

#include <cstddef>

namespace platform {

// Scroll region the whole screen, cursor visible, cursor below the program's screen.
// CAN first: a signal may cut an escape sequence short, and CAN cancels it.
constexpr char kRestoreSequence[] = "\x18\x1b[r\x1b[?25h\x1b[25;1H\r\n";

// Takes the terminal; `output_terminal`: standard output is a terminal,
// which gets kRestoreSequence when it is given back and whose changes of
// size are watched. Returns whether standard input is a terminal, now in
// raw mode: keys without echo, Ctrl-C still interrupts, Ctrl-S and Ctrl-Q
// still hold and release output.
bool TakeTerminal(bool output_terminal);
// Gives the terminal back (idempotent) and removes the handlers.
void GiveBackTerminal();
// Whether the program was continued after a stop since the last call; the
// terminal is in raw mode again then, and its screen must be drawn again.
bool TakeResumed();

// A descriptor that becomes readable when the terminal on standard output
// changes its size (-1 when it is not watched), for poll.
int ResizeDescriptor();
// Whether the size changed since the last call.
bool TakeResized();

// Writes all of `bytes` to standard output, waiting while it is full, also
// in a signal handler. Returns 0, or the errno of the write that failed.
int WriteToOutput(const char* bytes, std::size_t size);
// The size of the terminal on standard output; false when it is none.
bool OutputTerminalSize(int& columns, int& rows);

}  // namespace platform

#endif  // PLATFORM_TERMINAL_SIGNALS_H_
