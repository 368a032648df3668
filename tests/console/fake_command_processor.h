// A stand-in command processor for the tests of child programs: a shell
// script in the test's directory that records the arguments it gets, one a
// line, in args.txt, notes whether the swap file exists while it runs, and
// with run set hands its "-c" command to /bin/sh. COMSPEC and RA point at it
// and at the test directory while the object lives.
#pragma once
#include "tests/kit/fixtures.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace consoletest {

class FakeComspec {
  public:
    FakeComspec(const std::string& dir, bool run = false) : dir_(dir) {
        script_ = dir + "/comspec.sh";
        std::string text = "#!/bin/sh\n"
                           "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                           dir +
                           "/args.txt'; done\n"
                           "ls -a '" +
                           dir + "' > '" + dir + "/during.txt'\n";
        if (run) text += "shift\nexec /bin/sh -c \"$1\"\n";
        kittest::WriteBytes(script_, text);
        chmod(script_.c_str(), 0755);
        Save("COMSPEC");
        Save("RA");
        setenv("COMSPEC", script_.c_str(), 1);
        setenv("RA", dir.c_str(), 1);
    }
    ~FakeComspec() {
        for (auto& [name, value, set] : saved_) {
            if (set)
                setenv(name.c_str(), value.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    FakeComspec(const FakeComspec&) = delete;
    FakeComspec& operator=(const FakeComspec&) = delete;

    const std::string& Path() const { return script_; }
    bool Ran() const { return kittest::Exists(dir_ + "/args.txt"); }
    // The arguments of the last run, one per entry.
    std::vector<std::string> Args() const {
        std::vector<std::string> lines;
        std::string all = kittest::ReadBytes(dir_ + "/args.txt"), line;
        for (char ch : all) {
            if (ch == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += ch;
            }
        }
        return lines;
    }
    // The directory listing taken while the child ran.
    std::string During() const { return kittest::ReadBytes(dir_ + "/during.txt"); }

  private:
    struct Saved {
        std::string name, value;
        bool set;
    };
    void Save(const char* name) {
        const char* v = std::getenv(name);
        saved_.push_back({name, v ? v : "", v != nullptr});
    }
    std::string dir_, script_;
    std::vector<Saved> saved_;
};

} // namespace consoletest
