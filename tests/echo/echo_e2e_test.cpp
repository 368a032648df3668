// The inter-BBS wall through the real doors on the real engine: two BBSes
// on loopback, A (node 21:1/100) and B (node 21:1/200), each with the real
// tosser (crashmail), the real mailer (binkd, listening on 127.0.0.1 alone)
// and a real vexline door as its point (21:1/100.1, 21:1/200.1), the
// callers on sockets and their screens in libvterm.
//
//   1. A caller on A saves a line; A tosses; B polls A; B tosses; B's
//      vexline-wall import-ftn (as the mailer's exec hook runs it) takes it
//      in. A caller on B sees it on the wall with A's name and in the
//      history's pager with A's BBS name, and saves a line of their own.
//   2. B's line goes the other way and A's door takes it in at the start
//      of a call; A's own line never comes back to A.
//   3. The same packet tossed twice is a dupe to the tosser; the same
//      packet for B's door taken in twice shows its line once.
//   4. A's sysop removes A's line (vexline-wall remove); the retraction
//      travels, and the line is gone from B's wall for B's next caller.
//
// The time from the caller's saving Enter on A to the line on B's wall is
// printed against the time the poll and the tosses took in the same run
// (scripts/ftn-bench.sh gathers it over several runs). Exits 77 (skipped)
// when binkd or crashmail is missing.
#include "records/history.h"
#include "records/linerstore.h"
#include "tests/e2e/doorprocess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace doore2e;
namespace fs = std::filesystem;

constexpr const char* ArtMark = " vexline door suite ";
constexpr const char* PagerMark = "THE WALL'S HISTORY";

double NowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string OnPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::string dirs = std::string(path ? path : "") + ":/usr/sbin:/sbin";
    for (size_t at = 0; at <= dirs.size();) {
        const size_t colon = std::min(dirs.find(':', at), dirs.size());
        const std::string candidate = dirs.substr(at, colon - at) + "/" + tool;
        if (colon > at && access(candidate.c_str(), X_OK) == 0) return candidate;
        at = colon + 1;
    }
    return "";
}

// A loopback port nobody listens on now.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
        close(fd);
        return 0;
    }
    close(fd);
    return ntohs(a.sin_port);
}

