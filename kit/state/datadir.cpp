#include "kit/state/datadir.h"

#include "kit/state/doorstate.h"
#include "platform/runtime/dos.h"

namespace kit {

std::string DataDir() {
    const std::string program = DoorState.ProgramDir.str();
    const std::string var = program + DataDirName;
    return pc::IsDirectory(var) ? var + "\\" : program;
}

} // namespace kit
