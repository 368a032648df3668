// Text from outside the door on the wall: a caller's name from EXITINFO.BBS,
// names and lines already in vexline.dat, and the menu texts of a hand-made
// vexline.cfg, all holding terminal controls. No control byte of them
// reaches the caller; each shows as "?" on both screens, and a whole colour
// code in a name or a menu text still colours it.
#include "tests/e2e/doorprocess.h"

#include "kit/state/exitinfo.h"
#include "platform/runtime/runtime.h"
#include "records/configrecord.h"
#include "records/linerstore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using namespace doore2e;

constexpr const char* ArtMark = " vexline door suite ";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The first control byte in the caller's stream that the door's own output
// never sends: anything below 32 or 127 other than CR, LF, form feed, the
// ESC of a CSI sequence with numeric parameters and one of the finals the
// door uses (colour, cursor position, clear), and the colour prompt's own
// arrows (CP437 30 and 31).
std::string FirstForeignControl(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 13 || c == 10 || c == 12 || c == 30 || c == 31) continue;
        if (c == 27) {
            size_t j = i + 1;
            if (j < bytes.size() && bytes[j] == '[') {
                ++j;
                while (j < bytes.size() &&
                       ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';'))
                    ++j;
                if (j < bytes.size() &&
                    std::string_view("HJKmABCDf").find(bytes[j]) != std::string_view::npos) {
                    i = j;
                    continue;
                }
            }
            return "ESC sequence at " + std::to_string(i) + ": " + std::string(bytes.substr(i, 12));
        }
        if (c < 32 || c == 127)
            return "byte " + std::to_string(c) + " at " + std::to_string(i) + " after " +
                   std::string(bytes.substr(i > 20 ? i - 20 : 0, i > 20 ? 20 : i));
    }
    return {};
}

TEST(HostileText, ControlsInNamesAndLinesReachNoTerminal) {
    DoorSite site;
    std::string node = site.MakeNode("node1");

    // The BBS's record of this caller: a name that sets window titles and
    // asks the terminal to answer, a handle that rings and backs up.
    {
        std::string path = node + "/EXITINFO.BBS";
        std::string bytes = ReadFile(path);
        ASSERT_GE(bytes.size(), sizeof(kit::ExitInfoRecord));
        kit::ExitInfoRecord info;
        std::memcpy(static_cast<void*>(&info), bytes.data(), sizeof info);
        info.Name = "Eve\x1b]0;pwn\x07\x1b[6n";
        info.Handle = "h\x08\x08\x7f";
        std::memcpy(bytes.data(), &info, sizeof info);
        WriteFile(path, bytes.data(), bytes.size());
    }
    // The wall as another node left it: a name with a whole colour code and
    // a clear, a line with a cursor report, a bare Ctrl-K and the handle.
    {
        liner::LinerStoreRecord wall{};
        wall.Names[0] = "\x0b[0CMal\x1b[2J\x07";
        wall.Lines[0] = "a\x1b[6nb\x0b"
                        "c\x7f@HANDLE@";
        wall.Colors[0] = std::string(11, '\x0e');
        // A colour code that the name's width cuts just after its Ctrl-K.
        const std::string cut = "NNNNNNNNNNNNNNNNNNN\x0b[1E";
        wall.Names[1] = cut;
        wall.Lines[1] = "ok";
        WriteFile(site.DoorDir() + "/vexline.dat", &wall, sizeof wall);
    }

    DoorRun run = StartDoor(site, node);
    Caller caller(run.caller);
    ASSERT_TRUE(caller.ReadUntilScreen([](const ScreenRows& s) { return MainScreenDrawn(s, 2); }));
    // The hostile caller signs a new line with the name.
    caller.Send("\r");
    ASSERT_TRUE(caller.ReadUntil("Sign with handle"));
    caller.Send("\r");
    ASSERT_TRUE(caller.ReadUntil("Enter to save line"));
    caller.Send("hi\r");
    ASSERT_TRUE(caller.ReadUntil("Save the line"));
    const size_t beforeSave = caller.Mark();
    caller.Send("\r");
    ASSERT_TRUE(caller.ReadUntil("Eve?]0;pwn??[6n"));
    ASSERT_TRUE(caller.ReadUntilScreen([](const ScreenRows& s) { return MainScreenDrawn(s, 3); }));
    caller.HangUp();
    EXPECT_EQ(WaitExit(run), pc::ExitCarrierLost);
    EXPECT_TRUE(caller.ReadToEnd());

    const std::string& bytes = caller.Received();
    EXPECT_EQ(FirstForeignControl(bytes), "");
    // The colour code of the stored name became its colour (light red).
    EXPECT_NE(bytes.find("\x1b[0;1;31;40mMal?[2J?"), std::string::npos);

    ScreenRows local = LocalScreen(run.dump);
    ScreenRows seen = CallerScreen(bytes.substr(beforeSave));
    for (const ScreenRows* s : {&local, &seen}) {
        EXPECT_EQ(Cells(*s, 6, 3, 9), "Mal?[2J?\xC2\xB7") << RowText(*s, 6);
        EXPECT_EQ((*s)[5][2].fg, 12);
        EXPECT_EQ(Cells(*s, 6, 21, 13), "a?[6nb?c?h???") << RowText(*s, 6);
        // The cut code shows nothing, not even a stand-in.
        EXPECT_EQ(RowText(*s, 7).find('?'), std::string::npos) << RowText(*s, 7);
        EXPECT_NE(RowText(*s, 7).find("NNNNNNNNNNNNNNNN"), std::string::npos) << RowText(*s, 7);
        EXPECT_EQ(Cells(*s, 8, 3, 16), "Eve?]0;pwn??[6n\xC2\xB7") << RowText(*s, 8);
        EXPECT_EQ(Cells(*s, 8, 21, 2), "hi") << RowText(*s, 8);
    }
}

