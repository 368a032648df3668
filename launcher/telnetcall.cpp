#include "launcher/telnetcall.h"

#include "kit/state/exitinfofile.h"
#include "kit/state/textroutines.h"
#include "launcher/hostos.h"
#include "launcher/refusal.h"
#include "launcher/rundoor.h"
#include "launcher/settings.h"
#include "launcher/telnetnode.h"
#include "launcher/textfile.h"
#include "platform/files/wholefile.h"
#include "platform/share/sharesocket.h"
#include "records/configra.h"
#include "records/doorfiles.h"
#include "tools/nodefiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace launcher {

namespace {

namespace fs = std::filesystem;

constexpr int CannotServe = 20;
// The most telnet callers at once.
constexpr int MostNodes = 250;
// The caller has this long for each key of the handle, this long for the
// handle in all, and this many tries.
constexpr int HandleKeyWaitMs = 60000;
constexpr int HandleWaitMs = 180000;
constexpr int HandleTries = 3;

int64_t Now() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// A lock held for the call, given up (and its file removed) at the end.
struct HeldLock {
    int fd = LockBusy;
    std::string path;
    void Release() {
        GiveUpLock(fd, path, true);
        fd = LockBusy;
    }
};

// The handle as part of a file name: the bytes of its comparable form in
// hexadecimal, so that handles compared as equal share one lock.
std::string HandleKey(const std::string& handle) {
    static const char* digits = "0123456789ABCDEF";
    std::string key;
    for (char c : ComparableName(handle)) {
        const uint8_t u = static_cast<uint8_t>(c);
        key += digits[u >> 4];
        key += digits[u & 15];
    }
    return key;
}

bool ReadWall(const std::string& path, liner::LinerStoreRecord& wall) {
    wall = liner::LinerStoreRecord{};
    return pc::ReadWholeFile(ExistingCase(path), &wall, sizeof wall);
}

int64_t ReadStamp(const std::string& path) {
    std::string text, reason;
    if (!ReadTextFile(path, text, reason)) return 0;
    const std::string t = Trimmed(SplitLines(text).empty() ? "" : SplitLines(text)[0]);
    if (t.empty() || t.size() > 18 || t.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoll(t);
}

class Call {
  public:
    Call(const Arguments& args, const std::string& installedDoor)
        : args_(args), installedDoor_(installedDoor) {}
    int Run();

  private:
    int Refused(const std::string& reason) {
        link_.Close();
        Refuse("telnet node: " + reason, 1, ProcessDescriptors(), ProcessReporting());
        return CannotServe;
    }
    // A caller the node does not take: told why on the line.
    int Goodbye(const std::string& text) {
        link_.Send("\r\n" + text + "\r\n");
        link_.Close();
        return 0;
    }
    bool ReadTemplate(std::string& why);
    int TakeNode();
    bool TakeSource(std::string& tellCaller);
    int AskHandle(std::string& handle);
    bool Prepare(std::string& error);
    void Finish();
    void SweepStamps();

    const Arguments& args_;
    const std::string installedDoor_;
    Settings settings_;
    std::string door_, template_, state_, nodeDir_;
    std::string dorinfo_;
    kit::ExitInfoRecord exitInfo_;
    HandleRules rules_;
    CallerLink link_;
    int node_ = 0;
    int nodeLock_ = LockBusy;
    std::string source_;
    HeldLock sourceLock_, handleLock_;
    std::string handle_;
    liner::LinerStoreRecord wallBefore_;
};

bool Call::ReadTemplate(std::string& why) {
    template_ = fs::absolute(args_.telnetTemplate).lexically_normal().string();
    std::string reason;
    const std::string dorinfo = ExistingCase(template_ + "/DORINFO1.DEF");
    if (!ReadTextFile(dorinfo, dorinfo_, reason)) {
        why = "the template " + template_ + " holds no DORINFO1.DEF that can be read (" + reason +
              "); make it with vexline-mknode TEMPLATE --ra . --port COM1";
        return false;
    }
    if (!kit::ReadExitInfoFile(ExistingCase(template_ + "/EXITINFO.BBS"), exitInfo_, reason)) {
        why = "the template's EXITINFO.BBS: " + reason;
        return false;
    }
    liner::ConfigRaRecord ra;
    const std::string configRa = ExistingCase(template_ + "/CONFIG.RA");
    if (!pc::ReadWholeFile(configRa, &ra, sizeof ra)) {
        why = "the template " + template_ +
              " holds no CONFIG.RA that can be read; make it with vexline-mknode TEMPLATE --ra . "
              "--port COM1";
        return false;
    }
    rules_ = RulesFor(settings_, TemplateSysops(dorinfo_, ra.Sysop.str()));
    return true;
}

int Call::TakeNode() {
    for (int n = 1; n <= MostNodes; ++n) {
        const int fd = TakeLock(state_ + "/node" + std::to_string(n) + ".lock");
        if (fd == LockFailed) return LockFailed;
        if (fd >= 0) {
            nodeLock_ = fd;
            return n;
        }
    }
    return LockBusy;
}

bool Call::TakeSource(std::string& tellCaller) {
    const char* remote = std::getenv("REMOTE_ADDR");
    const char* socat = std::getenv("SOCAT_PEERADDR");
    source_ = SourceKey(CallerAddress(PeerAddress(0), remote, socat));
    if (settings_.lineIntervalMinutes <= 0) return true;
    sourceLock_.path = state_ + "/source-" + source_ + ".lock";
    sourceLock_.fd = TakeLock(sourceLock_.path);
    if (sourceLock_.fd < 0) {
        tellCaller = "Another call from your address is on line now; one at a time, please.";
        return false;
    }
    const int wait = MinutesToWait(ReadStamp(state_ + "/source-" + source_ + ".last"), Now(),
                                   settings_.lineIntervalMinutes);
    if (wait > 0) {
        tellCaller = "One line per address in " + std::to_string(settings_.lineIntervalMinutes) +
                     " minutes, and yours is on the wall.\r\nPlease call again in " +
                     std::to_string(wait) + (wait == 1 ? " minute." : " minutes.");
        sourceLock_.Release();
        return false;
    }
    return true;
}

// -1 with the handle taken; otherwise the call ends, with this exit code.
int Call::AskHandle(std::string& handle) {
    HandleEntry entry;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(HandleWaitMs);
    for (int tries = 0; tries < HandleTries; ++tries) {
        link_.Send("\r\nYour handle on the wall (" + std::to_string(HandleShortest) + " to " +
                   std::to_string(HandleLongest) + " characters): ");
        entry.Clear();
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) return Goodbye("No handle in three minutes: goodbye.");
            const int key = link_.Next(static_cast<int>(std::min<int64_t>(left, HandleKeyWaitMs)));
            if (key == CallerLink::TimedOut)
                return Goodbye(left <= HandleKeyWaitMs ? "No handle in three minutes: goodbye."
                                                       : "No key for a minute: goodbye.");
            if (key < 0) return 0; // hung up, or the call is ended
            std::string echo;
            const bool done = entry.Feed(static_cast<uint8_t>(key), echo);
            link_.Send(echo);
            if (done) break;
        }
        std::string why = HandleRefusal(entry.Text(), rules_);
        if (why.empty()) {
            handleLock_.path = state_ + "/handle-" + HandleKey(entry.Text()) + ".lock";
            handleLock_.fd = TakeLock(handleLock_.path);
            if (handleLock_.fd >= 0) {
                handle = CleanHandle(entry.Text());
                return -1;
            }
            why = "That handle is on line on another node now; please choose another.";
        }
        link_.Send(why + "\r\n");
    }
    return Goodbye("No handle was taken: goodbye.");
}

