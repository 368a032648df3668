// vexline_history_bench [RUNS [LINES]]: the wall's history against its
// anchors, all measured in this run on this machine, with a history of
// LINES lines (default 1 000 000):
//   1. a save of a new line, the wall and its history, against the save of
//      the wall alone (the same save with no history), interleaved;
//   2. a page of the caller's pager in the real door, from the PgDn key to
//      the page's last byte at the caller, against a process that sends the
//      page's bytes into the same kind of socket when a byte arrives;
//   3. start to the complete main screen with that history, against the
//      same door and wall with no history, interleaved;
//   4. the history's bytes per line;
//   5. the HTML and JSON export of the wall (and 50 lines of history).
// RUNS (default 20) is the number of door starts per row; the saves run
// ten times as often. Prints one table.
#include "bench/support/full_wall.h"
#include "records/history.h"
#include "records/linerstore.h"
#include "records/wallexport.h"
#include "tests/e2e/doorprocess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace doore2e;
namespace fs = std::filesystem;

constexpr const char* ArtMark = " vexline door suite ";
constexpr const char* PageEnd = "Esc back to the wall";

double NowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string Fmt(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

struct Row {
    std::string what, ours, anchor, ratio, goal;
};
std::vector<Row> table;

// A line as callers write them: 58 letters in changing colours.
liner::NewLine Line(uint32_t n) {
    liner::NewLine l;
    char name[26];
    std::snprintf(name, sizeof name, "Caller %07u", n);
    l.entry.Name = name;
    std::string text, colors;
    for (int i = 0; i < 58; ++i) {
        text += static_cast<char>('a' + (i + n) % 26);
        colors += static_cast<char>(1 + (i / 4 + n) % 15);
    }
    l.entry.Line = text;
    l.entry.Colors = colors;
    l.facts.savedUtc = 1700000000 + int64_t(n) * 37;
    l.facts.node = static_cast<uint16_t>(1 + n % 8);
    return l;
}

void FillHistory(const std::string& dir, uint32_t lines) {
    const liner::WallFiles files = liner::WallFilesIn(dir);
    std::vector<liner::NewLine> batch;
    for (uint32_t n = 1; n <= lines; ++n) {
        batch.push_back(Line(n));
        if (batch.size() == 100000 || n == lines) {
            liner::SaveEntries(files, batch);
            batch.clear();
        }
    }
}

// --- 1. a save --------------------------------------------------------------------

void SaveRow(const std::string& withHistory, const std::string& wallAlone, int runs) {
    liner::WallFiles both = liner::WallFilesIn(withHistory);
    both.exportSettings.clear();
    liner::WallFiles alone = liner::WallFilesIn(wallAlone);
    alone.history.clear();
    alone.exportSettings.clear();
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        const liner::NewLine l = Line(5000000 + i);
        double start = NowMs();
        liner::SaveEntry(both, l.entry, l.facts);
        a.push_back(NowMs() - start);
        start = NowMs();
        liner::SaveEntry(alone, l.entry, l.facts);
        b.push_back(NowMs() - start);
    }
    const double x = Median(a), y = Median(b);
    table.push_back({"a save: a new line on a full wall, with the history", Fmt("%.3f ms", x),
                     "the wall alone " + Fmt("%.3f ms", y), Fmt("%.2fx", x / y), "<= 1.3x"});
}

// --- 2. a page of the pager ---------------------------------------------------------

class Reader {
  public:
    explicit Reader(int fd) : fd_(fd) {}
    bool Until(std::string_view text, size_t from, int timeoutMs = 20000) {
        const double until = NowMs() + timeoutMs;
        for (;;) {
            if (data_.find(text, from) != std::string::npos) return true;
            if (!Some(static_cast<int>(until - NowMs()))) return false;
        }
    }
    void Idle(int ms) {
        while (Some(ms)) {
        }
    }
    void Send(std::string_view bytes) {
        if (write(fd_, bytes.data(), bytes.size()) < 0) std::perror("write");
    }
    size_t Size() const { return data_.size(); }
    const std::string& Data() const { return data_; }

  private:
    bool Some(int timeoutMs) {
        if (timeoutMs <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        char buf[65536];
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) return false;
        data_.append(buf, static_cast<size_t>(n));
        return true;
    }
    int fd_;
    std::string data_;
};

