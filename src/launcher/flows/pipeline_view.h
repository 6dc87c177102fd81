#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::ui {

struct TaskEnd;

// The three rows of the STATUS column, in the order the window stacks them.
enum class PipelineStep { Validate, Check, Install };

// What a row shows: each state has its own icon and detail colour.
enum class StepState { Pending, Working, Complete, Failed };

// The icon of the client selector row. The window starts it at Failed, before any validation has run.
enum class ClientState { Working, Success, Failed };

// PLAY's hint while no game folder is chosen.
inline constexpr std::string_view chooseFolderFirstHint = "Choose your game folder on the Client tab first";

// The fixed texts of a row, and the detail it shows while pending before anything has run.
struct StepTexts {
    std::string_view number;
    std::string_view title;
    std::string_view initialDetail;
};
StepTexts textsOf(PipelineStep step);

// The check row's detail when the content is not up to date: the files to install and the extra files of the
// managed addon folders to remove, "3 files found", "3 files found, 2 extra" or "2 extra files found".
std::string checkFoundText(int outdated, int extraneous);

// A cancelled update's texts, which say what it keeps for the next one: "Cancelled · 42.1 MiB kept" for its row,
// "Cancelled · 42.1 MiB kept, the next update resumes it" for the status line; "Cancelled" alone when it kept nothing.
std::string cancelledRowText(std::int64_t kept);
std::string cancelledStatus(std::int64_t kept);

// The installation row's detail when the game folder's disk cannot hold the update.
inline constexpr std::string_view notEnoughSpaceDetail = "Not enough disk space";

// The installation row's detail while its download waits to start: "100.0 MiB to download".
std::string toDownloadText(std::int64_t bytes);

// The embedded status icons ("status-pending.svg", ...).
std::string_view iconOf(StepState state);
std::string_view iconOf(ClientState state);

// The enabled state of every shell control that refreshControls governs.
struct ControlStates {
    bool selectClient = true;
    bool validateRetry = true;
    // Also VERIFY FILES: both compare the validated folder with the manifest.
    bool checkRetry = true;
    bool installRetry = true;
    bool play = true;
    bool updateCheck = true;
    // Shown only while a long task (downloads, an installation) runs.
    bool cancel = false;
    // Why PLAY is disabled, for its tooltip and screen readers, while the reason is one the player can act on;
    // empty otherwise.
    std::string_view playHint{};

    bool operator==(const ControlStates&) const = default;
};

// What the shell's flows show. The window implements it with the real widgets; it only shows what it is told and
// decides nothing. Every call comes on the UI thread.
class PipelineView {
public:
    virtual ~PipelineView() = default;

    // The row's icon and detail colour follow from the state.
    virtual void setStep(PipelineStep step, StepState state, const std::string& detail) = 0;
    virtual void setStatus(const std::string& text) = 0;
    // Sets the bar's value (0 to 1) and shows it.
    virtual void showProgressValue(double fraction) = 0;
    // Hides the bar and puts its value back to 0.
    virtual void hideProgress() = 0;
    virtual void setClientPathText(const std::string& text) = 0;
    virtual void setClientState(ClientState state) = 0;
    // Disabling a button also clears its hovered look.
    virtual void setControls(const ControlStates& controls) = 0;
    // An installation or a launcher update ended: told before the shell shows its status (and frees the gate, when
    // the task ends with it), so that the window can tell a player who looks elsewhere.
    virtual void showTaskEnd(const TaskEnd& end) = 0;
};

} // namespace orvane::ui
