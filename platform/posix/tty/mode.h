// The mode of the user's tty and the way back to it: the one raw setting,
// and the one restore, which is safe inside a signal handler. The session,
// the final key wait and the signal thread all go through here, so every
// way out of the program hands the tty back alike.
#pragma once

#include <cstddef>

namespace platform::posix {

// Puts standard input's tty in raw mode: every key as it is pressed, no
// echo, no signal keys (Ctrl+C is a key for the host), no flow control, CR
// stays CR. The mode it had is kept the first time; every restore puts that
// one back. False when standard input is no tty.
bool enter_raw_mode();
// Puts the kept mode back, after the output written so far has gone out.
void leave_raw_mode();
// While the program is stopped: the kept mode is back, and resume_raw_mode
// puts raw mode on again if it was on. Resuming after a stop that paused
// nothing (SIGSTOP) sets raw mode anew all the same, in case the tty's mode
// was changed meanwhile.
void pause_raw_mode();
void resume_raw_mode();

// What the tty must be sent before its mode is restored when the program
// ends abruptly (the session's closing sequences). Armed bytes are written
// at most once; longer ones are cut.
void arm_leaving_bytes(const char* bytes, std::size_t count);
void disarm_leaving_bytes();

// Hands the tty back as far as a signal handler may: writes the armed
// bytes, then puts the kept mode back. Any thread, any context.
void hand_back_tty();

// Hands the tty back, then ends the process by the signal's own default
// action (its exit status and core dump as if nothing had caught it).
[[noreturn]] void end_by_signal(int signal_number);

} // namespace platform::posix
