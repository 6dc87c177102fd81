#pragma once

// Doubles for the shell's flows: a view that records what it was told, and a runner that does the work on the
// test's thread, holding work or posts when a test wants to play a slow worker or a busy UI thread.

#include "launcher/flows/pipeline_view.h"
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
inline void PrintTo(const controlStates& c, std::ostream* os)
{
    *os << "{select " << c.selectClient << ", validate " << c.validateRetry << ", check " << c.checkRetry
        << ", install " << c.installRetry << ", play " << c.play << ", update check " << c.updateCheck << '}';
}

namespace testing {

inline const char* const stateNames[] = {"pending", "working", "complete", "failed"};

struct row {
    stepState state = stepState::Pending;
    std::string detail;

    bool operator==(const row&) const = default;
};

inline void PrintTo(const row& r, std::ostream* os)
{
    *os << stateNames[static_cast<int>(r.state)] << " \"" << r.detail << '"';
}

inline row pendingRow(pipelineStep step)
{
    return {stepState::Pending, std::string(textsOf(step).initialDetail)};
}

// What the window would show, as the flows left it, with the history of the rows and the status line.
class recordingView : public pipelineView {
public:
    std::array<row, 3> rows{pendingRow(pipelineStep::Validate), pendingRow(pipelineStep::Check),
                            pendingRow(pipelineStep::Install)};
    std::vector<std::pair<pipelineStep, row>> rowLog;
    std::string status = "Starting launcher\u2026";
    std::vector<std::string> statusLog;
    bool progressVisible = false;
    double progressValue = 0;
    std::string clientPathText;
    clientState client = clientState::Failed;
    controlStates controls;
    int calls = 0;

    const row& rowOf(pipelineStep step) const { return rows[static_cast<std::size_t>(step)]; }
    std::vector<row> rowHistory(pipelineStep step) const
    {
        std::vector<row> history;
        for (const auto& [s, r] : rowLog)
            if (s == step)
                history.push_back(r);
        return history;
    }

    void setStep(pipelineStep step, stepState state, const std::string& detail) override
    {
        ++calls;
        rows[static_cast<std::size_t>(step)] = {state, detail};
        rowLog.emplace_back(step, row{state, detail});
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
    void setClientState(clientState state) override
    {
        ++calls;
        client = state;
    }
    void setControls(const controlStates& c) override
    {
        ++calls;
        controls = c;
    }
};

// Runs the work at once on the test's thread. Work can be held until the test releases it, and what the work
// posts to the UI thread can be held until the test delivers it, to play a slow worker or a busy UI thread.
class testRunner : public flowRunner {
public:
    bool holdWork = false;
    bool holdPosts = false;

    void run(work task) override
    {
        if (holdWork)
            m_work.push_back(std::move(task));
        else
            runNow(task);
    }

    // Runs the held work, the one given by its place in the queue of held work.
    void releaseWork(std::size_t index)
    {
        work task = std::move(m_work.at(index));
        m_work.erase(m_work.begin() + static_cast<std::ptrdiff_t>(index));
        runNow(task);
    }
    std::size_t heldWork() const { return m_work.size(); }

    // Delivers what the work posted, at most `count` calls.
    void deliverPosts(std::size_t count = SIZE_MAX)
    {
        for (; count > 0 && !m_posted.empty(); --count) {
            uiCall call = std::move(m_posted.front());
            m_posted.pop_front();
            call();
        }
    }

private:
    void runNow(const work& task)
    {
        task([this](uiCall call) {
            if (holdPosts)
                m_posted.push_back(std::move(call));
            else
                call();
        });
    }

    std::vector<work> m_work;
    std::deque<uiCall> m_posted;
};
} // namespace testing
} // namespace orvane::ui
