// What vexline answers from its command line before it starts: --help and
// --version, which are never taken as the node number or as a parameter of
// the sysop's command templates.
#pragma once

namespace liner {

// When a parameter is --help or --version: writes the usage text or the
// version on standard output and returns true; the program then ends with
// exit code 0 having touched nothing (no terminal, no file, no link).
bool AnswerInfoRequest(int argc, char** argv);

} // namespace liner