bool Listening(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// Starts a program with the environment given and no other, its output
// appended to log.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& log) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, 0);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> argv, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

liner::LinerStoreRecord WallIn(const std::string& path) {
    liner::LinerStoreRecord s{};
    const std::string bytes = ReadFile(path);
    if (bytes.size() == sizeof s) std::memcpy(static_cast<void*>(&s), bytes.data(), sizeof s);
    return s;
}

// How many lines of the wall are the text, by the name.
int OnWall(const liner::LinerStoreRecord& wall, const std::string& name, const std::string& text) {
    int n = 0;
    for (int k = 0; k < liner::SlotCount; ++k)
        n += wall.Names[k].str() == name && wall.Lines[k].str() == text;
    return n;
}

std::vector<liner::HistoryEntry> HistoryIn(const std::string& path) {
    liner::HistoryFile history;
    if (!history.OpenToRead(path)) return {};
    return history.Read(1, history.Count());
}

bool ScreenHolds(const ScreenRows& s, const std::string& text) {
    for (int r = 1; r <= 25; ++r)
        if (RowText(s, r).find(text) != std::string::npos) return true;
    return false;
}
// The row that holds text, 0 when none does.
int RowWith(const ScreenRows& s, const std::string& text) {
    for (int r = 1; r <= 25; ++r)
        if (RowText(s, r).find(text) != std::string::npos) return r;
    return 0;
}

// One BBS: its door directory (a DoorSite of its own), the node of its
// caller, and the FTN side (tests/ftn/ftn_bbs.sh) in ftn/.
struct Bbs {
    std::string name; // "A" or "B"
    int node = 0;     // 100 or 200
    std::string caller;
    DoorSite site;
    std::string ftn, nodeDir;
    int port = 0;
    pid_t binkd = -1;

    Bbs(const std::string& n, int nodeNumber, const std::string& callerName)
        : name(n), node(nodeNumber), caller(callerName), ftn(site.Root() + "/ftn"),
          nodeDir(site.MakeNode("node1", {"--name", callerName})) {}
    ~Bbs() {
        if (binkd > 0) {
            kill(binkd, SIGTERM);
            Wait(binkd);
        }
    }
    std::string Address() const { return "21:1/" + std::to_string(node); }
    std::string Wall() const { return site.DoorDir() + "/vexline.dat"; }
    std::string History() const { return site.DoorDir() + "/vexline.hst"; }
    std::string Log() const { return ftn + "/tools.log"; }
    std::vector<std::string> Env() const {
        std::vector<std::string> env = site.Environment();
        env.push_back("PATH=/usr/bin:/bin:/usr/sbin:/sbin");
        return env;
    }
    // The net/node part of a BSO name: 0001 0064 for 1/100.
    static std::string BsoName(int node) {
        char b[9];
        std::snprintf(b, sizeof b, "%04x%04x", 1, node);
        return b;
    }
    // The directory where the tosser leaves the door's mail.
    std::string PointOutbound() const { return ftn + "/out/" + BsoName(node) + ".pnt"; }

    void WriteSettings() const {
        const std::string path = site.DoorDir() + "/vexline-ftn.txt";
        std::ofstream(path) << "address = " << Address() << ".1\n"
                            << "password = DOOR" << name << "\n"
                            << "bbs = " << name << " BBS\n"
                            << "area = FSX_DAT\n"
                            << "inbound = " << ftn << "/in\n"
                            << "pickup = " << ftn << "/out\n"
                            << "import-at-start = yes\n";
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    }

    int Run(const std::vector<std::string>& args, double* ms = nullptr) const {
        const double start = NowMs();
        const int code = Wait(Spawn(args, Env(), Log()));
        if (ms) *ms = NowMs() - start;
        return code;
    }
    int Toss(double* ms = nullptr) const {
        return Run({OnPath("crashmail"), "SETTINGS", ftn + "/crashmail.prefs", "TOSS"}, ms);
    }
    // Calls the other BBS once and ends when nothing is left.
    int Poll(const Bbs& other, double* ms = nullptr) const {
        return Run({OnPath("binkd"), "-p", "-q", "-P", other.Address(), ftn + "/binkd.conf"}, ms);
    }
    int Wall(const std::vector<std::string>& args, double* ms = nullptr) const {
        std::vector<std::string> all = {VEX_WALL_TOOL, "--dir", site.DoorDir()};
        all.insert(all.end(), args.begin(), args.end());
        return Run(all, ms);
    }
    // The door's packets waiting in the tosser's inbound.
    std::vector<std::string> InboundPackets() const {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(ftn + "/in", ec))
            if (e.path().extension() == ".pkt") found.push_back(e.path().string());
        return found;
    }
    // What the tosser left for a node in the outbound (or, with "pnt", in
    // a point directory of it): the files its flow files list and its
    // netmail packets.
    static std::vector<std::string> Waiting(const std::string& dir, const std::string& base) {
        std::vector<std::string> files;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            const std::string file = e.path().filename().string();
            if (file.rfind(base, 0) != 0 || file.size() != base.size() + 4) continue;
            const std::string ext = file.substr(base.size());
            if (ext.size() == 4 && ext[2] == 'l' && ext[3] == 'o') {
                std::ifstream flow(e.path());
                for (std::string line; std::getline(flow, line);) {
                    if (!line.empty() && (line[0] == '^' || line[0] == '#' || line[0] == '~'))
                        line.erase(0, 1);
                    if (!line.empty()) files.push_back(line);
                }
            } else if (ext.size() == 4 && ext[2] == 'u' && ext[3] == 't') {
                files.push_back(e.path().string());
            }
        }
        return files;
    }
    std::vector<std::string> WaitingFor(const Bbs& other) const {
        return Waiting(ftn + "/out", BsoName(other.node));
    }
    std::vector<std::string> WaitingForTheDoor() const {
        return Waiting(PointOutbound(), "00000001");
    }
    std::string Logs() const {
        std::string all;
        for (const char* f : {"/tools.log", "/binkd.log", "/crashmail.log"})
            all += "--- " + name + f + "\n" + ReadFile(ftn + f);
        all += "--- " + name + " door's debug log\n" + ReadFile(site.DoorDir() + "/DEBUG001.WKD");
        return all;
    }
};

