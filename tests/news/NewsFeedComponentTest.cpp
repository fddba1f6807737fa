// The bell as the user sees it: fed from a real news store that fetched from the test service, drawn,
// clicked and read on a real message loop (under Xvfb in CI). Screenshots go to screenshots/news/.
#include "NewsTestServer.h"

#include "news/KX_NewsFeedComponent.h"
#include "news/KX_NewsfeedProcessor.h"
#include "ui/ControlsFixture.h"
#include "ui/MenuColourScheme.h"
#include "ui/PluginLookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessmark
{
namespace
{
using test::newsJson;
using test::newsObject;

const juce::Colour kBackground(0xffe9e4d8);
/** The bell sits in the top right corner, as in the editor; the menu opens below it, inside the window. */
constexpr int kBellX = 560;

void saveScreenshot(const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File(KELVANE_SCREENSHOT_DIR).getChildFile("news").getChildFile(name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

bool isNear(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

/** The box around every pixel of about this colour in the area; empty when there is none. */
juce::Rectangle<int> pixelsOf(const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area,
                              int tolerance = 12)
{
    juce::Rectangle<int> found;
    bool any = false;
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isNear(image.getPixelAt(x, y), colour, tolerance))
            {
                const juce::Rectangle<int> pixel(x, y, 1, 1);
                found = any ? found.getUnion(pixel) : pixel;
                any = true;
            }
    return found;
}

juce::Component* findMenu(juce::Component& c)
{
    if (c.getName() == "menu" && c.isShowing())
        return &c;
    for (auto* child : c.getChildren())
        if (auto* menu = findMenu(*child))
            return menu;
    return nullptr;
}

juce::Component* findMenu()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* menu = findMenu(*desktop.getComponent(i)))
            return menu;
    return nullptr;
}

/** A window with the bell at its place in the editor's top right corner, fed as the editor feeds it. */
class NewsBell : public test::NewsServerSuite
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server->isRunning()) << "python3 and openssl are needed";
        // The window's look and feel with its final menu colours, as the editor sets them.
        applyMenuColourScheme(laf, juce::Colour(0xff1b1b1b), juce::Colour(0xffe1e1e3));
        window.setLookAndFeel(&laf);
        test::tolerateBareXServer();
        window.setBounds(100, 100, 700, 400);
        makeBell();
        window.addToDesktop(0);
        window.setVisible(true);
        juce::Desktop::setMousePosition({20, 20}); // away from bell and menu
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        test::waitFor([] { return findMenu() == nullptr; }, 2000);
        bell.reset();
        window.removeFromDesktop();
        window.setLookAndFeel(nullptr);
    }

    /** The store of an instance whose fetch got `answer`, handed to the bell as the window does. */
    void feed(const juce::String& answer)
    {
        server->serve("bell.json", answer);
        auto service = NewsServiceSettings::defaults();
        service.address = server->https();
        service.requestPath = "/file/bell.json";
        news = std::make_unique<KX_NewsfeedProcessor>();
        news->start(folder / "newsfeed.xml", service);
        ASSERT_TRUE(test::waitFor([&] { return news->isStoreLoaded(); }));
        bell->syncNewsFeed(*news);
    }

    /** As the editor window sets it up. */
    void makeBell()
    {
        bell = std::make_unique<KX_NewsFeedComponent>();
        window.addAndMakeVisible(*bell);
        bell->setBounds(kBellX, 0, 80, 80);
        bell->helpPopupEnabled = true;
        bell->popupParent = &window;
        bell->helpText = "News";
        bell->bellFontSize = 24;
    }

    juce::Image bellPicture() { return bell->createComponentSnapshot(bell->getLocalBounds(), true, 1.0f); }

    juce::Component* openMenu()
    {
        bell->grabKeyboardFocus(); // as the click on the bell does; a menu closes when nothing has focus
        bell->showNewsMenu();
        juce::Component* menu = nullptr;
        EXPECT_TRUE(test::waitFor([&] { return (menu = findMenu()) != nullptr; }));
        test::waitFor([] { return false; }, 300); // let it finish appearing
        return findMenu();
    }

    struct Window : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(kBackground); }
    };

    test::ScratchFolder folder;
    pluginLookAndFeel laf;
    Window window;
    std::unique_ptr<KX_NewsFeedComponent> bell;
    std::unique_ptr<KX_NewsfeedProcessor> news;
};