bool Call::Prepare(std::string& error) {
    std::error_code ec;
    fs::copy(template_, nodeDir_,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) {
        error = "cannot copy the template " + template_ + " to " + nodeDir_ + ": " + ec.message();
        return false;
    }
    // The caller's handle as name and handle, in the files the door reads.
    const std::string dorinfo = DorinfoWithName(dorinfo_, handle_);
    kit::ExitInfoRecord info = exitInfo_;
    SetCallerName(info, handle_);
    const std::string dorinfoPath = ExistingCase(nodeDir_ + "/DORINFO1.DEF");
    const std::string exitInfoPath = ExistingCase(nodeDir_ + "/EXITINFO.BBS");
    if (!pc::ReplaceWholeFile(dorinfoPath, dorinfo.data(), dorinfo.size()) ||
        !pc::ReplaceWholeFile(exitInfoPath, &info, sizeof info)) {
        error = "cannot write the node's files in " + nodeDir_;
        return false;
    }
    return true;
}

void Call::SweepStamps() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(state_, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("source-", 0) != 0 || name.size() < 12 ||
            name.compare(name.size() - 5, 5, ".last") != 0)
            continue;
        const std::string key = name.substr(7, name.size() - 12);
        if (key == source_) continue;
        HeldLock other{TakeLock(state_ + "/source-" + key + ".lock"),
                       state_ + "/source-" + key + ".lock"};
        if (other.fd < 0) continue; // that address is on line
        if (MinutesToWait(ReadStamp(entry.path().string()), Now(), settings_.lineIntervalMinutes) ==
            0)
            fs::remove(entry.path(), ec);
        other.Release();
    }
}

