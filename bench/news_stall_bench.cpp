// How the News tab copes with the largest answers the news reader accepts (2 MiB): plain words in one item, some
// 700,000 empty items, one item of markdown links and emphasis, and forty such items. Each runs in a process of its
// own: the real News tab in a window offscreen loads the answer through its own runner, then the window is resized
// twice so that the cards are laid out again. A heartbeat timer on the UI thread records the longest gap between its
// ticks, and the kernel's peak resident memory is taken over the memory before the load. Goals: no gap over 50 ms, no
// more than 200 MiB.

#include "launcher/flows/news_feed.h"
#include "launcher/tabs/news_tab.h"
#include "launcher/tasks/background_task.h"
#include "launcher/theme/application_theme.h"
#include "launcher/widgets/elided_label.h"

#include "ui_heartbeat.h"

#include "core/news/news.h"

#include <QApplication>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace {

using namespace orvane;
using namespace orvane::ui;
using Clock = std::chrono::steady_clock;

constexpr std::size_t answerSize = maxNewsBytes - 1024;

std::string answerFor(const std::string& scenario)
{
    if (scenario == "empty-items") {
        std::string body = R"({"pages":[{})";
        while (body.size() + 4 < answerSize)
            body += ",{}";
        return body + "]}";
    }
    if (scenario == "many-cards") {
        // Forty items of markdown, each body far over what a card shows.
        std::string body = R"({"pages":[)";
        const std::string item = R"({"title":"Item","published_at":"2026-12-16","body":")";
        for (int i = 0; i < 40; ++i) {
            body += (i ? "," : "") + item;
            for (std::size_t b = 0; b < answerSize / 41 / 58; ++b)
                body += "[a link](https://news.orvane.test/a) *emphasis* **strong** ";
            body += "\"}";
        }
        return body + "]}";
    }
    const std::string head = R"({"pages":[{"title":"Big","published_at":"2026-12-16T00:00:00Z","body":")";
    const std::string piece = scenario == "markdown" ? "[a link](https://news.orvane.test/a) *emphasis* **strong** "
                                                     : "plain words of a long announcement ";
    std::string body = head;
    while (body.size() + piece.size() + 8 < answerSize)
        body += piece;
    return body + "\"}]}";
}

long memoryLine(const char* key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + std::string(key).size(), nullptr, 10);
    return 0;
}

int runScenario(int argc, char** argv, const std::string& scenario)
{
    QApplication app(argc, argv);
    applyOrvaneTheme(app);
    const std::string answer = answerFor(scenario);
    QWidget window;
    window.resize(780, 600);
    BackgroundFlowRunner runner(&window);
    auto* tab = new NewsTab([&answer] { return decodeNews(answer); }, {}, runner, &window);
    (new QVBoxLayout(&window))->addWidget(tab);
    window.show();
    bench::runUntil(std::chrono::milliseconds(500), [] { return false; });
    const long baseline = memoryLine("VmRSS:");

    bench::UiHeartbeat heartbeat;
    heartbeat.start();
    const Clock::time_point started = Clock::now();
    tab->load();
    const bool loaded = bench::runUntil(std::chrono::minutes(5), [&] {
        return tab->statusLabel()->fullText() != QString::fromUtf8(newsLoadingText.data()) && !tab->building();
    });
    const auto loadTime = Clock::now() - started;
    bench::runUntil(std::chrono::milliseconds(300), [] { return false; });
    const Clock::duration whileShown = heartbeat.longest();
    for (const int width : {700, 900}) {
        window.resize(width, 600);
        bench::runUntil(std::chrono::seconds(1), [] { return false; });
    }
    heartbeat.stop();
    const long peak = memoryLine("VmHWM:");
    std::printf(
        "news %-12s %s in %lld ms, %zu card(s): longest UI stall %lld ms (%lld ms until shown), peak "
        "memory +%ld MiB (%s)\n",
        scenario.c_str(), loaded ? "shown" : "NOT SHOWN",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(loadTime).count()),
        tab->cards().size(),
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(heartbeat.longest()).count()),
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(whileShown).count()),
        (peak - baseline) / 1024, tab->statusLabel()->fullText().toStdString().c_str());
    return loaded ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        return runScenario(argc, argv, argv[1]);
    // One process per answer, so that each peak is its own.
    int status = 0;
    for (const char* scenario : {"words", "empty-items", "markdown", "many-cards"}) {
        const std::string command = "\"" + std::string(argv[0]) + "\" " + scenario + " -platform offscreen";
        status |= std::system(command.c_str());
    }
    return status == 0 ? 0 : 1;
}
