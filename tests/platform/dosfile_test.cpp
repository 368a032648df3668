// Files and text files of the run-time library.
#include "platform/runtime/dos.h"
#include "platform/runtime/runtime.h"
#include "tests/platform/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

class DosFileTest : public TempDirTest {
  protected:
    DosFileTest() : TempDirTest("vexfile-") {}
    std::string Path(const char* name) { return (dir / name).string(); }
    void Put(const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    std::string Get(const char* name) {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(DosFileTest, ReadLnTakesEveryLineEndAndStopsAtCtrlZ) {
    Put("T.TXT", "one\r\ntwo\nthree\rfour\x1Ahidden");
    std::vector<std::string> lines;
    pc::TextRec t;
    pc::Assign(t, Path("t.txt"));
    pc::Reset(t);
    while (!pc::Eof(t)) {
        std::string s;
        pc::ReadLn(t, s);
        lines.push_back(s);
    }
    pc::Close(t);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four"}));
}

// The text buffer holds 4096 bytes: line ends and lines split across two
// reads of it come out as if the file were read at once.
TEST_F(DosFileTest, LinesAcrossTheTextBufferReadWhole) {
    for (size_t lead : {4094u, 4095u, 4096u, 4097u}) {
        SCOPED_TRACE(lead);
        // The first line ends right at, before or after the buffer's end.
        std::string first(lead, 'a');
        Put("B.TXT", first + "\r\n" + std::string(5000, 'b') + "\rlast\nend\x1A");
        pc::TextRec t;
        pc::Assign(t, Path("B.TXT"));
        pc::Reset(t);
        std::vector<std::string> lines;
        while (!pc::Eof(t)) {
            std::string s;
            pc::ReadLn(t, s, 10000);
            lines.push_back(s);
        }
        pc::Close(t);
        EXPECT_EQ(lines, (std::vector<std::string>{first, std::string(5000, 'b'), "last", "end"}));
    }
}

TEST_F(DosFileTest, ALongLineKeepsItsFirstCharactersAndTheNextLineStaysIntact) {
    Put("L.TXT", std::string(300, 'x') + "\r\nnext\r\n");
    pc::TextRec t;
    pc::Assign(t, Path("L.TXT"));
    pc::Reset(t);
    pc::PString<255> a;
    pc::ReadLn(t, a);
    std::string b;
    pc::ReadLn(t, b);
    pc::Close(t);
    EXPECT_EQ(a.size(), 255u);
    EXPECT_EQ(b, "next");
}

TEST_F(DosFileTest, WriteLnEndsLinesWithCrLfAndAppendAddsToTheEnd) {
    pc::TextRec t;
    pc::Assign(t, Path("OUT.TXT"));
    pc::Rewrite(t);
    pc::WriteLn(t, "first");
    pc::Close(t);
    pc::Append(t);
    pc::Write(t, "sec");
    pc::WriteLn(t, "ond");
    pc::Close(t);
    EXPECT_EQ(Get("OUT.TXT"), "first\r\nsecond\r\n");
}

TEST_F(DosFileTest, BlockReadOfAShortFileIsError100UnlessTheCountIsAsked) {
    Put("REC.DAT", std::string(10, 'a'));
    pc::IoCheckOff off;
    pc::FileRec f;
    pc::Assign(f, Path("rec.dat"));
    pc::Reset(f, 16);
    ASSERT_EQ(pc::IOResult(), 0);
    char buf[16];
    pc::BlockRead(f, buf, 1);
    EXPECT_EQ(pc::IOResult(), 100);
    pc::Seek(f, 0);
    uint32_t got = 99;
    pc::BlockRead(f, buf, 1, &got);
    EXPECT_EQ(pc::IOResult(), 0);
    EXPECT_EQ(got, 0u);
    pc::Close(f);
}

TEST_F(DosFileTest, RecordsAreWrittenAndReadWhole) {
    pc::FileRec f;
    pc::Assign(f, Path("R.DAT"));
    pc::Rewrite(f, 4);
    pc::BlockWrite(f, "abcdefgh", 2);
    pc::Seek(f, 1);
    char buf[4];
    pc::BlockRead(f, buf, 1);
    pc::Close(f);
    EXPECT_EQ(std::string(buf, 4), "efgh");
    pc::Erase(f);
    EXPECT_FALSE(fs::exists(dir / "R.DAT"));
}

TEST_F(DosFileTest, OpeningADirectoryAsAFileIsAccessDenied) {
    pc::IoCheckOff off;
    pc::FileRec f;
    pc::Assign(f, dir.string());
    pc::Reset(f, 1);
    EXPECT_EQ(pc::IOResult(), 5);
}

} // namespace