juce::String itemsFor(int count)
{
    juce::StringArray objects;
    for (int i = 0; i < count; ++i)
        objects.add(newsObject(100 + i, i == 0 ? "kelvane" : "news", "News item " + juce::String(i + 1)));
    return "[" + objects.joinIntoString(",") + "]";
}

TEST_F(NewsBell, TheBadgeShowsTheUnreadCountCentredBesideTheBell)
{
    const juce::Rectangle<int> badge(40, 4, 26, 26);
    const juce::Colour red(KX_NewsFeedComponent::kBadgeColour);

    for (const int unread : {0, 3, 12})
    {
        SCOPED_TRACE(unread);
        folder.get().getChildFile("newsfeed.xml").deleteFile();
        makeBell(); // a fresh window's bell for each count
        feed(itemsFor(unread));

        EXPECT_EQ(bell->icon.getBounds(), badge);
        const auto picture = bellPicture();
        saveScreenshot(window.createComponentSnapshot({kBellX - 20, 0, 120, 90}, true, 4.0f),
                       "bell-" + juce::String(unread));

        // The bell glyph itself, in the middle of the component.
        EXPECT_FALSE(pixelsOf(picture, bell->bellColour, {20, 20, 40, 40}, 40).isEmpty());

        const auto redArea = pixelsOf(picture, red, bell->getLocalBounds());
        const auto digits = pixelsOf(picture, juce::Colours::white, badge);
        if (unread == 0)
        {
            EXPECT_TRUE(redArea.isEmpty());
            EXPECT_TRUE(digits.isEmpty());
            continue;
        }
        EXPECT_EQ(redArea, badge.reduced(1));
        ASSERT_FALSE(digits.isEmpty());
        EXPECT_NEAR(digits.getCentreX(), badge.getCentreX(), 2);
        EXPECT_NEAR(digits.getCentreY(), badge.getCentreY(), 2);
        EXPECT_GT(digits.getWidth(), unread >= 10 ? 8 : 3);
    }
}

/** The brightest pixel's red level in the area: the colour a row's text is drawn in, whatever the
    antialiasing does to its edges. */
int brightestRed(const juce::Image& image, juce::Rectangle<int> area)
{
    int brightest = 0;
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            brightest = std::max(brightest, static_cast<int>(image.getPixelAt(x, y).getRed()));
    return brightest;
}

/** What each row of the news menu shows, from the top: its icon and whether its title is grey. */
std::vector<juce::String> describeRows(const juce::Image& menu, int rows)
{
    std::vector<juce::String> result;
    const int rowHeight = menu.getHeight() / rows;
    const int grey = juce::Colour(KX_NewsFeedComponent::kReadTextColour).getRed();
    for (int r = 0; r < rows; ++r)
    {
        const juce::Rectangle<int> row(0, r * rowHeight, menu.getWidth(), rowHeight);
        const auto star = pixelsOf(menu, juce::Colour(KX_NewsFeedComponent::kStarColour), row, 20);
        const auto dot = pixelsOf(menu, juce::Colour(KX_NewsFeedComponent::kUnreadDotColour), row, 20);
        juce::String description;
        if (!star.isEmpty())
            description << "star" << (star.getWidth() >= 8 && star.getWidth() <= 15 ? "" : "(size)");
        if (!dot.isEmpty())
            description << "dot" << (dot.getWidth() >= 5 && dot.getWidth() <= 8 ? "" : "(size)");
        if (std::abs(brightestRed(menu, row.withTrimmedLeft(40).reduced(8, 6)) - grey) <= 8)
            description << "grey";
        result.push_back(description.isEmpty() ? "plain" : description);
    }
    return result;
}

