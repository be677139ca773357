// The root window: one screen per stage, replaced without history as the stage moves on.

#include "screen_driver.h"
#include "screens/window_placement.h"

#include <QScreen>

namespace {

TEST(AppRootTest, ShowsTheLoadingPageUntilTheStageIsChosen)
{
    UiTerminal terminal(QUrl(QStringLiteral("http://127.0.0.1:9/api")));
    UiWindow window(terminal.state);
    ASSERT_NE(window.item(QStringLiteral("loadingPage")), nullptr);
    const QImage image = window.capture(QStringLiteral("loading"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), window.window().size() * window.window().devicePixelRatio());

    await(terminal.state.init()); // nothing stored: the activation screen
    ASSERT_NE(window.waitForItem(QStringLiteral("activationScreen")), nullptr);
    EXPECT_EQ(window.item(QStringLiteral("loadingPage")), nullptr);
}

// On start the window, frame included, covers the screen it opens on, or that screen's free area
// when windowed: never more, although it was made larger than the test's screen.
TEST(AppRootTest, FitsTheWindowToItsScreen)
{
    UiTerminal terminal(QUrl(QStringLiteral("http://127.0.0.1:9/api")));
    UiWindow window(terminal.state, {}, {2560, 1440});
    const QScreen *screen = window.window().screen();
    for (const bool windowed : {false, true}) {
        showOnItsScreen(window.window(), windowed);
        const QRect area = windowed ? screen->availableGeometry() : screen->geometry();
        EXPECT_TRUE(waitUntil([&] { return window.window().frameGeometry() == area; })) << windowed;
    }
}

} // namespace
