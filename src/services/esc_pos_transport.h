#pragma once

// Carries a finished ESC/POS stream to a thermal printer; the stream is built elsewhere, so a
// transport holds no printer logic of its own.

#include <QByteArray>
#include <QCoroTask>

class EscPosTransport
{
public:
    virtual ~EscPosTransport() = default;

    // Sends one whole stream (one receipt copy). Throws PrinterConnectionException for failures
    // the cashier can fix.
    virtual QCoro::Task<> send(QByteArray bytes) = 0;
};
