// vexline-wall as the sysop and scripts run it: the wall and the history
// listed as text and JSON, a line shown, removed and put back (and the wall
// with it), lines imported from another wall with their times and colour
// codes under the door's rules, the export, the wall's lock respected, and
// the wall in an FTN echo: its settings checked, the packets that arrived
// taken in, the retraction of a removed line of this BBS.
#include "ftn/inbound.h"
#include "ftn/oneliner.h"
#include "ftn/outbound.h"
#include "ftn/packet.h"
#include "records/history.h"
#include "records/linerstore.h"
#include "tests/kit/fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Ran {
    int code = -1;
    std::string out;
};

class WallTool : public ::testing::Test {
  protected:
    kittest::TempDir dir{false};

    // A missing wall is taken as the one in memory: none here.
    void SetUp() override { liner::LinerStore = liner::LinerStoreRecord{}; }

    Ran Run(const std::string& args) {
        const std::string err = dir.File("stderr");
        const std::string command =
            std::string(VEX_WALL_TOOL) + " --dir '" + dir.Path() + "' " + args + " 2>'" + err + "'";
        Ran r;
        FILE* p = popen(command.c_str(), "r");
        char buf[4096];
        while (size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
        const int status = pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        lastError = kittest::ReadBytes(err);
        return r;
    }
    void Lines(int n) {
        std::vector<liner::NewLine> lines;
        for (int k = 1; k <= n; ++k) {
            liner::NewLine l;
            l.entry.Name = "Writer" + std::to_string(k);
            l.entry.Line = "line " + std::to_string(k);
            l.entry.Colors = std::string(l.entry.Line.size(), '\x0A');
            l.facts.savedUtc = 1766491200 + k * 60;
            l.facts.node = 2;
            lines.push_back(l);
        }
        ASSERT_TRUE(liner::SaveEntries(liner::WallFilesIn(dir.Path()), lines).Saved());
    }
    liner::LinerStoreRecord Wall() {
        liner::LinerStoreRecord w;
        const std::string b = kittest::ReadBytes(dir.File("vexline.dat"));
        if (b.size() == sizeof w) std::memcpy(static_cast<void*>(&w), b.data(), sizeof w);
        return w;
    }
    std::string lastError;
};

int Count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

TEST_F(WallTool, ListsShowsRemovesAndPutsBack) {
    Lines(15);
    Ran wall = Run("list");
    EXPECT_EQ(wall.code, 0);
    EXPECT_EQ(Count(wall.out, "\n"), 13);
    EXPECT_EQ(wall.out.find(" 1  #3  Writer3"), 0u) << wall.out;
    Ran history = Run("list --history --count 3");
    EXPECT_EQ(Count(history.out, "\n"), 3);
    EXPECT_NE(history.out.find("15  2025-12-23 12:15  Writer15"), std::string::npos) << history.out;
    Ran all = Run("list --history --count 0 --json");
    EXPECT_EQ(all.out.front(), '[');
    EXPECT_EQ(Count(all.out, "\"number\":"), 15);
    EXPECT_NE(all.out.find("{\"color\":10,\"css\":\"#55ff55\",\"text\":\"line 15\"}"),
              std::string::npos);

    Ran shown = Run("show 14");
    EXPECT_EQ(shown.code, 0);
    EXPECT_NE(shown.out.find("Saved:  2025-12-23T12:14:00+00:00"), std::string::npos);
    EXPECT_NE(shown.out.find("Node:   2"), std::string::npos);
    EXPECT_NE(shown.out.find("Text:   line 14"), std::string::npos);

    EXPECT_EQ(Run("remove 14 --by Sarah").code, 0);
    EXPECT_EQ(Wall().Lines[0].str(), "line 2"); // the next-newest filled the place
    EXPECT_NE(Run("show 14").out.find("Removed: Sarah"), std::string::npos);
    EXPECT_EQ(Run("list --history --count 2").out.find("line 14"), std::string::npos);
    EXPECT_NE(Run("list --history --all --count 2").out.find("x     14"), std::string::npos);
    EXPECT_EQ(Run("restore 14").code, 0);
    EXPECT_EQ(Wall().Lines[0].str(), "line 3");
    EXPECT_EQ(Run("remove 99").code, 3);
    EXPECT_NE(lastError.find("there is no line 99"), std::string::npos);
    EXPECT_EQ(Run("show x").code, 2);
}

TEST_F(WallTool, ImportsLinesWithTheirTimesAndColoursUnderTheDoorsRules) {
    kittest::WriteBytes(dir.File("banned-names.txt"), "spammer\n");
    kittest::WriteBytes(dir.File("refused-words.txt"), "darn\n");
    kittest::WriteBytes(
        dir.File("old-wall.txt"),
        "# lines from the old wall\n"
        "2024-05-01T12:30:00+02:00\tOld Timer\t|09Hello |14there\r\n"
        "2024-05-02 08:00\tCaf\xC3\xA9 Owner\t\xE2\x96\x91 caf\xC3\xA9 \xE2\x96\x93\n"
        "-\tSpammer\tbuy now\n"
        "Plain\tdarn it\n"
        "no tab here\n"
        "Plain\tjust text\n");
    Ran r = Run("import '" + dir.File("old-wall.txt") + "'");
    EXPECT_EQ(r.code, 0) << lastError;
    EXPECT_NE(r.out.find("3 lines imported, 3 left out."), std::string::npos) << r.out;
    EXPECT_NE(lastError.find("line 4: the name is banned"), std::string::npos) << lastError;
    EXPECT_NE(lastError.find("line 5: it holds a refused word"), std::string::npos);
    EXPECT_NE(lastError.find("line 6: not NAME<TAB>TEXT"), std::string::npos);

    const liner::LinerStoreRecord w = Wall();
    EXPECT_EQ(w.Names[0].str(), "Old Timer");
    EXPECT_EQ(w.Lines[0].str(), "Hello there");
    EXPECT_EQ(w.Colors[0].str(), std::string(6, '\x09') + std::string(5, '\x0E'));
    EXPECT_EQ(w.Names[1].str(), "Caf\x82 Owner"); // UTF-8 made CP437
    EXPECT_EQ(w.Lines[1].str(), "\xB0 caf\x82 \xB2");
    EXPECT_EQ(w.Lines[2].str(), "just text");
    liner::HistoryFile h;
    ASSERT_TRUE(h.OpenToRead(dir.File("vexline.hst")));
    ASSERT_EQ(h.Count(), 3u);
    liner::HistoryEntry e;
    ASSERT_TRUE(h.Read(1, e));
    EXPECT_EQ(liner::SavedIso(e.record), "2024-05-01T12:30:00+02:00");
    EXPECT_EQ(int(e.record.Node), 0);
}

TEST_F(WallTool, ExportsThePageAndTheJson) {
    Lines(3);
    const std::string html = dir.File("wall.html"), json = dir.File("wall.json");
    EXPECT_EQ(
        Run("export --html '" + html + "' --json '" + json + "' --history 2 --title 'My <BBS>'")
            .code,
        0)
        << lastError;
    const std::string page = kittest::ReadBytes(html), data = kittest::ReadBytes(json);
    EXPECT_NE(page.find("<title>My &lt;BBS&gt;</title>"), std::string::npos);
    EXPECT_EQ(Count(page, "<div class=\"l\">"), 5); // 3 on the wall, 2 of the history
    EXPECT_NE(page.find("<span class=\"c10\">line 3</span>"), std::string::npos);
    EXPECT_EQ(Count(data, "\"name\":\"Writer"), 5);
    // With vexline-export.txt naming the files, no file needs naming.
    kittest::WriteBytes(dir.File("vexline-export.txt"), "json = " + dir.File("other.json") + "\n");
    EXPECT_EQ(Run("export").code, 0);
    EXPECT_NE(kittest::ReadBytes(dir.File("other.json")).find("\"wall\":["), std::string::npos);
    // Nothing named anywhere is a usage error.
    std::remove(dir.File("vexline-export.txt").c_str());
    EXPECT_EQ(Run("export").code, 2);
}

TEST_F(WallTool, AWallBusyOnAnotherNodeIsToldAndLeftAlone) {
    Lines(2);
    const std::string before = kittest::ReadBytes(dir.File("vexline.dat"));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = open(dir.File("vexline.lck").c_str(), O_RDWR | O_CREAT, 0666);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (fd < 0 || fcntl(fd, F_SETLKW, &fl) != 0) _exit(1);
        if (write(ready[1], "L", 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    const Ran r = Run("remove 1");
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(r.code, 4);
    EXPECT_NE(lastError.find("busy on another node"), std::string::npos);
    EXPECT_EQ(kittest::ReadBytes(dir.File("vexline.dat")), before);
    close(ready[0]);
    close(ready[1]);
}

TEST_F(WallTool, TakesInTheEchosPacketsAndRetractsWhatItsSysopRemoves) {
    EXPECT_EQ(Run("check-ftn").code, 2);
    EXPECT_NE(lastError.find("vexline-ftn.txt is missing"), std::string::npos) << lastError;
    for (const char* d : {"in", "packets"}) ASSERT_EQ(mkdir(dir.File(d).c_str(), 0700), 0);
    const std::string settings = dir.File("vexline-ftn.txt");
    kittest::WriteBytes(settings, "address = 21:1/200.1\nbbs = Beta BBS\npassword = PW\n"
                                  "inbound = " +
                                      dir.File("in") + "\npackets = " + dir.File("packets") + "\n");
    chmod(settings.c_str(), 0640);
    const Ran check = Run("check-ftn");
    EXPECT_EQ(check.code, 0) << lastError;
    EXPECT_NE(check.out.find("lines go out into the tosser's inbound"), std::string::npos);

    // A line of Alpha BBS arrives.
    ftn::Station alpha;
    alpha.address = {21, 1, 100, 1};
    alpha.bbsName = "Alpha BBS";
    const std::string text = "Hello from Alpha";
    const std::string colors(text.size(), '\x0E');
    ftn::PacketInfo info;
    info.orig = {21, 1, 200, 0};
    info.dest = {21, 1, 200, 1};
    info.password = "PW";
    const ftn::Message m =
        ftn::ComposeLine(alpha, {text, colors, "Ann Able", 1766491200, 0}, 0x6b000001, info.orig);
    ASSERT_EQ(ftn::WritePacketInto(dir.File("packets"), ftn::EncodePacket(info, {m})).outcome,
              ftn::Handed::Written);
    Lines(1);
    const Ran in = Run("import-ftn");
    EXPECT_EQ(in.code, 0) << lastError;
    EXPECT_NE(in.out.find("1 lines shown"), std::string::npos) << in.out;
    const Ran list = Run("list --history");
    EXPECT_NE(list.out.find("Hello from Alpha  [Alpha BBS]"), std::string::npos) << list.out;
    ASSERT_EQ(
        Run("export --html '" + dir.File("w.html") + "' --json '" + dir.File("w.json") + "'").code,
        0);
    EXPECT_NE(kittest::ReadBytes(dir.File("w.json")).find("\"bbs\":\"Alpha BBS\""),
              std::string::npos);
    EXPECT_NE(kittest::ReadBytes(dir.File("w.html")).find("<span class=\"o\">[Alpha BBS]</span>"),
              std::string::npos);

    // Removing Alpha's line (2) sends nothing; removing this BBS's (1) sends
    // its retraction.
    const auto packetsIn = [&] {
        std::vector<ftn::WallMessage> all;
        ftn::ReadOptions o;
        o.password = "PW";
        ftn::ReadPacketDirectory(
            dir.File("in"), o,
            [&](const std::vector<ftn::WallMessage>& got) {
                all.insert(all.end(), got.begin(), got.end());
                return true;
            },
            [](const std::string&) {});
        return all;
    };
    EXPECT_EQ(Run("remove 2").code, 0);
    EXPECT_TRUE(packetsIn().empty());
    EXPECT_EQ(Run("remove 1").code, 0) << lastError;
    const auto sent = packetsIn();
    ASSERT_EQ(sent.size(), 1u) << lastError;
    EXPECT_EQ(sent[0].kind, ftn::WallMessage::Kind::Retraction);
    EXPECT_EQ(sent[0].reply.str().substr(0, 11), "21:1/200.1 ");
}

} // namespace
