/*
 * Maps the pipeline's states, file counts and byte counts to the words and icon names the window
 * shows. The functions keep no state, and the two cancellation texts share one wording, so the row
 * and the status line agree.
 */
#include "launcher/flows/pipeline_view.h"

#include "base/text.h"
#include "core/progress/transfer.h"

namespace orvane::ui {

StepTexts textsOf(PipelineStep step)
{
    switch (step) {
    case PipelineStep::Validate:
        return {"1", "VALIDATE CLIENT", "Verify game build"};
    case PipelineStep::Check:
        return {"2", "CHECK UPDATES", "Compare signed files"};
    case PipelineStep::Install:
        // Leaves the switch for the return below, which also gives a value outside the enum a
        // defined result; both iconOf functions do the same with their failed icon.
        break;
    }
    return {"3", "INSTALL PATCH", "Install required files"};
}

std::string checkFoundText(int outdated, int extraneous)
{
    // Without this case, 2 extra files alone would read as a count of zero files followed by ", 2
    // extra".
    if (outdated == 0 && extraneous > 0)
        return countText(extraneous, "extra file", "extra files") + " found";
    std::string text = countText(outdated, "file", "files") + " found";
    if (extraneous > 0)
        text += ", " + std::to_string(extraneous) + " extra";
    return text;
}

std::string cancelledRowText(std::int64_t kept)
{
    return kept > 0 ? "Cancelled \u00b7 " + sizeText(kept) + " kept" : std::string("Cancelled");
}

std::string cancelledStatus(std::int64_t kept)
{
    return kept > 0 ? cancelledRowText(kept) + ", the next update resumes it" : std::string("Cancelled");
}

std::string toDownloadText(std::int64_t bytes)
{
    return sizeText(bytes) + " to download";
}

std::string_view iconOf(StepState state)
{
    switch (state) {
    case StepState::Pending:
        return "status-pending.svg";
    case StepState::Working:
        return "status-working.svg";
    case StepState::Complete:
        return "status-success.svg";
    case StepState::Failed:
        break;
    }
    return "status-failed.svg";
}

std::string_view iconOf(ClientState state)
{
    switch (state) {
    case ClientState::Working:
        return "status-working.svg";
    case ClientState::Success:
        return "status-success.svg";
    case ClientState::Failed:
        break;
    }
    return "status-failed.svg";
}

} // namespace orvane::ui
