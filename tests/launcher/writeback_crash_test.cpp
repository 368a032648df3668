// The write-back into the host's drop file, ended at its worst moments: a
// child process runs the write-back step and is killed by the system at
// one of its system calls (a seccomp filter that ends the process there),
// or when its write has put half the file down (a file-size limit). The
// host's drop file must then be the old one, byte for byte, or the whole
// new one; the next write-back clears what the killed one left. And a
// write-back keeps the drop file's owner, group, mode and symbolic link.
#include "launcher/writeback.h"
#include "tests/launcher/scratchdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <filesystem>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <set>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace launcher;
using launchertest::ReadFile;
using launchertest::ScratchDir;
using launchertest::WriteFile;

// Ends this process the moment it makes one of the system calls; with a
// flag, only a call whose argument number arg has the flag set.
bool KillAtSystemCall(const std::vector<int>& numbers, unsigned arg = 0, uint32_t flag = 0) {
    const auto k = static_cast<uint8_t>(numbers.size());
    std::vector<sock_filter> code = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (uint8_t i = 0; i < k; ++i)
        code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(numbers[i]),
                                static_cast<uint8_t>(k - i), 0));
    code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    if (flag != 0) {
        // The argument's low 32 bits (little-endian).
        code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
                                static_cast<uint32_t>(offsetof(seccomp_data, args) + 8 * arg)));
        code.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, flag, 0, 1));
    }
    code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    if (flag != 0) code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

std::vector<int> Writes() {
    return {SYS_write, SYS_writev, SYS_pwrite64};
}
std::vector<int> Flushes() {
    return {SYS_fsync, SYS_fdatasync};
}
std::vector<int> Renames() {
    return {
#ifdef SYS_rename
        SYS_rename,
#endif
        SYS_renameat,
#ifdef SYS_renameat2
        SYS_renameat2,
#endif
    };
}

// A DOOR.SYS of 52 lines; the caller's security and minutes left on lines
// 15, 18 and 19.
std::string DoorSys(const std::string& security, const std::string& seconds,
                    const std::string& minutes) {
    std::string text;
    for (int n = 1; n <= 52; ++n)
        text += (n == 15   ? security
                 : n == 18 ? seconds
                 : n == 19 ? minutes
                           : "line " + std::to_string(n) + " of the host's DOOR.SYS") +
                std::string("\r\n");
    return text;
}

// The door's record: security 20 and 30 minutes left.
std::string DoorsRecord() {
    kit::ExitInfoRecord r{};
    r.Security = 20;
    r.TimeLimit = 30;
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

const std::string OldDrop = DoorSys("110", "7560", "126");
const std::string NewDrop = DoorSys("20", "1800", "30");

enum class Left { Old, New };

struct Cut {
    const char* where;
    std::vector<int> calls; // the system calls that end it; none: the file-size limit
    unsigned arg = 0;
    uint32_t flag = 0;
    int signal = SIGSYS;
    Left left = Left::Old;
};

void PrintTo(const Cut& cut, std::ostream* os) {
    *os << cut.where;
}

class WriteBackCut : public ::testing::TestWithParam<Cut> {};

TEST_P(WriteBackCut, LeavesTheOldFileOrTheWholeNewOne) {
    const Cut& cut = GetParam();
    ScratchDir scratch;
    const std::string drop = scratch.Path() + "/DOOR.SYS";
    const std::string exitInfo = scratch.Path() + "/EXITINFO.BBS";
    WriteFile(drop, OldDrop);
    WriteFile(exitInfo, DoorsRecord());

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        bool armed = true;
        if (cut.calls.empty()) {
            const rlimit half{NewDrop.size() / 2, RLIM_INFINITY};
            armed = setrlimit(RLIMIT_FSIZE, &half) == 0;
        } else {
            armed = KillAtSystemCall(cut.calls, cut.arg, cut.flag);
        }
        if (!armed) _exit(2);
        WriteBack(drop, DropFormat::DoorSys, exitInfo, 0);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << cut.where << ": the write-back was not cut, exit "
                                     << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), cut.signal) << cut.where;
    EXPECT_EQ(ReadFile(drop), cut.left == Left::Old ? OldDrop : NewDrop) << cut.where;

    // The next write-back finishes the job and leaves nothing behind.
    WriteBackResult r = WriteBack(drop, DropFormat::DoorSys, exitInfo, 0);
    EXPECT_EQ(r.end, cut.left == Left::Old ? WriteBackEnd::Written : WriteBackEnd::Unchanged)
        << r.message;
    EXPECT_EQ(ReadFile(drop), NewDrop);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(scratch.Path()))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"DOOR.SYS", "EXITINFO.BBS"})) << cut.where;
}

INSTANTIATE_TEST_SUITE_P(Launcher, WriteBackCut,
                         ::testing::Values(Cut{"at the first write", Writes()},
                                           Cut{"half-way through the write", {}, 0, 0, SIGXFSZ},
                                           Cut{"before the flush", Flushes()},
                                           Cut{"before the rename", Renames()},
                                           Cut{"after the rename, at the directory's flush",
                                               {SYS_openat},
                                               2,
                                               O_DIRECTORY,
                                               SIGSYS,
                                               Left::New}),
                         [](const ::testing::TestParamInfo<Cut>& info) {
                             std::string name;
                             for (const char* c = info.param.where; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

TEST(LauncherWriteBack, KeepsOwnerModeAndLink) {
    ScratchDir scratch;
    const std::string bbs = scratch.Path() + "/bbs", node = scratch.Path() + "/node";
    fs::create_directories(bbs);
    fs::create_directories(node);
    const std::string target = bbs + "/door.sys";
    WriteFile(target, OldDrop);
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    // Another owner where the test may give one.
    const uid_t uid = geteuid() == 0 ? 4321 : geteuid();
    const gid_t gid = geteuid() == 0 ? 8765 : getegid();
    ASSERT_EQ(chown(target.c_str(), uid, gid), 0);
    fs::create_symlink("../bbs/door.sys", node + "/DOOR.SYS");
    WriteFile(node + "/EXITINFO.BBS", DoorsRecord());

    WriteBackResult r =
        WriteBack(node + "/DOOR.SYS", DropFormat::DoorSys, node + "/EXITINFO.BBS", 0);
    ASSERT_EQ(r.end, WriteBackEnd::Written) << r.message;

    EXPECT_TRUE(fs::is_symlink(node + "/DOOR.SYS"));
    EXPECT_EQ(fs::read_symlink(node + "/DOOR.SYS"), "../bbs/door.sys");
    EXPECT_EQ(ReadFile(target), NewDrop);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, uid);
    EXPECT_EQ(st.st_gid, gid);
    EXPECT_EQ(std::distance(fs::directory_iterator(bbs), fs::directory_iterator{}), 1);
}

} // namespace
