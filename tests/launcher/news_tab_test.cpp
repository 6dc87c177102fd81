// The News tab: what a load shows, the cards' markdown, the link rule, and the tab inside the real window against
// the loopback server.

#include "launcher/tabs/news_tab.h"

#include "launcher/flows/news_feed.h"
#include "launcher/shell/main_window.h"
#include "launcher/theme/palette.h"
#include "launcher/widgets/canvas_items.h"
#include "launcher/widgets/elided_label.h"
#include "launcher/widgets/hover_icon_button.h"
#include "launcher/widgets/hover_tab_button.h"

#include "core/server_fixture.h"
#include "event_wait.h"
#include "held_runner.h"

#include "support/temp_dir.h"

#include "base/paths.h"
#include "platform/files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QTextBlock>
#include <QTextList>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane::ui {
namespace {

using testing::waitUntil;
namespace fs = std::filesystem;

// The text the status label holds before the first load and while any load runs. Tests compare it
// exactly, and the ellipsis is the single character U+2026, not three dots.
const QString loading = QStringLiteral("Loading server news\u2026");

// ---- what a load shows ----

struct OutcomeCase {
    // Becomes the suffix of the generated test name, so it must be unique in the suite and hold
    // only letters, digits and underscores.
    const char* name;
    Result<std::vector<NewsItem>> fetched;
    // Filled by position in the cases below: the status text first, then the markdown of each
    // card. The two are compared as one value.
    NewsShown expected;
};

class NewsOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

// newsOutcome turns a fetch result into status and cards without a window or a server, so every
// rule about wording can be checked here on plain values.
TEST_P(NewsOutcomeTest, StatusAndCards)
{
    EXPECT_EQ(newsOutcome(GetParam().fetched), GetParam().expected);
}

// The one card shown when a load succeeds with no items. This is the markdown source. The window
// test below checks the same words after rendering, where the heading marks are gone.
const std::string placeholder = "## News will appear here\n\nServer announcements, maintenance notices, events and "
                                "content updates will be listed here automatically.";

// The date keeps at most ten bytes: "2025-03-14T18:00:00Z" gives "2025-03-14", while "2025" is
// shorter and passes whole. An empty date or title leaves its blank lines in place, hence the four
// newlines between "## B" and "b". A default result counts as a success with no items, not as an
// error.
INSTANTIATE_TEST_SUITE_P(
    Loads, NewsOutcomeTest,
    ::testing::Values(OutcomeCase{"Error",
                                  Result<std::vector<NewsItem>>::failure(Error("news server returned 404 Not Found")),
                                  {"Unable to load news: news server returned 404 Not Found", {}}},
                      OutcomeCase{"NoItems", {}, {"No server news has been published yet.", {placeholder}}},
                      OutcomeCase{"OneItemStillSaysItems",
                                  {{{"s", "Patch", "Notes", "2025-03-14T18:00:00Z"}}, {}},
                                  {"1 server news item", {"## Patch\n\n2025-03-14\n\nNotes"}}},
                      OutcomeCase{
                          "ShortAndEmptyDatesAndAnEmptyTitle",
                          {{{"", "A", "a", "2025"}, {"", "B", "b", ""}, {"", "", "c", "2025-01-02"}}, {}},
                          {"3 server news items", {"## A\n\n2025\n\na", "## B\n\n\n\nb", "## \n\n2025-01-02\n\nc"}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A long answer is bounded before the tab lays anything out: the first cards, and of each body its first bytes.
TEST(NewsOutcome, ShowsTheFirstCardsAndTheStartOfALongBody)
{
    // Five items more than the tab shows, so the list must be cut. The bodies are one byte long to
    // keep the body limit out of this check.
    std::vector<NewsItem> many(maxNewsCards + 5, NewsItem{"", "T", "b", ""});
    const NewsShown shown = newsOutcome(Result<std::vector<NewsItem>>{many, {}});
    EXPECT_EQ(shown.Cards.size(), maxNewsCards);
    // When items are left out the status names both numbers, so the user can tell that the list is
    // not complete.
    EXPECT_EQ(shown.Status, "The first " + std::to_string(maxNewsCards) + " of " + std::to_string(maxNewsCards + 5) +
                                " server news items are shown");

    // The ellipsis joins straight onto the cut text. The blank line after it makes the note a
    // paragraph of its own, and the asterisks set it in italics.
    const std::string note = "\u2026\n\n*The rest of this item is not shown here.*";
    // With L for maxNewsBodyBytes, the last case has L-1 letters and then the bytes C3 and A9 at
    // offsets L-1 and L. A plain cut at L would keep C3 alone, which is broken UTF-8, so the body
    // ends at L-1 instead. A body of exactly L bytes gets no note.
    const struct {
        const char* name;
        std::string body;
        std::string shown;
    } cases[] = {
        {"at the limit", std::string(maxNewsBodyBytes, 'a'), std::string(maxNewsBodyBytes, 'a')},
        {"one byte over", std::string(maxNewsBodyBytes + 1, 'a'), std::string(maxNewsBodyBytes, 'a') + note},
        // "é" is two bytes: the cut falls before a sequence, never inside it.
        {"inside a character", std::string(maxNewsBodyBytes - 1, 'a') + "\xC3\xA9" + "zz",
         std::string(maxNewsBodyBytes - 1, 'a') + note},
    };
    for (const auto& c : cases)
        EXPECT_EQ(newsCardMarkdown({"", "T", c.body, "2025-03-14"}), "## T\n\n2025-03-14\n\n" + c.shown) << c.name;
}

// The cut goes by length and not by a separator, so a time after a space is dropped just like one
// after a "T". An empty body still leaves the blank line that would come before it.
TEST(NewsCardMarkdown, TheDateIsItsFirstTenBytes)
{
    EXPECT_EQ(newsCardMarkdown({"", "T", "", "2025-03-14"}), "## T\n\n2025-03-14\n\n");
    EXPECT_EQ(newsCardMarkdown({"", "T", "", "2025-03-14 18:00"}), "## T\n\n2025-03-14\n\n");
}

// ---- which links open ----

struct LinkCase {
    // Read as UTF-8. It is also the trace printed on a failure, since these cases carry no name.
    const char* url;
    bool opens;
};

class NewsLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(NewsLinkTest, OnlyWebPagesOpen)
{
    EXPECT_EQ(newsLinkMayOpen(QUrl(QString::fromUtf8(GetParam().url))), GetParam().opens) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Links, NewsLinkTest,
    ::testing::Values(LinkCase{"https://orvane.example/news/1", true}, LinkCase{"http://orvane.example/", true},
                      LinkCase{"HTTPS://ORVANE.EXAMPLE/", true}, LinkCase{"file:///etc/passwd", false},
                      LinkCase{"file://server/share/patch.exe", false}, LinkCase{"\\\\server\\share\\patch.exe", false},
                      LinkCase{"//server/share/patch.exe", false}, LinkCase{"smb://server/share", false},
                      LinkCase{"javascript:alert(1)", false}, LinkCase{"mailto:gm@orvane.example", false},
                      LinkCase{"ftp://orvane.example/f", false}, LinkCase{"https:///no-host", false},
                      LinkCase{"relative/page.html", false}, LinkCase{"", false}));

// ---- the card's rich text ----

bool hasImage(const QTextDocument& document)
{
    // A text document stores a picture as a fragment with an image format inside a block, so plain
    // text alone would not reveal it. Each fragment of each block has to be looked at.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                return true;
    return false;
}

// A real picture on disk that a card could name; its file: address, or nothing when it cannot be written.
QString writeProbePicture(const test::TempDir& dir)
{
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QString path = QString::fromStdString(pathToUtf8(dir / "probe.png"));
    // The picture format follows from the file's extension. Callers must assert that the answer is
    // not empty: with no real file behind the address, a test that nothing is loaded would prove
    // little.
    return red.save(path) ? QUrl::fromLocalFile(path).toString() : QString();
}

// Lays the document out and paints it, as showing it would.
void render(QTextDocument& document)
{
    // The width has to be set before the size is read, because the height depends on where the
    // lines wrap.
    document.setTextWidth(500);
    // The cast drops the fraction of the height, and the added pixel makes up for it: 120.4
    // becomes 121, so the last line is still inside the canvas.
    QImage canvas(500, static_cast<int>(document.size().height()) + 1, QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    document.drawContents(&painter);
}

TEST(NewsDocument, RendersTheBodyAsMarkdown)
{
    NewsDocument doc(QString::fromStdString(newsCardMarkdown(
        {"", "Patch day", "### Changes\n\n*Fixed* **mounts**\n\n- one\n- two\n\n[site](https://a.example/)",
         "2025-03-14T18:00:00Z"})));
    // The blocks come in document order: title 0, date 1, the body's own heading 2, the paragraph
    // 3, the list items 4 and 5, and the link paragraph 6.
    std::vector<QTextBlock> blocks;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        blocks.push_back(block);
    ASSERT_GE(blocks.size(), 6u);
    EXPECT_EQ(blocks[0].text(), QStringLiteral("Patch day"));
    EXPECT_EQ(blocks[0].blockFormat().headingLevel(), 2);
    EXPECT_EQ(blocks[1].text(), QStringLiteral("2025-03-14"));
    EXPECT_EQ(blocks[2].text(), QStringLiteral("Changes"));
    EXPECT_EQ(blocks[2].blockFormat().headingLevel(), 3);
    EXPECT_EQ(blocks[3].text(), QStringLiteral("Fixed mounts"));
    // Emphasis is a character format, so one paragraph splits into several fragments. The flags
    // are gathered over all of them, which keeps the test independent of where the splits fall.
    bool italic = false;
    bool bold = false;
    for (auto it = blocks[3].begin(); !it.atEnd(); ++it) {
        italic = italic || it.fragment().charFormat().fontItalic();
        bold = bold || it.fragment().charFormat().fontWeight() >= QFont::Bold;
    }
    EXPECT_TRUE(italic);
    EXPECT_TRUE(bold);
    ASSERT_NE(blocks[4].textList(), nullptr);
    EXPECT_EQ(blocks[4].text(), QStringLiteral("one"));
    EXPECT_EQ(blocks[6].text(), QStringLiteral("site"));
    EXPECT_EQ(blocks[6].begin().fragment().charFormat().anchorHref(), QStringLiteral("https://a.example/"));
    // The emphasis marks must have been consumed as markup and not left in the text the user
    // reads.
    EXPECT_FALSE(doc.toPlainText().contains(QLatin1Char('*')));
}

// The markdown here is "## Title", four newlines and "Body text". Markdown treats any run of blank
// lines as one break, so the missing date costs no empty paragraph.
TEST(NewsDocument, AnEmptyDateLeavesNoLineBetweenHeadingAndBody)
{
    NewsDocument doc(QString::fromStdString(newsCardMarkdown({"", "Title", "Body text", ""})));
    EXPECT_EQ(doc.blockCount(), 2);
    EXPECT_EQ(doc.firstBlock().text(), QStringLiteral("Title"));
    EXPECT_EQ(doc.lastBlock().text(), QStringLiteral("Body text"));
}

TEST(NewsDocument, LoadsNothingItsImagesOrHtmlName)
{
    test::TempDir dir;
    const QString fileUrl = writeProbePicture(dir);
    ASSERT_FALSE(fileUrl.isEmpty());

    // arg() replaces every %1, so the real picture is named three ways: as an image, as an image
    // inside a link, and in raw HTML. The second image names a network share and has no
    // alternative text.
    NewsDocument doc(QStringLiteral("Before ![local picture](%1) middle ![](//server/share/x.png) "
                                    "[![linked](%1)](https://a.example/) after\n\n<img src=\"%1\">")
                         .arg(fileUrl));
    // A document asks for its pictures when it is laid out or painted, so a count taken before
    // this step would say nothing.
    render(doc);
    EXPECT_FALSE(hasImage(doc));
    EXPECT_EQ(doc.resourceRequests(), 0);
    // Each image gives way to its alternative text. The one with none leaves nothing between its
    // two spaces, which is why there are two spaces after "middle".
    EXPECT_TRUE(doc.toPlainText().contains(QStringLiteral("Before local picture middle  linked after")))
        << doc.toPlainText().toStdString();
    // Raw HTML is shown as the text it is.
    EXPECT_TRUE(doc.toPlainText().contains(QStringLiteral("<img src=")));
}

// The latest request wins: a load that a newer one overtook shows nothing, whichever answers first, and the reload
// button waits for the load that runs.
TEST(NewsTabLoads, TheNewestRequestWins)
{
    // Both orders must end in the same state. With the older load answering last, its failure
    // could otherwise overwrite the news already shown.
    for (const bool newerFirst : {true, false}) {
        SCOPED_TRACE(newerFirst ? "the newer load answers first" : "the older load answers first");
        testing::HeldRunner runner;
        Result<std::vector<NewsItem>> answer;
        // The fetch returns whatever answer holds at the moment it is called, so a value set just
        // before a release decides what that load gets. answer is declared ahead of the tab
        // because the lambda refers to it.
        NewsTab tab([&answer] { return answer; }, {}, runner);
        tab.load();
        EXPECT_TRUE(tab.reloadButton()->disabled());
        tab.load();
        // The second load() was queued although the first still runs: the disabled button holds
        // back the user, not calls to load().
        ASSERT_EQ(runner.held.size(), 2u);
        // The older load meets a failure, the newer one news; only the newer one's answer is shown.
        NewsItem fresh;
        fresh.Title = "Fresh";
        // Taking the older work out leaves the newer one at the front of the queue. releaseOlder
        // puts it back when its turn comes, and may run only once because it moves the work away.
        testing::HeldRunner::Work older = std::move(runner.held.front());
        runner.held.pop_front();
        const auto releaseOlder = [&] {
            answer = Result<std::vector<NewsItem>>::failure(Error("connection reset"));
            runner.held.push_front(std::move(older));
            runner.releaseNext();
        };
        if (!newerFirst)
            releaseOlder();
        answer = {{fresh}, {}};
        runner.releaseNext();
        if (newerFirst)
            releaseOlder();
        EXPECT_EQ(tab.statusLabel()->fullText(), QStringLiteral("1 server news item"));
        EXPECT_EQ(tab.cards().size(), 1u);
        // The button is free again once the newest load has answered, whether the older one came
        // before or after it.
        EXPECT_FALSE(tab.reloadButton()->disabled());
    }
}

// ---- the tab in the window ----

class NewsTabTest : public ::testing::Test {
protected:
    static constexpr const char* route = "/api/pages";
    test::ServerFixture fixture;
    test::TempDir dir;
    // Addresses the window asked to open, in order. They are recorded here in place of starting a
    // browser.
    std::vector<QUrl> opened;
    // Empty unless a test sets it. open() copies it into the window's services, so it must be set
    // before that call.
    NewsArchive archive;
    // Null until open(). Tests that run several rounds use this to tell the first round from the
    // later ones.
    std::unique_ptr<MainWindow> window;

    void TearDown() override
    {
        // The window goes first, then the pool gets up to a minute to finish. The server and the
        // temporary folder are destroyed only after TearDown, so work still running must not
        // outlive this point.
        window.reset();
        backgroundPool().waitForDone(60000);
    }

    // Wraps the items in the object the feed expects and sets it as the answer for the route.
    // Calling it again before a reload changes what that reload receives. The status is separate,
    // so a well-formed body can come with a failure.
    void serve(const nlohmann::json& pages, int status = 200)
    {
        fixture.server.serveBytes(route, nlohmann::json{{"pages", pages}}.dump(), status, "application/json");
    }

    // Builds and shows the window but does not start it; a test calls start() itself to set off
    // the first load. Settings are saved to the temporary folder and the folder chooser does
    // nothing, so no test touches the user's files or waits for a dialog.
    MainWindow& open()
    {
        WindowServices s = defaultWindowServices(fixture.config);
        s.saveSettings = [folder = pathToUtf8(dir / "config")](const Settings& record) {
            saveSettings(folder, record);
        };
        s.chooseFolder = [](QWidget&, std::function<void(std::string)>) {};
        s.openUrl = [this](const QUrl& url) { opened.push_back(url); };
        s.newsArchive = archive;
        window = std::make_unique<MainWindow>(Settings{}, std::move(s));
        window->show();
        return *window;
    }

    // Dereferences the window, so it and the helpers built on it may be used only after open().
    NewsTab& tab() const { return *window->newsTab(); }
    QString status() const { return tab().statusLabel()->fullText(); }

    // The status is set with the result; the cards follow a few at a time.
    bool statusBecomes(const QString& text)
    {
        // Waiting for the text alone could return while only part of the cards exist. If the label
        // already shows the wanted text the wait may end at once, so tests that repeat a text need
        // some other proof that a new load ran.
        return waitUntil([&] { return status() == text && !tab().building(); });
    }

    std::vector<QString> cardTexts() const
    {
        std::vector<QString> texts;
        // Plain text puts one newline between blocks, so a card reads as title, date and body on
        // separate lines, with no line for a part that is empty.
        for (NewsCard* card : tab().cards())
            texts.push_back(card->text()->toPlainText());
        return texts;
    }
};

TEST_F(NewsTabTest, StartUpLoadsTheNewsIntoCardsInTheServersOrder)
{
    // The dates are deliberately out of order, so sorting by date would fail the comparison below.
    // The last item has a null date, which must be accepted and treated like an empty one.
    serve({{{"slug", "b"},
            {"title", "Maintenance"},
            {"body", "Back at **noon**."},
            {"published_at", "2024-12-01T08:00:00Z"}},
           {{"slug", "a"}, {"title", "Event"}, {"body", "Bring friends"}, {"published_at", "2025-03-14T18:00:00Z"}},
           {{"slug", "c"}, {"title", "Short date"}, {"body", "x"}, {"published_at", "2025"}},
           {{"slug", "d"}, {"title", "No date"}, {"body", "y"}, {"published_at", nullptr}}});
    MainWindow& w = open();
    EXPECT_EQ(status(), loading);
    EXPECT_TRUE(tab().cards().empty());
    w.start();
    EXPECT_EQ(status(), loading);
    ASSERT_TRUE(statusBecomes(QStringLiteral("4 server news items"))) << status().toStdString();
    const std::vector<QString> expected = {
        QStringLiteral("Maintenance\n2024-12-01\nBack at noon."),
        QStringLiteral("Event\n2025-03-14\nBring friends"),
        QStringLiteral("Short date\n2025\nx"),
        QStringLiteral("No date\ny"),
    };
    EXPECT_EQ(cardTexts(), expected);
    // The request itself must ask for news, since the route serves pages in general.
    EXPECT_EQ(fixture.server.requestsTo(route).at(0).query, "type=news");
}

TEST_F(NewsTabTest, TheTabHasItsHeadingButtonLabelAndScrolledList)
{
    serve(nlohmann::json::array());
    MainWindow& w = open();
    // Positions and sizes are read below, and they are only meaningful once the window is on
    // screen and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(tab().isVisible());
    QLabel* found = nullptr;
    for (QLabel* label : tab().findChildren<QLabel*>())
        if (label->text() == QStringLiteral("LATEST NEWS"))
            found = label;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->palette().color(found->foregroundRole()), goldColor);
    EXPECT_TRUE(found->font().bold());
    EXPECT_FALSE(tab().statusLabel()->wordWrap()) << "one line, ended in an ellipsis when too long";
    EXPECT_EQ(tab().reloadButton()->Caption, QStringLiteral("Reload news"));
    EXPECT_EQ(tab().scrollArea()->minimumSizeHint(), QSize(760, 360));
    // The heading at the left edge, the button at the right edge of the same row, the label below them.
    const QRect headingBox(found->mapTo(&tab(), QPoint(0, 0)), found->size());
    const QRect buttonBox(tab().reloadButton()->mapTo(&tab(), QPoint(0, 0)), tab().reloadButton()->size());
    EXPECT_EQ(headingBox.left(), 0);
    EXPECT_EQ(buttonBox.right(), tab().width() - 1);
    EXPECT_LT(headingBox.top(), tab().statusLabel()->mapTo(&tab(), QPoint(0, 0)).y());
    // The scroll area fits inside the panel, whatever minimum it reports.
    EXPECT_LE(tab().scrollArea()->mapTo(&tab(), QPoint(0, 0)).x() + tab().scrollArea()->width(), tab().width());
    EXPECT_GT(tab().scrollArea()->height(), 200);
}

TEST_F(NewsTabTest, NoItemsShowThePlaceholderCardOnItsSlateBackground)
{
    // A missing list and a null list count as no news, the same as an empty one; none of them is
    // an error.
    for (const std::string body : {R"({"pages": []})", R"({"other": 1})", R"({"pages": null})"}) {
        fixture.server.serveBytes(route, body, 200, "application/json");
        if (!window)
            open().start();
        else
            tab().reloadButton()->activate();
        ASSERT_TRUE(statusBecomes(QStringLiteral("No server news has been published yet."))) << body;
        ASSERT_EQ(tab().cards().size(), 1u) << body;
        EXPECT_EQ(cardTexts()[0], QStringLiteral("News will appear here\nServer announcements, maintenance notices, "
                                                 "events and content updates will be listed here automatically."));
        // Every round expects the same status, so the label is emptied here to make the next match
        // come from the next load.
        tab().statusLabel()->setFullText(QString());
    }
    const NewsCard* card = tab().cards()[0];
    EXPECT_EQ(card->background()->record().Fill, slateColor);
    EXPECT_EQ(card->background()->record().Stroke, bronzeStrokeColor);
    EXPECT_EQ(card->background()->record().StrokeWidth, 1);
    // The geometry checks need a card that has been laid out, which happens some time after it is
    // built.
    ASSERT_TRUE(waitUntil([&] { return card->isVisible() && card->height() > 0; }));
    EXPECT_EQ(card->background()->geometry(), card->rect());
    // The text sits twice padded inside the card, and is as high as its words need.
    EXPECT_EQ(card->text()->geometry().topLeft(), QPoint(8, 8));
    EXPECT_EQ(card->text()->height(), card->text()->heightForWidth(card->text()->width()));
}

TEST_F(NewsTabTest, TheCountSaysItemsForEveryNumber)
{
    for (int count : {1, 2, 7}) {
        nlohmann::json pages = nlohmann::json::array();
        // These items have a title only. A missing body or date must not make the answer fail.
        for (int i = 0; i < count; ++i)
            pages.push_back({{"title", "News " + std::to_string(i)}});
        serve(pages);
        if (!window)
            open().start();
        else
            tab().reloadButton()->activate();
        // One item reads "1 server news item"; 2 and 7 take the plural.
        const QString expected = QString::number(count) + (count == 1 ? QStringLiteral(" server news item")
                                                                      : QStringLiteral(" server news items"));
        ASSERT_TRUE(statusBecomes(expected)) << status().toStdString();
        EXPECT_EQ(tab().cards().size(), static_cast<std::size_t>(count));
    }
}

TEST_F(NewsTabTest, AnAnswerOfAThousandItemsShowsTheFirstCardsBuiltAFewAtATime)
{
    serve(nlohmann::json::array());
    MainWindow& w = open();
    w.start();
    // The empty first load is finished before the large answer is set, so the reload below is the
    // one that receives it.
    ASSERT_TRUE(statusBecomes(QStringLiteral("No server news has been published yet.")));
    nlohmann::json pages = nlohmann::json::array();
    // Within the reader's 2 MiB.
    for (int i = 0; i < 1200; ++i)
        pages.push_back({{"title", "News " + std::to_string(i)}, {"body", std::string(maxNewsBodyBytes + 200, 'w')}});
    serve(pages);
    tab().reloadButton()->activate();
    ASSERT_TRUE(statusBecomes(QStringLiteral("The first %1 of 1200 server news items are shown").arg(maxNewsCards)));
    // The cards are built a few at a time.
    ASSERT_TRUE(waitUntil([&] { return !tab().building(); }));
    EXPECT_EQ(tab().cards().size(), maxNewsCards);
    EXPECT_TRUE(
        tab().cards()[0]->text()->toPlainText().endsWith(QStringLiteral("The rest of this item is not shown here.")));
}

TEST_F(NewsTabTest, AReloadAfterAFailureStartsOverAndShowsTheNewResult)
{
    // The body is a valid news document, so only the HTTP status can make this load fail.
    serve({{{"title", "unused"}}}, 503);
    open().start();
    ASSERT_TRUE(statusBecomes(QStringLiteral("Unable to load news: news server returned 503 Service Unavailable")))
        << status().toStdString();
    EXPECT_TRUE(tab().cards().empty());
    // After a failure the button must be usable again, or the user could not retry.
    EXPECT_FALSE(tab().reloadButton()->disabled());

    serve({{{"title", "Back online"}, {"published_at", "2025-06-01"}}});
    tab().reloadButton()->activate();
    // Checked without waiting: pressing the button changes the status at once, before any answer
    // can arrive.
    EXPECT_EQ(status(), loading);
    EXPECT_TRUE(tab().cards().empty());
    ASSERT_TRUE(statusBecomes(QStringLiteral("1 server news item")));
    EXPECT_EQ(cardTexts(), std::vector<QString>{QStringLiteral("Back online\n2025-06-01")});

    // A body that is no news document fails with the decoder's text; the cards shown stay.
    fixture.server.serveBytes(route, "[]", 200, "application/json");
    tab().reloadButton()->activate();
    EXPECT_EQ(status(), loading);
    EXPECT_EQ(tab().cards().size(), 1u); // the old cards stay until the new result
    ASSERT_TRUE(statusBecomes(QStringLiteral("Unable to load news: news response: expected an object")));
    EXPECT_EQ(cardTexts(), std::vector<QString>{QStringLiteral("Back online\n2025-06-01")});
}

TEST_F(NewsTabTest, AFailedReloadKeepsTheCardsShown)
{
    serve({{{"title", "Shown"}, {"published_at", "2025-06-01"}}});
    open().start();
    ASSERT_TRUE(statusBecomes(QStringLiteral("1 server news item"))) << status().toStdString();
    const struct {
        const char* name;
        std::function<void()> breakServer;
        // The failures build on one another in the same window. Stopping the server comes last
        // because nothing starts it again.
        QString status;
    } cases[] = {
        {"503", [&] { serve({}, 503); },
         QStringLiteral("Unable to load news: news server returned 503 Service Unavailable")},
        {"not a news document", [&] { fixture.server.serveBytes(route, "7", 200, "application/json"); },
         QStringLiteral("Unable to load news: news response: expected an object")},
        {"server gone", [&] { fixture.server.stop(); }, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakServer();
        tab().reloadButton()->activate();
        // The wait is for the button and not for a text, because the wording of the last failure
        // is not fixed. Pressing the button disables it at once, so the condition cannot hold
        // before this load has ended.
        ASSERT_TRUE(waitUntil([&] { return !tab().reloadButton()->disabled() && !tab().building(); }));
        // An empty expected status means that only the start of the message is checked; the rest
        // of a connection error can differ between systems.
        if (c.status.isEmpty())
            EXPECT_TRUE(status().contains(QStringLiteral("Unable to load news: get "))) << status().toStdString();
        else
            EXPECT_EQ(status(), c.status);
        EXPECT_EQ(cardTexts(), std::vector<QString>{QStringLiteral("Shown\n2025-06-01")});
    }
}

TEST_F(NewsTabTest, AStartWithoutTheServerShowsTheLastNewsLoaded)
{
    const std::string folder = pathToUtf8(dir / "cache" / "updates");
    // Set before open() so that the first window, whose load succeeds, leaves a copy behind for
    // the later ones.
    archive = newsArchiveIn(folder);
    serve({{{"title", "Kept"}, {"body", "From last time"}, {"published_at", "2025-06-01"}}});
    open().start();
    ASSERT_TRUE(statusBecomes(QStringLiteral("1 server news item"))) << status().toStdString();
    // The first window and its background work must be finished before another window reads the
    // copy.
    window.reset();
    backgroundPool().waitForDone(60000);

    const struct {
        const char* name;
        std::function<void()> breakServer;
        QString status;
    } cases[] = {
        {"503", [&] { serve({}, 503); },
         QStringLiteral("Showing the last news loaded: the news server could not be reached: news server returned "
                        "503 Service Unavailable")},
        {"server gone", [&] { fixture.server.stop(); },
         QStringLiteral("Showing the last news loaded: the news server could not be reached: get ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakServer();
        // Each round has a new window with no cards of its own, so the card seen below can only
        // come from the saved copy.
        open().start();
        ASSERT_TRUE(waitUntil([&] { return !tab().reloadButton()->disabled() && !tab().building(); }));
        EXPECT_TRUE(status().contains(c.status)) << status().toStdString();
        EXPECT_EQ(cardTexts(), std::vector<QString>{QStringLiteral("Kept\n2025-06-01\nFrom last time")});
        window.reset();
        backgroundPool().waitForDone(60000);
    }
}

// The saved copy is outside input: it meets the limits and rules of a server's answer, and a copy that fails them
// is no copy.
TEST_F(NewsTabTest, ASavedCopyIsReadAsAServerAnswer)
{
    const fs::path folder = dir / "cache";
    fs::create_directories(folder);
    archive = newsArchiveIn(pathToUtf8(folder));
    // The smallest valid answer with one card. JSON allows spaces after the value, so padding
    // changes its size but not its meaning: the first case is exactly maxNewsBytes long and the
    // second one byte more.
    const std::string oneItem = nlohmann::json{{"pages", {{{"title", "Fits"}}}}}.dump();
    const struct {
        const char* name;
        std::string bytes;
        // The cards expected; an empty list means the copy must be refused.
        std::vector<QString> cards;
    } cases[] = {
        {"at the limit",
         oneItem + std::string(static_cast<std::size_t>(maxNewsBytes) - oneItem.size(), ' '),
         {QStringLiteral("Fits")}},
        {"past the limit", oneItem + std::string(static_cast<std::size_t>(maxNewsBytes) - oneItem.size() + 1, ' '), {}},
        {"no news document", "[1, 2]", {}},
        {"a page of the wrong shape", R"({"pages": [{"title": 5}]})", {}},
    };
    // The server fails in every round, so any card shown must have come from the file.
    serve({}, 503);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round overwrites the copy before its window opens. The mode is octal: read and
        // write for the owner only.
        ASSERT_TRUE(platform::replaceWholeFile(folder / newsCacheFileName, c.bytes, 0600).ok());
        open().start();
        ASSERT_TRUE(waitUntil([&] { return !tab().reloadButton()->disabled() && !tab().building(); }));
        EXPECT_EQ(cardTexts(), c.cards);
        // The status may speak of the last news loaded only when a copy was accepted, so this must
        // agree with whether cards are expected.
        EXPECT_EQ(status().startsWith(QStringLiteral("Showing the last news loaded: ")), !c.cards.empty())
            << status().toStdString();
        window.reset();
        backgroundPool().waitForDone(60000);
    }
}

TEST_F(NewsTabTest, CardsLoadNoPicturesAndOpenOnlyWebLinks)
{
    test::TempDir files;
    const QString probe = writeProbePicture(files);
    ASSERT_FALSE(probe.isEmpty());
    const std::string banner = fixture.server.url("www.orvane.test", "/news/banner.png");
    // The server would answer this request, so the count of zero below shows that the picture was
    // never asked for, not that it was missing.
    fixture.server.serveBytes("/news/banner.png", "not fetched", 200, "image/png");
    serve({{{"title", "Links"},
            {"body", "![banner](" + banner + ") ![probe](" + probe.toStdString() +
                         ")\n\n[site](https://orvane.example/news) [local](file:///etc/passwd) "
                         "[share](file://server/share/patch.exe) [mail](mailto:gm@orvane.example)"}}});
    MainWindow& w = open();
    w.start();
    ASSERT_TRUE(statusBecomes(QStringLiteral("1 server news item")));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    (void)w.grab(); // paints every card
    NewsCardText* text = tab().cards().at(0)->text();
    EXPECT_EQ(text->newsText()->resourceRequests(), 0);
    EXPECT_FALSE(hasImage(*text->document()));
    EXPECT_EQ(fixture.server.requestCount("/news/banner.png"), 0u);
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("banner probe")));

    // The signal is raised directly, as a click on each link would raise it. All four go through
    // the card, and only the web address may reach openUrl.
    for (const char* url : {"https://orvane.example/news", "file:///etc/passwd", "file://server/share/patch.exe",
                            "mailto:gm@orvane.example"})
        Q_EMIT text->anchorClicked(QUrl(QString::fromUtf8(url)));
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("https://orvane.example/news"))});

    // From the keyboard: Tab moves to the card's first link, Enter follows it.
    opened.clear();
    text->setFocus(Qt::TabFocusReason);
    QTest::keyClick(text, Qt::Key_Tab);
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("https://orvane.example/news"))});
}

TEST_F(NewsTabTest, TheKeyboardReachesTheReloadButton)
{
    serve({{{"title", "First"}}});
    MainWindow& w = open();
    w.start();
    ASSERT_TRUE(statusBecomes(QStringLiteral("1 server news item")));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    // Focus starts on a known neighbour, the Configuration tab button, so a single Tab press shows
    // that the reload button comes next in the order.
    w.tabButton(static_cast<int>(TabIndex::Configuration))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), tab().reloadButton());

    // A second item makes the status differ from the first load's, so the text alone proves that
    // Space started a reload.
    serve({{{"title", "First"}}, {{"title", "Second"}}});
    QTest::keyClick(tab().reloadButton(), Qt::Key_Space);
    ASSERT_TRUE(statusBecomes(QStringLiteral("2 server news items")));
    QTest::keyClick(tab().reloadButton(), Qt::Key_Return);
    // Return brings the same answer again, so the status cannot show that a load ran. The request
    // count can: one from the start, one from Space and one from Return.
    ASSERT_TRUE(waitUntil([&] { return fixture.server.requestCount(route) == 3u; }));
    ASSERT_TRUE(statusBecomes(QStringLiteral("2 server news items")));
}

} // namespace
} // namespace orvane::ui
