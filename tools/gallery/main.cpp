/*
 * Shows the launcher's own widgets and the themed standard ones together in one window, with the
 * launcher's widgets put in states such as idle, hovered or disabled. buildGallery fills a single
 * grid, in which each Section takes the next free rows through a row counter they share. Small
 * factories make the widgets with empty callbacks and set their state by calling the same methods
 * or fields a live launcher would change. main applies the theme before it builds the grid, then
 * either runs the window until it closes or, with --save, writes a picture of it to a PNG file and
 * ends.
 */
#include "launcher/assets/assets.h"
#include "launcher/theme/application_theme.h"
#include "launcher/theme/black_input.h"
#include "launcher/theme/palette.h"
#include "launcher/theme/text.h"
#include "launcher/widgets/account_tile.h"
#include "launcher/widgets/bordered_button.h"
#include "launcher/widgets/hover_icon_button.h"
#include "launcher/widgets/hover_tab_button.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTableView>

#include <cstdio>
#include <functional>

using namespace orvane::ui;

namespace {

// A row of captioned widgets under a section heading.
class Section {
public:
    // Holds the caller's row counter by reference, so the counter must outlive the section and two
    // sections must not be alive at once. From row 0 the heading takes row 0, captions row 1,
    // widgets row 2 and the gap row 3; the next section then starts at row 4.
    Section(QGridLayout* grid, int& row, const QString& heading) : m_grid(grid), m_row(row)
    {
        // A column span of -1 reaches the grid's right edge, so a long heading does not widen the
        // first column.
        m_grid->addWidget(textLabel(heading, goldColor, true, 12), m_row, 0, 1, -1);
        m_row += 1;
    }
    // A gap row keeps the next heading clear of this section's widgets.
    ~Section()
    {
        m_grid->setRowMinimumHeight(m_row + 2, 14);
        m_row += 3;
    }
    // A copy would run the destructor a second time and move the shared row counter on twice.
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

    // Puts the caption in the current row and the widget right below it, then moves one column
    // right. Sections do not wrap: a second line of widgets needs a second Section.
    void add(const QString& caption, QWidget* widget)
    {
        m_grid->addWidget(textLabel(caption, parchmentColor, false, 11), m_row, m_column, Qt::AlignBottom);
        m_grid->addWidget(widget, m_row + 1, m_column, Qt::AlignLeft | Qt::AlignTop);
        m_column += 1;
    }

private:
    QGridLayout* m_grid;
    int& m_row;
    int m_column = 0;
};

// setUp runs before refresh because some callers only assign fields such as Primary or Dropdown,
// and refresh comes after all of them.
BorderedButton* bordered(const QString& text, const std::function<void(BorderedButton&)>& setUp)
{
    BorderedButton* button = newBorderedButton(text, [] {});
    button->setFixedSize(170, 42);
    setUp(*button);
    button->refresh();
    return button;
}

HoverIconButton* iconButton(const std::function<void(HoverIconButton&)>& setUp)
{
    auto* button = new HoverIconButton([] {});
    button->setFixedSize(32, 32);
    setUp(*button);
    button->refresh();
    return button;
}

// Unlike the other factories this one does not call refresh. The callers decide, so that the
// gallery can show a tab straight after setSelected ("selected, built") next to one that was
// refreshed as well ("selected").
HoverTabButton* tab(const QString& text, const QByteArray& icon, const std::function<void(HoverTabButton&)>& setUp)
{
    HoverTabButton* button = newHoverTabButton(text, icon, [] {});
    setUp(*button);
    // Measured after setUp, so the hint reflects the tab's final state. 112 by 68 is the least
    // size: a hint of 130 by 60 gives a tab of 130 by 68.
    button->setFixedSize(button->minimumSizeHint().expandedTo(QSize(112, 68)));
    return button;
}

// The size is set before setUp, so the points that callers pass to mouseIn lie within a tile of
// 300 by 96.
AccountTile* tile(bool isDefault, const std::function<void(AccountTile&)>& setUp)
{
    AccountTile* made = newAccountTile(
        QStringLiteral("Thrallmar Alt"), QStringLiteral("stormrider42"), isDefault, [] {}, [] {}, [] {});
    made->setFixedSize(300, 96);
    setUp(*made);
    made->refresh();
    return made;
}

// One row of the grid for each kind of standard widget. The layout makes box the parent of what is
// added to it, so the widgets are deleted with box.
QWidget* standardWidgets()
{
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);

