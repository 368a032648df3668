// The Linux side of the console share (consoleshare.h) that the door and the
// viewer program have in common: where the sockets live, and the socket
// calls they both make.
//
// Every running door's socket is <run directory>/node<N>.sock, N the door's
// node parameter. The run directory is VEX_RUN_DIR when set, else the
// package's /run/vexline when it is there, else the directory run/ beside
// the program (the door directory, where the door and vexview are installed
// together). Other local users can make none of them first. It belongs to
// the user the doors run as and nobody else may enter it.
#pragma once
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace pc {

constexpr const char* PackageRunDir = "/run/vexline";
std::string ShareRunDir();
// Makes the run directory (mode 0700) or checks the one that is there: a
// real directory of this user that nobody else may enter. False, with the
// reason, otherwise.
bool PrepareShareRunDir(const std::string& dir, std::string& why);

// For a viewer: the run directory is one it may trust with its keys and its
// terminal: its own user's and private, or for root one that no user but its
// owner may change. owner (when given) gets the directory's owner, the only
// user whose doors the viewer then talks to.
bool ShareRunDirTrusted(const std::string& dir, std::string& why, uid_t* owner = nullptr);

// A node name that may stand in a socket name: letters, digits, '-' and '_'
// (1 to 16 characters).
bool ShareNodeNameValid(std::string_view node);
std::string ShareSocketPath(const std::string& dir, std::string_view node);
// The nodes with a socket in dir, sorted (numbers by value).
std::vector<std::string> ShareNodesIn(const std::string& dir);

// Connects to a door's socket; -1 with errno set when it cannot.
int ConnectShare(const std::string& path);
// Sends all of bytes (blocking), with descriptor fd passed along when fd >= 0.
bool SendShare(int sock, std::string_view bytes, int fd = -1);
// Reads what is there (up to max bytes) into out; a descriptor passed along
// comes back in fd (close-on-exec), else fd stays -1. Returns the bytes
// read, 0 at the end of the connection, -1 on an error (errno).
ssize_t ReceiveShare(int sock, std::string& out, size_t max, int& fd);
// The user and process at the other end of a connected Unix socket.
bool SharePeer(int sock, uid_t& uid, pid_t& pid);

} // namespace pc
