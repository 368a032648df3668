// vexline-mknode run from another directory than the node's: where CONFIG.RA
// goes for each form of --ra, and the system directory it names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the tool in directory cwd; its exit code.
int MkNode(const std::string& cwd, const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        std::string tool = VEX_MKNODE;
        argv.push_back(tool.data());
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The BBS system directory CONFIG.RA names (a string[60] at offset 3027).
std::string SystemPath(const std::string& configRa) {
    std::ifstream in(configRa, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != 6331) return "(" + std::to_string(bytes.size()) + " bytes)";
    return bytes.substr(3028, static_cast<uint8_t>(bytes[3027]));
}

TEST(MkNode, ARelativeRaIsTheNodeDirectorysOwn) {
    std::string templ = (fs::temp_directory_path() / "vexline-mknode-XXXXXX").string();
    const std::string root = mkdtemp(templ.data());
    const std::string cwd = root + "/elsewhere"; // where the tool runs
    fs::create_directories(cwd);
    struct Case {
        std::string node, ra;
        std::string configRa; // where CONFIG.RA must be
        std::string system;   // the system directory it names
    } cases[] = {
        // The telnet node's template: CONFIG.RA in the node directory,
        // which the door (running there) finds as ./ .
        {"template", ".", cwd + "/template/CONFIG.RA", "./"},
        {"node1", "../ra", cwd + "/ra/CONFIG.RA", "../ra/"},
        {"node2", root + "/abs", root + "/abs/CONFIG.RA", root + "/abs/"},
        {root + "/node3", "", root + "/node3/CONFIG.RA", root + "/node3/"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {c.node, "--port", "COM1"};
        if (!c.ra.empty()) args.insert(args.end(), {"--ra", c.ra});
        ASSERT_EQ(MkNode(cwd, args), 0) << c.node;
        const std::string node = c.node[0] == '/' ? c.node : cwd + "/" + c.node;
        EXPECT_TRUE(fs::exists(node + "/DORINFO1.DEF")) << c.node;
        EXPECT_TRUE(fs::exists(c.configRa)) << c.node << ": " << c.configRa;
        EXPECT_EQ(SystemPath(c.configRa), c.system) << c.node;
    }
    // Nothing went into the directory the tool ran in.
    EXPECT_FALSE(fs::exists(cwd + "/CONFIG.RA"));
    EXPECT_FALSE(fs::exists(root + "/ra"));
    fs::remove_all(root);
}

} // namespace
