// One packet of 10 000 one-liners, as a busy echo's backlog arrives after a
// week: the time from the packet file in the door's directory to the wall's
// messages in memory (read, checked, cleaned, the packet removed); the time
// to the lines in the wall and its history (the whole import: each line
// looked for among the history's newest 20 000, appended, the wall and the
// book of origins written, under the lock), into an empty history and into
// one that already holds 20 000 lines; and, in the same run, the anchor:
// reading the file's bytes and finding their end. Prints the median and the
// worst of the runs.
//
//   ftn_import_bench [MESSAGES] [RUNS]
#include "echo/takein.h"
#include "ftn/inbound.h"
#include "ftn/oneliner.h"
#include "ftn/packet.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

double Ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

std::string Backlog(int count) {
    std::vector<ftn::Message> messages;
    for (int i = 0; i < count; ++i) {
        ftn::Station s;
        s.address = {21, static_cast<uint16_t>(1 + i % 50), static_cast<uint16_t>(100 + i % 7), 1};
        s.bbsName = "Board number " + std::to_string(i % 50);
        std::string text, colours;
        for (int k = 0; k < 65; ++k) {
            text += k % 7 == 6 ? ' ' : static_cast<char>('a' + (i + k) % 26);
            colours += static_cast<char>(1 + (k / 5 + i) % 15);
        }
        const std::string author = "Caller " + std::to_string(i);
        messages.push_back(ftn::ComposeLine(s, {text, colours, author, 1798000000 + i, 60},
                                            0x6a000000u + i, {21, 1, 200, 0}));
    }
    ftn::PacketInfo info;
    info.orig = {21, 1, 200, 0};
    info.dest = {21, 1, 200, 1};
    return ftn::EncodePacket(info, messages);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
    const fs::path dir = fs::temp_directory_path() / ("vexftnbench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string packet = Backlog(count);
    ftn::ReadOptions options;
    options.ourAddress = ftn::Address{21, 1, 200, 1};

    // A history of 20 000 lines for the second kind of import, made once.
    const fs::path full = dir / "full";
    fs::create_directories(full);
    {
        std::vector<liner::NewLine> lines(liner::ArrivalsLookBack);
        for (size_t i = 0; i < lines.size(); ++i) {
            lines[i].entry.Name = "Local " + std::to_string(i);
            lines[i].entry.Line = "a line of this BBS";
            lines[i].entry.Colors = std::string(18, '\x07');
            lines[i].facts.savedUtc = 1797000000 + static_cast<int64_t>(i);
        }
        liner::SaveEntries(liner::WallFilesIn(full.string()), lines);
    }
    echo::EchoSettings settings;
    settings.station.address = *options.ourAddress;
    settings.station.bbsName = "Bench BBS";
    settings.packets = dir.string();
    std::vector<double> import, anchor, intoEmpty, intoFull;
    size_t got = 0;
    for (int r = 0; r < runs; ++r) {
        const fs::path file = dir / "6a000000.pkt";
        std::ofstream(file, std::ios::binary) << packet;
        // The anchor: the bytes of the file read and scanned to their end.
        auto start = std::chrono::steady_clock::now();
        {
            std::ifstream in(file, std::ios::binary);
            std::string bytes(fs::file_size(file), '\0');
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            size_t zeros = 0;
            for (const char* p = bytes.data();
                 (p = static_cast<const char*>(std::memchr(p, 0, bytes.data() + bytes.size() - p)));
                 ++p)
                ++zeros;
            if (zeros == 0) return 1;
        }
        anchor.push_back(Ms(start));

        start = std::chrono::steady_clock::now();
        got = 0;
        ftn::ReadPacketDirectory(
            dir.string(), options,
            [&](const std::vector<ftn::WallMessage>& ms) {
                got += ms.size();
                return true;
            },
            nullptr);
        import.push_back(Ms(start));
        if (fs::exists(file)) return 1;

        for (const bool withHistory : {false, true}) {
            const fs::path wall = dir / "wall";
            fs::remove_all(wall);
            fs::create_directories(wall);
            if (withHistory)
                for (const char* name : {"vexline.dat", "vexline.hst"})
                    fs::copy_file(full / name, wall / name);
            std::ofstream(file, std::ios::binary) << packet;
            liner::LinerStore = liner::LinerStoreRecord{};
            start = std::chrono::steady_clock::now();
            const echo::TakenIn in = echo::TakeInPackets(liner::WallFilesIn(wall.string()),
                                                         settings, {}, 1798100000, 60, nullptr);
            (withHistory ? intoFull : intoEmpty).push_back(Ms(start));
            if (in.taken.added != count) {
                std::fprintf(stderr, "took in %d of %d lines: %s\n", in.taken.added, count,
                             in.Summary().c_str());
                return 1;
            }
        }
    }
    fs::remove_all(dir);
    std::printf("packet of %d messages, %zu bytes; %zu wall messages taken each run\n", count,
                packet.size(), got);
    std::printf(
        "import into the wall's messages: median %.1f ms, worst %.1f ms (target under 1000 ms)\n",
        Median(import), *std::max_element(import.begin(), import.end()));
    std::printf("into the wall and an empty history: median %.1f ms, worst %.1f ms\n",
                Median(intoEmpty), *std::max_element(intoEmpty.begin(), intoEmpty.end()));
    std::printf("into the wall and a history of %u lines: median %.1f ms, worst %.1f ms\n",
                liner::ArrivalsLookBack, Median(intoFull),
                *std::max_element(intoFull.begin(), intoFull.end()));
    std::printf("anchor, reading the bytes alone:  median %.1f ms, worst %.1f ms\n", Median(anchor),
                *std::max_element(anchor.begin(), anchor.end()));
    return got == static_cast<size_t>(count) ? 0 : 1;
}
