#include "launcher/flows/pipeline_view.h"

namespace orvane::ui {

stepTexts textsOf(pipelineStep step)
{
    switch (step) {
    case pipelineStep::Validate:
        return {"1", "VALIDATE CLIENT", "Verify game build"};
    case pipelineStep::Check:
        return {"2", "CHECK UPDATES", "Compare signed files"};
    case pipelineStep::Install:
        break;
    }
    return {"3", "INSTALL PATCH", "Install required files"};
}

std::string_view iconOf(stepState state)
{
    switch (state) {
    case stepState::Pending:
        return "status-pending.svg";
    case stepState::Working:
        return "status-working.svg";
    case stepState::Complete:
        return "status-success.svg";
    case stepState::Failed:
        break;
    }
    return "status-failed.svg";
}

std::string_view iconOf(clientState state)
{
    switch (state) {
    case clientState::Working:
        return "status-working.svg";
    case clientState::Success:
        return "status-success.svg";
    case clientState::Failed:
        break;
    }
    return "status-failed.svg";
}

} // namespace orvane::ui
