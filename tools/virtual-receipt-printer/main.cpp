// A network thermal receipt printer for development and tests: listens on 127.0.0.1, reads the
// ESC/POS stream the terminal sends, and files each receipt as a PNG picture and a text.

#include "virtual_printer_server.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

int fail(const QString &message, int exitCode)
{
    std::fprintf(stderr, "virtual-receipt-printer: %s\n", qPrintable(message));
    return exitCode;
}

} // namespace

int main(int argc, char *argv[])
{
    // A printer has no screen: it draws off-screen unless told otherwise.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"virtual-receipt-printer"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"A network thermal receipt printer on 127.0.0.1 that files "
                                     "every receipt it is sent as a PNG picture and a text."_s);
    parser.addHelpOption();
    const QCommandLineOption portOption(u"port"_s,
        u"TCP port on 127.0.0.1; 0 takes any free one (default 9100)."_s, u"port"_s, u"9100"_s);
    const QCommandLineOption outOption(u"out"_s,
        u"Folder for the receipt files (default virtual-receipts in the current folder)."_s,
        u"dir"_s, u"virtual-receipts"_s);
    const QCommandLineOption onceOption(u"once"_s,
        u"Exit after the first connection: status 0 when all its receipts were filed, else 1."_s);
    parser.addOptions({portOption, outOption, onceOption});
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        return fail(u"unexpected argument "_s + parser.positionalArguments().first(), 2);

    bool valid = false;
    const uint port = parser.value(portOption).toUInt(&valid);
    if (!valid || port > 65535)
        return fail(u"--port takes a number from 0 to 65535"_s, 2);
    const QDir outputDir(parser.value(outOption));
    if (!outputDir.mkpath(u"."_s))
        return fail(u"could not create the folder "_s + outputDir.absolutePath(), 1);

    VirtualPrinterServer server(outputDir);
    if (!server.listen(quint16(port)))
        return fail(
            u"could not listen on 127.0.0.1:%1: %2"_s.arg(port).arg(server.errorString()), 1);
    if (parser.isSet(onceOption)) {
        QObject::connect(&server, &VirtualPrinterServer::connectionHandled, &app,
            [](bool allPrinted) { QCoreApplication::exit(allPrinted ? 0 : 1); });
    }
    return app.exec();
}
