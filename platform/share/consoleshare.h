// The door's console, shared with viewers on the same machine.
//
// While a caller is inside, the door listens on a Unix socket of its own
// (sharesocket.h names it). A viewer that connects is let in only when it
// runs as the door's user or as root (its credentials are checked before a
// byte is sent; a refusal is written to refused.log in the run directory
// and to syslog). An attached viewer gets the local screen, the visible
// page of video memory and the cursor, first whole and then as changes
// (shareproto.h), and may send keys, which go into the BIOS keyboard
// buffer as keys of the local keyboard do. Several viewers may watch; one
// has the keyboard: the first to send a key while nobody has it, or the one
// that takes it (Frame::Take). Keys of the others are refused with a
// notice for their status rows.
//
// Costs: the listening socket waits in the idle wait's poll with the other
// descriptors, so with nobody attached a tick costs nothing. With viewers
// attached the page is compared with the one they have whenever the idle
// wait is about to block and, during long output, at the display's frame
// rate (SetPageWatcher in display.h).
//
// The socket is removed at every end of the program (an exit procedure); a
// socket left by a door that was killed is replaced at the next start.
#pragma once
#include <string>
#include <string_view>
#include <sys/types.h>

namespace pc {

// What a viewer's list of nodes shows for this door.
struct ShareStatus {
    std::string caller;
    int minutesLeft = 0;
    std::string activity;
};
using ShareStatusSource = ShareStatus (*)();

struct ShareSettings {
    std::string dir;         // empty: ShareRunDir()
    uid_t sysop = uid_t(-1); // who may attach besides root; -1: this process's user
};

// Starts listening for node. False, with the reason, when the node name is
// not usable, the run directory is not private, or another running door
// holds the node's socket.
bool StartConsoleShare(std::string_view node, ShareStatusSource status,
                       const ShareSettings& settings = {}, std::string* why = nullptr);
// Tells the viewers the door is ending (reason: how, such as "exit code 1"), closes every
// connection and removes the socket. Runs by itself at the end of the program.
void StopConsoleShare(std::string_view reason = {});
bool ConsoleShareRunning();
std::string ConsoleSharePath();
int ViewersAttached();

// Child programs. When the last key the door took came from the viewer with
// the keyboard, the child runs on that viewer's terminal:
// ViewerTerminalForChild has the viewer give its terminal up and returns its
// descriptor (-1: the key was not a viewer's, or the viewer has no terminal
// or does not answer). ChildOnViewerEnded gives the terminal back.
int ViewerTerminalForChild();
void ChildOnViewerEnded();

} // namespace pc