// vexcfg lets nobody type a control into a menu text, but a damaged or
// hand-made vexline.cfg may hold any byte: the menu's texts are treated as
// the wall's names are.
TEST(HostileText, ControlsInTheMenuTextsReachNoTerminal) {
    DoorSite site;
    std::string node = site.MakeNode("node1");
    {
        const std::string path = site.DoorDir() + "/vexline.cfg";
        std::string bytes = ReadFile(path);
        ASSERT_EQ(bytes.size(), sizeof(liner::ConfigRecord));
        liner::ConfigRecord config;
        std::memcpy(static_cast<void*>(&config), bytes.data(), sizeof config);
        config.NewlineText = "\x1b]0;pwn\x07"
                             "Add";
        config.HelpText = "\x1b[6nHelp\x7f";
        config.QuitText = "\x0b[0CQuit\x0b[1"; // a whole code colours, a cut one shows nothing
        config.NameText = "Name\x1b[2J\x08";
        WriteFile(path, &config, sizeof config);
    }
    DoorRun run = StartDoor(site, node);
    Caller caller(run.caller);
    // The main screen to its end: the wall's first free line (its name of
    // dots on row 6) drawn after the menu, then the cursor parked on the
    // menu's row.
    ASSERT_TRUE(caller.ReadUntilScreen(
        [](const ScreenRows& s) { return s[5][2].ch != U' ' && s.cursorRow == 20; }));
    const size_t beforeMenu = caller.Mark();
    caller.Send("\r");
    ASSERT_TRUE(caller.ReadUntil("Name?[2J?"));
    // The signing choice to its end: its second item, the cursor after it.
    ASSERT_TRUE(caller.ReadUntilScreen(
        [](const ScreenRows& s) {
            return Cells(s, 22, 44, 18) == " Sign with handle " && s.CursorAt(22, 62);
        },
        10000, beforeMenu));
    caller.HangUp();
    EXPECT_EQ(WaitExit(run), pc::ExitCarrierLost);

    const std::string& bytes = caller.Received();
    EXPECT_EQ(FirstForeignControl(bytes), "");
    EXPECT_NE(bytes.find("?]0;pwn?Add"), std::string::npos);
    EXPECT_NE(bytes.find("?[6nHelp?"), std::string::npos);
    EXPECT_NE(bytes.find("\x1b[0;1;31;40mQuit"), std::string::npos);
    EXPECT_EQ(bytes.find("Quit?"), std::string::npos);

    ScreenRows local = LocalScreen(run.dump);
    ScreenRows seen = CallerScreen(bytes.substr(0, beforeMenu));
    for (const ScreenRows* s : {&local, &seen}) {
        bool found = false;
        for (int row = 1; row <= 23; ++row)
            found = found || RowText(*s, row).find("?]0;pwn?Add") != std::string::npos;
        EXPECT_TRUE(found);
    }
}

} // namespace
