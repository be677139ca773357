#pragma once

// The keys a keyboard-wedge barcode scanner sends, for the UI tests and the benchmarks that drive
// the real window.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

// As the scanner types into whatever has the focus: the code's characters (Shift around each
// capital), then Enter, 4 ms apart by the keys' own clock however slowly this busy process gets
// to them.
inline void sendScan(QWindow &window, const QString &code)
{
    static ulong at = 1ul << 30;
    const auto send = [&window](QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                          const QString &text) {
        QKeyEvent event(type, key, modifiers, text);
        event.setTimestamp(at += 4);
        QCoreApplication::sendEvent(&window, &event);
        QCoreApplication::processEvents();
    };
    for (const QChar c : code) {
        const bool capital = c.isUpper();
        const int key = c.toUpper().unicode(); // Qt's codes for printable ASCII
        const Qt::KeyboardModifiers modifiers = capital ? Qt::ShiftModifier : Qt::NoModifier;
        if (capital)
            send(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, {});
        send(QEvent::KeyPress, key, modifiers, QString(c));
        send(QEvent::KeyRelease, key, modifiers, QString(c));
        if (capital)
            send(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, {});
    }
    send(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    send(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
}
