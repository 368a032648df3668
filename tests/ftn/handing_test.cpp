// Packets handed to the tosser's inbound and the mailer's outbound, and
// the packets that arrive for the door read from a directory and from the
// outbound, with bad ones moved aside.
#include "ftn/inbound.h"
#include "ftn/oneliner.h"
#include "ftn/outbound.h"
#include "ftn/packet.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using ftn::Address;

const Address PointB{21, 1, 200, 1}, NodeB{21, 1, 200, 0}, PointA{21, 1, 100, 1};

class HandingTest : public testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vexhanding-" + std::to_string(getpid()));
        fs::create_directories(dir / "in");
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string Get(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::vector<std::string> Names(const fs::path& d) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(d)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A packet for point B holding one line per text.
    static std::string PacketFor(const std::vector<std::string>& texts,
                                 const char* password = "PW") {
        ftn::Station a;
        a.address = PointA;
        a.bbsName = "Alpha";
        std::vector<ftn::Message> messages;
        uint32_t serial = 100;
        for (const std::string& t : texts)
            messages.push_back(ftn::ComposeLine(a, {t, "", "Joe", 1798000000, 0}, serial++, NodeB));
        ftn::PacketInfo info;
        info.orig = NodeB;
        info.dest = PointB;
        info.password = password;
        return ftn::EncodePacket(info, messages);
    }
    ftn::ReadOptions Options() const {
        ftn::ReadOptions o;
        o.ourAddress = PointB;
        o.password = "pw";
        return o;
    }
    // Reads with a sink that keeps the texts, and a log that keeps its lines.
    ftn::TakeMessages Keep(bool answer = true) {
        return [this, answer](const std::vector<ftn::WallMessage>& ms) {
            for (const auto& m : ms) taken.push_back(m.text.str());
            return answer;
        };
    }
    ftn::LogLine Log() {
        return [this](const std::string& l) { logged.push_back(l); };
    }

    fs::path dir;
    std::vector<std::string> taken, logged;
};

TEST_F(HandingTest, APacketGoesIntoTheInboundUnderAnEightDigitName) {
    const std::string packet = PacketFor({"one"});
    const ftn::HandResult first = ftn::WritePacketInto((dir / "in").string(), packet);
    const ftn::HandResult second = ftn::WritePacketInto((dir / "in").string(), packet);
    ASSERT_EQ(first.outcome, ftn::Handed::Written);
    ASSERT_EQ(second.outcome, ftn::Handed::Written);
    EXPECT_NE(first.path, second.path);
    const std::vector<std::string> names = Names(dir / "in");
    ASSERT_EQ(names.size(), 2u); // no temporary file stays
    for (const std::string& n : names) {
        EXPECT_TRUE(n.size() == 12 && n.find_first_not_of("0123456789abcdef") == 8 &&
                    n.substr(8) == ".pkt")
            << n;
    }
    EXPECT_EQ(Get(first.path), packet);
    EXPECT_EQ(ftn::WritePacketInto((dir / "missing").string(), packet).outcome,
              ftn::Handed::Failed);
}

TEST_F(HandingTest, TheOutboundNamesOfNodesPointsAndOtherZones) {
    EXPECT_EQ(ftn::BsoBaseName("/o/out", 21, {21, 1, 100, 0}), "/o/out/00010064");
    EXPECT_EQ(ftn::BsoBaseName("/o/out/", 21, {21, 1, 100, 5}), "/o/out/00010064.pnt/00000005");
    EXPECT_EQ(ftn::BsoBaseName("/o/out", 2, {21, 4095, 65535, 0}), "/o/out.015/0fffffff");
}

TEST_F(HandingTest, APacketForTheUplinkIsListedInItsFlowFileUnderItsBusyFlag) {
    ftn::BsoTarget t;
    t.outbound = (dir / "out").string();
    t.defaultZone = 21;
    t.uplink = {21, 1, 100, 0};
    fs::create_directories(dir / "out");
    std::ofstream(dir / "out" / "00010064.flo") << "^/elsewhere/old.pkt\n";
    const std::string packet = PacketFor({"one"});
    const ftn::HandResult r = ftn::WritePacketToBso(t, packet, 0, nullptr);
    ASSERT_EQ(r.outcome, ftn::Handed::Written);
    EXPECT_EQ(Get(r.path), packet);
    EXPECT_EQ(Get(dir / "out" / "00010064.flo"), "^/elsewhere/old.pkt\n^" + r.path + "\n");
    EXPECT_FALSE(fs::exists(dir / "out" / "00010064.bsy"));

    // While the mailer holds the flag, nothing changes.
    std::ofstream(dir / "out" / "00010064.bsy") << "binkd\n";
    int steps = 0;
    t.flavour = ftn::Flavour::Crash;
    EXPECT_EQ(ftn::WritePacketToBso(t, packet, 300, [&] { ++steps; }).outcome, ftn::Handed::Busy);
    EXPECT_GT(steps, 0);
    EXPECT_FALSE(fs::exists(dir / "out" / "00010064.clo"));
    EXPECT_EQ(Get(dir / "out" / "00010064.bsy"), "binkd\n");
}

