// vexcfg, the sysop's editor for vexline.cfg. Run it in the door's
// directory; it takes no parameters but --help and --version.
#include "directvideo/directvideo.h"
#include "platform/display/display.h"
#include "platform/display/textcon.h"
#include "platform/pc/bios.h"
#include "platform/runtime/runtime.h"
#include "vexcfg/cfgargs.h"
#include "vexcfg/cfgmain.h"
#include "vexcfg/cfgterm.h"

namespace {

void Program() {
    // The run-time library and the local console: the PC's services and the
    // sysop's screen and keyboard; then the direct-video library.
    pc::InstallPcServices();
    vexcfg::StartTerminal();
    vexcfg::InstallTerminalExit();
    pc::InitTextConsole();
    dv::InitDirectVideo();
    vexcfg::VexCfgMain();
}

} // namespace

int main(int argc, char** argv) {
    int code = 0;
    if (vexcfg::AnswerArguments(argc, argv, code)) return code;
    return pc::RunProgram(argc, argv, Program);
}
