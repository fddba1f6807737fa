/*
 * Draws the news bell and a badge child showing the unread count. A click, Return, Space or an
 * accessibility press turns into an asynchronous popup menu of the copied titles. Data arrives
 * only through syncNewsFeed, which copies the items, read states and count once the processor's
 * store has loaded. It marks everything read once menuOpened is set, either by the kMenuWatchMs
 * timer finding the pointer inside the open menu or by menuFinished. Chosen links go through
 * openNewsLink, which hands them to a replaceable static opener or to the default browser.
 */
#include "news/KX_NewsFeedComponent.h"

#include "news/KX_NewsfeedProcessor.h"
#include "news/NewsAnswer.h"
#include "resources/Typefaces.h"

namespace tessmark
{
namespace
{
// A function-local static shared by every instance; a default-constructed std::function is empty,
// which sends links to the browser.
std::function<void(const juce::String&)>& linkOpener()
{
    static std::function<void(const juce::String&)> opener;
    return opener;
}

// A 15-by-15 image scaled per axis, e.g. scale (2, 2) gives 30x30; jmax keeps each side at least 1
// pixel, so a zero scale still yields an image. Both star radii come from the height.
juce::Image starIcon(juce::Point<float> scale)
{
    juce::Image image(juce::Image::ARGB, juce::jmax(1, static_cast<int>(15 * scale.x)),
                      juce::jmax(1, static_cast<int>(15 * scale.y)), true);
    juce::Graphics g(image);
    const auto w = static_cast<float>(image.getWidth());
    const auto h = static_cast<float>(image.getHeight());
    juce::Path star;
    star.addStar({w * 0.5f, h * 0.5f}, 5, h * 0.2f, h * 0.45f, 0.0f);
    g.setColour(juce::Colour(KX_NewsFeedComponent::kStarColour));
    g.fillPath(star);
    return image;
}

// An ellipse filling an 8-by-8 image at scale 1, clamped to 1 pixel per side like the star.
juce::Image unreadDotIcon(juce::Point<float> scale)
{
    juce::Image image(juce::Image::ARGB, juce::jmax(1, static_cast<int>(8 * scale.x)),
                      juce::jmax(1, static_cast<int>(8 * scale.y)), true);
    juce::Graphics g(image);
    g.setColour(juce::Colour(KX_NewsFeedComponent::kUnreadDotColour));
    g.fillEllipse(image.getBounds().toFloat());
    return image;
}
} // namespace

KX_NewsFeedComponent::notificationIcon::notificationIcon()
{
    // The badge lies over the bell, so clicks pass through to the bell's mouseDown.
    setInterceptsMouseClicks(false, false);
    setAccessible(false); // the bell's own title carries the count
}

void KX_NewsFeedComponent::notificationIcon::paint(juce::Graphics& g)
{
    if (unreadCount <= 0)
        return;
    const int w = getWidth();
    const int h = getHeight();
    g.setColour(juce::Colour(kBadgeColour));
    // The 1-pixel inset with the jmax guards keeps the sizes non-negative: at 1x1, jmax(1, 2) - 2
    // gives 0 rather than -1.
    g.fillRoundedRectangle(1.0f, 1.0f, static_cast<float>(juce::jmax(w, 2) - 2),
                           static_cast<float>(juce::jmax(h, 2) - 2), 4.0f);
    g.setColour(juce::Colours::white);
    g.drawText(juce::String(unreadCount), 3, 3, juce::jmax(w - 6, 0), juce::jmax(h - 6, 0),
               juce::Justification::centred, true);
}

KX_NewsFeedComponent::KX_NewsFeedComponent() : HelpBubble(*this, juce::BubbleComponent::below)
{
    setName("newsFeed");
    setTitle("News");
    setWantsKeyboardFocus(true);
    addAndMakeVisible(icon);
}

KX_NewsFeedComponent::~KX_NewsFeedComponent()
{
    stopTimer();
    hideHelpBubble();
}

void KX_NewsFeedComponent::syncNewsFeed(KX_NewsfeedProcessor& news)
{
    // newsCopied never returns to false, so the items are copied once and later ticks leave them
    // as they are.
    if (news.isStoreLoaded() && !newsCopied)
    {
        newsItems = news.getNewsItems();
        storedStates = news.getStoredStates();
        icon.unreadCount = news.getUnreadCount();
        newsCopied = true;
        updateAccessibleTitle();
        icon.repaint();
        repaint();
    }

    // Only once the news is here: a menu seen while the fetch still ran showed none of it.
    if (newsCopied && menuOpened && !newsMarked)
    {
        // The count and states are re-read even when nothing was unread, so the badge shows what
        // the store now holds.
        if (news.hasUnreadNews())
            news.markAllRead();
        icon.unreadCount = news.getUnreadCount();
        storedStates = news.getStoredStates();
        newsMarked = true;
        updateAccessibleTitle();
        icon.repaint();
        repaint();
    }
}

void KX_NewsFeedComponent::updateAccessibleTitle()
{
    // Example: 3 gives "3 unread"; zero clears the description.
    setDescription(icon.unreadCount > 0 ? juce::String(icon.unreadCount) + " unread" : juce::String());
}

void KX_NewsFeedComponent::mouseEnter(const juce::MouseEvent&)
{
    mouseEnteredForHelp();
}

void KX_NewsFeedComponent::mouseExit(const juce::MouseEvent&)
{
    mouseExitedForHelp();
}

void KX_NewsFeedComponent::mouseDown(const juce::MouseEvent&)
{
    if (helpPopupEnabled)
        hideHelpBubble();
    showNewsMenu();
}

bool KX_NewsFeedComponent::keyPressed(const juce::KeyPress& key)
{
    // Returning false passes every other key on to the parent.
    if (key == juce::KeyPress::returnKey || key == juce::KeyPress::spaceKey)
    {
        showNewsMenu();
        return true;
    }
    return false;
}

void KX_NewsFeedComponent::showNewsMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel(&getLookAndFeel());