TEST_F(HandingTest, ADirectorysPacketsAreTakenAndRemovedAndABadOneMovedAside) {
    const fs::path in = dir / "in";
    std::ofstream(in / "00000001.pkt", std::ios::binary) << PacketFor({"first", "second"});
    const std::string good = PacketFor({"third"});
    std::ofstream(in / "00000002.PKT", std::ios::binary) << good.substr(0, good.size() - 5);
    std::ofstream(in / "00000003.pkt", std::ios::binary) << PacketFor({"fourth"}, "WRONG");
    std::ofstream(in / "00000004.pkt", std::ios::binary) << "short";
    std::ofstream(in / "00000005.pkt", std::ios::binary) << PacketFor({"fifth"});
    std::ofstream(in / "notes.txt") << "not a packet";

    const ftn::ReadTotals t = ftn::ReadPacketDirectory(in.string(), Options(), Keep(), Log());
    EXPECT_EQ(taken, (std::vector<std::string>{"first", "second", "fifth"}));
    EXPECT_EQ(t.packets, 5);
    EXPECT_EQ(t.bad, 3);
    EXPECT_EQ(t.messages, 3);
    EXPECT_EQ(Names(in), (std::vector<std::string>{"00000002.bad", "00000003.bad", "00000004.bad",
                                                   "notes.txt"}));
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_NE(logged[0].find("00000002.PKT: cut short"), std::string::npos) << logged[0];
    EXPECT_NE(logged[1].find("not the packet password"), std::string::npos) << logged[1];
    EXPECT_NE(logged[2].find("shorter than a packet header; renamed 00000004.bad"),
              std::string::npos)
        << logged[2];

    // A second bad packet of the same name does not overwrite the first.
    std::ofstream(in / "00000004.pkt", std::ios::binary) << "again";
    ftn::ReadPacketDirectory(in.string(), Options(), Keep(), Log());
    EXPECT_TRUE(fs::exists(in / "00000004.bad.1"));
    EXPECT_EQ(Get(in / "00000004.bad"), "short");
}

TEST_F(HandingTest, PacketsWhoseMessagesWereNotTakenStay) {
    std::ofstream(dir / "in" / "00000001.pkt", std::ios::binary) << PacketFor({"kept"});
    const ftn::ReadTotals t =
        ftn::ReadPacketDirectory((dir / "in").string(), Options(), Keep(false), Log());
    EXPECT_EQ(t.left, 1);
    EXPECT_EQ(t.messages, 0);
    EXPECT_TRUE(fs::exists(dir / "in" / "00000001.pkt"));
    ftn::ReadOptions other = Options();
    other.ourAddress = Address{21, 1, 200, 2};
    ftn::ReadPacketDirectory((dir / "in").string(), other, Keep(), Log());
    EXPECT_TRUE(fs::exists(dir / "in" / "00000001.bad")); // addressed to another point
}

TEST_F(HandingTest, ThePointsMailIsPickedUpFromTheOutbound) {
    const fs::path pnt = dir / "out" / "000100c8.pnt";
    fs::create_directories(pnt);
    const fs::path pkt = dir / "out" / "39b8b900.pkt";
    std::ofstream(pkt, std::ios::binary) << PacketFor({"from the flow"});
    std::ofstream(pnt / "00000001.out", std::ios::binary) << PacketFor({"netmail packet"});
    std::ofstream(pnt / "00000001.flo")
        << "^" << pkt.string() << "\r\n/some/bundle.su0\n~/sent/already.pkt\n^"
        << (dir / "gone.pkt").string() << "\n";
    const ftn::ReadTotals t =
        ftn::PickUpFromOutbound((dir / "out").string(), 21, Options(), Keep(), Log());
    EXPECT_EQ(taken, (std::vector<std::string>{"netmail packet", "from the flow"}));
    EXPECT_EQ(t.messages, 2);
    EXPECT_FALSE(fs::exists(pkt));
    EXPECT_FALSE(fs::exists(pnt / "00000001.out"));
    EXPECT_EQ(Get(pnt / "00000001.flo"), "/some/bundle.su0\n"); // left for a mailer
    EXPECT_FALSE(fs::exists(pnt / "00000001.bsy"));

    // With the flag held by the mailer, nothing is read.
    std::ofstream(pnt / "00000001.out", std::ios::binary) << PacketFor({"later"});
    std::ofstream(pnt / "00000001.bsy") << "binkd";
    taken.clear();
    ftn::PickUpFromOutbound((dir / "out").string(), 21, Options(), Keep(), Log());
    EXPECT_TRUE(taken.empty());
    EXPECT_TRUE(fs::exists(pnt / "00000001.out"));
    EXPECT_NE(logged.back().find("busy"), std::string::npos);
}

} // namespace
