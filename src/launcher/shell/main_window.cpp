/*
 * Builds the launcher's window and joins its widgets to the flows that do the work. The
 * constructor completes the services, builds the widgets and then creates the flows; buttons call
 * into the flows, and the flows answer through the view methods here, which change the widgets.
 * Tasks share one gate, which the cancel button, the close after a launch and the final wait all
 * consult. The flows' runner is held until the first frame is painted, after which the artwork and
 * the remaining tabs are added. Call start() once the window is constructed, and
 * finishRunningTask() when it has closed.
 */
#include "launcher/shell/main_window.h"

#include "launcher/assets/assets.h"
#include "launcher/flows/readable_error.h"
#include "launcher/layouts/containers.h"
#include "launcher/layouts/guardian_image.h"
#include "launcher/shell/composition.h"
#include "launcher/shell/diagnostics_clipboard.h"
#include "launcher/shell/first_paint.h"
#include "launcher/shell/identity.h"
#include "launcher/shell/secret_clipboard.h"
#include "launcher/shell/server_menu.h"
#include "launcher/tabs/accounts_tab.h"
#include "launcher/tabs/addons_tab.h"
#include "launcher/tabs/client_tab.h"
#include "launcher/tabs/configuration_tab.h"
#include "launcher/tabs/installed_addons_panel.h"
#include "launcher/tabs/news_tab.h"
#include "launcher/theme/application_theme.h"
#include "launcher/theme/palette.h"
#include "launcher/theme/text.h"
#include "launcher/theme/window_scale.h"
#include "launcher/widgets/account_tile.h"
#include "launcher/widgets/bordered_button.h"
#include "launcher/widgets/canvas_items.h"
#include "launcher/widgets/elided_label.h"
#include "launcher/widgets/hover_icon_button.h"
#include "launcher/widgets/hover_tab_button.h"
#include "launcher/widgets/step_row.h"

#include "core/cleanup/cleanup.h"
#include "core/log/log.h"
#include "platform/show_folder.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoopLocker>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QThread>
#include <QTimer>

