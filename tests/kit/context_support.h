// Shared set-up of the kit context tests: a known PC on a fake clock, a
// command line and environment chosen by the test, the kit started as a
// program would start it, and readers for the debug log and the screen.
#pragma once
#include "kit/context/kitstartup.h"
#include "kit/state/doorstate.h"
#include "tests/kit/fixtures.h"

#include "platform/display/textcon.h"
#include "platform/pc/clock.h"
#include "platform/pc/pcmem.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/runtime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace kittest {

class KitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetPc();
        pc::SetClock(&clock);
        pc::InitTextConsole();
        for (const char* name : {"WK_DEBUG", "OUTBUFF", "RASEM"}) unsetenv(name);
        SetArgs({});
    }
    void TearDown() override {
        for (const auto& node : nodes_) std::remove(LogPath(node).c_str());
        for (const char* name : {"WK_DEBUG", "OUTBUFF", "RASEM"}) unsetenv(name);
        SetArgs({});
        pc::SetClock(nullptr);
    }

    // The parameters after the program name.
    void SetArgs(std::vector<std::string> params) {
        args_ = {"vexline"};
        for (auto& p : params) args_.push_back(p);
        argv_.clear();
        for (auto& a : args_) argv_.push_back(a.data());
        pc::SetArgs(static_cast<int>(argv_.size()), argv_.data());
    }

    // Runs the kit's start-up as a program does; returns the exit code.
    int Start() {
        return pc::RunAsProgram([] { kit::StartKit(); });
    }

    // The host path of DEBUG<node>.WKD in the program's directory; the test
    // removes it before and after.
    std::string UseLog(const std::string& node) {
        nodes_.push_back(node);
        std::remove(LogPath(node).c_str());
        return LogPath(node);
    }
    static std::string LogPath(const std::string& node) {
        return kittest::ProgramDirHost() + "DEBUG" + node + ".WKD";
    }
    // The lines of a log file (split at CR LF) and their message parts.
    static std::vector<std::string> LogLines(const std::string& node) {
        std::vector<std::string> lines;
        std::string bytes = ReadBytes(LogPath(node));
        for (size_t start = 0, end; start < bytes.size(); start = end + 2) {
            end = bytes.find("\r\n", start);
            if (end == std::string::npos) {
                lines.push_back("(no CR LF) " + bytes.substr(start));
                break;
            }
            lines.push_back(bytes.substr(start, end - start));
        }
        return lines;
    }
    static std::vector<std::string> LogMessages(const std::string& node) {
        std::vector<std::string> messages;
        for (auto& line : LogLines(node))
            messages.push_back(line.size() > 27 ? line.substr(27) : "");
        return messages;
    }

    // A row (1-25) of the local screen, trailing blanks removed.
    static std::string ScreenRow(int row) {
        std::string text;
        for (int col = 0; col < 80; ++col)
            text += static_cast<char>(
                pc::Mem(pc::ColorSeg, static_cast<uint16_t>((row - 1) * 160 + col * 2)));
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }

    pc::FakeClock clock{{2026, 12, 23, 3}, {12, 0, 0, 0}};

  private:
    std::vector<std::string> args_;
    std::vector<char*> argv_;
    std::vector<std::string> nodes_;
};

// The kit started, as a program starts it, in a fresh node directory that is
// the current directory; the drop files are the test's to write.
class NodeTest : public KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        dir = std::make_unique<TempDir>();
        ASSERT_EQ(Start(), pc::ExitNormal);
    }
    void TearDown() override {
        dir.reset();
        KitTest::TearDown();
    }
    std::unique_ptr<TempDir> dir;
};

} // namespace kittest
