// The EXITINFO.BBS file routines against files as a BBS leaves them: one
// whole record, a longer file, a short one, none at all.
#include "kit/state/exitinfofile.h"
#include "tests/kit/fixtures.h"

#include "platform/runtime/runtime.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace {

using kit::ExitInfoRecord;
using kit::ExitInfoWriteBack;

constexpr size_t RecordSize = sizeof(ExitInfoRecord);
const std::string Tail = "after the record";

std::string Bytes(const ExitInfoRecord& rec) {
    return std::string(reinterpret_cast<const char*>(&rec), RecordSize);
}

// A record no file holds: what a read that fails must leave alone.
ExitInfoRecord Untouched() {
    ExitInfoRecord rec;
    std::memset(static_cast<void*>(&rec), 0xA5, RecordSize);
    return rec;
}

// The file on disk: the sample record cut or extended, or none.
enum class OnDisk { Whole, Longer, Short, Empty, Missing };

class ExitInfoFileTest : public ::testing::Test {
  protected:
    void SetUp() override { sample = kittest::SampleExitInfo(); }

    std::string FilePath() const { return dir.File("EXITINFO.BBS"); }
    // The file's bytes, or nothing when there is no file.
    std::optional<std::string> Content() const {
        if (!kittest::Exists(FilePath())) return std::nullopt;
        return kittest::ReadBytes(FilePath());
    }
    void Put(OnDisk what) {
        std::remove(FilePath().c_str());
        switch (what) {
        case OnDisk::Whole: kittest::WriteBytes(FilePath(), Bytes(sample)); break;
        case OnDisk::Longer: kittest::WriteBytes(FilePath(), Bytes(sample) + Tail); break;
        case OnDisk::Short: kittest::WriteBytes(FilePath(), Bytes(sample).substr(0, 100)); break;
        case OnDisk::Empty: kittest::WriteBytes(FilePath(), ""); break;
        case OnDisk::Missing: break;
        }
    }

    kittest::TempDir dir;
    ExitInfoRecord sample;
};

// The record every run works on; a function pointer cannot capture.
ExitInfoRecord target;
ExitInfoWriteBack writeBack = ExitInfoWriteBack::InPlace;
bool tried = false;

TEST_F(ExitInfoFileTest, ReadTakesTheWholeFirstRecordOrLeavesTheCopyAlone) {
    const ExitInfoRecord zero;
    struct Case {
        const char* what;
        OnDisk file;
        int readCode;                 // ReadExitInfo: 0 or the run-time error
        const ExitInfoRecord* readAs; // what the copy holds afterwards
        bool opened;                  // TryReadExitInfo's answer
        const ExitInfoRecord* triedAs;
    };
    const ExitInfoRecord untouched = Untouched();
    const Case cases[] = {
        {"one record", OnDisk::Whole, 0, &sample, true, &sample},
        {"a longer file", OnDisk::Longer, 0, &sample, true, &sample},
        {"100 bytes", OnDisk::Short, pc::ioReadPastEnd, &untouched, true, &zero},
        {"an empty file", OnDisk::Empty, pc::ioReadPastEnd, &untouched, true, &zero},
        {"no file", OnDisk::Missing, pc::ioFileNotFound, &untouched, false, &untouched},
    };
    for (const Case& c : cases) {
        Put(c.file);
        target = Untouched();
        EXPECT_EQ(pc::RunAsProgram([] { kit::ReadExitInfo(target); }), c.readCode) << c.what;
        EXPECT_EQ(pc::ErrorAddrSet, c.readCode != 0) << c.what;
        EXPECT_EQ(Bytes(target), Bytes(*c.readAs)) << c.what;

        // The programs beside the door read the same, and are told.
        target = Untouched();
        std::string why;
        EXPECT_EQ(kit::ReadExitInfoFile(FilePath(), target, why), c.readCode == 0) << c.what;
        EXPECT_EQ(why.empty(), c.readCode == 0) << c.what << ": " << why;
        EXPECT_EQ(Bytes(target), Bytes(*c.readAs)) << c.what;

        target = Untouched();
        EXPECT_EQ(pc::RunAsProgram([] { tried = kit::TryReadExitInfo(target); }), 0) << c.what;
        EXPECT_EQ(tried, c.opened) << c.what;
        EXPECT_EQ(Bytes(target), Bytes(*c.triedAs)) << c.what;
        EXPECT_FALSE(c.file == OnDisk::Missing && Content()) << c.what << ": a file was made";
    }
}

