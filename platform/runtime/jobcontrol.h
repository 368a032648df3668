// A child program on a terminal gets the terminal as a shell would give it:
// its own process group, made the terminal's foreground group, so the
// child's shell has job control and Ctrl-C, Ctrl-Z reach the child alone.
// When the child has ended, the program takes the terminal back with the
// modes it had before.
#pragma once
#include <string>
#include <sys/types.h>
#include <termios.h>

namespace pc {

// In the child, before exec: a process group of its own, and the job
// control signals back at their defaults.
void JoinOwnProcessGroup();

// Whether fd is the program's controlling terminal with the program in its
// foreground: only such a terminal can be handed to a child.
bool CanHandOverTerminal(int fd);

// In the parent, from the fork until the child has ended, for a terminal
// that CanHandOverTerminal allowed (the child joined its own group).
class TerminalHandOver {
  public:
    TerminalHandOver(int fd, pid_t child);
    ~TerminalHandOver();
    TerminalHandOver(const TerminalHandOver&) = delete;
    TerminalHandOver& operator=(const TerminalHandOver&) = delete;

  private:
    int fd_ = -1;
    pid_t ownGroup_ = 0;
    bool haveModes_ = false;
    termios modes_{};
};

// A terminal that cannot be handed over (the sysop's terminal is not this
// program's controlling terminal: VEX_LOCAL_TTY, a viewer's terminal) gets
// a pseudo-terminal in between: the child runs on the pseudo-terminal as
// its controlling terminal, with job control, and the relay copies bytes
// both ways with the real terminal in raw mode, passing its size on.
class TerminalRelay {
  public:
    // Opens the pseudo-terminal for the real terminal fd; Active() tells
    // whether it is there.
    explicit TerminalRelay(int fd);
    ~TerminalRelay();
    TerminalRelay(const TerminalRelay&) = delete;
    TerminalRelay& operator=(const TerminalRelay&) = delete;

    bool Active() const { return master_ >= 0; }
    // In the child, its standard streams in place: a session of its own
    // with the pseudo-terminal as its controlling terminal, in place of each
    // standard stream that is the real terminal.
    void ChildSide() const;
    // In the parent once the child runs: the real terminal goes raw.
    void Start();
    // Copies what is there, waiting at most timeoutMs.
    void Pump(int timeoutMs);
    // The child has ended: what it wrote last reaches the real terminal.
    void Drain();

  private:
    int fd_ = -1;
    int master_ = -1;
    std::string slave_;
    bool haveModes_ = false;
    bool raw_ = false;
    termios modes_{};
};

} // namespace pc
