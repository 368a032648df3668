#include "platform/share/consoleshare.h"

#include "platform/display/display.h"
#include "platform/pc/bios.h"
#include "platform/pc/idle.h"
#include "platform/pc/pcmem.h"
#include "platform/runtime/runtime.h"
#include "platform/share/shareproto.h"
#include "platform/share/sharesocket.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

namespace pc {

namespace {

using share::Frame;

constexpr uint16_t CtrlC = 0x2E03;
constexpr size_t MaxTypeAhead = 64;
constexpr size_t MaxQueued = 1 << 20; // a viewer this far behind is dropped
constexpr int ChildReadyMs = 3000;
constexpr int GoodbyeMs = 500;

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Viewer {
    int fd = -1;
    uid_t uid = 0;
    pid_t pid = 0;
    std::string in, out;
    bool attached = false;
    bool closing = false; // drop once out is written
    bool dead = false;
    bool childReady = false;
    int terminal = -1; // the viewer's terminal, passed along with its Hello
};

share::Page CurrentPage() {
    share::Page p;
    VideoState v = CurrentVideo();
    if (uint32_t(v.pageOffset) + sizeof p.cells <= 0x10000)
        std::memcpy(p.cells, &PcMem[Linear(v.segment, v.pageOffset)], sizeof p.cells);
    p.cursorShown =
        v.cursorVisible && v.cursorRow < share::PageRows && v.cursorCol < share::PageCols;
    p.cursorRow = p.cursorShown ? v.cursorRow : 0;
    p.cursorCol = p.cursorShown ? v.cursorCol : 0;
    return p;
}

class Share : public IdleClient {
  public:
    std::string node, dir, path;
    pid_t owner = 0; // the door's process (not a child forked from it)
    ShareStatusSource status = nullptr;
    uid_t sysop = 0;
    int listenFd = -1;
    ino_t inode = 0;
    std::vector<std::unique_ptr<Viewer>> viewers;
    share::Page sent; // what every attached viewer has
    Viewer* holder = nullptr;
    Viewer* childViewer = nullptr;
    std::deque<uint16_t> typeAhead;
    uint64_t holderMark = ~uint64_t(0); // BiosKeysPushed() after the holder's last key

    int Attached() const {
        int n = 0;
        for (auto& v : viewers) n += v->attached && !v->dead;
        return n;
    }

    void Want(std::vector<pollfd>& fds) override {
        // Called just before the idle wait blocks: the viewers get what
        // changed since they were last brought up to date.
        Flush();
        Drain();
        fds.push_back({listenFd, POLLIN, 0});
        for (auto& v : viewers)
            fds.push_back({v->fd, short(POLLIN | (v->out.empty() ? 0 : POLLOUT)), 0});
    }

    void Ready(const pollfd* fds, size_t count) override {
        if (count == 0) return;
        if (fds[0].revents & POLLIN) Accept();
        for (size_t i = 1; i < count && i - 1 < viewers.size(); ++i) {
            Viewer& v = *viewers[i - 1];
            if (fds[i].revents & POLLOUT) Write(v);
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) Read(v);
        }
        Sweep();
    }

    bool Pending() override { return Drain() > 0; }

    // --- connections -----------------------------------------------------------

    void Accept() {
        for (;;) {
            int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;
            auto v = std::make_unique<Viewer>();
            v->fd = fd;
            bool known = SharePeer(fd, v->uid, v->pid);
            if (!known || (v->uid != sysop && v->uid != 0)) {
                LogRefusal(known, v->uid, v->pid);
                close(fd);
                continue;
            }
            viewers.push_back(std::move(v));
        }
    }

    // Refusals are written to refused.log and the system log at most
    // RefusalsPerMinute a minute; the rest of a minute's are counted, and
    // the next line written says how many were left out.
    static constexpr int RefusalsPerMinute = 10;
    int64_t refusalMinute = -1;
    int refusalsThisMinute = 0;
    int refusalsLeftOut = 0;

