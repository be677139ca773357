// The root window: one screen per stage, replaced without history as the stage moves on.

#include "screen_driver.h"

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

} // namespace
