// How smooth the window stays while it installs a 100 MiB patch: the real window, its real services and a loopback
// HTTPS server serving a signed manifest and the patch. A heartbeat timer on the UI thread records the gaps between
// its ticks from the folder choice until the install row is complete; a gap longer than a frame is a stall the user
// would see.
// Goals: the 99th percentile gap under 16 ms, none over 50 ms.

#include "launcher/shell/composition.h"
#include "launcher/shell/main_window.h"
#include "launcher/widgets/bordered_button.h"
#include "launcher/widgets/step_row.h"

#include "core/crypto/sha256.h"
#include "publish/publish.h"

#include "support/https_server.h"
#include "support/pe_builder.h"
#include "support/temp_dir.h"

#include "base/paths.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

using namespace orvane;
using namespace orvane::ui;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t patchSize = 100u << 20;
// An idle event loop gives gaps near 1 ms, so whatever a gap has beyond that is time the UI thread
// spent away from its loop.
constexpr std::chrono::milliseconds heartbeat{1};

// The fixed seed yields the same bytes on every run, which keeps runs comparable. The loop fills
// whole 8-byte words, so a size that is not a multiple of 8 would end in up to 7 zero bytes; 100
// MiB divides evenly.
std::string randomBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    std::mt19937_64 random(12340);
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        const std::uint64_t v = random();
        std::memcpy(bytes.data() + i, &v, 8);
    }
    return bytes;
}

// Runs the application's event loop until `reached` holds; past the deadline the benchmark gives up.
void runUntil(const char* state, std::chrono::seconds limit, const std::function<bool()>& reached)
{
    const QDeadlineTimer deadline(limit);
    // The condition is polled from a timer on the same thread as the window, so both it and the
    // deadline are looked at only while the event loop turns.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        // Tested before the deadline, so a state reached just as time runs out still counts.
        if (reached())
            QCoreApplication::quit();
        else if (deadline.hasExpired()) {
            std::fprintf(stderr, "the window did not reach \"%s\" within %lld s\n", state,
                         static_cast<long long>(limit.count()));
            std::exit(1);
        }
    });
    look.start(10);
    QCoreApplication::exec();
}

// Expects ascending, non-empty input: with no elements, size() - 1 would wrap around. The index is
// rounded down, so 1000 gaps at 0.99 give 989.01 and pick element 989.
double percentile(const std::vector<double>& sorted, double fraction)
{
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[index];
}

} // namespace

int main(int argc, char** argv)
{
    test::TempDir dir;
    // Qt picks its platform plugin when QApplication is constructed, so this has to come first. A
    // value already set is kept, which lets the benchmark run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", (dir / "config").c_str());
    qputenv("XDG_CACHE_HOME", (dir / "cache").c_str());
    QApplication app(argc, argv);

    // The server: a signed manifest naming one 100 MiB patch.
    test::HttpsServer server;
    const Result<publish::KeyPair> keys = publish::generateKeyPair();
    const std::string url = server.url("cdn.orvane.test", "/files/Data/patch-T.mpq");
    {
        // The digest is taken from the very bytes that are served, and the move into the server
        // comes last because it gives the string away.
        std::string patch = randomBytes(patchSize);
        publish::Payload payload;
        payload.version = "bench";
        payload.files = {{"Data/patch-T.mpq", url, sha256Hex(patch), static_cast<std::int64_t>(patchSize)}};
        server.serveBytes("/downloads/orvane/v2/manifest.json",
                          publish::makeEnvelope(publish::payloadJson(payload), keys.value.privateKey).value);
        server.serveBytes("/files/Data/patch-T.mpq", std::move(patch));
    }
    server.start();

    ServiceConfig config;
    config.ManifestBaseUrl = "https://updates.orvane.test:" + std::to_string(server.port());
    config.ManifestPublicKey = keys.value.publicKey;
    config.LogonHost = "logon.orvane.test";
    config.TestTrust.CaPem = server.caPem();
    config.TestTrust.Resolve = server.resolveEntries();

    const fs::path client = dir / "client";
    test::writeGameFolder(pathToUtf8(client));

    WindowServices services = defaultWindowServices(config);
    // Replaced before the window receives the services: settings and old versions stay untouched,
    // and the folder choice is answered at once without a dialog.
    services.saveSettings = [](const Settings&) {};
    services.CleanupObsoleteVersions = [](const std::string&) {};
    services.chooseFolder = [folder = pathToUtf8(client)](QWidget&, std::function<void(std::string)> answer) {
        answer(folder);
    };
    Settings start;
    start.AutoUpdate = false;
    MainWindow window(start, services);
    window.start();
    window.show();
    // Startup work has to be over before the heartbeat begins, or its gaps would be counted
    // against the install.
    runUntil("Ready", std::chrono::seconds(60), [&] { return window.status() == QStringLiteral("Ready"); });

    std::vector<double> gaps;
    Clock::time_point last = Clock::now();
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        // A blocked thread leaves one long gap, not many missed ticks, so the percentile is over
        // ticks and not over time. With 99 gaps of 1 ms and one of 40 ms, the 99th percentile is 1
        // ms and only the longest gap shows the stall.
        const Clock::time_point now = Clock::now();
        gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });
    const Clock::time_point began = Clock::now();
    beat.start(heartbeat);
    // The heartbeat is already running, so work done directly inside the activation falls into the
    // first gap.
    window.selectClientButton()->activate();
    StepRow* install = window.stepRow(PipelineStep::Install);
    // A failed step ends the wait too, so a broken install is reported at once and not after the
    // full 300 seconds.
    runUntil("the patch installed", std::chrono::seconds(300),
             [&] { return install->state() == StepState::Complete || install->state() == StepState::Failed; });
    beat.stop();
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    // The empty check also protects percentile() and back() below.
    if (install->state() != StepState::Complete || gaps.empty()) {
        std::fprintf(stderr, "the install failed: %s\n", qPrintable(window.status()));
        return 1;
    }

    std::sort(gaps.begin(), gaps.end());
    const double p99 = percentile(gaps, 0.99);
    const double worst = gaps.back();
    std::printf("installing a %zu MiB patch took %.1f s (\"%s\"); UI heartbeat every %lld ms\n", patchSize >> 20,
                seconds, qPrintable(window.status()), static_cast<long long>(heartbeat.count()));
    // A missed goal changes only the printed verdict; the exit code is 1 only when the install or
    // a wait fails.
    std::printf("%-28s %9.1f ms   (goal < 16)  %s\n", "99th percentile UI gap", p99, p99 < 16 ? "ok" : "ABOVE GOAL");
    std::printf("%-28s %9.1f ms   (goal <= 50) %s\n", "longest UI stall", worst, worst <= 50 ? "ok" : "ABOVE GOAL");
    return 0;
}