    void LogRefusal(bool known, uid_t uid, pid_t pid) {
        const int64_t minute = NowMs() / 60000;
        if (minute != refusalMinute) {
            refusalMinute = minute;
            refusalsThisMinute = 0;
        }
        if (++refusalsThisMinute > RefusalsPerMinute) {
            ++refusalsLeftOut;
            return;
        }
        char line[240];
        std::time_t now = std::time(nullptr);
        char when[32];
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
        char who[64];
        if (known)
            std::snprintf(who, sizeof who, "uid %u, pid %d", unsigned(uid), int(pid));
        else
            std::snprintf(who, sizeof who, "unknown peer");
        char more[64] = "";
        if (refusalsLeftOut > 0)
            std::snprintf(more, sizeof more, " (and %d refused before, not logged)",
                          refusalsLeftOut);
        refusalsLeftOut = 0;
        std::snprintf(line, sizeof line, "%s node %s: viewer refused: %s%s\n", when, node.c_str(),
                      who, more);
        int fd = open((dir + "/refused.log").c_str(),
                      O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ssize_t w = write(fd, line, std::strlen(line));
            (void)w;
            close(fd);
        }
        syslog(LOG_AUTHPRIV | LOG_WARNING, "vexline %s", line + std::strlen(when) + 1);
    }

    void Read(Viewer& v) {
        if (v.dead) return;
        int fd = -1;
        ssize_t n = ReceiveShare(v.fd, v.in, 4096, fd);
        if (fd >= 0) {
            if (v.terminal < 0 && isatty(fd))
                v.terminal = fd;
            else
                close(fd);
        }
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            Drop(v);
            return;
        }
        share::Message m;
        while (!v.dead && share::TakeFrame(v.in, m)) Handle(v, m);
    }