std::string Msgid(const std::string& address, uint32_t serial) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", serial);
    return address + " " + hex;
}

bool AnyHolds(const std::vector<std::string>& files, const std::string& text) {
    for (const std::string& f : files)
        if (ReadFile(f).find(text) != std::string::npos) return true;
    return false;
}

// A call on a BBS's door, the caller on a socket.
struct Call {
    DoorRun run;
    Caller caller;
    explicit Call(const Bbs& bbs, const std::string& nodeDir = "")
        : run(StartDoor(bbs.site, nodeDir.empty() ? bbs.nodeDir : nodeDir)), caller(run.caller) {}
    ScreenRows Screen(size_t from = 0) const {
        return CallerScreen(caller.Received().substr(from));
    }
    bool MainScreen(int wallLines, size_t from = 0) {
        return caller.ReadUntilScreen(
            [wallLines](const ScreenRows& s) { return MainScreenDrawn(s, wallLines); }, 10000,
            from);
    }
    // Types a line signed with the name up to the save choice; the saving
    // Enter is the caller's to send.
    bool TypeLine(const std::string& text) {
        caller.Send("\r");
        if (!caller.ReadUntil("Sign with handle")) return false;
        caller.Send("\r");
        if (!caller.ReadUntil("Enter to save line")) return false;
        caller.Send(text + "\r");
        return caller.ReadUntil("Save the line");
    }
    // The history's pager (H), drawn; its screen.
    ScreenRows Pager() {
        const size_t mark = caller.Mark();
        caller.Send("h");
        EXPECT_TRUE(caller.ReadUntilAfter(mark, PagerMark));
        EXPECT_TRUE(caller.ReadUntilAfter(mark, "Esc"));
        return Screen(mark);
    }
    // Esc out of the pager: the main screen again.
    bool ClosePager(int wallLines) {
        const size_t mark = caller.Mark();
        caller.Send("\x1b");
        return MainScreen(wallLines, mark);
    }
    // Esc at the main screen: the door's exit code.
    int Leave() {
        caller.Send("\x1b");
        EXPECT_TRUE(caller.ReadToEnd());
        return WaitExit(run);
    }
};

struct Figures {
    double saveToWall = 0, packet = 0, tossA = 0, poll = 0, tossB = 0, import = 0;
};

class EchoE2e : public ::testing::Test {
  protected:
    Bbs a{"A", 100, "Ann Able"};
    Bbs b{"B", 200, "Bob Baker"};

