#pragma once

// Renders a loaded window off-screen and keeps the picture under the build folder's
// "screens" directory for review.

#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QTest>

inline QImage captureWindow(QQuickWindow &window, const QString &name)
{
    if (!QTest::qWaitForWindowExposed(&window))
        return {};
    QTest::qWait(50); // let animations and the first frame settle
    const QImage image = window.grabWindow();
    QDir().mkpath(QStringLiteral(ORVANE_SCREENS_DIR));
    image.save(QStringLiteral(ORVANE_SCREENS_DIR "/") + name + QStringLiteral(".png"));
    return image;
}