namespace orvane::ui {

namespace {

// The progress bar counts in thousandths, so a fraction of 0.25 is shown as 250 of 1000.
constexpr int progressSteps = 1000;

// Returns at once, since open() does not block; `answer` runs later on the UI thread, and not at
// all when the dialog is cancelled or the window is destroyed first. The dialog deletes itself on
// closing, so no pointer to it may be kept.
void openFolderDialog(QWidget& window, std::function<void(std::string folder)> answer)
{
    auto* dialog = new QFileDialog(&window, QStringLiteral("Select client folder"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->resize(scaledPixels(QSize(920, 680)));
    // Qt reports the folder with forward slashes; on Windows "C:/Games/Client" reaches `answer` as
    // "C:\Games\Client".
    QObject::connect(dialog, &QFileDialog::fileSelected, &window, [answer = std::move(answer)](const QString& folder) {
        answer(QDir::toNativeSeparators(folder).toStdString());
    });
    dialog->open();
}

// The tab bar's strip of tabs: the left and right arrow keys move to the neighbouring tab and select it.
class TabStrip final : public QWidget {
public:
    // Reparenting makes the strip the owner of the buttons, so the plain pointers in m_tabs stay
    // valid for as long as the strip lives.
    TabStrip(const std::array<HoverTabButton*, tabCount>& tabs) : m_tabs(tabs)
    {
        auto* layout = new GeometryLayout(FlushColumnsLayout{}, this);
        for (HoverTabButton* tab : tabs) {
            tab->setParent(this);
            layout->addWidget(tab);
        }
    }

protected:
    // The focused tab button gets a key press first; Qt passes it on to the strip, its parent,
    // when the button leaves it unhandled.
    void keyPressEvent(QKeyEvent* event) override
    {
        const int step = event->key() == Qt::Key_Right ? 1 : event->key() == Qt::Key_Left ? -1 : 0;
        int focused = -1;
        for (int i = 0; i < tabCount; ++i)
            if (m_tabs[static_cast<std::size_t>(i)]->hasFocus())
                focused = i;
        // Any other key, or a press while no tab has the focus, goes to the base class, which
        // leaves it for the widgets further up.
        if (step == 0 || focused < 0) {
            QWidget::keyPressEvent(event);
            return;
        }
        event->accept();
        // Adding tabCount before the remainder keeps the index from going negative, so the walk
        // wraps at both ends: with five tabs, left from tab 0 gives (0 - 1 + 5) % 5 = 4, and right
        // from tab 4 gives (4 + 1 + 5) % 5 = 0.
        HoverTabButton* next = m_tabs[static_cast<std::size_t>((focused + step + tabCount) % tabCount)];
        next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        next->activate();
    }

private:
    std::array<HoverTabButton*, tabCount> m_tabs;
};

QWidget* separator()
{
    auto* line = new CanvasRectangle(installedTheme().color(QStringLiteral("separator"), installedVariant()));
    line->setMinimumSize(1, static_cast<int>(installedTheme().size(QStringLiteral("separator"))));
    return line;
}

QWidget* statusCard(StepRow* row)
{
    return stack({new CanvasRectangle(slateColor, bronzeStrokeColor, 1), padded(row)});
}

} // namespace

// Fills in the services the real launcher runs with. The lambdas outlive this call, so they own
// what they use: `config` is captured by value where it is needed later, not by reference.
WindowServices defaultWindowServices(const ServiceConfig& config)
{
    WindowServices services;
    // std::function needs a copyable callable, so the log is held through a shared pointer; the
    // lambda below keeps it open after this function returns.
    auto logFile = std::make_shared<RotatingLog>(logFolder());
    services.log = [logFile](const std::string& line) { logFile->write(line); };
    services.logFolder = logFile->folder();
    services.serverAddresses = "manifest " + config.ManifestBaseUrl + ", news " + config.NewsBaseUrl + ", addons " +
                               config.AddonCatalogueBaseUrl + " and " + config.GithubApiUrl + ", logon " +
                               config.LogonHost;
    services.LogonHost = config.LogonHost;
    services.saveSettings = [](const Settings& record) { saveSettings(record); };
    // The result is dropped on purpose: a cleanup that fails is not reported to the caller.
    services.CleanupObsoleteVersions = [](const std::string& clientPath) { (void)CleanupObsoleteVersions(clientPath); };
    services.pipeline = defaultPipelineServices(config);
    services.launcherUpdate = launcherUpdateServicesFor(config);
    services.launch = defaultLaunchServices(config);
    services.chooseFolder = openFolderDialog;
    services.FetchNews = [config] { return orvane::FetchNews(config); };
    services.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    services.showFolder = [](const std::string& folder) { return platform::showFolder(folder); };
    services.describeSystem = systemDescription;
    services.wine = platform::runningWine();
    services.credentials = defaultCredentialServices();
    services.addons = defaultAddonServices(config);
    services.installedAddons = defaultInstalledAddonServices(config);
    return services;
}

// Members are initialised in the order the class declares them, so m_environments must stay
// declared ahead of m_services: it reads services.LogonHost, which the move may leave empty. In
// the body the order matters too: services are completed first, then come the widgets, then the
// flows that write to them.
MainWindow::MainWindow(Settings loaded, WindowServices services, QWidget* parent)
    : QWidget(parent), m_settings(std::move(loaded)), m_environments(builtInEnvironments(services.LogonHost)),
      m_services(std::move(services))
{
    setWindowTitle(QString::fromStdString(launcherWindowTitle()));
    setFixedSize(scaledPixels(QSize(windowWidth, windowHeight)));
    applyDefaultEnvironment(m_settings);
    // The pipeline saves through save() like the rest of the window, so the rule there about an
    // environment the player never chose covers its writes as well.
    m_services.pipeline.saveSettings = [this](const Settings& record) { save(record); };
    m_clipboard = new SecretClipboard(m_services.clipboardKeep, this);
    // This and the hooks below are filled in only where the caller gave none, so a caller can
    // replace them. The text returned is a whole sentence for the player, such as "The password is
    // on the clipboard until 14:05:30.", or the reason the copy failed.
    if (!m_services.launch.copyPassword)
        m_services.launch.copyPassword = [this](const std::string& password) {
            const Result<QTime> cleared = m_clipboard->copy(QString::fromStdString(password));
            if (cleared.error.failed())
                return "The password is not on the clipboard: " + cleared.error.text() + ".";
            return "The password is on the clipboard until " +
                   cleared.value.toString(QStringLiteral("HH:mm:ss")).toStdString() + ".";
        };
    if (!m_services.credentials.ForgetCopiedPassword)
        m_services.credentials.ForgetCopiedPassword = [this] { m_clipboard->clearIfOurs(); };

    // The widgets must exist before the flows, whose view calls write to them. The reverse need
    // not hold: the button callbacks capture `this` and look up the flow when they run, not when
    // they are made.
    build();
    m_attention = std::make_unique<WindowAttention>(*this, m_services.attention);

    // Each reference narrows the window to the one view interface that a flow is meant to see.
    PipelineView& pipelineShown = *this;
    ServerEnvironmentsView& serversShown = *this;
    LauncherUpdateView& updateShown = *this;
    // The shell comes first because the other task flows are given it, and the startup flow comes
    // after the servers, the update check and the pipeline because it is handed all three.
    m_shell = std::make_unique<ShellControls>(m_flags, m_gate, pipelineShown, m_settings.ClientPath);
    m_pipeline = std::make_unique<ClientPipeline>(m_settings, *m_shell, m_runner, m_services.pipeline);
    m_servers = std::make_unique<ServerEnvironments>(
        m_settings, m_environments, serversShown, [this](const Settings& record) { save(record); },
        [this] { return m_flags.contentUpToDate.load(); });
    m_launcherUpdate = std::make_unique<LauncherUpdateCheck>(updateShown, *m_shell, m_runner, m_services.launcherUpdate,
                                                             build::launcherVersion);
    m_startup = std::make_unique<StartupFlow>(m_settings, *m_shell, m_runner,
                                              StartupServices{m_services.CleanupObsoleteVersions,
                                                              m_services.launcherUpdate.FetchManifest,
                                                              m_services.launcherUpdate.CheckReleaseReturn},
                                              *m_servers, *m_launcherUpdate, *m_pipeline);
    // These two hooks have to be in place before the play flow is built, as it is made from
    // m_services.launch.
    if (!m_services.launch.confirmPlayAnyway)
        m_services.launch.confirmPlayAnyway = [this](const std::string& reason, std::function<void()> playAnyway) {
            confirmPlayAnyway(reason, std::move(playAnyway));
        };
    if (!m_services.launch.closeWindow)
        m_services.launch.closeWindow = [this] { closeAfterLaunch(); };
    m_playFlow = std::make_unique<PlayFlow>(
        m_settings, [this] { return m_servers->selectedEnvironment(); }, *m_shell, m_runner, m_services.launch);
    m_servers->refreshServerButtons();
    selectTab(static_cast<int>(TabIndex::News));
    // The first frame shows the window as built so far, without waiting for the work start() hands to the workers,
    // the artwork or the other tabs: they come right after it, and nothing they bring can race it.
    m_runner.hold();
    afterFirstPaint(*this, [this] {
        m_runner.release();
        loadArtwork();
        buildLaterTabs();
    });
}

void MainWindow::loadArtwork()
{
    struct Artwork {
        QImage backdrop;
        QImage statue;
    };
    // Decoding and scaling the two pictures takes longer than building the rest of the window, so it happens on a
    // worker and the window shows at once on its plain dark background. The backdrop is scaled once, to the
    // window's size in device pixels, so that painting it is a copy.
    const qreal ratio = devicePixelRatioF();
    // The size is multiplied by the device pixel ratio and the ratio is then stored in the image:
    // at a window scale of 1 and a ratio of 1.5, the 1180 by 760 window gets a picture of 1770 by
    // 1140 pixels that still draws as 1180 by 760. QImage is used because, unlike QPixmap, it may
    // be worked on outside the UI thread.
    runThenCallback(
        [size = scaledPixels(QSize(windowWidth, windowHeight)) * ratio, ratio] {
            Artwork art;
            art.backdrop = QImage::fromData(assets::eraBackdropPng(), "PNG")
                               .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            art.backdrop.setDevicePixelRatio(ratio);
            art.statue =
                clippedGuardianImage(assets::guardianStatuePng()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            return art;
        },
        this,
        [this](Artwork art) {
            m_backdrop->setImage(std::move(art.backdrop));
            m_statue->setImage(std::move(art.statue));
            // The flag is set before the signal goes out, so a slot that asks already finds the
            // artwork shown.
            m_artworkShown = true;
            Q_EMIT artworkShown();
        });
}

// Defined here, where the types held by the unique_ptr members are complete, as deleting them
// requires. Members are destroyed before the base class deletes the child widgets, so the flows
// are already gone by then and no widget may call one from its destructor.
MainWindow::~MainWindow() = default;

BorderedButton* MainWindow::selectClientButton() const
{
    return m_client->selectButton();
}

ElidedLabel* MainWindow::clientPathLabel() const
{
    return m_client->pathLabel();
}

StatusIcon* MainWindow::clientStatusIcon() const
{
    return m_client->statusIcon();
}

// The client tab and the step rows are made first because buildTabArea() and buildStatusColumn()
// place them. The focus order comes last, since it names widgets from every area built here.
void MainWindow::build()
{
    m_client = new ClientTab(
        m_settings.ClientPath, [this] { chooseClientFolder(); },
        [this] {
            // The pipeline is null until the constructor has built the widgets and gone on to the
            // flows.
            if (m_pipeline)
                m_pipeline->verifyFiles();
        });
    // The order is relied on elsewhere: setControls() gives index 0 the validate state, 1 the
    // check state and 2 the install state, and buildStatusColumn() shows the rows from top to
    // bottom in this order.
    m_steps = {
        new StepRow(PipelineStep::Validate, [this] { m_pipeline->validateClient(); }),
        new StepRow(PipelineStep::Check, [this] { m_pipeline->checkUpdates(); }),
        new StepRow(PipelineStep::Install, [this] { m_pipeline->installPatch(); }),
    };

    QWidget* body = border({
        .top = buildHeader(),
        .bottom = buildBottomBar(),
        .centre = padded(container(LauncherBodyLayout{statueColumnWidth, statusColumnWidth, bodyColumnGap},
                                   {
                                       m_leftColumn = stack({new CanvasRectangle(transparentColor)}),
                                       buildTabArea(),
                                       buildStatusColumn(),
                                   })),
    });

    m_backdrop = new CanvasImage;
    m_statue = new CanvasImage;
    auto* statue = container(StatueOverlayLayout{}, {m_statue});
    // The statue is decoration and must not take clicks meant for other widgets.
    statue->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new GeometryLayout(StackLayout{}, this);
    // Qt paints siblings in the order they became children, so this list runs from back to front:
    // backdrop, statue, the body with the controls, and last the frame line, which would otherwise
    // be covered at the edges.
    for (QWidget* child : {static_cast<QWidget*>(m_backdrop), statue, body,
                           static_cast<QWidget*>(new CanvasRectangle(transparentColor, frameStrokeColor, 2))}) {
        child->setParent(this);
        layout->addWidget(child);
    }
    setTabOrder();
}

QWidget* MainWindow::buildHeader()
{
    QLabel* title = textLabel(QStringLiteral("ORVANE"), parchmentColor, true, 27);
    title->setAlignment(Qt::AlignCenter);
    QLabel* subtitle = textLabel(QStringLiteral("VANILLA  \u2022  THE BURNING CRUSADE  \u2022  WRATH OF THE LICH KING"),
                                 goldColor, true, 11);
    subtitle->setAlignment(Qt::AlignCenter);
    m_header = container(FixedHeightLayout{headerHeight}, {centred(verticalBox({centred(title), centred(subtitle)}))});
    return m_header;
}

// The progress bar and the cancel button are built hidden; showProgressValue() and setControls()
// bring them up when they are needed. The flows do not exist yet, so the callbacks read their
// pointers only when a button is pressed.
QWidget* MainWindow::buildBottomBar()
{
    m_status = elidedTextLabel(QStringLiteral("Starting launcher\u2026"), parchmentColor, true, 13);
    m_progress = new QProgressBar;
    m_progress->setRange(0, progressSteps);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Progress"));
    m_progress->hide();
    m_cancel = newBorderedButton(QStringLiteral("CANCEL"), [this] { m_gate.cancel(); });
    m_cancel->setAccessibleName(QStringLiteral("Cancel the running task"));
    m_cancel->hide();

    m_updateCheck = new HoverIconButton([this] { m_launcherUpdate->checkLauncherUpdate(); });
    m_updateCheck->Caption = QStringLiteral("Check for launcher updates");
    m_server = newBorderedButton(QStringLiteral("SERVER"), [this] { m_servers->openServerMenu(); });
    m_server->Dropdown = true;
    m_play = newBorderedButton(QStringLiteral("PLAY"), [this] { m_playFlow->play(); });
    m_play->Primary = true;

    QLabel* version =
        textLabel(QStringLiteral("VERSION ") + QString::fromUtf8(build::launcherVersion), parchmentColor, false, 11);
    // The status line takes the room the controls leave and ends in "…" where its text is longer.
    QWidget* left = container(LeftInsetLayout{bottomBarInset},
                              {border({.right = horizontalBox({centred(fixedCell(220, 18, m_progress)),
                                                               centred(fixedCell(90, 30, m_cancel))}),
                                       .centre = m_status})});
    QWidget* right = container(RightInsetLayout{bottomBarInset}, {centred(horizontalBox({
                                                                     centred(horizontalBox({version, m_updateCheck})),
                                                                     fixedCell(150, 42, m_server),
                                                                     fixedCell(120, 42, m_play),
                                                                 }))});
    m_bottomBar =
        container(FixedHeightLayout{bottomBarHeight}, {stack({new CanvasRectangle(bottomBarColor, bronzeStrokeColor, 1),
                                                              padded(border({.right = right, .centre = left}))})});
    return m_bottomBar;
}

QWidget* MainWindow::buildStatusColumn()
{
    QWidget* rule = container(FixedHeightLayout{statusRuleHeight}, {new CanvasRectangle(statusRuleColor)});
    QWidget* cards = verticalBox({
        statusCard(m_steps[0]),
        separator(),
        statusCard(m_steps[1]),
        separator(),
        statusCard(m_steps[2]),
    });
    m_statusColumn = framedPanel(
        statusPanelColor, border({.top = verticalBox({heading(QStringLiteral("STATUS")), rule}), .centre = cards}));
    return m_statusColumn;
}

// Makes the buttons of all tabs but the panels of News and Client only; buildLaterTabs() adds the
// other three panels, whose contents the first frame does not show.
QWidget* MainWindow::buildTabArea()
{
    struct TabSpec {
        const char* label;
        QByteArray icon;
    };
    // The order must match TabIndex: button i calls selectTab(i), while the panels are stored by
    // their TabIndex. Swapping two entries here alone would make a tab open another tab's panel.
    const std::array<TabSpec, tabCount> specs{{
        {"News", assets::newsIconSvg()},
        {"Accounts", assets::accountsIconSvg()},
        {"Client", assets::clientIconSvg()},
        {"Addons", assets::addonsIconSvg()},
        {"Configuration", assets::configurationIconSvg()},
    }};
    for (int i = 0; i < tabCount; ++i)
        m_tabs[static_cast<std::size_t>(i)] =
            newHoverTabButton(QString::fromLatin1(specs[static_cast<std::size_t>(i)].label),
                              specs[static_cast<std::size_t>(i)].icon, [this, i] { selectTab(i); });
    m_tabBar = container(FixedHeightLayout{tabBarHeight},
                         {stack({new CanvasRectangle(transparentColor, tabBarStrokeColor, 1), new TabStrip(m_tabs)})});

    m_news = new NewsTab(m_services.FetchNews, m_services.openUrl, m_runner, m_services.newsArchive);
    m_tabContent = new QWidget;
    new GeometryLayout(StackLayout{}, m_tabContent);
    // The panels become hidden children of m_tabContent without joining its layout; selectTab()
    // puts in the one to be shown.
    for (const auto& [index, content] : {std::pair{TabIndex::News, static_cast<QWidget*>(m_news)},
                                         std::pair{TabIndex::Client, static_cast<QWidget*>(m_client)}}) {
        QWidget* panel = framedPanel(panelFillColor, content);
        panel->setParent(m_tabContent);
        panel->hide();
        m_panels[static_cast<std::size_t>(index)] = panel;
    }
    return container(FlushTopLayout{tabBarHeight}, {m_tabBar, m_tabContent});
}

// Builds the tabs on demand, so a caller never gets null pointers even before the first paint. The
// const_cast is valid only as long as the window object itself is not created const.
MainWindow::LaterTabs MainWindow::laterTabs() const
{
    const_cast<MainWindow*>(this)->buildLaterTabs();
    return {m_configuration, m_accounts, m_addons};
}

// Runs after the first paint, or earlier when laterTabs() is asked for the tabs. Whichever comes
// first builds them, and later calls do nothing.
void MainWindow::buildLaterTabs()
{
    // The addons tab is the last of the three to be created, so once it is set the other two exist
    // as well.
    if (m_addons)
        return;
    LogActions logActions{logFilePath(m_services.logFolder), {}, [this] { copyDiagnosticsToClipboard(); }};
    // The action stays empty when there is no log folder or no service to show it.
    if (!m_services.logFolder.empty() && m_services.showFolder)
        logActions.openFolder = [this] { showLogFolder(); };
    m_configuration = new ConfigurationTab(
        m_settings, [this](const Settings& record) { save(record); }, std::move(logActions));
    m_accounts = new AccountsTab(
        m_settings, [this](const Settings& record) { save(record); }, m_runner, m_services.credentials);
    // The addons tab asks the same gate and begins its tasks through the same shell as the other
    // flows, and reads the client path at each call, so a newly chosen folder is seen without
    // telling the tab.
    m_addons = new AddonsTab(
        {
            .launcherBusy = [this] { return m_gate.busy(); },
            .begin = [this](LauncherTask task, const std::string& message) { return m_shell->begin(task, message); },
            .end = [this](const TaskToken& token, const std::string& message) { m_shell->end(token, message); },
            .clientPath = [this] { return m_settings.ClientPath; },
        },
        m_runner, m_services.addons, m_services.installedAddons, *this);
    for (const auto& [index, content] : {std::pair{TabIndex::Accounts, static_cast<QWidget*>(m_accounts)},
                                         std::pair{TabIndex::Addons, static_cast<QWidget*>(m_addons)},
                                         std::pair{TabIndex::Configuration, static_cast<QWidget*>(m_configuration)}}) {
        QWidget* panel = framedPanel(panelFillColor, content);
        panel->setParent(m_tabContent);
        panel->hide();
        m_panels[static_cast<std::size_t>(index)] = panel;
    }

    // The hook can only be set once the tab exists; the refresh further down makes up for control
    // changes that came before it.
    m_shell->setAddonControlsHook([this] { m_addons->flow().refreshAddonControls(); });
    m_accounts->setLaunchAccount([this](const AccountProfile& profile) {
        m_playFlow->launchFromTile(
            profile, [this](const std::string& text) { m_accounts->setStatus(QString::fromStdString(text)); });
    });
    // The tiles take their place in the walk before the add tile, so the walk comes first.
    setTabOrder();
    m_configuration->syncWithRecord();
    m_accounts->rebuildTiles();
    m_addons->flow().refreshAddonControls();
    // start() found no addons tab and left its search to be started here. The flag is cleared
    // first, so the search is started once.
    if (m_addonSearchPending) {
        m_addonSearchPending = false;
        m_addons->flow().startAddonSearch();
    }
}

// Called from build() without the three later tabs and again from buildLaterTabs() with them; the
// second call links the whole walk anew, which puts their widgets between the earlier ones.
void MainWindow::setTabOrder()
{
    std::vector<QWidget*> order{m_tabs[0], m_tabs[1], m_tabs[2], m_tabs[3], m_tabs[4], m_news->reloadButton()};
    const auto add = [&order](std::initializer_list<QWidget*> widgets) {
        order.insert(order.end(), widgets.begin(), widgets.end());
    };
    if (m_accounts)
        add({m_accounts->addTile()});
    add({m_client->selectButton(), m_client->verifyButton()});
    if (m_addons) {
        InstalledAddonsPanel* installed = m_addons->installedPanel();
        add({m_addons->findSwitch(), m_addons->installedSwitch(), m_addons->filterEntry(), m_addons->searchButton(),
             m_addons->table(), m_addons->installButton(), installed->table(), installed->updateButton(),
             installed->updateAllButton(), installed->rollBackButton(), installed->removeButton(),
             installed->restoreButton(), installed->refreshButton(), m_configuration->autoUpdateCheck(),
             m_configuration->closeAfterLaunchCheck(), m_configuration->autoLoginDelayBox(),
             m_configuration->logFileField(), m_configuration->openLogButton(),
             m_configuration->copyDiagnosticsButton()});
    }
    add({m_steps[0]->retryButton(), m_steps[1]->retryButton(), m_steps[2]->retryButton(), m_cancel, m_updateCheck,
         m_server, m_play});
    // Qt leaves a widget that takes no focus out of the walk, and a drawn control takes none while it is disabled:
    // every widget is put in its place as one that takes focus, then given its own policy back.
    std::vector<Qt::FocusPolicy> policies;
    policies.reserve(order.size());
    for (QWidget* widget : order) {
        policies.push_back(widget->focusPolicy());
        if (widget->focusPolicy() == Qt::NoFocus)
            widget->setFocusPolicy(Qt::TabFocus);
    }
    // Each call places the second widget right after the first, so going through the list from the
    // front leaves the walk in list order: linking A to B and then B to C gives A, B, C.
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // The policies go back only after every link is made, because each widget but the first and
    // last takes part in two links.
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i]->setFocusPolicy(policies[i]);
}

// The play flow gets here through the hook set in the constructor, unless the caller brought its
// own. The reason is shown with its explanation, as setStatus() and failed steps show theirs.
void MainWindow::confirmPlayAnyway(const std::string& reason, std::function<void()> playAnyway)
{
    askToConfirm(
        this,
        {QStringLiteral("playAnywayConfirmation"), QStringLiteral("Play without checking?"),
         QStringLiteral("The launcher cannot check the game files: ") +
             QString::fromStdString(withExplanation(reason)) +
             QStringLiteral("\n\nThe files were up to date when they were last checked. Start the game anyway?"),
         QStringLiteral("Play anyway"), QStringLiteral("Play anyway without checking the game files")},
        std::move(playAnyway));
}

void MainWindow::closeAfterLaunch()
{
    // From the event loop: work that waited for the launch to end has taken the gate by then, and keeps the window.
    QTimer::singleShot(0, this, [this] {
        if (m_gate.busy())
            return;
        if (m_clipboard->holdsSecret()) {
            // The login screen still needs the password: the launcher runs on without its window until the
            // clipboard is cleared, whoever closes the window meanwhile.
            auto running = std::make_shared<QEventLoopLocker>();
            // A QEventLoopLocker keeps the application running after its last window has closed,
            // and letting go of it allows the application to quit. It can't be copied, so the
            // lambda holds it through a shared pointer. With `this` as context, destroying the
            // window drops the connection and the locker with it.
            connect(
                m_clipboard, &SecretClipboard::secretCleared, this, [running]() mutable { running.reset(); },
                Qt::SingleShotConnection);
        }
        close();
    });
}

void MainWindow::showLogFolder()
{
    // The worker gets its own copies of the service and the folder and does not touch the window.
    // The outcome is shown on the configuration tab either way, but only a failure is logged.
    runThenCallback([show = m_services.showFolder, folder = m_services.logFolder] { return show(folder); },
                    m_configuration,
                    [this](const Error& shown) {
                        if (shown.failed())
                            log("open log folder: " + shown.text());
                        m_configuration->setStatus(QString::fromStdString(logFolderStatus(shown)));
                    });
}

void MainWindow::copyDiagnosticsToClipboard()
{
    // The facts are taken now, on the UI thread, so a change of folder or server while the worker
    // reads the log does not mix into the copy.
    Diagnostics facts;
    facts.LauncherVersion = build::launcherVersion;
    facts.Wine = m_services.wine;
    facts.GameFolder = m_settings.ClientPath;
    facts.Environment = m_servers->selectedEnvironment();
    facts.LogFile = logFilePath(m_services.logFolder);
    copyDiagnostics(std::move(facts), m_services.describeSystem, m_services.logFolder, m_configuration,
                    [this] { m_configuration->setStatus(toQString(diagnosticsCopiedStatus)); });
}

void MainWindow::noteSettingsLoad(bool environmentStored, const std::string& unreadableCopy)
{
    // This decides whether save() writes the environment or leaves it out, so it has to be set
    // before a save that should follow it.
    m_servers->setEnvironmentStored(environmentStored);
    if (!unreadableCopy.empty())
        m_pipeline->setStartupNotice("Your settings could not be read, so the launcher started afresh; the old file "
                                     "is kept as " +
                                     unreadableCopy);
}

void MainWindow::log(const std::string& line) const
{
    if (m_services.log)
        m_services.log(line);
}

// Compares the gate's holder with the one logged last, so repeated calls without a change write
// nothing. Going from one task straight to another logs the end of the first and the start of the
// second. The end line carries the status current at this call, so a task's final status must be
// set beforehand.
void MainWindow::logTaskChange()
{
    const std::optional<LauncherTask> now = m_gate.holder();
    if (now == m_loggedTask)
        return;
    // The steady clock is unaffected by changes to the system time, so the duration holds even if
    // the clock is set during a task.
    const auto at = std::chrono::steady_clock::now();
    if (m_loggedTask) {
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(at - m_loggedTaskStart).count();
        log(std::string("task ") + taskName(*m_loggedTask) + " ended after " + std::to_string(took) +
            " ms: " + m_statusText);
    }
    if (now)
        log(std::string("task ") + taskName(*now) + " started");
    m_loggedTask = now;
    m_loggedTaskStart = at;
}

// Work handed to the runner here waits until the first paint releases it. The addons tab is
// normally not built yet at this point, so its search is only noted and buildLaterTabs() starts
// it.
void MainWindow::start()
{
    log("Orvane Launcher " + std::string(build::launcherVersion) + " started; settings in " + settingsFolder() +
        (m_services.serverAddresses.empty() ? std::string() : "; servers: " + m_services.serverAddresses));
    m_news->load();
    if (m_addons)
        m_addons->flow().startAddonSearch();
    else
        m_addonSearchPending = true;
    m_startup->start();
}

// Returns whether the gate is free. Closing the gate comes first, so that no new task can take it
// during the wait; with nothing running the answer is immediate.
bool MainWindow::finishRunningTask(std::chrono::milliseconds limit)
{
    m_gate.close();
    if (!m_gate.busy())
        return true;
    // Once the updater has been started the task is neither cancelled nor waited for, and the
    // caller is told that it still holds the gate.
    if (m_launcherUpdate->updaterStarted())
        return false;
    m_gate.cancel();
    // The window is closed: the task's results and last steps arrive through the event loop, and nothing the user
    // does can start anything meanwhile.
    const QDeadlineTimer deadline(static_cast<qint64>(limit.count()));
    // The limit is checked between rounds, so one long event handler can overrun it. The short
    // sleep keeps the loop from using a whole core while a worker finishes.
    while (m_gate.busy() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(5);
    }
    return !m_gate.busy();
}

// An index outside 0 to tabCount - 1 is ignored and the current tab stays.
void MainWindow::selectTab(int index)
{
    if (index < 0 || index >= tabCount)
        return;
    auto* layout = m_tabContent->layout();
    // Takes the shown panel out of the layout. Deleting the item frees only the layout's entry:
    // the panel remains a hidden child of m_tabContent and can be shown again with its state kept.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* shown = item->widget())
            shown->hide();
        delete item;
    }
    QWidget* panel = this->panel(index);
    layout->addWidget(panel);
    panel->show();
    // Lays the panel out now instead of at the next event, so it has its size as soon as it is
    // shown.
    layout->activate();
    for (int i = 0; i < tabCount; ++i) {
        HoverTabButton* tab = m_tabs[static_cast<std::size_t>(i)];
        tab->setSelected(i == index);
        tab->refresh();
    }
    m_selectedTab = index;
}

QString MainWindow::status() const
{
    return QString::fromStdString(m_statusText);
}

// The settings are written through here by the pipeline, the server list and the tabs. The null
// check on m_servers covers a save made before the constructor has created it.
void MainWindow::save(const Settings& record)
{
    if (!m_services.saveSettings)
        return;
    if (m_servers && !m_servers->environmentStored()) {
        // The environment in memory is a default, not the player's choice: the file keeps saying nothing.
        Settings written = record;
        // Only the copy is changed: with a default of "ptr" in memory, the file gets an empty
        // environment while the window goes on using "ptr".
        written.Environment.clear();
        m_services.saveSettings(written);
        return;
    }
    m_services.saveSettings(record);
}

void MainWindow::chooseClientFolder()
{
    if (!m_services.chooseFolder)
        return;
    // The answer can come long after this returns, so the window is held by a QPointer, which
    // turns null when the window is destroyed; the folder is then dropped.
    m_services.chooseFolder(*this, [window = QPointer<MainWindow>(this)](std::string folder) {
        if (MainWindow* const shown = window.data())
            if (ClientPipeline* const pipeline = shown->m_pipeline.get())
                pipeline->selectClient(std::move(folder));
    });
}

void MainWindow::setStep(PipelineStep step, StepState state, const std::string& detail)
{
    stepRow(step)->setState(state,
                            QString::fromStdString(state == StepState::Failed ? withExplanation(detail) : detail));
}

// m_statusText keeps the text as given, for statusText() and the log, while the label shows it
// with the explanation added. The comparison must come before the assignment, or every text would
// look unchanged. A status set while the progress bar is visible is shown but not logged.
void MainWindow::setStatus(const std::string& text)
{
    // Every outcome and error with its whole chain; not each progress report of a download.
    if (text != m_statusText && !m_progress->isVisible())
        log("status: " + text);
    m_statusText = text;
    m_status->setFullText(QString::fromStdString(withExplanation(text)));
}

void MainWindow::showProgressValue(double fraction)
{
    m_progress->show();
    // Clamped first and then rounded: 0.4567 becomes 457, and 1.2 becomes 1000 instead of a value
    // the bar would reject.
    m_progress->setValue(static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * progressSteps)));
    m_attention->flow().showProgressValue(fraction);
}