TEST_F(ExitInfoFileTest, AChangeKeepsEveryOtherByteAndTheChosenFileLength) {
    // The change builds on what was read: the level goes up by 150 from the
    // sample's 100, the page byte is set.
    ExitInfoRecord changed = sample;
    changed.Security = 250;
    changed.StatusLine = 7;
    const std::string after = Bytes(changed);
    struct Case {
        const char* what;
        OnDisk file;
        ExitInfoWriteBack how;
        int code;
        std::optional<std::string> content; // the file afterwards
    };
    const Case cases[] = {
        {"in place, one record", OnDisk::Whole, ExitInfoWriteBack::InPlace, 0, after},
        {"in place, longer file", OnDisk::Longer, ExitInfoWriteBack::InPlace, 0, after + Tail},
        {"anew, one record", OnDisk::Whole, ExitInfoWriteBack::Anew, 0, after},
        {"anew, longer file", OnDisk::Longer, ExitInfoWriteBack::Anew, 0, after},
        {"in place, short file", OnDisk::Short, ExitInfoWriteBack::InPlace, pc::ioReadPastEnd,
         Bytes(sample).substr(0, 100)},
        {"anew, short file", OnDisk::Short, ExitInfoWriteBack::Anew, pc::ioReadPastEnd,
         Bytes(sample).substr(0, 100)},
        {"in place, no file", OnDisk::Missing, ExitInfoWriteBack::InPlace, pc::ioFileNotFound,
         std::nullopt},
        {"anew, no file", OnDisk::Missing, ExitInfoWriteBack::Anew, pc::ioFileNotFound,
         std::nullopt},
    };
    for (const Case& c : cases) {
        Put(c.file);
        writeBack = c.how;
        int code = pc::RunAsProgram([] {
            kit::UpdateExitInfo(
                [](ExitInfoRecord& rec) {
                    rec.Security = static_cast<uint16_t>(rec.Security + 150);
                    rec.StatusLine = 7;
                },
                writeBack);
        });
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(pc::ErrorAddrSet, c.code != 0) << c.what;
        EXPECT_EQ(Content(), c.content) << c.what;
    }
}

TEST_F(ExitInfoFileTest, AWrittenRecordGoesOverTheFirstOneAndTruncatesNothing) {
    ExitInfoRecord edited = sample;
    edited.Name = "Jane Smith";
    edited.Flags[2] = 0xFF;
    struct Case {
        const char* what;
        OnDisk file;
        int code;
        std::optional<std::string> content;
    };
    const Case cases[] = {
        {"one record", OnDisk::Whole, 0, Bytes(edited)},
        {"a longer file", OnDisk::Longer, 0, Bytes(edited) + Tail},
        {"a short file", OnDisk::Short, 0, Bytes(edited)},
        {"no file", OnDisk::Missing, pc::ioFileNotFound, std::nullopt},
    };
    for (const Case& c : cases) {
        Put(c.file);
        target = edited;
        EXPECT_EQ(pc::RunAsProgram([] { kit::WriteExitInfo(target); }), c.code) << c.what;
        EXPECT_EQ(Content(), c.content) << c.what;
    }
}

// The node tools make a node's file anew: whatever was there, the record
// alone afterwards; a file that cannot be made is an answer, not an end.
TEST_F(ExitInfoFileTest, AToolsWriteLeavesTheRecordAsTheOnlyOne) {
    ExitInfoRecord edited = sample;
    edited.Name = "Jane Smith";
    for (OnDisk file : {OnDisk::Whole, OnDisk::Longer, OnDisk::Short, OnDisk::Missing}) {
        Put(file);
        EXPECT_TRUE(kit::WriteExitInfoFile(FilePath(), edited)) << int(file);
        EXPECT_EQ(Content(), Bytes(edited)) << int(file);
    }
    errno = 0;
    EXPECT_FALSE(kit::WriteExitInfoFile(dir.File("gone/EXITINFO.BBS"), edited));
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
