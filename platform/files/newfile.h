// Files handed to another program through a directory it watches (a mail
// tosser's inbound, a mailer's outbound): the file appears under its name
// whole or not at all, and never takes the place of a file already there.
//
// Paths are host paths.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace pc {

// Creates the file path with the size bytes at data. The content is written
// to a temporary file in the same directory first (a dot, the file's name
// and a unique ending, so a program that looks for the name's pattern never
// sees it), flushed to disk and given the mode 0666 less the umask; then it
// takes the name, unless something already has it. False, with errno
// saying why (EEXIST: the name is taken), when the file was not created;
// no temporary file is left behind then.
bool CreateNewFile(const std::string& path, const void* data, size_t size);

// Creates the flag file path holding content, failing with EEXIST when it
// exists (another program holds what the flag stands for). The flag is the
// name itself: its content is only a note for the sysop.
bool CreateFlagFile(const std::string& path, std::string_view content);

} // namespace pc
