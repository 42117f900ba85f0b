#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zpv::rec {

// A file descriptor with the few calls the record files need, the same on
// every system: unbuffered writes, so that what failed is known exactly and
// nothing is left in a buffer to be written later.
class RawFile {
public:
    enum class Mode {
        Append,    // created or emptied; every write goes to the end, wherever that is now
        CreateNew, // created, never opened over an existing file
    };

    RawFile() = default;
    ~RawFile();
    RawFile(const RawFile &) = delete;
    RawFile &operator=(const RawFile &) = delete;

    // False with errno set. Never waits: a pipe with no reader is refused
    // (ENXIO), a serial device opens without waiting for its line.
    bool open(const std::filesystem::path &path, Mode mode);
    bool isOpen() const { return m_fd >= 0; }
    // A pipe or device that takes no more for now is waited on while
    // *keepWaiting stays false; without a flag, or once it is set, the write
    // fails (EAGAIN, or ECANCELED once cancelled).
    bool writeAll(std::string_view bytes);
    void setCancel(const std::atomic<bool> *cancel) { m_cancel = cancel; }
    bool sync();                      // to the disk, not only to the system
    bool truncate(std::uint64_t size);
    bool setMode(unsigned mode); // permission bits; nothing to do on Windows
    bool close();

    // Which file this is, and how the file system sees it now.
    struct Identity {
        bool known = false; // the call worked
        std::uint64_t device = 0, inode = 0, links = 0, size = 0;
        bool regular = false;
        unsigned mode = 0; // permission bits
    };
    Identity identity() const;
    static Identity identityOf(const std::filesystem::path &path);
    // Whether this process may write to the file at path (false with errno set).
    static bool writable(const std::filesystem::path &path);
    // Where the open file is now, when the system can tell (Linux, Windows); empty otherwise.
    std::string currentPath() const;

private:
    bool waitWritable();

    int m_fd = -1;
    const std::atomic<bool> *m_cancel = nullptr;
};

// The system's words for errno.
std::string systemText(int err);

} // namespace zpv::rec
