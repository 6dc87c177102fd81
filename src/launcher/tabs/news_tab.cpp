#include "launcher/tabs/news_tab.h"

#include "launcher/flows/news_feed.h"
#include "launcher/layouts/containers.h"
#include "launcher/shell/composition.h"
#include "launcher/theme/palette.h"
#include "launcher/widgets/canvas_items.h"
#include "launcher/widgets/hover_icon_button.h"

#include "launcher/flows/readable_error.h"
#include "launcher/theme/text.h"
#include "launcher/theme/window_scale.h"
#include "launcher/widgets/elided_label.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace orvane::ui {

namespace {

// The scroll area's minimum is what it reports to the window's layouts; its real size is the space it is given.
// A hard minimum would make Qt widen it past the panel and clip its scroll bar.
class NewsScrollArea final : public QScrollArea {
public:
    QSize minimumSizeHint() const override { return scaledPixels(QSize(760, 360)); }
};

int twicePadded()
{
    return scaledPixels(2 * themePadding());
}

} // namespace

bool newsLinkMayOpen(const QUrl& url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QStringLiteral("https") || scheme == QStringLiteral("http");
}

NewsDocument::NewsDocument(const QString& markdown, QObject* parent) : QTextDocument(parent)
{
    setMarkdown(markdown,
                QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML));
    replaceImagesByText();
}

QVariant NewsDocument::loadResource(int type, const QUrl&)
{
    ++m_resourceRequests;
    // An empty answer for an image would make Qt's image handler try the name as a file; a blank pixel does not.
    if (type == QTextDocument::ImageResource) {
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }
    return {};
}

void NewsDocument::replaceImagesByText()
{
    struct Image {
        int position;
        int length;
        QString text;
        QTextCharFormat format;
    };
    std::vector<Image> images;
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                continue;
            QTextCharFormat plain = fragment.charFormat();
            const QString alt = plain.stringProperty(QTextFormat::ImageAltText);
            for (int property : {QTextFormat::ImageName, QTextFormat::ImageAltText, QTextFormat::ImageTitle,
                                 QTextFormat::ImageWidth, QTextFormat::ImageHeight, QTextFormat::ImageQuality})
                plain.clearProperty(property);
            plain.setObjectType(QTextFormat::NoObject);
            images.push_back({fragment.position(), fragment.length(), alt.repeated(fragment.length()), plain});
        }
    }
    // From the end, so that the positions still to come stay valid.
    for (auto it = images.rbegin(); it != images.rend(); ++it) {
        QTextCursor cursor(this);
        cursor.setPosition(it->position);
        cursor.setPosition(it->position + it->length, QTextCursor::KeepAnchor);
        cursor.insertText(it->text, it->format);
    }
}

NewsCardText::NewsCardText(const QString& markdown, UrlOpener open, QWidget* parent) : QTextBrowser(parent)
{
    m_document = new NewsDocument(markdown, this);
    setDocument(m_document);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const QString title = m_document->firstBlock().text().trimmed();
    setAccessibleName(title.isEmpty() ? QStringLiteral("News") : title);
    connect(this, &QTextBrowser::anchorClicked, this, [open = std::move(open)](const QUrl& url) {
        if (open)
            open(url);
    });
}

int NewsCardText::heightForWidth(int width) const
{
    // Laid out once per width: layouts ask for the same width many times, and each layout shapes the whole text.
    for (const auto& [measuredWidth, height] : m_measured)
        if (measuredWidth == width)
            return height;
    m_document->setTextWidth(std::max(width - 2 * frameWidth(), 1));
    const int height = static_cast<int>(std::ceil(m_document->size().height())) + 2 * frameWidth();
    m_measured[1] = m_measured[0];
    m_measured[0] = {width, height};
    return height;
}

QSize NewsCardText::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 400;
    return {width, heightForWidth(width)};
}

QSize NewsCardText::minimumSizeHint() const
{
    return {100, heightForWidth(std::max(width(), 100))};
}

void NewsCardText::resizeEvent(QResizeEvent* event)
{
    QTextBrowser::resizeEvent(event);
    // The height follows the width: a new width may need another height from the list's layout.
    updateGeometry();
}

NewsCard::NewsCard(const QString& markdown, UrlOpener open, QWidget* parent) : QWidget(parent)
{
    m_background = new CanvasRectangle(slateColor, bronzeStrokeColor, 1, this);
    m_text = new NewsCardText(markdown, std::move(open), this);
    auto* layout = new QVBoxLayout(this);
    const int inset = twicePadded();
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(0);
    layout->addWidget(m_text);
}

void NewsCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_background->setGeometry(rect());
    m_background->lower();
}

NewsTab::NewsTab(NewsFetcher fetch, UrlOpener open, FlowRunner& runner, QWidget* parent)
    : NewsTab(std::move(fetch), std::move(open), runner, NewsArchive{}, parent)
{
}

NewsTab::~NewsTab() = default;

NewsTab::NewsTab(NewsFetcher fetch, UrlOpener open, FlowRunner& runner, NewsArchive archive, QWidget* parent)
    : QWidget(parent), m_fetch(std::move(fetch)), m_archive(std::make_shared<const NewsArchive>(std::move(archive))),
      m_open(std::move(open)), m_runner(runner)
{
    m_status = new ElidedLabel(toQString(newsLoadingText));
    m_reload = new HoverIconButton([this] { load(); });
    m_reload->Caption = QStringLiteral("Reload news");

    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(scaledPixels(themePadding()));
    m_listLayout->addStretch();

    m_scroll = new NewsScrollArea;
    m_scroll->setAccessibleName(QStringLiteral("Server news"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(m_list);

    QWidget* headerRow = border({.left = heading(QStringLiteral("LATEST NEWS")), .right = m_reload});
    QWidget* body = border({.top = verticalBox({headerRow, m_status}), .centre = m_scroll});
    auto* layout = new GeometryLayout(StackLayout{}, this);
    body->setParent(this);
    layout->addWidget(body);
}

void NewsTab::load()
{
    const std::uint64_t run = ++m_loadRun;
    m_status->setFullText(toQString(newsLoadingText));
    m_reload->disable();
    // The answer is read and turned into cards' text on the worker; the UI thread only builds the cards.
    runThen<NewsShown>(
        m_runner,
        [fetch = m_fetch, archive = m_archive, cardsShown = !cards().empty()](const FlowRunner::Poster&) {
            return loadNews(fetch, *archive, cardsShown);
        },
        [this, run](const NewsShown& shown) {
            if (run != m_loadRun)
                return;
            applyResult(shown);
            m_reload->enable();
        });
}

void NewsTab::applyResult(const NewsShown& shown)
{
    m_status->setFullText(QString::fromStdString(withExplanation(shown.Status)));
    if (shown.KeepCards) {
        // Cards an overtaken load was still adding are finished under this one.
        if (building())
            addPendingCards(m_loadRun);
        return;
    }
    for (NewsCard* card : cards()) {
        m_listLayout->removeWidget(card);
        delete card;
    }
    m_pending = shown.Cards;
    m_nextCard = 0;
    addPendingCards(m_loadRun);
}

void NewsTab::addPendingCards(std::uint64_t run)
{
    // A few cards at a time, then back to the event loop, so that the window keeps answering while they are built.
    QElapsedTimer slice;
    slice.start();
    // Each card is measured here, within its slice, at the widths the list will have with and without its scroll
    // bar, so that the list's layout finds every height ready instead of shaping every text at once.
    const int inset = 2 * twicePadded();
    const int width = m_scroll->viewport()->width();
    const int bar = m_scroll->verticalScrollBar()->sizeHint().width();
    while (building() && slice.elapsed() < 8) {
        auto* card =
            new NewsCard(QString::fromStdString(m_pending[m_nextCard]), [this](const QUrl& url) { openLink(url); });
        for (const int listWidth : {width - bar, width})
            if (listWidth > inset)
                card->text()->heightForWidth(listWidth - inset);
        m_listLayout->insertWidget(m_listLayout->count() - 1, card);
        ++m_nextCard;
    }
    if (!building()) {
        m_pending.clear();
        m_nextCard = 0;
        return;
    }
    QTimer::singleShot(0, this, [this, run] {
        if (run == m_loadRun)
            addPendingCards(run);
    });
}

void NewsTab::openLink(const QUrl& url) const
{
    if (m_open && newsLinkMayOpen(url))
        m_open(url);
}

std::vector<NewsCard*> NewsTab::cards() const
{
    std::vector<NewsCard*> found;
    for (int i = 0; i < m_listLayout->count(); ++i)
        if (auto* card = qobject_cast<NewsCard*>(m_listLayout->itemAt(i)->widget()))
            found.push_back(card);
    return found;
}

} // namespace orvane::ui