    grid->addWidget(textLabel(QStringLiteral("ORVANE LAUNCHER"), goldColor, true, 27), 0, 0, 1, 2);
    grid->addWidget(textLabel(QStringLiteral("Body text in parchment, 11 pt"), parchmentColor, false, 11), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("A plain label takes the theme's foreground")), 1, 1);

    auto* checked = new QCheckBox(QStringLiteral("Checked"));
    checked->setChecked(true);
    auto* disabledCheck = new QCheckBox(QStringLiteral("Disabled"));
    disabledCheck->setEnabled(false);
    grid->addWidget(checked, 2, 0);
    grid->addWidget(new QCheckBox(QStringLiteral("Unchecked")), 2, 1);
    grid->addWidget(disabledCheck, 2, 2);

    auto* progress = new QProgressBar;
    progress->setValue(40);
    grid->addWidget(progress, 3, 0, 1, 2);

    auto* plainEntry = new QLineEdit(QStringLiteral("plain entry: gold on parchment"));
    auto* blackEntry = new QLineEdit(QStringLiteral("blackInput entry"));
    auto* placeholderEntry = new QLineEdit;
    placeholderEntry->setPlaceholderText(QStringLiteral("Filter addons"));
    grid->addWidget(plainEntry, 4, 0);
    grid->addWidget(blackInput(blackEntry), 4, 1);
    grid->addWidget(blackInput(placeholderEntry), 4, 2);

    auto* push = new QPushButton(QStringLiteral("Standard"));
    auto* defaultPush = new QPushButton(QStringLiteral("Default"));
    defaultPush->setDefault(true);
    auto* disabledPush = new QPushButton(QStringLiteral("Disabled"));
    disabledPush->setEnabled(false);
    grid->addWidget(push, 5, 0);
    grid->addWidget(defaultPush, 5, 1);
    grid->addWidget(disabledPush, 5, 2);

    // A view does not take ownership of its model, so box is the parent that deletes it.
    auto* model = new QStandardItemModel(6, 2, box);
    model->setHorizontalHeaderLabels({QStringLiteral("Realm"), QStringLiteral("Address")});
    for (int row = 0; row < 6; ++row) {
        model->setItem(row, 0, new QStandardItem(QStringLiteral("Realm %1").arg(row + 1)));
        model->setItem(row, 1, new QStandardItem(QStringLiteral("logon%1.example.org").arg(row + 1)));
    }
    auto* table = new QTableView;
    table->setModel(model);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setFixedHeight(120);
    // Selects the second realm, so that the theme's selection colours can be seen beside
    // unselected rows.
    table->selectRow(1);
    grid->addWidget(table, 6, 0, 1, 3);
    return box;
}

