// Running vexcfg in tests: a temporary current directory, a fake clock, and
// a key script that the keyboard buffer takes one key at a time, with checks
// run at the moment the program waits for the next key.
#pragma once
#include "records/configrecord.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/pc/clock.h"

namespace vexcfgtest {

class Script {
  public:
    // A key by name ("Enter", "Esc", "Left", "BS", "Del", "F1", "C-a", "k").
    Script& Key(std::string_view name, int times = 1);
    Script& Word(uint16_t key); // a raw key word
    Script& Type(std::string_view cp437);
    // Runs when the program next waits for a key.
    Script& Check(std::function<void()> check);

    struct Step {
        uint16_t key = 0; // 0: a check
        std::function<void()> check;
    };
    std::vector<Step> steps;
};

// Bytes of a 209-byte record written at the offsets of the file format, so
// tests do not lean on the struct they are checking.
struct RawRecord {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(209, 0);
    RawRecord& Text(size_t offset, std::string_view text);
    RawRecord& Int(size_t offset, int16_t value);
    int16_t IntAt(size_t offset) const;
};

class VexCfgTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the program as a whole (start-up, exit chain) with the script;
    // returns its exit code. Stdout (the run-time error report) goes to
    // Output.
    int Run(const Script& script);

    std::vector<uint8_t> ReadFile(const std::string& name = "vexline.cfg") const;
    void WriteFile(const std::vector<uint8_t>& bytes, const std::string& name = "vexline.cfg");
    // vexline.cfg read back the way the door reads it.
    liner::ConfigRecord LoadAsDoor();

    std::string dir;
    std::string output;
    pc::FakeClock clock;

  private:
    std::string oldDir_;
};

// Without the override capabilities of root, so file permissions apply as
// they do for a sysop's account. Restores them when it goes.
class PermissionsApply {
  public:
    PermissionsApply();
    ~PermissionsApply();
    bool ok() const { return ok_; }
    PermissionsApply(const PermissionsApply&) = delete;
    PermissionsApply& operator=(const PermissionsApply&) = delete;

  private:
    bool ok_ = true;
    bool dropped_ = false;
};

// Screen cells of the active page (1-based column and row).
uint8_t CharAt(int column, int row);
uint8_t AttrAt(int column, int row);
std::string TextAt(int column, int row, int length);

} // namespace vexcfgtest
