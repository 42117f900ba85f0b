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

// Every piece, written as it comes.
bool writePieces(RawFile &f, const NextPiece &next)
{
    std::string piece;
    for (;;) {
        piece.clear();
        const bool more = next(piece);
        if (!piece.empty() && !f.writeAll(piece))
            return false;
        if (!more)
            return true;
    }
}

// Writes a file's whole content into f.
using Body = std::function<bool(RawFile &f)>;

bool writeInPlace(const std::filesystem::path &path, const Body &content, std::string *errorText)
{
    RawFile f;
    if (!f.open(path, RawFile::Mode::Append) || !content(f))
        return failWith(errno, errorText);
    if (!f.close())
        return failWith(errno, errorText);
    return true;
}

// A name beside the target that nobody has, hidden from file lists.
bool openTemporary(const std::filesystem::path &target, RawFile &f, std::filesystem::path &temp)
{
    std::random_device seed;
    std::mt19937_64 pick((std::uint64_t(seed()) << 32) ^ seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%012llx.tmp", (unsigned long long)(pick() & 0xFFFFFFFFFFFFull));
        temp = target.parent_path() / std::filesystem::path("." + target.filename().string() + suffix);
        if (f.open(temp, RawFile::Mode::CreateNew))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool writeBody(const std::filesystem::path &path, const Body &content, std::string *errorText);

} // namespace

bool writeWholeFile(const std::filesystem::path &path, const std::string &content, std::string *errorText)
{
    return writeBody(path, [&content](RawFile &f) { return f.writeAll(content); }, errorText);
}

bool writeWholeFile(const std::filesystem::path &path, const NextPiece &next, std::string *errorText)
{
    return writeBody(path, [&next](RawFile &f) { return writePieces(f, next); }, errorText);
}

namespace {

bool writeBody(const std::filesystem::path &path, const Body &content, std::string *errorText)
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
        return writeInPlace(target, content, errorText);
    // A renamed file would replace even a file this process may not write:
    // refuse as writing in place would.
    if (old.known && !RawFile::writable(target))
        return failWith(errno, errorText);

    RawFile f;
    std::filesystem::path temp;
    if (!openTemporary(target, f, temp))
        return failWith(errno, errorText);
    bool ok = content(f) && (!old.known || f.setMode(old.mode)) && f.sync();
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

} // namespace

} // namespace zpv::rec