// VEX_BENCH_LAUNCHER (words split at blanks, e.g. "perf record -g -o
// /tmp/pager.data --") is put in front of the door of the pager's row.
std::vector<std::string> Launcher() {
    std::vector<std::string> words;
    const char* env = std::getenv("VEX_BENCH_LAUNCHER");
    std::istringstream in(env != nullptr ? env : "");
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The anchor: a process that sends the page's bytes back when a byte
// arrives, on a socket pair as the door's caller is.
struct PageSender {
    int fd = -1;
    pid_t pid = -1;
    size_t size = 0;
    explicit PageSender(const std::string& bytes) : size(bytes.size()) {
        int sv[2];
        socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
        pid = fork();
        if (pid == 0) {
            close(sv[0]);
            char ch;
            while (read(sv[1], &ch, 1) == 1)
                if (write(sv[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                    break;
            _exit(0);
        }
        close(sv[1]);
        fd = sv[0];
    }
    ~PageSender() {
        close(fd);
        waitpid(pid, nullptr, 0);
    }
    double Once() {
        std::vector<char> buf(size + 65536);
        const double start = NowMs();
        char ch = 'x';
        if (write(fd, &ch, 1) != 1) return 0;
        for (size_t got = 0; got < size;) {
            const ssize_t n = read(fd, buf.data(), buf.size());
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        return NowMs() - start;
    }
};

void PagerRow(const DoorSite& site, const std::string& node, int runs) {
    DoorRun run = StartDoor(site, node, "1", {}, true, Launcher());
    Reader reader(run.caller);
    reader.Until(ArtMark, 0);
    reader.Idle(200);
    size_t mark = reader.Size();
    reader.Send("h");
    reader.Until(PageEnd, mark);
    reader.Idle(100);
    // One page to know its bytes, then the door's pages and the anchor's
    // sends by turns, with the same pauses.
    mark = reader.Size();
    reader.Send("\x1b[6~");
    reader.Until(PageEnd, mark);
    reader.Idle(20);
    const std::string bytes = reader.Data().substr(mark);
    PageSender anchor(bytes);
    std::vector<double> pages, sends;
    for (int i = 0; i < runs * 10; ++i) {
        mark = reader.Size();
        const double start = NowMs();
        reader.Send("\x1b[6~"); // PgDn
        if (!reader.Until(PageEnd, mark)) break;
        pages.push_back(NowMs() - start);
        reader.Idle(10);
        sends.push_back(anchor.Once());
        usleep(10000);
    }
    reader.Send("\x1b");
    reader.Idle(500);
    reader.Send("\x1b");
    reader.Idle(500);
    shutdown(run.caller, SHUT_RDWR);
    WaitExit(run);
    const double p = Median(pages), s = Median(sends);
    table.push_back({"a page of the history (" + std::to_string(bytes.size()) + " bytes), PgDn " +
                         "to its last byte (" + std::to_string(pages.size()) + " pages)",
                     Fmt("%.3f ms", p), "sending its bytes " + Fmt("%.3f ms", s),
                     Fmt("%.2fx", p / s), "<= 2x"});
}

// --- 3. start to the main screen ---------------------------------------------------------

size_t ScreenBytes(const DoorSite& site, const std::string& node) {
    DoorRun run = StartDoor(site, node);
    Caller caller(run.caller);
    caller.ReadUntil(ArtMark);
    caller.ReadUntilIdle(1000);
    const size_t n = caller.Received().size();
    caller.HangUp();
    WaitExit(run);
    return n;
}

double StartOnce(const DoorSite& site, const std::string& node, size_t bytes) {
    const double start = NowMs();
    DoorRun run = StartDoor(site, node);
    Caller caller(run.caller);
    caller.ReadUntilCount(bytes);
    const double ms = NowMs() - start;
    caller.HangUp();
    WaitExit(run);
    return ms;
}

void StartRow(const DoorSite& site, const std::string& node, int runs, uint32_t lines) {
    const std::string history = site.DoorDir() + "/vexline.hst", away = history + ".away";
    const size_t bytes = ScreenBytes(site, node);
    std::vector<double> with, without;
    for (int i = 0; i < runs; ++i) {
        with.push_back(StartOnce(site, node, bytes));
        fs::rename(history, away);
        without.push_back(StartOnce(site, node, bytes));
        fs::rename(away, history);
    }
    const double w = Median(with), n = Median(without);
    table.push_back({"start to the main screen, " + std::to_string(lines) + " lines of history",
                     Fmt("%.2f ms", w), "no history " + Fmt("%.2f ms", n), Fmt("%.3fx", w / n),
                     "<= 1.05x"});
}

// --- 5. the export ------------------------------------------------------------------------

void ExportRow(const std::string& dir, int runs) {
    liner::WallFiles files = liner::WallFilesIn(dir);
    liner::ExportSettings settings;
    settings.html = dir + "/wall.html";
    settings.json = dir + "/wall.json";
    std::vector<double> ms;
    std::string problem;
    for (int i = 0; i < runs; ++i) {
        const double start = NowMs();
        liner::WriteExport(files, settings, 1700000000, problem);
        ms.push_back(NowMs() - start);
    }
    const double m = Median(ms);
    table.push_back(
        {"the HTML and JSON export (the wall and 50 lines, " +
             std::to_string(fs::file_size(settings.html) + fs::file_size(settings.json)) +
             " bytes)",
         Fmt("%.2f ms", m), "-", "-", "<= 5 ms"});
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const uint32_t lines = argc > 2 ? static_cast<uint32_t>(std::atol(argv[2])) : 1000000;
    DoorSite site;
    const std::string node = site.MakeNode("node1");
    benchsupport::FillWall(site);
    const double t0 = NowMs();
    FillHistory(site.DoorDir(), lines);
    std::fprintf(stderr, "%u lines of history made in %.1f s\n", lines, (NowMs() - t0) / 1000);

    // The wall alone: the same wall in a directory of its own.
    const std::string alone = site.Root() + "/alone";
    fs::create_directories(alone);
    fs::copy_file(site.DoorDir() + "/vexline.dat", alone + "/vexline.dat");

    StartRow(site, node, runs, lines);
    PagerRow(site, node, runs);
    ExportRow(site.DoorDir(), runs * 5);
    SaveRow(site.DoorDir(), alone, runs * 10);
    liner::HistoryFile h;
    h.OpenToRead(site.DoorDir() + "/vexline.hst");
    const double perLine = double(fs::file_size(site.DoorDir() + "/vexline.hst")) / h.Count();
    table.push_back({"the history's size (" + std::to_string(h.Count()) + " lines)",
                     Fmt("%.1f bytes a line", perLine), "-", "-", "<= 200 bytes"});

    std::printf("| Measure | vexline | Anchor (same run) | Ratio | Goal |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const Row& r : table)
        std::printf("| %s | %s | %s | %s | %s |\n", r.what.c_str(), r.ours.c_str(),
                    r.anchor.c_str(), r.ratio.c_str(), r.goal.c_str());
    return 0;
}