void MainWindow::hideProgress()
{
    m_progress->hide();
    // Reset so that the next task's bar does not open at the point where this one stopped.
    m_progress->setValue(0);
    m_attention->flow().hideProgress();
}

void MainWindow::showTaskEnd(const TaskEnd& end)
{
    m_attention->flow().taskEnded(end);
}

void MainWindow::setClientPathText(const std::string& text)
{
    m_client->setClientPathText(text);
}

void MainWindow::setClientState(ClientState state)
{
    m_client->setClientState(state);
}

// Takes the state of all the controls at once, so a caller passes a complete set each time and
// nothing is left over from the previous one.
void MainWindow::setControls(const ControlStates& controls)
{
    // Generic because the buttons are of different classes that share only the names enable() and
    // disable().
    auto apply = [](auto* button, bool enabled) {
        if (enabled)
            button->enable();
        else
            button->disable();
    };
    apply(m_client->selectButton(), controls.selectClient);
    m_steps[0]->setRetryEnabled(controls.validateRetry);
    m_steps[1]->setRetryEnabled(controls.checkRetry);
    m_steps[2]->setRetryEnabled(controls.installRetry);
    apply(m_play, controls.play);
    const QString playHint = toQString(controls.playHint);
    // The hint is set both as tooltip and as accessible description, so a screen reader gets it
    // too; an empty hint removes both.
    m_play->setToolTip(playHint);
    m_play->setAccessibleDescription(playHint);
    apply(m_updateCheck, controls.updateCheck);
    // The verify button follows the check step's retry: the two are enabled and disabled together.
    apply(m_client->verifyButton(), controls.checkRetry);
    m_cancel->setVisible(controls.cancel);
}

