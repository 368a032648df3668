// vexline.dat is read by every node and by other programs that know its
// layout, so its bytes stay exactly what the door has always written, down to
// the bytes behind each text's length (a string keeps whatever stood there
// before it was assigned). A run of sessions on a wall that starts full of
// stray bytes: lines typed with edits and colour changes, signed with name
// and handle, another node saving meanwhile, a full wall scrolling, an abort
// and an Esc that save nothing, a line longer than the store keeps. After
// every session the file must hold what the door wrote before the history
// existed; tests/liner/data/wall_sequence.bin holds those files one after
// another, as the door of that time made them (VEX_WRITE_WALL_SEQUENCE=FILE
// writes the files this build makes, to look at a difference).
#include "door_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

namespace {

using linertest::DoorTest;
using termtest::Fake;

// A wall of `filled` slots whose every byte behind the texts' lengths is
// noise, as a file that older programs wrote can be.
std::string NoisyWall(int filled, uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(sizeof(liner::LinerStoreRecord), '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    auto& s = *reinterpret_cast<liner::LinerStoreRecord*>(bytes.data());
    for (int k = 0; k < liner::SlotCount; ++k) {
        if (k >= filled) {
            s.Names[k].len = 0;
            continue;
        }
        s.Names[k].len = static_cast<uint8_t>(3 + random() % 20);
        for (size_t i = 0; i < s.Names[k].len; ++i) s.Names[k][i] = static_cast<char>('a' + i);
        s.Lines[k].len = static_cast<uint8_t>(1 + random() % 60);
        for (size_t i = 0; i < s.Lines[k].len; ++i) s.Lines[k][i] = static_cast<char>('A' + i % 26);
        s.Colors[k].len = static_cast<uint8_t>(random() % 70);
    }
    return bytes;
}

class WallBytes : public DoorTest {
  protected:
    std::string Delete() { return "\x1b[3~"; }
    void SetLengthLines(int16_t length) {
        std::string cfg = kittest::ReadBytes(doorDir + "/vexline.cfg");
        std::memcpy(cfg.data() + 204, &length, 2);
        kittest::WriteBytes(doorDir + "/vexline.cfg", cfg);
    }
};

struct Session {
    const char* what;
    std::string keys;
    std::function<void()> before; // the node's set-up before the run
};

TEST_F(WallBytes, EverySaveWritesTheBytesTheDoorHasAlwaysWritten) {
    kittest::WriteBytes(doorDir + "/vexline.dat", NoisyWall(9, 1));
    const std::string name = "\r\r", handle = "\r" + Right() + "\r";
    const std::string save = "\r\r\x1b";
    const std::vector<Session> sessions = {
        {"edits, colours and a refused fifth digit",
         name + "Hello wor" + Left() + Left() + Left() + "\x08" + Delete() + Up() + "xyz" + Down() +
             Down() + "123456" + save,
         nullptr},
        {"a long line taken back to a short one",
         handle + "A long line that goes on and on" + std::string(26, '\x7f') + "short" + save,
         [this] { exitInfo.Handle = "The Handle"; }},
        {"another node saves while the caller types", name + "abc" + save,
         [this] {
             const std::string dat = doorDir + "/vexline.dat";
             Fake.onBlock = [dat] {
                 if (Fake.input.size() != 4) return;
                 std::string bytes = kittest::ReadBytes(dat);
                 auto& s = *reinterpret_cast<liner::LinerStoreRecord*>(bytes.data());
                 const int k = liner::FirstFreeSlot(s) - 1;
                 if (k < 0) return;
                 s.Names[k] = "Other node";
                 s.Lines[k] = "meanwhile";
                 kittest::WriteBytes(dat, bytes);
                 Fake.onBlock = nullptr;
             };
         }},
        {"the wall fills", name + "twelve" + save, nullptr},
        {"the thirteenth", handle + "thirteen" + Up() + Up() + "!" + save, nullptr},
        {"a full wall scrolls", name + "scrolled in" + save, nullptr},
        {"abort saves nothing", name + "gone" + "\r" + Right() + "\r", nullptr},
        {"Esc in the editor saves nothing", name + "gone too\x1b", nullptr},
        {"a line longer than the store keeps",
         name + std::string(70, 'w') + std::string(3, '\x7f') + "end" + save,
         [this] { SetLengthLines(80); }},
        {"and one more on the same wall", handle + "last" + save, [this] { SetLengthLines(58); }},
    };
    std::string made;
    for (const Session& s : sessions) {
        SCOPED_TRACE(s.what);
        Fake = termtest::FakeFossilState{};
        exitInfo.Handle = "Jsmith";
        if (s.before) s.before();
        CallerTypes(s.keys);
        RunDoorProgram();
        made += kittest::ReadBytes(doorDir + "/vexline.dat");
    }
    if (const char* out = std::getenv("VEX_WRITE_WALL_SEQUENCE")) kittest::WriteBytes(out, made);
    const std::string want =
        kittest::ReadBytes(std::string(VEX_SOURCE_DIR) + "/tests/liner/data/wall_sequence.bin");
    ASSERT_EQ(want.size(), sessions.size() * sizeof(liner::LinerStoreRecord));
    ASSERT_EQ(made.size(), want.size());
    for (size_t i = 0; i < sessions.size(); ++i) {
        const size_t n = sizeof(liner::LinerStoreRecord);
        EXPECT_TRUE(made.compare(i * n, n, want, i * n, n) == 0)
            << "after session " << i + 1 << ": " << sessions[i].what;
    }
}

} // namespace
