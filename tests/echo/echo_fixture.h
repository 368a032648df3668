// A wall in a temporary directory and packets of the echo for it, made as
// another BBS's wall makes them.
#pragma once
#include "echo/echosettings.h"
#include "ftn/oneliner.h"
#include "ftn/outbound.h"
#include "ftn/packet.h"
#include "records/history.h"
#include "records/linerstore.h"
#include "tests/kit/fixtures.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace echotest {

namespace fs = std::filesystem;

// The fourth number is the point: Here is point 1 under the node HereBoss, so it reads 21:1/200.1,
// and a 0 there means the node itself.
const ftn::Address Here{21, 1, 200, 1}, HereBoss{21, 1, 200, 0};
const ftn::Address Alpha{21, 1, 100, 1}, AlphaBoss{21, 1, 100, 0}, Gamma{21, 3, 300, 0};
constexpr int64_t Now = 1798891200; // 2027-01-03 12:00 UTC

// Dated a minute before Now by default, so the line is older than one SaveLocal makes with its own
// default time.
inline ftn::Message LineFrom(const ftn::Address& from, const std::string& bbs,
                             const std::string& author, const std::string& text, uint32_t serial,
                             int64_t utc = Now - 60) {
    ftn::Station s;
    s.address = from;
    s.bbsName = bbs;
    // One colour byte for each byte of text: "Hi" gets two.
    const std::string colors(text.size(), '\x0C');
    return ftn::ComposeLine(s, {text, colors, author, utc, 0}, serial, HereBoss);
}

// The sender and the MSGID of the line to withdraw are separate arguments, so a test can also
// build a retraction that does not come from the line's origin. Its date, Now - 30, falls after
// LineFrom's default.
inline ftn::Message RetractionFrom(const ftn::Address& from, const std::string& lineMsgid,
                                   uint32_t serial) {
    ftn::Station s;
    s.address = from;
    s.bbsName = "Whoever";
    return ftn::ComposeRetraction(s, lineMsgid, serial, Now - 30, 0, HereBoss);
}

// A derived fixture that overrides SetUp has to call this one first and then change settings, as
// its assignments would overwrite earlier ones.
class EchoWall : public ::testing::Test {
  protected:
    kittest::TempDir dir{false};

    void SetUp() override {
        // These are globals, so without the reset one test's wall would carry over into the next
        // in the same process.
        liner::LinerStore = liner::LinerStoreRecord{};
        liner::StoreNote = nullptr;
        fs::create_directories(PacketsDir());
        settings.station.address = Here;
        settings.station.bbsName = "Beta BBS";
        settings.uplink = HereBoss;
        settings.packets = PacketsDir();
    }
    void TearDown() override { liner::StoreNote = nullptr; }

    std::string PacketsDir() const { return dir.File("packets"); }
    liner::WallFiles Files() const { return liner::WallFilesIn(dir.Path()); }

    // A packet of the messages for this wall, into its packet directory.
    std::string Arrive(const std::vector<ftn::Message>& messages,
                       const ftn::Address& from = AlphaBoss) {
        ftn::PacketInfo info;
        info.orig = from;
        info.dest = Here;
        // Read at the time of the call: a test that wants another password sets it before Arrive.
        info.password = settings.password;
        info.year = 2027;
        const ftn::HandResult r =
            ftn::WritePacketInto(PacketsDir(), ftn::EncodePacket(info, messages));
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_EQ(r.outcome, ftn::Handed::Written);
        return r.path;
    }

    // A line saved on this wall, as a caller saves it.
    liner::StoreSaveResult SaveLocal(const std::string& name, const std::string& text,
                                     int64_t utc = Now) {
        // Goes straight to the store without echo::SendLine; a test that needs the line's MSGID
        // builds it from the serial in the result.
        liner::WallEntry e;
        e.Name = name;
        e.Line = text;
        e.Colors = std::string(text.size(), '\x07');
        liner::LineFacts f;
        f.savedUtc = utc;
        return liner::SaveEntry(Files(), e, f);
    }

    std::vector<liner::HistoryEntry> HistoryLines() const {
        liner::HistoryFile h;
        // A history that cannot be opened reads as no lines. Entries count from 1 in the file, so
        // entry 1 is element 0 here.
        if (!h.OpenToRead(Files().history)) return {};
        return h.Read(1, h.Count());
    }
    // The wall's names and lines, top slot first: "name: line".
    std::vector<std::string> WallLines() const {
        liner::LinerStoreRecord w{};
        const std::string bytes = kittest::ReadBytes(Files().store);
        std::vector<std::string> out;
        // The bytes are copied raw over the record, so a missing store or one of another size
        // gives an empty list.
        if (bytes.size() != sizeof w) return out;
        std::memcpy(static_cast<void*>(&w), bytes.data(), sizeof w);
        // Stops at the first slot without a name; anything below a gap is not listed.
        for (int k = 0; k < liner::SlotCount && !w.Names[k].empty(); ++k)
            out.push_back(w.Names[k].str() + ": " + w.Lines[k].str());
        return out;
    }

    echo::EchoSettings settings;
};

} // namespace echotest