// Returns a window without a parent, which the caller must delete. Each block below closes its
// Section before the next one opens, because it is the destructor that moves row past the widgets.
QWidget* buildGallery()
{
    auto* canvas = new QWidget;
    canvas->setAutoFillBackground(true);
    auto* grid = new QGridLayout(canvas);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);
    int row = 0;

    {
        Section s(grid, row, QStringLiteral("BORDERED BUTTON"));
        s.add(QStringLiteral("idle"), bordered(QStringLiteral("SELECT CLIENT"), [](auto&) {}));
        s.add(QStringLiteral("hovered"), bordered(QStringLiteral("SELECT CLIENT"), [](auto& b) { b.mouseIn(); }));
        s.add(QStringLiteral("disabled"), bordered(QStringLiteral("SELECT CLIENT"), [](auto& b) { b.disable(); }));
        s.add(QStringLiteral("primary"), bordered(QStringLiteral("PLAY"), [](auto& b) { b.Primary = true; }));
        s.add(QStringLiteral("primary hovered"), bordered(QStringLiteral("PLAY"), [](auto& b) {
                  b.Primary = true;
                  b.mouseIn();
              }));
        s.add(QStringLiteral("primary disabled"), bordered(QStringLiteral("PLAY"), [](auto& b) {
                  b.Primary = true;
                  b.disable();
              }));
    }
    {
        Section s(grid, row, QStringLiteral("DROPDOWN"));
        s.add(QStringLiteral("closed"), bordered(QStringLiteral("SERVER"), [](auto& b) { b.Dropdown = true; }));
        s.add(QStringLiteral("open"), bordered(QStringLiteral("SERVER"), [](auto& b) {
                  b.Dropdown = true;
                  b.DropdownOpen = true;
              }));
        s.add(QStringLiteral("closed, hovered"), bordered(QStringLiteral("SERVER"), [](auto& b) {
                  b.Dropdown = true;
                  b.mouseIn();
              }));
        s.add(QStringLiteral("closed, disabled"), bordered(QStringLiteral("SERVER"), [](auto& b) {
                  b.Dropdown = true;
                  b.disable();
              }));
    }
    {
        Section s(grid, row, QStringLiteral("ICON BUTTON"));
        s.add(QStringLiteral("idle"), iconButton([](auto&) {}));
        s.add(QStringLiteral("hovered"), iconButton([](auto& b) { b.mouseIn(); }));
        s.add(QStringLiteral("disabled"), iconButton([](auto& b) { b.disable(); }));
    }
    {
        Section s(grid, row, QStringLiteral("TAB BUTTON"));
        s.add(QStringLiteral("idle"), tab(QStringLiteral("News"), assets::newsIconSvg(), [](auto& t) { t.refresh(); }));
        s.add(QStringLiteral("hovered"),
              tab(QStringLiteral("Accounts"), assets::accountsIconSvg(), [](auto& t) { t.mouseIn(); }));
        s.add(QStringLiteral("selected, built"),
              tab(QStringLiteral("Client"), assets::clientIconSvg(), [](auto& t) { t.setSelected(true); }));
        s.add(QStringLiteral("selected"), tab(QStringLiteral("Addons"), assets::addonsIconSvg(), [](auto& t) {
                  t.setSelected(true);
                  t.refresh();
              }));
        s.add(QStringLiteral("selected, hovered"),
              tab(QStringLiteral("Configuration"), assets::configurationIconSvg(), [](auto& t) {
                  t.setSelected(true);
                  t.mouseIn();
              }));
    }
    {
        Section s(grid, row, QStringLiteral("ACCOUNT TILE"));
        s.add(QStringLiteral("normal"), tile(false, [](auto&) {}));
        s.add(QStringLiteral("default"), tile(true, [](auto&) {}));
        s.add(QStringLiteral("star hovered"), tile(false, [](auto& t) { t.mouseIn(QPointF(200, 20)); }));
    }
    {
        // The second line of account tiles. The empty heading still takes a row, which keeps the
        // spacing of the other sections.
        Section s(grid, row, QString());
        s.add(QStringLiteral("hovered"), tile(false, [](auto& t) { t.mouseIn(QPointF(40, 60)); }));
        s.add(QStringLiteral("default, hovered in star"), tile(true, [](auto& t) { t.mouseIn(QPointF(200, 20)); }));
        // Built by hand because tile() makes account tiles with a name and a user; here the fields
        // are set directly and refresh follows them.
        auto* add = new AccountTile;
        add->Label = QString::fromLatin1(addAccountLabel);
        add->Add = true;
        add->OnLaunch = [] {};
        add->setFixedSize(300, 96);
        add->refresh();
        s.add(QStringLiteral("add tile"), add);
    }
    {
        Section s(grid, row, QStringLiteral("STANDARD WIDGETS UNDER THE THEME"));
        // Goes straight into the grid without a caption. row is the same counter the section
        // holds, already past the heading, and the span of six columns equals the widest section,
        // the bordered buttons.
        grid->addWidget(standardWidgets(), row, 0, 1, 6);
        row += 1;
    }
    // The empty row and column after the last widgets take up spare space, so enlarging the window
    // does not pull the widgets apart.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(6, 1);
    return canvas;
}

} // namespace

int main(int argc, char** argv)
{
    QString savePath;
    // Reads the arguments before QApplication, which may remove those it knows from argv. The last
    // --save wins; one without a file name after it is ignored and the window opens as usual.
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == QStringLiteral("--save") && i + 1 < argc)
            savePath = QString::fromLocal8Bit(argv[++i]);
    }
    QApplication app(argc, argv);
    applyOrvaneTheme(app);

    QWidget* gallery = buildGallery();
    gallery->setWindowTitle(QStringLiteral("Orvane widget gallery"));
    gallery->show();
    if (savePath.isEmpty()) {
        const int result = QApplication::exec();
        // Widgets must be gone before the QApplication, which is destroyed when main returns, so
        // both ways out delete the gallery first.
        delete gallery;
        return result;
    }
    // Handles the pending show and layout events, so that the picture is taken of a window already
    // laid out.
    QApplication::processEvents();
    // The format is given, so the file is a PNG whatever its extension.
    const bool saved = gallery->grab().save(savePath, "PNG");
    delete gallery;
    if (!saved) {
        std::fprintf(stderr, "orvane-gallery: cannot write %s\n", qPrintable(savePath));
        return 1;
    }
    return 0;
}
