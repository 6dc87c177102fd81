// The launcher's settings file: whatever decodes is saved and read back unchanged.

#include "core/settings/settings.h"
#include "scratch_folder.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    const Result<Settings> decoded = decodeSettings(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!decoded.ok())
        return 0;
    // An empty environment is not written, and reads back as the default one, which it stands for.
    Settings expected = decoded.value;
    if (expected.Environment.empty())
        expected.Environment = Settings{}.Environment;
    const Result<Settings> again = decodeSettings(encodeSettings(decoded.value));
    fuzz::expect(again.ok() && again.value == expected, "saved settings read back the same");
    return 0;
}
