#pragma once

// Doubles for the shell's flows: a view that records what it was told, and a runner that does the work on the
// test's thread, holding work or posts when a test wants to play a slow worker or a busy UI thread.

#include "launcher/flows/pipeline_view.h"
#include "launcher/flows/task_attention.h"
#include "launcher/tasks/flow_runner.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

namespace orvane::ui {

// Found by GoogleTest next to the type.
inline void PrintTo(const ControlStates& c, std::ostream* os)
{
    *os << "{select " << c.selectClient << ", validate " << c.validateRetry << ", check " << c.checkRetry
        << ", install " << c.installRetry << ", play " << c.play << ", update check " << c.updateCheck << ", cancel "
        << c.cancel << ", PLAY hint \"" << c.playHint << "\"}";
}

inline void PrintTo(const TaskEnd& e, std::ostream* os)
{
    static const char* const outcomes[] = {"succeeded", "failed", "cancelled"};
    *os << '{' << taskName(e.Task) << ' ' << outcomes[static_cast<int>(e.Outcome)] << " \"" << e.Status << "\"}";
}

namespace testing {

inline const char* const stateNames[] = {"pending", "working", "complete", "failed"};

struct Row {
    StepState state = StepState::Pending;
    std::string detail;

    bool operator==(const Row&) const = default;
};

inline void PrintTo(const Row& r, std::ostream* os)
{
    *os << stateNames[static_cast<int>(r.state)] << " \"" << r.detail << '"';
}

inline Row pendingRow(PipelineStep step)
{
    return {StepState::Pending, std::string(textsOf(step).initialDetail)};
}

// What the window would show, as the flows left it, with the history of the rows and the status line.
class RecordingView : public PipelineView {
public:
    std::array<Row, 3> rows{pendingRow(PipelineStep::Validate), pendingRow(PipelineStep::Check),
                            pendingRow(PipelineStep::Install)};
    std::vector<std::pair<PipelineStep, Row>> rowLog;
    std::string status = "Starting launcher\u2026";
    std::vector<std::string> statusLog;
    bool progressVisible = false;
    double progressValue = 0;
    std::string clientPathText;
    ClientState client = ClientState::Failed;
    ControlStates controls;
    std::vector<TaskEnd> ends;
    int calls = 0;

    const Row& rowOf(PipelineStep step) const { return rows[static_cast<std::size_t>(step)]; }
    std::vector<Row> rowHistory(PipelineStep step) const
    {
        std::vector<Row> history;
        for (const auto& [s, r] : rowLog)
            if (s == step)
                history.push_back(r);
        return history;
    }

    void setStep(PipelineStep step, StepState state, const std::string& detail) override
    {
        ++calls;
        rows[static_cast<std::size_t>(step)] = {state, detail};
        rowLog.emplace_back(step, Row{state, detail});
    }
    void setStatus(const std::string& text) override
    {
        ++calls;
        status = text;
        statusLog.push_back(text);
    }
    void showProgressValue(double fraction) override
    {
        ++calls;
        progressVisible = true;
        progressValue = fraction;
    }
    void hideProgress() override
    {
        ++calls;
        progressVisible = false;
        progressValue = 0;
    }
    void setClientPathText(const std::string& text) override
    {
        ++calls;
        clientPathText = text;
    }
    void setClientState(ClientState state) override
    {
        ++calls;
        client = state;
    }
    void setControls(const ControlStates& c) override
    {
        ++calls;
        controls = c;
    }
    void showTaskEnd(const TaskEnd& end) override
    {
        ++calls;
        ends.push_back(end);
    }
};

// Runs the work at once on the test's thread. Work can be held until the test releases it, and what the work
// posts to the UI thread can be held until the test delivers it, to play a slow worker or a busy UI thread.
class TestRunner : public FlowRunner {
public:
    bool holdWork = false;
    bool holdPosts = false;

    void run(Work task) override
    {
        if (holdWork)
            m_work.push_back(std::move(task));
        else
            runNow(task);
    }

    // Runs the held work, the one given by its place in the queue of held work.
    void releaseWork(std::size_t index)
    {
        Work task = std::move(m_work.at(index));
        m_work.erase(m_work.begin() + static_cast<std::ptrdiff_t>(index));
        runNow(task);
    }
    std::size_t heldWork() const { return m_work.size(); }

    // Delivers what the work posted, at most `count` calls.
    void deliverPosts(std::size_t count = SIZE_MAX)
    {
        for (; count > 0 && !m_posted.empty(); --count) {
            UiCall call = std::move(m_posted.front());
            m_posted.pop_front();
            call();
        }
    }

private:
    void runNow(const Work& task)
    {
        task([this](UiCall call) {
            if (holdPosts)
                m_posted.push_back(std::move(call));
            else
                call();
        });
    }

    std::vector<Work> m_work;
    std::deque<UiCall> m_posted;
};
} // namespace testing
} // namespace orvane::ui