void MainWindow::setServerName(const std::string& name)
{
    m_server->Text = QString::fromStdString(name);
    m_server->refresh();
    // A new name can change the width the button asks for, so the layout is told to ask again.
    m_server->updateGeometry();
}

void MainWindow::showServerMenu(const std::vector<ServerMenuEntry>& entries)
{
    // The menu is placed in units, as the layouts are.
    const QPointF position = QPointF(m_server->mapTo(this, QPoint(0, 0))) / windowScale();
    const LayoutRect placement =
        serverMenuPlacement({position.x(), position.y()}, m_server->sizeInUnits().width(), entries.size());
    // Read before the menu opens, because the focus then moves from the button to an entry.
    const bool fromKeyboard = m_server->focusRing();
    m_serverMenu = new ServerMenuOverlay(
        *this, entries, placement, [this](const std::string& id) { m_servers->selectEnvironment(id); },
        [this] { m_servers->closeServerMenu(); });
    m_serverMenu->show();
    m_serverMenu->focusSelectedEntry(fromKeyboard);
    m_server->DropdownOpen = true;
    m_server->refresh();
}

// May be called with no menu open; then only the button's open mark is cleared.
void MainWindow::hideServerMenu()
{
    if (ServerMenuOverlay* menu = m_serverMenu) {
        // Where the focus is, and whether it came from the keyboard, must be read before hide(),
        // since hiding a widget takes the focus away from it and its children.
        QWidget* focused = focusWidget();
        const bool hadFocus = focused && menu->isAncestorOf(focused);
        bool keyboard = false;
        for (BorderedButton* entry : menu->entries())
            keyboard = keyboard || entry->focusRing();
        // The menu may be closing from one of its own entries' taps: it goes once that tap is over.
        menu->hide();
        menu->deleteLater();
        m_serverMenu = nullptr;
        // The focus returns to the server button only if the menu had it, so that it is not pulled
        // away from another control; the reason passes on whether the keyboard was in use.
        if (hadFocus)
            m_server->setFocus(keyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
    }
    m_server->DropdownOpen = false;
    m_server->refresh();
}

std::string MainWindow::statusText() const
{
    return m_statusText;
}

void MainWindow::setStatusText(const std::string& text)
{
    m_shell->setStatus(text);
}

// Returns at once. The timer is bound to the window, so nothing is called if the window is
// destroyed before the delay is over.
void MainWindow::closeWindowAfter(std::chrono::milliseconds delay)
{
    QTimer::singleShot(delay, this, [this] { close(); });
}

} // namespace orvane::ui
