// The application's command line, read before anything needs a display.

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

// The terminal started on a console without a display.
void startHeadless(QProcess &process, const QStringList &arguments)
{
    // The child starts from the tests' own environment. QT_QPA_PLATFORM goes as well as the
    // display variables, because a platform chosen for the tests would be inherited and hide a
    // need for a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    // Only starts the process; the caller waits for it and reads its output.
    process.start(QStringLiteral(ORVANE_POS_EXECUTABLE), arguments);
}

TEST(CommandLineTest, UnknownOptionPrintsTheUsageAndExitsTwo)
{
    QProcess process;
    startHeadless(process, {QStringLiteral("--no-such-option")});
    ASSERT_TRUE(process.waitForFinished(30000));
    // An exit code means something only after a normal exit, so a crash is ruled out first.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 2);
    const QString printed = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(printed.contains(QStringLiteral("Unknown option 'no-such-option'.")))
        << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("--api-base-url <url>"))) << printed.toStdString();
}

TEST(CommandLineTest, HelpAnswersWithoutADisplay)
{
    QProcess process;
    startHeadless(process, {QStringLiteral("--help")});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    // Help that was asked for goes to standard output, while the usage after a wrong option goes
    // to standard error.
    const QByteArray help = process.readAllStandardOutput();
    EXPECT_TRUE(help.contains("--ca-file <pem>"));
    EXPECT_TRUE(help.contains("--windowed"));
}

} // namespace
