// A file that several processes read and change in place, at offsets they
// name: positioned reads and writes, so nobody shares a file position, and
// no memory mapping, so it behaves the same in a directory on NFS. Writers
// take a FileLock (filelock.h) around their changes. A single write that
// stays inside one 4096-byte page is one piece for the kernel: a writer
// killed at any moment leaves those bytes all old or all new.
//
// Paths are host paths.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

class SharedFile {
  public:
    SharedFile() = default;
    ~SharedFile() { Close(); }
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;

    // Opens an existing file for reading. False, with Error() set, when it
    // cannot be opened (ENOENT: it is not there).
    bool OpenToRead(const std::string& path);
    // Opens the file for reading and writing, creating it when missing. A
    // new file gets the owner, group and permission bits of the file at
    // like, when there is one (0666 less the umask otherwise), so a file
    // that one user's program creates stays usable for the others.
    bool OpenToWrite(const std::string& path, const std::string& like = "");
    bool IsOpen() const { return fd_ >= 0; }
    bool Created() const { return created_; } // OpenToWrite made the file

    int64_t Size(); // -1 on failure
    // Reads up to size bytes at offset; the bytes read (fewer at the end of
    // the file), -1 on failure.
    int64_t ReadAt(int64_t offset, void* data, size_t size);
    // Writes all size bytes at offset with one write where the system
    // allows; false on failure.
    bool WriteAt(int64_t offset, const void* data, size_t size);
    // The file's data on disk (and its length when that changed).
    bool Sync();
    // Starts writing the file's changed data to disk and returns at once;
    // on a network file system (NFS, SMB) it waits until the server has
    // it, as other machines see it only then.
    void StartWriteback();
    bool Truncate(int64_t size);
    void Close();

    // errno of the last failure.
    int Error() const { return error_; }

  private:
    bool OnNetwork();
    static constexpr unsigned long NfsMagic = 0x6969, SmbMagic = 0x517B, CifsMagic = 0xFF534D42,
                                   Smb2Magic = 0xFE534D42;
    int fd_ = -1;
    int error_ = 0;
    bool created_ = false;
};

} // namespace pc
