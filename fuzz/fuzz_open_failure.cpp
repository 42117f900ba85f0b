// The words for a failed open or a lost device, for any facts the system
// could report (device paths, the system's texts, owners, process and port
// names of any bytes): always some words, naming the device in use and
// every holder known; a lost device is named.
//
// Input: a cause byte, a flags byte, then zero-separated texts: the device,
// the system's text, mode, owner, group, user, and then holder names and
// port records (location, description, manufacturer) in turn.
#include "serial/open_failure.h"

#include "fuzz_support.h"

#include <cstdint>

namespace {
void check(bool ok, const char *what)
{
    if (!ok)
        fuzzsupport::fail("open failure", what);
}

QString text(fuzzsupport::Reader &in) { return QString::fromStdString(in.piece()); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzsupport::Reader in(data, size);
    OpenFailureFacts f;
    f.cause = OpenFailureFacts::Cause(in.byte() % 4);
    const std::uint8_t flags = in.byte();
    f.exists = flags & 1;
    f.serialLike = flags & 2;
    f.groupMayReadWrite = flags & 4;
    f.userInGroup = flags & 8;
    f.groupInThisLogin = flags & 16;
    f.device = text(in);
    f.systemText = text(in);
    f.mode = text(in);
    f.owner = text(in);
    f.group = text(in);
    f.user = text(in);
    for (int i = 0; !in.done() && i < 8; ++i) {
        if (in.byte() & 1) {
            PortRecord r;
            r.systemLocation = text(in);
            r.description = text(in);
            r.manufacturer = text(in);
            f.found << r;
        } else {
            DeviceHolder h{in.word(), text(in)};
            ((flags & 32) ? f.grabbers : f.holders) << h;
        }
    }
    const QString words = describeOpenFailure(f);
    check(!words.isEmpty(), "some words for every failure");
    if (f.cause == OpenFailureFacts::Cause::InUse && !f.device.isEmpty())
        check(words.contains(f.device), "a device in use is named");
    if (f.cause == OpenFailureFacts::Cause::InUse)
        for (const DeviceHolder &h : f.holders)
            check(words.contains(h.name), "every holder known is named");
    // A loss without a device is no loss (the port's state before any).
    const QString lost = describeDeviceLoss(DeviceLoss{f.device, bool(flags & 64)});
    check(f.device.isEmpty() ? lost.isEmpty() : lost.contains(f.device), "a lost device is named, no loss no words");
    return 0;
}
