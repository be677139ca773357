// The root window loads from the QML module and shows its loading page before a stage is set.

#include "screen_capture.h"

#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Orvane_PosPlugin)

namespace {

TEST(AppRootTest, ShowsTheLoadingPage)
{
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/Orvane/Pos/qml/OrvanePosApp.qml")));
    ASSERT_EQ(engine.rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    ASSERT_NE(window, nullptr);

    auto *loading = window->findChild<QQuickItem *>(QStringLiteral("loadingPage"));
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(loading->isVisible());

    const QImage image = captureWindow(*window, QStringLiteral("loading"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), window->size() * window->devicePixelRatio());
}

} // namespace
