// vexcfg's command line: the editor takes no parameters; --help and
// --version are answered before anything else happens.
#pragma once

namespace vexcfg {

// Answers --help and --version on standard output, and any other parameter
// with a message on standard error, and returns true with the exit code
// (0, or 2 for a parameter vexcfg does not take); returns false for a
// command line without parameters, on which the editor starts.
bool AnswerArguments(int argc, char** argv, int& code);

} // namespace vexcfg
