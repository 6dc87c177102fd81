#pragma once

// Whether the sources offer newer versions of the addons the launcher installed: GitHub's latest release (else the
// newest commit of the branch the addon came from), and the catalogue's archive, known by its validator.

#include "core/addons/catalogue_rules.h"
#include "core/addons/installed.h"
#include "core/config/service_config.h"
#include "core/progress/cancel.h"

#include "base/error.h"

#include <string>
#include <vector>

namespace orvane {

// The newest version a source offers of an addon.
struct AddonLatest {
    Addon Found;          // its DownloadURL names exactly this version where the source can
    std::string Revision; // a release tag, a commit, the archive's validator; empty when the source does not say
};

// Marks the failure of a GitHub lookup that found neither a release nor the branch: the repository names no version.
extern const ErrorKind addonNoVersionKind;

// How long the check waits for each source's answer.
inline constexpr std::chrono::seconds addonCheckTimeout{20};

// The newest version of the addon found at `addon.DownloadURL`: for GitHub (a repository's branch archive) the
// latest release, else the branch's newest commit; for the catalogue the archive itself, asked for its headers only.
// Fails when the source cannot be asked, the address is not one the search gives, or the answer cannot be read.
Result<AddonLatest> latestAddonVersion(const Addon& addon, const ServiceConfig& config,
                                       const CancelSignal& cancel = {});

// A recorded addon as the search found it, to be installed again from where it was found.
Addon addonOfRecord(const AddonRecord& record);

// Where the check stands for one addon the launcher installed.
struct AddonUpdateState {
    std::string ID;
    Addon Found;                // the addon as found (addonOfRecord): where updates are looked for
    Addon Update;               // the source's newest, its address naming exactly that version where it can
    std::string LatestRevision; // the source's newest; empty when it did not say or could not be asked
    std::string LatestVersion;  // as the source names it (GitHub's tag or commit); empty for the catalogue
    Error Failure;              // the source could not be asked

    // Whether the source's newest is not what the record says is installed now.
    bool availableFor(const AddonRecord& record) const
    {
        return !LatestRevision.empty() && LatestRevision != record.Installed.Revision;
    }
};

// Asks the source of every addon the launcher installed in the client folder and has in place (one at a time, each
// answer awaited at most addonCheckTimeout), as an installation asks: for a GitHub repository that names neither a
// release nor the branch, the branch's archive (its headers) is what is found, with no revision, and only its
// absence fails. Addons installed by hand, removed ones and records without an origin are not asked. A cancel
// request leaves the addons not yet asked out.
std::vector<AddonUpdateState> checkAddonUpdates(const std::string& clientFolder, const ServiceConfig& config,
                                                const CancelSignal& cancel = {});

} // namespace orvane
