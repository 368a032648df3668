// DORINFO1.DEF has one form: the node tools' write at a path and the door's
// rewrite in its current directory give the same bytes (twelve lines, each
// ended by CR LF), and the door reads back what was written.
#include "kit/state/dorinfofile.h"
#include "tests/kit/fixtures.h"

#include "platform/runtime/runtime.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace {

kit::DorinfoLines lines, readBack;

TEST(DorinfoFile, TheToolsAndTheDoorWriteTheSameBytes) {
    const char* texts[kit::DorinfoLineCount] = {
        "NIGHT OWL", "Jane", "",   "COM1", "115200 BAUD,N,8,1", "0", "Ann", "Caller",
        "",          "1",    "55", "37"};
    std::string expected;
    for (int i = 0; i < kit::DorinfoLineCount; ++i) {
        lines.Line[i] = texts[i];
        expected += std::string(texts[i]) + "\r\n";
    }
    EXPECT_EQ(kit::DorinfoText(lines), expected);

    kittest::TempDir dir;
    const std::string path = dir.File("DORINFO1.DEF");
    ASSERT_TRUE(kit::WriteDorinfoFile(path, lines));
    EXPECT_EQ(kittest::ReadBytes(path), expected);

    ASSERT_EQ(pc::RunAsProgram([] { kit::ReadDorinfoLines(readBack); }), 0);
    for (int i = 0; i < kit::DorinfoLineCount; ++i)
        EXPECT_EQ(readBack.Line[i].view(), texts[i]) << "line " << i + 1;

    // The door's rewrite goes over the same file, byte for byte.
    kittest::WriteBytes(path, "something else\r\n");
    ASSERT_EQ(pc::RunAsProgram([] { kit::WriteDorinfoLines(lines); }), 0);
    EXPECT_EQ(kittest::ReadBytes(path), expected);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(DorinfoFile, AToolIsToldWhenTheFileCannotBeWritten) {
    kittest::TempDir dir;
    errno = 0;
    EXPECT_FALSE(kit::WriteDorinfoFile(dir.File("gone/DORINFO1.DEF"), lines));
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
