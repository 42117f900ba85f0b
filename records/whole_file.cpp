#include "records/whole_file.h"

#include "records/raw_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <random>
#include <system_error>

namespace zpv::rec {

// The longest name a file system takes in one folder: 255 bytes on Linux
// file systems, 255 UTF-16 units on Windows.
constexpr std::size_t kNameMax = 255;

std::filesystem::path hiddenNameBeside(const std::filesystem::path &target, std::string_view suffix)
{
    using Char = std::filesystem::path::value_type;
    // The target's name cut to what is left beside the dot and the suffix,
    // never inside a character, so that the hidden name still reads as the
    // target's. Kept as the system's own characters throughout: no round trip
    // through a narrow string.
    std::filesystem::path::string_type name = target.filename().native();
    const std::size_t room = kNameMax - 1 - std::min(suffix.size(), kNameMax - 1);
    if (name.size() > room) {
        std::size_t cut = room;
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
    }
    std::filesystem::path::string_type hidden(1, Char('.'));
    hidden += name;
    for (char c : suffix)
        hidden += Char(static_cast<unsigned char>(c));
    return target.parent_path() / std::filesystem::path(hidden);
}

namespace {

bool failWith(int err, std::string *errorText)
{
    if (errorText)
        *errorText = systemText(err ? err : EIO);
    return false;
}

// Writes a file's whole content into f.
using Body = std::function<bool(RawFile &f)>;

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

bool writeInPlace(const std::filesystem::path &path, const Body &content, std::string *errorText,
                  const std::atomic<bool> *cancel)
{
    RawFile f;
    f.setCancel(cancel);
    if (!f.open(path, RawFile::Mode::Append) || !content(f))
        return failWith(errno, errorText);
    if (!f.close())
        return failWith(errno, errorText);
    return true;
}

// A name beside the target that nobody has, hidden from file lists, and short
// enough for the folder whatever the target's length.
bool openTemporary(const std::filesystem::path &target, RawFile &f, std::filesystem::path &temp)
{
    std::random_device seed;
    std::mt19937_64 pick((std::uint64_t(seed()) << 32) ^ seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        const int length = std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                                         (unsigned long long)(pick() & 0xFFFFFFFFFFFFull));
        temp = hiddenNameBeside(target, std::string_view(suffix, std::size_t(length)));
        if (f.open(temp, RawFile::Mode::CreateNew))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool writeBody(const std::filesystem::path &path, const Body &content, std::string *errorText,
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

bool writeWholeFile(const std::filesystem::path &path, const std::string &content, std::string *errorText,
                    const std::atomic<bool> *cancel)
{
    return writeBody(path, [&content](RawFile &f) { return f.writeAll(content); }, errorText, cancel);
}

bool writeWholeFile(const std::filesystem::path &path, const NextPiece &next, std::string *errorText,
                    const std::atomic<bool> *cancel)
{
    return writeBody(path, [&next](RawFile &f) { return writePieces(f, next); }, errorText, cancel);
}

} // namespace zpv::rec