    void SetUp() override {
        a.port = FreePort();
        b.port = FreePort();
        ASSERT_TRUE(a.port > 0 && b.port > 0 && a.port != b.port);
        for (Bbs* s : {&a, &b}) {
            const Bbs& other = s == &a ? b : a;
            ASSERT_EQ(s->Run({"/bin/bash", VEX_FTN_BBS, s->ftn, s->name, std::to_string(s->node),
                              std::to_string(other.node), std::to_string(s->port),
                              std::to_string(other.port)}),
                      0);
            s->WriteSettings();
            s->binkd = Spawn({OnPath("binkd"), "-s", "-q", s->ftn + "/binkd.conf"}, s->Env(),
                             s->ftn + "/binkd.out");
        }
        for (const Bbs* s : {&a, &b}) {
            bool up = false;
            for (int i = 0; i < 100 && !(up = Listening(s->port)); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ASSERT_TRUE(up) << "binkd of " << s->name << " does not listen\n" << s->Logs();
        }
    }
    void TearDown() override {
        if (HasFailure()) std::cout << a.Logs() << b.Logs();
    }
};

TEST_F(EchoE2e, ALineTravelsBothWaysIsShownOnceAndItsRetractionFollows) {
    // Ann's line has a change of colour (Up in the editor), a "|" with two
    // digits after it that is no colour code, and a CP437 letter.
    const std::string keysA = "Hello \x1b[A|07 fr\x82m the Alpha wall";
    const std::string lineA = "Hello |07 fr\x82m the Alpha wall",
                      lineB = "Greetings back from Beta";
    Figures f;

    // 1. Ann saves a line on A; it reaches B's wall.
    std::string packetA, msgidA, msgidB;
    std::vector<std::string> forDoorB;
    {
        Call ann(a);
        ASSERT_TRUE(ann.MainScreen(0));
        ASSERT_TRUE(ann.TypeLine(keysA));
        const double entered = NowMs();
        const size_t mark = ann.caller.Mark();
        ann.caller.Send("\r"); // the saving Enter
        std::vector<std::string> packets;
        while ((packets = a.InboundPackets()).empty() && NowMs() - entered < 5000)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        f.packet = NowMs() - entered;
        ASSERT_EQ(packets.size(), 1u) << "A's door wrote no packet for A's tosser";
        packetA = ReadFile(packets[0]);
        const auto saved = HistoryIn(a.History());
        ASSERT_EQ(saved.size(), 1u);
        msgidA = Msgid("21:1/100.1", saved[0].record.MsgSerial);
        ASSERT_NE(packetA.find("\x01MSGID: " + msgidA + "\r"), std::string::npos) << msgidA;
        ASSERT_EQ(a.Toss(&f.tossA), 0);
        ASSERT_FALSE(a.WaitingFor(b).empty()) << "A's tosser sent nothing on to B";
        EXPECT_FALSE(AnyHolds(a.WaitingForTheDoor(), msgidA)) << "A's line went back to A's door";
        ASSERT_EQ(b.Poll(a, &f.poll), 0);
        ASSERT_EQ(b.Toss(&f.tossB), 0);
        EXPECT_FALSE(AnyHolds(b.WaitingFor(a), msgidA)) << "B's tosser sent A's line back to A";
        ASSERT_TRUE(AnyHolds(b.WaitingForTheDoor(), msgidA)) << "nothing waits for B's door";
        // Kept for the replay below; not part of the figure.
        const double kept = NowMs();
        for (const std::string& file : b.WaitingForTheDoor()) forDoorB.push_back(ReadFile(file));
        const double keeping = NowMs() - kept;
        ASSERT_EQ(b.Wall({"import-ftn"}, &f.import), 0);
        f.saveToWall = NowMs() - entered - keeping;
        EXPECT_EQ(OnWall(WallIn(b.Wall()), "Ann Able", lineA), 1);
        EXPECT_EQ(OnWall(WallIn(a.Wall()), "Ann Able", lineA), 1);
        // The same colours, the same time and message serial on both.
        const auto mine = HistoryIn(a.History()), theirs = HistoryIn(b.History());
        ASSERT_EQ(mine.size(), 1u);
        ASSERT_EQ(theirs.size(), 1u);
        EXPECT_NE(mine[0].record.Colors[0], mine[0].record.Colors[5]) << "no change of colour";
        EXPECT_EQ(
            std::string(std::begin(theirs[0].record.Colors), std::end(theirs[0].record.Colors)),
            std::string(std::begin(mine[0].record.Colors), std::end(mine[0].record.Colors)));
        EXPECT_EQ(uint32_t{theirs[0].record.SavedUtc}, uint32_t{mine[0].record.SavedUtc});
        EXPECT_EQ(int16_t{theirs[0].record.UtcOffset}, int16_t{mine[0].record.UtcOffset});
        EXPECT_EQ(uint32_t{theirs[0].record.MsgSerial}, uint32_t{mine[0].record.MsgSerial});
        EXPECT_EQ(WallIn(b.Wall()).Colors[0].str(), WallIn(a.Wall()).Colors[0].str());
        EXPECT_TRUE(ann.MainScreen(1, mark));
        EXPECT_EQ(ann.Leave(), 0);
    }
    const double steps = f.tossA + f.poll + f.tossB;
    std::printf("FIGURE save_to_wall_ms=%.1f poll_and_tosses_ms=%.1f over_ms=%.1f "
                "door_packet_ms=%.1f import_ms=%.1f toss_a_ms=%.1f poll_ms=%.1f "
                "toss_b_ms=%.1f\n",
                f.saveToWall, steps, f.saveToWall - steps, f.packet, f.import, f.tossA, f.poll,
                f.tossB);

    // Bob on B sees it with Ann's name, and in the pager with A's BBS name.
    {
        Call bob(b);
        ASSERT_TRUE(bob.MainScreen(1));
        const ScreenRows wall = bob.Screen();
        const int row = RowWith(wall, Utf8(lineA));
        ASSERT_NE(row, 0) << "the line is not on B's wall";
        EXPECT_NE(RowText(wall, row).find("Ann Able"), std::string::npos) << RowText(wall, row);
        const ScreenRows pager = bob.Pager();
        const int at = RowWith(pager, "Ann Able");
        ASSERT_NE(at, 0) << "the line is not in B's pager";
        EXPECT_NE(RowText(pager, at).find(Utf8(lineA.substr(0, 20))), std::string::npos);
        const std::string rowText = RowText(pager, at);
        EXPECT_EQ(rowText.substr(rowText.find_last_not_of(' ') + 1 - 7, 7), "[A BBS]") << rowText;
        // And Bob writes back.
        ASSERT_TRUE(bob.ClosePager(1));
        ASSERT_TRUE(bob.TypeLine(lineB));
        const size_t mark = bob.caller.Mark();
        bob.caller.Send("\r");
        EXPECT_TRUE(bob.MainScreen(2, mark));
        EXPECT_EQ(bob.Leave(), 0);
    }

    // A caller on a plain terminal on B reads where it came from in the
    // history's row.
    {
        Call plain(b, b.site.MakeNode("node2", {"--ansi", "0", "--name", "Tele Type"}));
        const std::string menu = "[W]all history: ";
        ASSERT_TRUE(plain.caller.ReadUntil(menu));
        const size_t mark = plain.caller.Mark();
        plain.caller.Send("w");
        EXPECT_TRUE(plain.caller.ReadUntilAfter(mark, "Ann Able (A BBS): " + lineA + "\r\n"));
        EXPECT_TRUE(plain.caller.ReadUntilAfter(mark, "Bob Baker: " + lineB + "\r\n"));
        plain.caller.Send("\x1b");
        EXPECT_TRUE(plain.caller.ReadUntilAfter(mark, menu));
        plain.caller.Send("q");
        EXPECT_TRUE(plain.caller.ReadToEnd());
        EXPECT_EQ(WaitExit(plain.run), 0);
    }

    // 2. Bob's line goes to A: B tosses, A polls B, A tosses, A's door
    // takes it in at the start of Ann's next call.
    {
        const auto saved = HistoryIn(b.History());
        ASSERT_EQ(saved.size(), 2u);
        msgidB = Msgid("21:1/200.1", saved[1].record.MsgSerial);
    }
    ASSERT_EQ(b.Toss(), 0);
    ASSERT_TRUE(AnyHolds(b.WaitingFor(a), msgidB)) << "B's tosser sent nothing on to A";
    EXPECT_FALSE(AnyHolds(b.WaitingForTheDoor(), msgidB)) << "B's line went back to B's door";
    ASSERT_EQ(a.Poll(b), 0);
    ASSERT_EQ(a.Toss(), 0);
    EXPECT_FALSE(AnyHolds(a.WaitingFor(b), msgidB)) << "A sent B's line back to B";
    ASSERT_TRUE(AnyHolds(a.WaitingForTheDoor(), msgidB));
    EXPECT_FALSE(AnyHolds(a.WaitingForTheDoor(), msgidA)) << "A's own line came back to A's door";
    {
        Call ann(a);
        ASSERT_TRUE(ann.MainScreen(2));
        const ScreenRows wall = ann.Screen();
        const int row = RowWith(wall, lineB);
        ASSERT_NE(row, 0) << "B's line is not on A's wall";
        EXPECT_NE(RowText(wall, row).find("Bob Baker"), std::string::npos);
        const ScreenRows pager = ann.Pager();
        const int at = RowWith(pager, "Bob Baker");
        ASSERT_NE(at, 0);
        EXPECT_NE(RowText(pager, at).find("[B BBS]"), std::string::npos) << RowText(pager, at);
        // Ann's own line is in the pager without an origin.
        const int own = RowWith(pager, "Ann Able");
        ASSERT_NE(own, 0);
        EXPECT_EQ(RowText(pager, own).find('['), std::string::npos) << RowText(pager, own);
        EXPECT_TRUE(ann.ClosePager(2));
        EXPECT_EQ(ann.Leave(), 0);
    }
    EXPECT_TRUE(a.WaitingForTheDoor().empty()) << "A's door left its packets";
    const auto historyA = HistoryIn(a.History());
    ASSERT_EQ(historyA.size(), 2u);
    EXPECT_EQ(historyA[0].record.Name.str(), "Ann Able");
    EXPECT_TRUE(historyA[0].record.Origin.empty());
    EXPECT_EQ(historyA[1].record.Origin.str(), "21:1/200.1");

    // 3. The same packet tossed twice is a dupe to A's tosser: nothing goes
    // to B again. The packets for B's door taken in twice (a tosser whose
    // dupe base was lost) show the line once.
    {
        const std::string again = a.ftn + "/in/0000aaaa.pkt";
        std::ofstream(again, std::ios::binary) << packetA;
        ASSERT_EQ(a.Toss(), 0);
        EXPECT_TRUE(a.WaitingFor(b).empty()) << "A's tosser sent the dupe to B";
        EXPECT_FALSE(fs::exists(again));
        EXPECT_NE(ReadFile(a.Log()).find("Duplicate messages:      1"), std::string::npos);
    }
    // The packets B's tosser left for B's door the first time, once more.
    const std::string replay = b.site.Root() + "/replay";
    const auto replayB = [&] {
        fs::create_directories(replay);
        for (size_t i = 0; i < forDoorB.size(); ++i)
            std::ofstream(replay + "/" + std::to_string(i) + ".pkt", std::ios::binary)
                << forDoorB[i];
        return b.Wall({"import-ftn", "--packets", replay});
    };
    ASSERT_EQ(replayB(), 0);
    EXPECT_EQ(OnWall(WallIn(b.Wall()), "Ann Able", lineA), 1);
    EXPECT_EQ(HistoryIn(b.History()).size(), 2u);
    EXPECT_NE(ReadFile(b.Log()).find("1 already here"), std::string::npos);

    // 4. A's sysop removes Ann's line; the retraction travels to B.
    ASSERT_EQ(a.Wall({"remove", "1", "--by", "Sysop A"}), 0);
    EXPECT_EQ(OnWall(WallIn(a.Wall()), "Ann Able", lineA), 0);
    ASSERT_EQ(a.InboundPackets().size(), 1u) << "no retraction went out";
    ASSERT_EQ(a.Toss(), 0);
    ASSERT_EQ(b.Poll(a), 0);
    ASSERT_EQ(b.Toss(), 0);
    ASSERT_EQ(b.Wall({"import-ftn"}), 0);
    EXPECT_EQ(OnWall(WallIn(b.Wall()), "Ann Able", lineA), 0) << "the line stayed on B's wall";
    EXPECT_EQ(OnWall(WallIn(b.Wall()), "Bob Baker", lineB), 1);
    const auto historyB = HistoryIn(b.History());
    ASSERT_EQ(historyB.size(), 2u);
    EXPECT_EQ(historyB[0].record.Origin.str(), "21:1/100.1");
    EXPECT_TRUE(historyB[0].record.Flags & liner::HistoryRemoved);
    EXPECT_EQ(historyB[0].record.ModeratedBy.str(), "its origin");
    // The line arriving once more after its retraction stays off.
    ASSERT_EQ(replayB(), 0);
    EXPECT_EQ(OnWall(WallIn(b.Wall()), "Ann Able", lineA), 0);
    EXPECT_EQ(HistoryIn(b.History()).size(), 2u);
    {
        Call bob(b);
        ASSERT_TRUE(bob.MainScreen(1));
        EXPECT_FALSE(ScreenHolds(bob.Screen(), Utf8(lineA)));
        EXPECT_TRUE(ScreenHolds(bob.Screen(), lineB));
        EXPECT_EQ(bob.Leave(), 0);
    }

    // A line from elsewhere removed by the sysop here is only hidden here.
    ASSERT_EQ(a.Wall({"remove", "2", "--by", "Sysop A"}), 0);
    EXPECT_EQ(OnWall(WallIn(a.Wall()), "Bob Baker", lineB), 0);
    EXPECT_TRUE(a.InboundPackets().empty()) << "a retraction went out for B's line";
}

} // namespace

int main(int argc, char** argv) {
    for (const char* tool : {"binkd", "crashmail"}) {
        if (OnPath(tool).empty()) {
            std::printf("%s is not installed: skipped\n", tool);
            return 77;
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
