// Another node in the middle of a save: a child process that takes the
// exclusive record lock on a lock file (as every node does, with fcntl) and
// keeps it. Let go, it does its work (when given, for example writing the
// file the lock guards) and ends, which releases the lock; otherwise it
// keeps the lock until the object goes.
//
//   LockHolder other(dir + "/vexline.lck");
//   ASSERT_TRUE(other.Held());
#pragma once
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

class LockHolder {
  public:
    explicit LockHolder(const std::string& lockFile, std::function<bool()> work = nullptr) {
        int ready[2], go[2];
        if (pipe(ready) != 0) return;
        if (pipe(go) != 0) {
            close(ready[0]);
            close(ready[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(go[1]);
            int fd = open(lockFile.c_str(), O_RDWR | O_CREAT, 0666);
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            if (fd < 0 || fcntl(fd, F_SETLKW, &fl) != 0) _exit(1);
            if (write(ready[1], "L", 1) != 1) _exit(1);
            char c = 0;
            if (read(go[0], &c, 1) != 1) _exit(1); // the test went first
            _exit(work && !work() ? 1 : 0);
        }
        close(ready[1]);
        close(go[0]);
        go_ = go[1];
        char c = 0;
        held_ = pid_ > 0 && read(ready[0], &c, 1) == 1;
        close(ready[0]);
    }
    ~LockHolder() {
        if (go_ >= 0) close(go_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool Held() const { return held_; }
    // Lets the holder do its work and go; returns at once.
    void LetGo() {
        if (go_ < 0) return;
        [[maybe_unused]] const ssize_t sent = write(go_, "G", 1);
    }
    // Waits for the holder's end (at most timeoutMs): true when its work
    // was done.
    bool Done(int timeoutMs = 10000) {
        for (int waited = 0; pid_ > 0 && waited <= timeoutMs; waited += 5) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            poll(nullptr, 0, 5);
        }
        return false;
    }

  private:
    pid_t pid_ = -1;
    int go_ = -1;
    bool held_ = false;
};
