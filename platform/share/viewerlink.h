// The viewer's side of the console share; the door's side is
// consoleshare.h, the messages are shareproto.h. A viewer finds the run
// directory, connects to one door's socket, says Hello (asking for the
// status alone, or to attach), waits for the door's first answer and then
// exchanges frames with it.
//
// A viewer talks only to a door of its own user (root: to any door) and
// passes its terminal along with an attaching Hello only to a door of its
// own user, for the child programs that door runs for this viewer's keys.
// A descriptor the door passes back is closed: a viewer keeps none.
#pragma once
#include "platform/share/shareproto.h"

#include <string>
#include <string_view>
#include <sys/types.h>

namespace pc {

// The run directory as a viewer finds it.
enum class ViewerRunDir {
    Missing,   // not there: no door has run yet
    Trusted,   // this user's private directory (root trusts any)
    Untrusted, // anything else; why says what
};
// The user this viewer runs as.
uid_t EffectiveUser();

// owner gets the user whose doors may answer there.
ViewerRunDir FindViewerRunDir(const std::string& dir, std::string& why, uid_t& owner);

enum class ViewerOpen {
    Open,     // connected to a door of this user, Hello sent
    NoDoor,   // nothing answers on the socket
    Denied,   // this user may not connect to the socket
    NotOurs,  // the socket is not a door of the run directory's owner
    NoAnswer, // the Hello could not be sent
};

enum class ViewerWait {
    Frame,   // a whole frame came
    Closed,  // the door closed the connection, or it failed
    Timeout, // no whole frame within the time
};

// One viewer's connection to one door.
class ViewerLink {
  public:
    ViewerLink() = default;
    ~ViewerLink() { Close(); }
    ViewerLink(const ViewerLink&) = delete;
    ViewerLink& operator=(const ViewerLink&) = delete;

    // Connects to the door's socket at path and says Hello: attach asks for
    // the screen (the terminal on standard input passed along to a door of
    // this user), else for the status alone. The door must run as owner, the
    // run directory's owner. Anything but Open leaves the link closed.
    ViewerOpen Open(const std::string& path, bool attach, uid_t owner);
    // The terminal went along with the Hello: only then may the door's
    // child programs have it.
    bool PassedTerminal() const { return passedTerminal_; }
    // Waits up to ms for the door's next whole frame.
    ViewerWait Next(int ms, share::Message& message);
    // Reads what has arrived, without waiting; false when the door has
    // closed the connection or it failed.
    bool Receive();
    // Takes the next whole frame of what was received; false when none is
    // there yet.
    bool Take(share::Message& message);
    bool Send(share::Frame type, std::string_view payload = {});
    // The connection, for the idle wait; -1 when closed.
    int Descriptor() const { return fd_; }
    void Close();

  private:
    int fd_ = -1;
    bool passedTerminal_ = false;
    std::string in_;
};

} // namespace pc