    // An empty list still opens a menu with one enabled item; its id 1 matches no news item, so
    // choosing it opens nothing.
    if (newsItems.empty())
        menu.addItem(1, "No news to display", true, false);

    for (size_t i = 0; i < newsItems.size(); ++i)
    {
        const auto& item = newsItems[i];
        // Ids start at 1 because an asynchronous menu reports 0 when dismissed; menuFinished maps
        // back with result - 1.
        const int id = static_cast<int>(i) + 1;
        const auto stored =
            std::find_if(storedStates.begin(), storedStates.end(),
                         [&](const NewsReadState& state) { return state.newsID == item.newsID; });
        // An item with no stored state counts as unread.
        const bool read = stored != storedStates.end() && stored->newsRead;

        // Only read general news is greyed; this plug-in's own items keep the star whether read or
        // not.
        if (read && !item.isForThisPlugin)
            menu.addColouredItem(id, item.title, juce::Colour(kReadTextColour));
        else
            menu.addItem(id, item.title, true, false,
                         item.isForThisPlugin ? starIcon(displayScale) : unreadDotIcon(displayScale));
    }

    menuShowing = true;
    // Item height follows the vertical scale: 40 pixels at 1.0, 60 at 1.5.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this).withStandardItemHeight(
                           static_cast<int>(displayScale.y * 40.0f)),
                       [safeThis = juce::Component::SafePointer<KX_NewsFeedComponent>(this)](int result)
                       {
                           // The callback may arrive after the bell is deleted; the SafePointer
                           // then makes it do nothing.
                           if (safeThis != nullptr)
                               safeThis->menuFinished(result);
                       });

    // Entering the menu counts as seeing the news before the menu closes, so the timer polls for
    // it.
    hoverState = 1;
    startTimer(kMenuWatchMs);
}

void KX_NewsFeedComponent::menuFinished(int result)
{
    // Any close, including dismissal with result 0, counts as having seen the menu.
    menuShowing = false;
    menuOpened = true;
    hoverState = 0;
    stopTimer();

    // Only ids 1..size open a link, e.g. result 2 opens newsItems[1].
    if (result >= 1 && result <= static_cast<int>(newsItems.size()))
        openNewsLink(newsItems[static_cast<size_t>(result - 1)].url);
}

void KX_NewsFeedComponent::timerCallback()
{
    if (menuShowing && isPointerInMenu())
    {
        menuOpened = true;
        hoverState = 0;
        stopTimer();
    }
}

bool KX_NewsFeedComponent::isPointerInMenu() const
{
    // JUCE names its menu windows "menu"; they sit on the desktop or, in a plug-in, inside the editor.
    auto& desktop = juce::Desktop::getInstance();
    // Climbing the parents means a hit on any item inside a menu window still counts.
    for (auto* c = desktop.findComponentAt(juce::Desktop::getMousePosition()); c != nullptr;
         c = c->getParentComponent())
        if (c->getName() == "menu" && c != this)
            return true;
    return false;
}

bool KX_NewsFeedComponent::openNewsLink(const juce::String& url)
{
    // The link is checked again because this public static function may receive any string.
    if (!isBrowserSafeLink(url))
        return false;
    if (linkOpener())
        linkOpener()(url);
    else
        juce::URL::createWithoutParsing(url).launchInDefaultBrowser();
    return true;
}

void KX_NewsFeedComponent::setLinkOpenerForTesting(std::function<void(const juce::String&)> opener)
{
    linkOpener() = std::move(opener);
}

void KX_NewsFeedComponent::paint(juce::Graphics& g)
{
    if (hideBell)
        return;
    g.setColour(bellColour);
    // Example: bellFontSize 12 at a horizontal scale of 1.5 gives height 18.
    g.setFont(
        juce::Font(resources::iconTypeface()).withHeight(static_cast<float>(bellFontSize) * displayScale.x));
    g.drawText(juce::String::charToString(kBellGlyph), getLocalBounds(), juce::Justification::centred, true);
}

void KX_NewsFeedComponent::resized()
{
    const int w = getWidth();
    // The badge size follows the width only: a 30-pixel bell gets a 10x10 badge at (15, 4).
    icon.setBounds(w / 2, 4, w / 3, w / 3);
}

std::unique_ptr<juce::AccessibilityHandler> KX_NewsFeedComponent::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler>(
        *this, juce::AccessibilityRole::button,
        juce::AccessibilityActions().addAction(juce::AccessibilityActionType::press,
                                               [this] { showNewsMenu(); }));
}

} // namespace tessmark
