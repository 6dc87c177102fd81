#pragma once

#include "launcher/tasks/flow_runner.h"

#include "core/news/news.h"

#include <QScrollArea>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace orvane::ui {

class ElidedLabel;

class CanvasRectangle;
class HoverIconButton;
struct NewsShown;
struct NewsArchive;

using NewsFetcher = std::function<Result<std::vector<NewsItem>>()>;
using UrlOpener = std::function<void(const QUrl& url)>;

// Only web pages open from a news card: http and https addresses with a host. Local files, network shares and every
// other scheme stay closed, whatever the news text says.
bool newsLinkMayOpen(const QUrl& url);

// A card's rich text. News comes from outside, so the document never loads what it names: no image, style sheet or
// other resource from the network, the disk or a share. Images are replaced by their alternative text before the
// document is first laid out (Qt's image handler would otherwise read the named file itself), and raw HTML is
// shown as text.
class NewsDocument final : public QTextDocument {
    Q_OBJECT

public:
    explicit NewsDocument(const QString& markdown, QObject* parent = nullptr);

    // How often something asked this document for a resource; every answer was empty.
    int resourceRequests() const { return m_resourceRequests; }

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void replaceImagesByText();

    int m_resourceRequests = 0;
};

// The rendered markdown of one card: as high as its text at the width it gets, without its own scroll bars. Links
// reach the opener only, never Qt's own link handling.
class NewsCardText final : public QTextBrowser {
    Q_OBJECT

public:
    NewsCardText(const QString& markdown, UrlOpener open, QWidget* parent = nullptr);

    NewsDocument* newsText() const { return m_document; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    NewsDocument* m_document = nullptr;
    // The last two widths measured and their heights: the list's width with and without its scroll bar.
    mutable std::array<std::pair<int, int>, 2> m_measured{{{-1, 0}, {-1, 0}}};
};

// One news card: the text, twice padded, over a slate rectangle with a bronze outline.
class NewsCard final : public QWidget {
    Q_OBJECT

public:
    NewsCard(const QString& markdown, UrlOpener open, QWidget* parent = nullptr);

    NewsCardText* text() const { return m_text; }
    const CanvasRectangle* background() const { return m_background; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CanvasRectangle* m_background = nullptr;
    NewsCardText* m_text = nullptr;
};

// The News tab: the heading with the reload button, the status label and the scrolled list of cards. Every load
// fetches through the window's runner and applies its result in one step on the UI thread. The latest request
// wins: the result of a load that a newer one overtook is dropped, whichever finishes first, and the reload button
// waits while a load runs. UI thread only.
class NewsTab final : public QWidget {
    Q_OBJECT

public:
    // `archive` keeps the last news loaded for a load that fails with no card shown (loadNews).
    NewsTab(NewsFetcher fetch, UrlOpener open, FlowRunner& runner, NewsArchive archive, QWidget* parent = nullptr);
    NewsTab(NewsFetcher fetch, UrlOpener open, FlowRunner& runner, QWidget* parent = nullptr);
    ~NewsTab() override;

    // The loader: shows the loading text at once and returns; the cards of the last result stay until the new
    // one arrives.
    void load();

    // Where a card's link goes: opened by the opener only when newsLinkMayOpen allows it.
    void openLink(const QUrl& url) const;

    ElidedLabel* statusLabel() const { return m_status; }
    HoverIconButton* reloadButton() const { return m_reload; }
    QScrollArea* scrollArea() const { return m_scroll; }
    std::vector<NewsCard*> cards() const;
    // Cards of the last result are still being built.
    bool building() const { return m_nextCard < m_pending.size(); }

private:
    void applyResult(const NewsShown& shown);
    void addPendingCards(std::uint64_t run);

    NewsFetcher m_fetch;
    std::shared_ptr<const NewsArchive> m_archive;
    UrlOpener m_open;
    FlowRunner& m_runner;
    // Counts loads: only the newest one's result is shown.
    std::uint64_t m_loadRun = 0;
    ElidedLabel* m_status = nullptr;
    HoverIconButton* m_reload = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    std::vector<std::string> m_pending;
    std::size_t m_nextCard = 0;
};

} // namespace orvane::ui