TEST_F(NewsBell, TheMenuMarksThisPluginsItemsWithAStarAndUnreadOnesWithADotUntilRead)
{
    feed(newsJson({newsObject(3, "kelvane", "Kelvane 1.6 is out"), newsObject(2, "news", "Winter sale"),
                   newsObject(1, "news", "New manuals online")}));
    ASSERT_EQ(bell->icon.unreadCount, 3);

    auto* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    auto picture = menu->createComponentSnapshot(menu->getLocalBounds(), true, 1.0f);
    saveScreenshot(menu->createComponentSnapshot(menu->getLocalBounds(), true, 2.0f), "menu-unread");
    EXPECT_EQ(describeRows(picture, 3), (std::vector<juce::String>{"star", "dot", "dot"}));

    // Moving into the open menu to read it is what marks the news read, not waiting on the bell->
    juce::Desktop::setMousePosition(menu->getScreenBounds().getCentre());
    ASSERT_TRUE(test::waitFor([&] { return bell->menuOpened; }, 3000));
    bell->syncNewsFeed(*news);
    EXPECT_EQ(bell->icon.unreadCount, 0);
    EXPECT_EQ(news->getUnreadCount(), 0);
    saveScreenshot(window.createComponentSnapshot({kBellX - 20, 0, 120, 90}, true, 4.0f),
                   "bell-after-reading");

    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE(test::waitFor([] { return findMenu() == nullptr; }));
    // The pointer must have left before the menu opens again, or the row under it opens highlighted.
    juce::Desktop::setMousePosition({20, 20});
    ASSERT_TRUE(test::waitFor([] { return juce::Desktop::getMousePosition() == juce::Point<int>(20, 20); }));
    test::waitFor([] { return false; }, 100);

    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    // A motion event still queued from the first menu can highlight a row for a timer tick or two
    // on a loaded machine (the menu's 20 Hz timer then clears it), so the rows are read once the
    // menu has settled.
    const std::vector<juce::String> readRows{"star", "grey", "grey"};
    test::waitFor(
        [&]
        {
            picture = menu->createComponentSnapshot(menu->getLocalBounds(), true, 1.0f);
            return describeRows(picture, 3) == readRows;
        },
        3000);
    saveScreenshot(menu->createComponentSnapshot(menu->getLocalBounds(), true, 2.0f), "menu-read");
    EXPECT_EQ(describeRows(picture, 3), readRows);
}

TEST_F(NewsBell, ClosingTheMenuMarksTheNewsReadButAnOpenMenuUnvisitedDoesNot)
{
    feed(newsJson({newsObject(2, "news", "Winter sale"), newsObject(1, "news", "New manuals online")}));
    ASSERT_EQ(bell->icon.unreadCount, 2);

    ASSERT_NE(openMenu(), nullptr);
    test::waitFor([] { return false; }, 500);
    bell->syncNewsFeed(*news);
    EXPECT_FALSE(bell->menuOpened);
    EXPECT_EQ(bell->icon.unreadCount, 2);

    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE(test::waitFor([&] { return bell->menuOpened; }));
    bell->syncNewsFeed(*news);
    EXPECT_EQ(bell->icon.unreadCount, 0);
}

TEST(NewsLinks, OnlyHttpAndHttpsLinksFreeOfShellCharactersReachTheBrowser)
{
    juce::StringArray opened;
    KX_NewsFeedComponent::setLinkOpenerForTesting([&](const juce::String& url) { opened.add(url); });

    const struct
    {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://tessmark.example/news?utm_source=kelvane", true},
        {"http://tessmark.example/a#b", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://tessmark.example/\"; touch /tmp/x; \"", false},
        {"https://tessmark.example/$(id)", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KX_NewsFeedComponent::openNewsLink(c.url), c.opens) << c.url;

    KX_NewsFeedComponent::setLinkOpenerForTesting({});
    EXPECT_EQ(opened, juce::StringArray({cases[0].url, cases[1].url}));
}

} // namespace
} // namespace tessmark