    void Write(Viewer& v) {
        while (!v.dead && !v.out.empty()) {
            ssize_t n = send(v.fd, v.out.data(), v.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                v.out.erase(0, size_t(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                Drop(v);
                return;
            }
        }
        if (v.out.size() > MaxQueued) Drop(v);
        if (v.closing && v.out.empty()) Drop(v);
    }

    void Send(Viewer& v, Frame type, std::string_view payload = {}) {
        if (v.dead) return;
        share::AppendFrame(v.out, type, payload);
        Write(v);
    }

    void Drop(Viewer& v) {
        if (v.dead) return;
        v.dead = true;
        if (holder == &v) holder = nullptr;
        if (childViewer == &v) childViewer = nullptr;
        if (v.terminal >= 0) close(v.terminal);
        close(v.fd);
        v.terminal = v.fd = -1;
    }

    void Sweep() {
        std::erase_if(viewers, [](const std::unique_ptr<Viewer>& v) { return v->dead; });
        SetPageWatcher(Attached() ? FlushHook : nullptr);
    }

    // --- frames from a viewer -----------------------------------------------------

    void Handle(Viewer& v, const share::Message& m) {
        switch (m.type) {
        case Frame::Hello:
            if (!m.payload.empty() && m.payload[0] == 1)
                Attach(v);
            else
                SendStatus(v);
            break;
        case Frame::Key:
            if (v.attached && m.payload.size() == 2)
                Key(v, uint16_t(uint8_t(m.payload[0]) | uint8_t(m.payload[1]) << 8));
            break;
        case Frame::Take:
            if (v.attached) GiveKeyboard(v);
            break;
        case Frame::ChildReady: v.childReady = true; break;
        default: break; // frames of a later viewer are ignored
        }
    }

    void SendStatus(Viewer& v) {
        ShareStatus s = status ? status() : ShareStatus{};
        Send(v, Frame::Status,
             share::JoinTexts({node, s.caller, std::to_string(s.minutesLeft), s.activity}));
        v.closing = true;
        Write(v);
    }

    void Attach(Viewer& v) {
        if (v.attached) return;
        if (Attached() == 0)
            sent = CurrentPage();
        else
            Flush();
        v.attached = true;
        Send(v, Frame::Page, share::EncodePage(sent));
        Send(v, Frame::Keyboard, std::string(1, holder == &v ? '\1' : '\0'));
        SetPageWatcher(FlushHook);
    }

    void GiveKeyboard(Viewer& v) {
        if (holder == &v) return;
        if (holder) Send(*holder, Frame::Keyboard, std::string(1, '\0'));
        holder = &v;
        Send(v, Frame::Keyboard, std::string(1, '\1'));
    }

    void Key(Viewer& v, uint16_t key) {
        if (!holder) GiveKeyboard(v);
        if (holder != &v) {
            Send(v, Frame::Notice,
                 share::JoinTexts({"Read-only: another viewer has the keyboard; key refused.",
                                   "Alt-K takes the keyboard, Ctrl-] detaches."}));
            return;
        }
        if (key == CtrlC) {
            RaiseBreak();
            return;
        }
        if (typeAhead.size() < MaxTypeAhead)
            typeAhead.push_back(key);
        else
            Bell();
        Drain();
    }

    // Keys waiting here go into the BIOS buffer as room appears.
    int Drain() {
        int pushed = 0;
        while (!typeAhead.empty() && BiosKeysRoom()) {
            PushBiosKey(typeAhead.front());
            typeAhead.pop_front();
            holderMark = BiosKeysPushed();
            ++pushed;
        }
        return pushed;
    }

    // --- the screen ---------------------------------------------------------------

    void Flush() {
        if (Attached() == 0) return;
        share::Page now = CurrentPage();
        std::string changes = share::EncodeChanges(sent, now);
        if (changes.empty()) return;
        sent = now;
        for (auto& v : viewers)
            if (v->attached) Send(*v, Frame::Changes, changes);
    }

    static void FlushHook();

    // --- ending -----------------------------------------------------------------

    void Goodbye(std::string_view reason) {
        int64_t deadline = NowMs() + GoodbyeMs;
        for (auto& v : viewers) {
            if (v->dead) continue;
            if (v->attached) {
                Flush();
                share::AppendFrame(v->out, Frame::DoorEnds, reason);
            }
            while (!v->dead && !v->out.empty() && NowMs() < deadline) {
                Write(*v);
                if (v->dead || v->out.empty()) break;
                pollfd p{v->fd, POLLOUT, 0};
                poll(&p, 1, int(std::max<int64_t>(1, deadline - NowMs())));
            }
            Drop(*v);
        }
        viewers.clear();
    }
};

Share* theShare = nullptr;
ExitProcType savedExit = nullptr;

void Share::FlushHook() {
    if (theShare) theShare->Flush();
}

// The viewers are told the door's exit code once it is final: the exit
// procedures that run after this one (the door's exit report, a hang-up)
// may still change it, so the share goes last.
void StopWithFinalCode() {
    char reason[80];
    std::snprintf(reason, sizeof reason, "exit code %d", ExitCode & 0xFF);
    StopConsoleShare(reason);
}

void ShareExit() {
    ExitProc = savedExit;
    SetFinalExitStep(StopWithFinalCode);
}

void StopAtExit() {
    StopConsoleShare("");
}

// A socket at path that a running door answers on.
bool Answers(const std::string& path) {
    int fd = ConnectShare(path);
    if (fd < 0) return false;
    close(fd);
    return true;
}

int Listen(const std::string& path, ino_t& inode, std::string& why) {
    // Bound under a temporary name and renamed into place, so that the name
    // never stands for anything but a whole, listening socket.
    std::string temp = path + "." + std::to_string(getpid());
    sockaddr_un addr{};
    if (path.size() + 12 >= sizeof addr.sun_path) {
        why = "the socket's path is too long: " + path;
        return -1;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, temp.c_str(), temp.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    unlink(temp.c_str());
    mode_t old = umask(077);
    bool bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    umask(old);
    struct stat st {};
    if (!bound || chmod(temp.c_str(), 0600) != 0 || listen(fd, 8) != 0 ||
        stat(temp.c_str(), &st) != 0 || rename(temp.c_str(), path.c_str()) != 0) {
        why = "cannot listen on " + path + ": " + std::strerror(errno);
        unlink(temp.c_str());
        close(fd);
        return -1;
    }
    inode = st.st_ino;
    return fd;
}

} // namespace

bool StartConsoleShare(std::string_view node, ShareStatusSource status,
                       const ShareSettings& settings, std::string* why) {
    std::string reason;
    auto fail = [&](std::string r) {
        if (why) *why = std::move(r);
        return false;
    };
    if (theShare) return fail("the console is shared already");
    if (!ShareNodeNameValid(node)) return fail("the node name cannot name a socket");
    std::string dir = settings.dir.empty() ? ShareRunDir() : settings.dir;
    if (!PrepareShareRunDir(dir, reason)) return fail(reason);
    std::string path = ShareSocketPath(dir, node);
    if (Answers(path)) return fail("another door is running on node " + std::string(node));
    ino_t inode = 0;
    int fd = Listen(path, inode, reason);
    if (fd < 0) return fail(reason);

    theShare = new Share;
    theShare->node = node;
    theShare->dir = dir;
    theShare->path = path;
    theShare->status = status;
    theShare->sysop = settings.sysop == uid_t(-1) ? geteuid() : settings.sysop;
    theShare->listenFd = fd;
    theShare->owner = getpid();
    theShare->inode = inode;
    RegisterIdleClient(theShare);
    savedExit = ExitProc;
    ExitProc = ShareExit;
    static bool atexitDone = false;
    if (!atexitDone) std::atexit(StopAtExit);
    atexitDone = true;
    return true;
}

void StopConsoleShare(std::string_view reason) {
    if (!theShare) return;
    Share* s = theShare;
    theShare = nullptr;
    if (ExitProc == ShareExit) ExitProc = savedExit;
    UnregisterIdleClient(s);
    SetPageWatcher(nullptr);
    if (getpid() != s->owner) return; // a forked child: the socket is the door's
    s->Goodbye(reason);
    close(s->listenFd);
    // Removed only while it is still this door's socket.
    struct stat st {};
    if (lstat(s->path.c_str(), &st) == 0 && st.st_ino == s->inode) unlink(s->path.c_str());
    delete s;
}

bool ConsoleShareRunning() {
    return theShare != nullptr;
}

std::string ConsoleSharePath() {
    return theShare ? theShare->path : std::string();
}

int ViewersAttached() {
    return theShare ? theShare->Attached() : 0;
}

int ViewerTerminalForChild() {
    if (!theShare || !theShare->holder || theShare->holder->terminal < 0) return -1;
    if (BiosKeysPushed() != theShare->holderMark) return -1; // the last key was not the viewer's
    Viewer& v = *theShare->holder;
    v.childReady = false;
    theShare->Flush();
    theShare->Send(v, Frame::ChildBegins);
    int64_t deadline = NowMs() + ChildReadyMs;
    while (!v.dead && !v.childReady && NowMs() < deadline) {
        pollfd p{v.fd, short(POLLIN | (v.out.empty() ? 0 : POLLOUT)), 0};
        if (poll(&p, 1, int(std::max<int64_t>(1, deadline - NowMs()))) <= 0) continue;
        if (p.revents & POLLOUT) theShare->Write(v);
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) theShare->Read(v);
    }
    if (v.dead || !v.childReady) {
        theShare->Sweep();
        return -1;
    }
    theShare->childViewer = &v;
    return v.terminal;
}

void ChildOnViewerEnded() {
    if (!theShare || !theShare->childViewer) return;
    theShare->Send(*theShare->childViewer, Frame::ChildEnds);
    theShare->childViewer = nullptr;
}

} // namespace pc
