// Wow.exe as the POSIX build reads it: the version resource of a PE image, through both readers.

#include "platform/pe_version.h"
#include "scratch_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane::platform;
    const PeVersion whole = readPeVersion(data, size);
    // The file reader's way: bounded reads at offsets, each checked against the size.
    const ByteReader read = [&](std::uint64_t offset, void* out, std::size_t n) {
        if (offset > size || n > size - offset)
            return false;
        std::memcpy(out, data + offset, n);
        return true;
    };
    const PeVersion streamed = readPeVersion(read, size);
    orvane::fuzz::expect(whole.status == streamed.status && whole.fileVersionMS == streamed.fileVersionMS &&
                             whole.fileVersionLS == streamed.fileVersionLS,
                         "both readers find the same version");
    return 0;
}
