// GoogleTest entry for interface tests: a GUI application on the off-screen platform with the
// software renderer and the Basic style, as the terminal runs on PCs without a GPU. A warning
// from QML (a broken binding, a missing property) fails the test that caused it.

#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The QML module is linked statically into every UI test.
Q_IMPORT_QML_PLUGIN(Orvane_PosPlugin)

namespace {

QtMessageHandler defaultHandler = nullptr;

void failOnQmlWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    defaultHandler(type, context, message);
    const QByteArray category(context.category ? context.category : "");
    const bool fromQml = category.startsWith("qml") || category.startsWith("js")
        || category.startsWith("qt.qml") || message.contains(QLatin1String("qrc:/"))
        || message.contains(QLatin1String(".qml"));
    if ((type == QtWarningMsg || type == QtCriticalMsg) && fromQml)
        ADD_FAILURE() << "QML warning: " << message.toStdString();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, home.path().toUtf8() + '/' + variable);
    // A test of the customer display asks for screens of its own (two_screens.h).
    const QByteArray screens = qgetenv("ORVANE_TEST_SCREENS");
    qputenv("QT_QPA_PLATFORM", screens.isEmpty() ? "offscreen" : "offscreen:configfile=" + screens);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    defaultHandler = qInstallMessageHandler(failOnQmlWarnings);
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QCoreApplication::setApplicationName(QStringLiteral("orvane-pos-test"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
