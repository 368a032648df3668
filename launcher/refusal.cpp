#include "launcher/refusal.h"

namespace launcher {

const char* const CallerRefusalLine =
    "\r\nvexline: the door cannot start now; the sysop has been told why.\r\n";

namespace {

// A descriptor a caller can be on: a terminal or a socket.
bool CallersKind(const std::string& target) {
    return target.rfind("socket:", 0) == 0 || target.rfind("/dev/pts/", 0) == 0 ||
           target.rfind("/dev/tty", 0) == 0;
}

} // namespace

int CallerLine(bool stdio, const DropResult* drop, const Settings* settings,
               const Descriptors& descriptors) {
    const bool known = drop && drop->commRead;
    if (known && drop->facts.comm == CommType::Local) return -1;
    if (stdio) return 1;
    if (!known) return -1;
    const DropFacts& f = drop->facts;
    if (f.format == DropFormat::Door32) {
        if (f.handle >= 0 && descriptors.IsOpen(f.handle)) return f.handle;
        // A handle the launcher cannot use: a host that gives the caller
        // the standard streams writes -1 there.
        return CallersKind(descriptors.Target(1)) ? 1 : -1;
    }
    if (!settings) return -1;
    const std::string& link = settings->doorsysLink;
    if (link == "stdio") return 1;
    if (link.rfind("fd:", 0) == 0 && link.size() > 3 && link.size() <= 12 &&
        link.find_first_not_of("0123456789", 3) == std::string::npos) {
        const int fd = std::stoi(link.substr(3));
        return descriptors.IsOpen(fd) ? fd : -1;
    }
    return -1; // a device the launcher has not opened
}

void Refuse(const std::string& reason, int callerFd, const Descriptors& descriptors,
            Reporting& report, const std::string& details) {
    const std::string text = "vexline-launch: " + reason;
    report.SystemLog(text);
    const bool errorIsCaller =
        callerFd >= 0 && (callerFd == 2 || descriptors.SameFile(2, callerFd));
    if (!errorIsCaller) report.StandardError(text + "\n" + details);
    if (callerFd >= 0) {
        report.Write(callerFd, CallerRefusalLine);
        report.Pause(CallerRefusalPauseMs);
    }
}

} // namespace launcher
