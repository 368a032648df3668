// EXITINFO.BBS and DORINFO1.DEF belong to the BBS: the sysop's time and
// security changes write them as root and as the BBS's own user without
// changing their owner, group or mode, through symbolic links, and in a
// node directory the door may not write; a read needs only read permission.
#include "kit/context/securitytime.h"
#include "kit/state/dorinfofile.h"
#include "kit/state/exitinfo.h"
#include "kit/state/exitinfofile.h"
#include "tests/kit/context_support.h"

#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

class DropFileOwners : public kittest::NodeTest {};

struct OwnerCase {
    const char* what;
    bool asNobody;      // the change runs as nobody (else as root)
    bool throughLinks;  // both files are links into ../shared
    uid_t fileOwner;    //
    mode_t fileMode;    //
    uid_t nodeDirOwner; // the node directory: 0755
    bool writes;        // AddTime (else only a read of EXITINFO.BBS)
};

// In a child process (as nobody when asked): AddTime(5), or a read of the
// record. The exit code is the program's, 99 when nobody could not be
// become.
int RunChanged(const OwnerCase& c) {
    pid_t child = fork();
    if (child == 0) {
        if (c.asNobody &&
            (setresgid(NoGroup, NoGroup, NoGroup) != 0 || setresuid(Nobody, Nobody, Nobody) != 0))
            _exit(99);
        if (c.writes) _exit(pc::RunAsProgram([] { kit::AddTime(5); }));
        _exit(pc::RunAsProgram([] {
            kit::ExitInfoRecord rec;
            if (!kit::TryReadExitInfo(rec)) pc::Halt(42);
        }));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DropFileOwners, AChangeKeepsOwnerModeAndLinksAsRootAndAsAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "owners of other users need root";
    const OwnerCase cases[] = {
        {"root changes the BBS user's files", false, false, Nobody, 0640, 0, true},
        {"root changes them through links", false, true, Nobody, 0600, 0, true},
        {"the BBS user in a node directory it may not write", true, false, Nobody, 0644, 0, true},
        {"the BBS user through links", true, true, Nobody, 0660, Nobody, true},
        {"the BBS user reads root's read-only record", true, false, 0, 0644, 0, false},
    };
    const std::string node = dir->Path();
    const std::string shared =
        fs::path(node).parent_path() / ("shared-" + std::to_string(getpid()));
    for (const OwnerCase& c : cases) {
        kittest::WriteExitInfo(node, kittest::SampleExitInfo());
        kittest::WriteDorinfo(node);
        fs::remove_all(shared);
        std::vector<std::string> files;
        for (const char* name : {"EXITINFO.BBS", "DORINFO1.DEF"}) {
            std::string file = node + "/" + name;
            if (c.throughLinks) {
                fs::create_directories(shared);
                chmod(shared.c_str(), 0777);
                fs::rename(file, shared + "/" + name);
                fs::create_symlink(shared + "/" + name, file);
                file = shared + "/" + name;
            }
            ASSERT_EQ(chown(file.c_str(), c.fileOwner, NoGroup), 0);
            ASSERT_EQ(chmod(file.c_str(), c.fileMode), 0);
            files.push_back(file);
        }
        ASSERT_EQ(chown(node.c_str(), c.nodeDirOwner, 0), 0);
        ASSERT_EQ(chmod(node.c_str(), 0755), 0);
        const uint16_t before = kittest::ReadExitInfoFile(node).TimeLimit;

        EXPECT_EQ(RunChanged(c), pc::ExitNormal) << c.what;

        if (c.writes) {
            EXPECT_EQ(+kittest::ReadExitInfoFile(node).TimeLimit, before + 5) << c.what;
            EXPECT_EQ(kittest::ReadDorinfoFile(node)[11], std::to_string(before + 5)) << c.what;
        }
        for (const std::string& file : files) {
            struct stat st {};
            ASSERT_EQ(stat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, c.fileOwner) << c.what << ": " << file;
            EXPECT_EQ(st.st_gid, NoGroup) << c.what << ": " << file;
            EXPECT_EQ(st.st_mode & 07777, c.fileMode) << c.what << ": " << file;
        }
        EXPECT_EQ(fs::is_symlink(node + "/EXITINFO.BBS"), c.throughLinks) << c.what;
        EXPECT_EQ(fs::is_symlink(node + "/DORINFO1.DEF"), c.throughLinks) << c.what;
        ASSERT_EQ(chown(node.c_str(), 0, 0), 0);
        for (const char* name : {"EXITINFO.BBS", "DORINFO1.DEF"}) fs::remove(node + "/" + name);
    }
    fs::remove_all(shared);
}

} // namespace
