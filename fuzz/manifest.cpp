// The signed manifest: the envelope as served, checked with a fixed key, and the payload rules on the same bytes,
// so that mutations reach them without a signature.

#include "core/manifest/manifest.h"
#include "scratch_folder.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// The public key of RFC 8032's first Ed25519 test vector; fuzz/make-seeds signs the seed envelopes with its
// private half, so they pass the signature check.
constexpr std::string_view publicKey = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const Result<Manifest> verified = verifyManifest(bytes, publicKey);
    fuzz::expect(verified.ok() || verified.value == Manifest{}, "a refused envelope gives no manifest");

    const Result<Manifest> accepted = acceptManifestPayload(bytes);
    fuzz::expect(accepted.ok() || accepted.value == Manifest{}, "a refused payload gives no manifest");
    if (accepted.ok()) {
        fuzz::expect(validateManifest(accepted.value).ok(), "an accepted manifest passes the rules again");
        for (const ManifestFile& file : accepted.value.Files)
            fuzz::expect(validateManagedPath(file.Path).ok(), "every accepted file lies in a managed place");
    }
    return 0;
}
