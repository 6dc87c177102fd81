#include "launcher/shell/application.h"
#include "launcher/shell/main_window.h"
#include "launcher/shell/single_instance.h"
#include "launcher/shell/update_window.h"

#include "base/paths.h"

#include "event_wait.h"
#include "widgets/expected_colours.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QSysInfo>
#include <QTemporaryDir>

#include <memory>

namespace orvane::ui {
namespace {

using namespace orvane::ui::testing;

TEST(Window, MainWindowHasTheTitleAndAFixedSize)
{
    MainWindow window(Settings{}, WindowServices{});
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orvane Launcher 2.5.2"));
    // Qt fixes a window's size by making the minimum and maximum equal. The size is read again
    // after show(), when the layout has been applied and could have grown the window.
    EXPECT_EQ(window.minimumSize(), QSize(1180, 760));
    EXPECT_EQ(window.maximumSize(), QSize(1180, 760));
    window.show();
    EXPECT_EQ(window.size(), QSize(1180, 760));
    EXPECT_EQ(window.status(), QStringLiteral("Starting launcher\u2026"));
}

TEST(Window, WindowsTakeTheLaunchersLookAndIcon)
{
    applyLauncherLook(*qApp);
    // The icon may arrive after applyLauncherLook returns, so the test waits for it before asking
    // which sizes it offers.
    EXPECT_TRUE(testing::waitUntil([] { return !QApplication::windowIcon().isNull(); }));
    EXPECT_TRUE(QApplication::windowIcon().availableSizes().contains(QSize(32, 32)));
    MainWindow window(Settings{}, WindowServices{});
    EXPECT_EQ(window.palette().color(QPalette::Window), expectedInk);
    EXPECT_EQ(window.palette().color(QPalette::WindowText), expectedGold);
}

TEST(Window, UpdateWindowKeepsItsArgumentsAndClosesItself)
{
    UpdateWindow window({"--orvane-apply-update", "42", "/opt/orvane/launcher"});
    EXPECT_EQ(window.arguments().size(), 3u);
    window.show();
    window.start();
    // Read before the loop at the end handles events, so this is the text start() begins with.
    EXPECT_EQ(window.status(), QStringLiteral("Preparing the latest launcher\u2026"));
    EXPECT_EQ(window.size(), QSize(1180, 760));
    EXPECT_NE(window.minimumSize(), window.maximumSize()) << "the updater's window may be resized";
    // A QProgressBar whose range is 0 to 0 shows a busy animation instead of a percentage.
    EXPECT_EQ(window.activityIndicator()->maximum(), 0) << "the indicator runs from the start";
    // Every text in its colour and size, centred, in the order of the column.
    struct Text {
        QString content;
        QColor colour;
        bool bold;
        // Pixels: QFont::pixelSize() gives -1 for a font that was sized in points, so such a label
        // fails.
        int size;
    };
    const Text expected[] = {
        {QStringLiteral("ORVANE"), expectedGold, true, 25},
        {QStringLiteral("AUTOMATIC LAUNCHER UPDATE"), expectedParchment, true, 18},
        {QStringLiteral("Preparing the latest launcher\u2026"), expectedGold, true, 16},
        {QStringLiteral("The launcher will restart automatically."), expectedParchment, false, 13},
    };
    // Last pixel row of the label before, in window coordinates. A label at top 100 with height 30
    // ends at row 129, so the next has to start at 130 or lower down; touching is allowed,
    // overlapping is not.
    int previousBottom = 0;
    for (const Text& t : expected) {
        QLabel* label = nullptr;
        // The search covers nested widgets too. It doesn't stop at a match, so of two labels with
        // the same text the last one is checked.
        for (QLabel* candidate : window.findChildren<QLabel*>())
            if (candidate->text() == t.content)
                label = candidate;
        ASSERT_NE(label, nullptr) << t.content.toStdString();
        EXPECT_EQ(label->palette().color(QPalette::WindowText), t.colour) << t.content.toStdString();
        EXPECT_EQ(label->font().bold(), t.bold) << t.content.toStdString();
        EXPECT_EQ(label->font().pixelSize(), t.size) << t.content.toStdString();
        // A label's own position is relative to its parent widget, so it is mapped to the window
        // before labels are compared with each other.
        const QRect onWindow(label->mapTo(&window, QPoint(0, 0)), label->size());
        // One pixel of tolerance covers integer rounding: in a window 1180 wide the middle is 590,
        // while a centred label 200 wide spans 490 to 689 and QRect puts its centre at 589.
        EXPECT_NEAR(onWindow.center().x(), window.width() / 2, 1) << t.content.toStdString();
        EXPECT_GT(onWindow.top(), previousBottom) << t.content.toStdString();
        previousBottom = onWindow.bottom();
    }
    // The helper refuses these arguments silently; the window closes a second later.
    QElapsedTimer waited;
    waited.start();
    // Closing needs a running event loop, which the test has to drive itself. The 20 seconds only
    // keep a window that never closes from hanging the test; the check after the loop decides.
    while (window.isVisible() && waited.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.status(), QStringLiteral("Preparing the latest launcher\u2026"));
}

// The first instance for a settings folder runs and is shown on request; a second one for the same folder is told
// no, reaches the first, and once the first is gone a new one may run. Another folder is another launcher.
TEST(SingleInstance, OneLauncherPerSettingsFolder)
{
    QTemporaryDir folder;
    const std::string settings = folder.path().toStdString() + "/Orvane";
    // Declared before the instance whose callback refers to it, so it outlives that callback.
    int shown = 0;
    auto first = std::make_unique<SingleInstance>(settings);
    ASSERT_TRUE(first->claim([&shown] { ++shown; }));

    SingleInstance second(settings);
    EXPECT_FALSE(second.claim([] { ADD_FAILURE() << "the second instance was asked to show"; }));
    EXPECT_TRUE(second.askToShow());
    // The callback may run only once the event loop gets a turn, hence the wait after the request
    // was already reported as delivered.
    EXPECT_TRUE(waitUntil([&shown] { return shown == 1; }));

    // This path begins with the first one's whole path, so folders have to be told apart by the
    // full name.
    SingleInstance elsewhere(settings + "-other");
    EXPECT_TRUE(elsewhere.claim({}));

    // Destroying the holder gives up its claim. The refused second instance still exists here and
    // must not stand in the way.
    first.reset();
    SingleInstance third(settings);
    EXPECT_TRUE(third.claim({}));
}

// A lock whose owner looks alive but does not answer (a launcher that died, its process number given to another
// program) is taken over.
TEST(SingleInstance, ALockWhoseOwnerDoesNotAnswerIsTakenOver)
{
    QTemporaryDir folder;
    SingleInstance instance(folder.path().toStdString() + "/Orvane");
    QFile lock(instance.lockPath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // QLockFile's own format: process number, application name, host name.
    lock.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
               QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n');
    // QFile buffers its writes; closing puts the lines on disk before claim() reads them.
    lock.close();
    // The process number written is this test's own, so the owner counts as alive and the lock
    // can't be dismissed as stale.
    ASSERT_FALSE(instance.claim({}));
    EXPECT_FALSE(instance.askToShow(200));
    EXPECT_TRUE(instance.takeOver({}));
    // Taking over has to yield a full first instance: it keeps others out and also answers them.
    SingleInstance second(folder.path().toStdString() + "/Orvane");
    EXPECT_FALSE(second.claim({}));
    EXPECT_TRUE(second.askToShow());
}

// The temporary folder of the launchers a test starts: the lock file and socket of one that the test kills stay
// there instead of in the system's temporary folder. While it lives, this process uses it too, so that it finds
// their lock and socket.
class LauncherTemporaryFolder {
public:
    LauncherTemporaryFolder() : m_saved(qgetenv("TMPDIR")), m_hadOne(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", m_folder.path().toLocal8Bit());
    }
    ~LauncherTemporaryFolder()
    {
        if (m_hadOne)
            qputenv("TMPDIR", m_saved);
        else
            qunsetenv("TMPDIR");
    }
    LauncherTemporaryFolder(const LauncherTemporaryFolder&) = delete;
    LauncherTemporaryFolder& operator=(const LauncherTemporaryFolder&) = delete;

private:
    QTemporaryDir m_folder;
    QByteArray m_saved;
    bool m_hadOne;
};

// The real program, started as a process.
QProcess* startLauncher(const QStringList& arguments, const QString& configHome)
{
    // Has no parent, so the caller owns it. The function returns without waiting for the start;
    // callers wait themselves.
    auto* process = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The launcher's settings folder: below XDG_CONFIG_HOME, or %AppData% on Windows.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    // Both variables are set on every platform, so the child stays away from the user's real
    // settings.
    env.insert(QStringLiteral("APPDATA"), configHome);
    process->setProcessEnvironment(env);
    process->start(QStringLiteral(ORVANE_LAUNCHER_EXE), arguments);
    return process;
}

TEST(LauncherProcess, UpdaterModeRunsItsWindowAndExitsWithZero)
{
    QTemporaryDir config;
    std::unique_ptr<QProcess> process(startLauncher(
        {QStringLiteral("--orvane-apply-update"), QStringLiteral("1"), QStringLiteral("x")}, config.path()));
    ASSERT_TRUE(process->waitForFinished(30000));
    // An exit code means something only after a normal exit, so that is checked as well.
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process->exitCode(), 0);
}

TEST(LauncherProcess, QtOptionsOnTheCommandLineAreIgnoredToo)
{
    const LauncherTemporaryFolder temporary;
    QTemporaryDir config;
    std::unique_ptr<QProcess> process(startLauncher(
        {QStringLiteral("-platform"), QStringLiteral("bogus"), QStringLiteral("-reverse")}, config.path()));
    ASSERT_TRUE(process->waitForStarted(10000));
    EXPECT_FALSE(process->waitForFinished(1500)) << "exit code " << process->exitCode();
    process->kill();
    process->waitForFinished(10000);
}

TEST(LauncherProcess, ASecondLauncherForTheSameSettingsShowsTheFirstAndEnds)
{
    const LauncherTemporaryFolder temporary;
    QTemporaryDir config;
    std::unique_ptr<QProcess> first(startLauncher({}, config.path()));
    ASSERT_TRUE(first->waitForStarted(10000));
    // Reaching it tells that the first launcher runs as the one for its settings.
    const SingleInstance probe(pathToUtf8(pathFromUtf8(config.path().toStdString()) / "Orvane"));
    ASSERT_TRUE(waitUntil([&probe] { return probe.askToShow(200); }));

    std::unique_ptr<QProcess> second(startLauncher({}, config.path()));
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    first->kill();
    first->waitForFinished(10000);
}

TEST(LauncherProcess, NormalModeKeepsRunningAndWritesNothingAtStart)
{
    const LauncherTemporaryFolder temporary;
    QTemporaryDir config;
    // A capitalised option is no option: the launcher starts normally and its window stays open.
    std::unique_ptr<QProcess> process(startLauncher({QStringLiteral("--Orvane-Apply-Update")}, config.path()));
    ASSERT_TRUE(process->waitForStarted(10000));
    EXPECT_FALSE(process->waitForFinished(1500));
    process->kill();
    process->waitForFinished(10000);
    EXPECT_TRUE(QDir(config.path()).isEmpty());
}

} // namespace
} // namespace orvane::ui
