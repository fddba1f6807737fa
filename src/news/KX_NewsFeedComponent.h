#pragma once

#include "news/NewsItem.h"
#include "ui/HelpBubble.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tessmark
{

class KX_NewsfeedProcessor;

/** The bell in the editor: a red badge with the number of unread news items, the "News" bubble while
    the mouse rests on it, and on a click a menu of the news titles; choosing one opens its link in
    the browser. It keeps its own copies of the items and read states, handed over by syncNewsFeed.

    The items count as read once the user has been able to read them: when the pointer moves into the
    open menu, or when the menu closes. Message thread only. */
class KX_NewsFeedComponent : public juce::Component, public HelpBubble, private juce::Timer
{
public:
    /** The badge: a red rounded square with the unread count, nothing when there is none. */
    class notificationIcon : public juce::Component
    {
    public:
        notificationIcon();
        void paint(juce::Graphics& g) override;
        void resized() override {}

        int unreadCount = 0;
    };

    KX_NewsFeedComponent();
    ~KX_NewsFeedComponent() override;

    /** The window's periodic hand-over (call on every tick while the processor's newsFeedEnabled):
        copies the news once the store has loaded, and marks everything read once the user has seen
        the menu. Each step happens once per component, so once per editor window. */
    void syncNewsFeed(KX_NewsfeedProcessor& news);

    void showNewsMenu();
    bool isMenuShowing() const noexcept { return menuShowing; }

    /** Hands the link to the browser when it is an http or https address free of anything a shell
        would read; false (and nothing started) otherwise. */
    static bool openNewsLink(const juce::String& url);
    /** Replaces the browser for tests; an empty function restores it. */
    static void setLinkOpenerForTesting(std::function<void(const juce::String&)> opener);

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    std::vector<NewsItem> newsItems;
    std::vector<NewsReadState> storedStates;
    juce::Colour bellColour{0xff313030};
    /** 1 while the open menu is watched; 0 otherwise (the hover delay lives in HelpBubble). */
    int hoverState = 0;
    juce::Point<float> displayScale{1.0f, 1.0f};
    /** The user has seen the menu; never returns to false. */
    bool menuOpened = false;
    bool hideBell = false;
    int bellFontSize = 12;
    notificationIcon icon;

    /** The menu's fixed figures, in one place. */
    static constexpr juce::uint32 kStarColour = 0xffc8c842;
    static constexpr juce::uint32 kUnreadDotColour = 0xff42a2c8;
    static constexpr juce::uint32 kReadTextColour = 0xffacacac;
    static constexpr juce::uint32 kBadgeColour = 0xffb22c2c;
    static constexpr juce::juce_wchar kBellGlyph = 0xf0a2;
    static constexpr int kMenuWatchMs = 100;

private:
    void timerCallback() override;
    void menuFinished(int result);
    bool isPointerInMenu() const;
    void updateAccessibleTitle();

    bool menuShowing = false;
    bool newsCopied = false;
    bool newsMarked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KX_NewsFeedComponent)
};

} // namespace tessmark
