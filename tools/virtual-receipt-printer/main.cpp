// A thermal receipt printer for development and tests: listens on 127.0.0.1 (and on a serial
// line if asked), reads the ESC/POS stream the terminal sends, and files each receipt as a PNG
// picture and a text.

#include "receipt_filer.h"
#include "virtual_printer_server.h"
#ifdef Q_OS_UNIX
#include "serial_line_listener.h"
#endif

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Hands back the exit code it was given, so main can report an error and leave in one statement.
// Callers pass 2 for a bad command line and 1 when the folder, the port or the serial line could
// not be set up.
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
    // The platform variable has to be set before this line, because the constructor loads the
    // platform plugin it names.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"virtual-receipt-printer"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"A thermal receipt printer on 127.0.0.1 (and on a serial "
                                     "line if asked) that files every receipt it is sent as a PNG "
                                     "picture and a text."_s);
    parser.addHelpOption();
    const QCommandLineOption portOption(u"port"_s,
        u"TCP port on 127.0.0.1; 0 takes any free one (default 9100)."_s, u"port"_s, u"9100"_s);
    const QCommandLineOption outOption(u"out"_s,
        u"Folder for the receipt files (default virtual-receipts in the current folder)."_s,
        u"dir"_s, u"virtual-receipts"_s);
    const QCommandLineOption onceOption(u"once"_s,
        u"Exit after the first job (a connection, or bytes on the serial line up to a pause): "
        "status 0 when all its receipts were filed, else 1."_s);
    parser.addOptions({portOption, outOption, onceOption});
#ifdef Q_OS_UNIX
    const QCommandLineOption serialOption(u"serial"_s,
        u"Also listen on a serial line: one end of a pseudo-terminal pair, whose other end (the "
        "device node it prints) the terminal opens as its serial port."_s);
    parser.addOption(serialOption);
#endif
    // Prints the help or an unknown option error and ends the process itself, so the code below
    // sees only options that parsed.
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        return fail(u"unexpected argument "_s + parser.positionalArguments().first(), 2);

    bool valid = false;
    const uint port = parser.value(portOption).toUInt(&valid);
    // toUInt() clears the flag for text, an empty value or a negative number. The upper bound
    // keeps the quint16 cast below from wrapping: 65536 would become 0 and take any free port.
    if (!valid || port > 65535)
        return fail(u"--port takes a number from 0 to 65535"_s, 2);
    const QDir outputDir(parser.value(outOption));
    // An existing folder counts as success, and missing parent folders are created too.
    if (!outputDir.mkpath(u"."_s))
        return fail(u"could not create the folder "_s + outputDir.absolutePath(), 1);

    // Both listeners share this one filer, so receipt numbers run on across network and serial
    // jobs. They hold it by reference, so it is declared before them and destroyed after them.
    ReceiptFiler filer(outputDir);
    const bool once = parser.isSet(onceOption);
    const auto exitAfterJob = [](bool allPrinted) { QCoreApplication::exit(allPrinted ? 0 : 1); };
    VirtualPrinterServer server(filer);
    if (!server.listen(quint16(port)))
        return fail(
            u"could not listen on 127.0.0.1:%1: %2"_s.arg(port).arg(server.errorString()), 1);
    // Connecting after listen() misses no job, since connections are only handled once app.exec()
    // runs the event loop.
    if (once)
        QObject::connect(&server, &VirtualPrinterServer::jobHandled, &app, exitAfterJob);
#ifdef Q_OS_UNIX
    SerialLineListener line(filer);
    if (parser.isSet(serialOption)) {
        if (!line.open())
            return fail(u"could not open a serial line: "_s + line.errorString(), 1);
        if (once)
            QObject::connect(&line, &SerialLineListener::jobHandled, &app, exitAfterJob);
    }
#endif
    return app.exec();
}
