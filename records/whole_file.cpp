#include "records/whole_file.h"

#include "records/raw_file.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

namespace zpv::rec {

namespace {

bool failWith(int err, std::string *errorText)
{
    if (errorText)
        *errorText = systemText(err ? err : EIO);
    return false;
}

bool writeInPlace(const std::filesystem::path &path, const std::string &content, std::string *errorText,
                  const std::atomic<bool> *cancel)
{
    RawFile f;
    f.setCancel(cancel);
    if (!f.open(path, RawFile::Mode::Append) || !f.writeAll(content))
        return failWith(errno, errorText);
    if (!f.close())
        return failWith(errno, errorText);
    return true;
}

// The longest name a file system takes in one folder: 255 bytes on Linux
// file systems, 255 UTF-16 units on Windows.
constexpr std::size_t kNameMax = 255;

// The target's name cut to at most `units` native units, never inside a
// character, so that the hidden name still reads as the target's.
std::filesystem::path::string_type namePrefix(const std::filesystem::path &target, std::size_t units)
{
    std::filesystem::path::string_type name = target.filename().native();
    if (name.size() <= units)
        return name;
    std::size_t cut = units;
#ifdef _WIN32
    // Not between the two halves of a surrogate pair.
    while (cut > 0 && name[cut] >= 0xDC00 && name[cut] <= 0xDFFF)
        --cut;
#else
    // Not before a UTF-8 continuation byte.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
#endif
    name.resize(cut);
    return name;
}

// A name beside the target that nobody has, hidden from file lists, and short
// enough for the folder whatever the target's length. Kept as the system's own
// characters throughout: no round trip through a narrow string.
bool openTemporary(const std::filesystem::path &target, RawFile &f, std::filesystem::path &temp)
{
    std::random_device seed;
    std::mt19937_64 pick((std::uint64_t(seed()) << 32) ^ seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        const int length = std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                                         (unsigned long long)(pick() & 0xFFFFFFFFFFFFull));
        std::filesystem::path::string_type name(1, std::filesystem::path::value_type('.'));
        name += namePrefix(target, kNameMax - 1 - std::size_t(length));
        for (int i = 0; i < length; ++i)
            name += std::filesystem::path::value_type(suffix[i]);
        temp = target.parent_path() / std::filesystem::path(name);
        if (f.open(temp, RawFile::Mode::CreateNew))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace

bool writeWholeFile(const std::filesystem::path &path, const std::string &content, std::string *errorText,
                    const std::atomic<bool> *cancel)
{
    std::error_code ec;
    std::filesystem::path target = path;
    // Saving over a link saves into the file it names, as writing in place did.
    if (std::filesystem::is_symlink(path, ec)) {
        const std::filesystem::path real = std::filesystem::weakly_canonical(path, ec);
        if (!ec)
            target = real;
    }
    const RawFile::Identity old = RawFile::identityOf(target);
    if (old.known && !old.regular)
        return writeInPlace(target, content, errorText, cancel);
    // A renamed file would replace even a file this process may not write:
    // refuse as writing in place would.
    if (old.known && !RawFile::writable(target))
        return failWith(errno, errorText);

    RawFile f;
    std::filesystem::path temp;
    if (!openTemporary(target, f, temp))
        return failWith(errno, errorText);
    bool ok = f.writeAll(content) && (!old.known || f.setMode(old.mode)) && f.sync();
    int err = errno;
    if (!f.close() && ok) {
        ok = false;
        err = errno;
    }
    if (ok) {
        std::filesystem::rename(temp, target, ec);
        if (!ec)
            return true;
    }
    const std::string renameText = ec ? ec.message() : std::string();
    std::filesystem::remove(temp, ec);
    if (ok) {
        if (errorText)
            *errorText = renameText;
        return false;
    }
    return failWith(err, errorText);
}

} // namespace zpv::rec