void Call::Finish() {
    if (settings_.lineIntervalMinutes > 0 && sourceLock_.fd >= 0) {
        liner::LinerStoreRecord after;
        const std::string wall =
            fs::path(door_).parent_path().string() + "/" + liner::StoreFileName;
        if (ReadWall(wall, after) && LineAdded(wallBefore_, after, handle_)) {
            const std::string stamp = std::to_string(Now()) + "\n";
            pc::ReplaceWholeFile(state_ + "/source-" + source_ + ".last", stamp.data(),
                                 stamp.size());
        }
        SweepStamps();
    }
    std::error_code ec;
    if (!nodeDir_.empty()) fs::remove_all(nodeDir_, ec);
    handleLock_.Release();
    sourceLock_.Release();
}

int Call::Run() {
    std::string error;
    door_ = FindDoor(args_.door, OwnDirectory(), installedDoor_, error);
    if (door_.empty()) return Refused(error);
    const SettingsResult setting = LoadSettings(args_.settingsFile, door_, true);
    if (!setting.ok) return Refused(setting.error);
    settings_ = setting.settings;
    if (!ReadTemplate(error)) return Refused(error);
    state_ = pc::ShareRunDir();
    if (!PrivateDirectory(state_, error)) return Refused(error);
    state_ += "/telnet";
    if (!PrivateDirectory(state_, error)) return Refused(error);

    CatchEndSignals();
    const char* utf8Env = std::getenv("VEX_TELNET_UTF8");
    const bool utf8 = settings_.utf8 || (utf8Env && std::string(utf8Env) == "1");
    if (!link_.Open(utf8, error)) return Refused("the caller's line: " + error);

    node_ = TakeNode();
    if (node_ == LockFailed) return Refused("cannot lock a node number in " + state_);
    if (node_ == LockBusy)
        return Goodbye("All " + std::to_string(MostNodes) + " nodes are busy; please call again.");
    link_.Send("\r\nvexline one-liner wall, node " + std::to_string(node_) + "\r\n");

    std::string why;
    if (!TakeSource(why)) {
        std::string oneLine = why;
        for (size_t at; (at = oneLine.find("\r\n")) != std::string::npos;)
            oneLine.replace(at, 2, " ");
        std::fprintf(stderr, "vexline-launch: telnet node %d: %s refused: %s\n", node_,
                     source_.c_str(), oneLine.c_str());
        return Goodbye(why);
    }
    if (const int end = AskHandle(handle_); end >= 0) {
        sourceLock_.Release();
        return end;
    }
    link_.Send("\r\nWelcome, " + handle_ + ".\r\n");
    link_.Close();
    if (EndSignal()) {
        handleLock_.Release();
        sourceLock_.Release();
        return 0;
    }

    const char* runtime = std::getenv("RUNTIME_DIRECTORY");
    const char* tmp = std::getenv("TMPDIR");
    const std::string parent = runtime && *runtime ? runtime : tmp && *tmp ? tmp : "/tmp";
    nodeDir_ = NewDirectory(parent, "vexline-node" + std::to_string(node_) + ".", error);
    if (nodeDir_.empty()) {
        handleLock_.Release();
        sourceLock_.Release();
        return Refused(error);
    }
    ReadWall(fs::path(door_).parent_path().string() + "/" + liner::StoreFileName, wallBefore_);
    const std::string fossil = std::string("COM1=stdio,telnet") + (utf8 ? ",utf8" : "") + ";*=none";
    const DoorCommand command =
        DoorCommandFor(door_, node_, {}, ProcessEnvironment(), nodeDir_, fossil, nodeDir_);
    Supervision supervision;
    supervision.prepare = [this](std::string& e) { return Prepare(e); };
    supervision.finish = [this] { Finish(); };
    const int code = SuperviseDoor(command, supervision, error);
    if (code < 0) {
        Refuse("telnet node: " + error, -1, ProcessDescriptors(), ProcessReporting());
        return CannotServe;
    }
    return code;
}

} // namespace

int RunTelnetCall(const Arguments& args, const std::string& installedDoor) {
    Call call(args, installedDoor);
    return call.Run();
}

} // namespace launcher
