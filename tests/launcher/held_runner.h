#pragma once

#include "launcher/tasks/flow_runner.h"

#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

namespace orvane::ui::testing {

// Holds the work until the test releases it, so that the state in between can be seen. What the work posts runs,
// in order, when it has finished.
struct HeldRunner final : FlowRunner {
    std::deque<Work> held;

    void run(Work task) override { held.push_back(std::move(task)); }
    void releaseNext()
    {
        ASSERT_FALSE(held.empty());
        Work task = std::move(held.front());
        held.pop_front();
        std::vector<UiCall> posted;
        task([&posted](UiCall call) { posted.push_back(std::move(call)); });
        for (const UiCall& call : posted)
            call();
    }
    // Also the work that the released work starts.
    void releaseAll()
    {
        while (!held.empty())
            releaseNext();
    }
};

} // namespace orvane::ui::testing
