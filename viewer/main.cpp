// vexview, the sysop's viewer of running doors. Without a parameter it lists
// the nodes of this machine where a door runs; with a node it attaches to
// that door's local screen and keyboard (session.h has the keys).
#include "platform/pc/bios.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/runtime.h"
#include "platform/share/sharesocket.h"
#include "viewer/nodelist.h"
#include "viewer/session.h"

#include <cstdio>

namespace {

void Program() {
    pc::InstallPcServices();
    if (pc::ParamCount() == 0) {
        std::vector<viewer::NodeLine> nodes;
        std::string why, dir = pc::ShareRunDir();
        if (!viewer::RunningNodes(dir, nodes, why)) {
            std::fprintf(stderr, "vexview: %s\n", why.c_str());
            pc::Halt(1);
        }
        if (nodes.empty())
            std::printf("No door is running (%s).\n", dir.c_str());
        else
            std::fputs(viewer::FormatNodes(nodes).c_str(), stdout);
        return;
    }
    std::string closing;
    bool attached = viewer::Attach(pc::ParamStr(1), closing);
    std::fprintf(attached ? stdout : stderr, "%s\n", closing.c_str());
    std::fflush(stdout);
    if (!attached) pc::Halt(1);
}

} // namespace

int main(int argc, char** argv) {
    return pc::RunProgram(argc, argv, Program);
}
