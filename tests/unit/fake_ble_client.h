#pragma once

// A BLE client for tests: answers from a script, always on a later turn of the event loop as the
// platform does, and records what it was asked.

#include "services/ble_client.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QSet>

#include <chrono>

class FakeBleClient : public BleClient
{
public:
    enum class LinkAnswer { connects, fails, neverAnswers };

    struct Write {
        QString address;
        BleCharacteristic target;
        QByteArray chunk;
        qint64 startedMs;
        qint64 finishedMs = -1;
    };

    FakeBleClient() { clock.start(); }

    // The script.
    std::optional<std::string> scanFailure;
    QList<BleAdapterState> adapterStates{BleAdapterState::poweredOn}; // in turn; the last repeats
    bool adapterStateFails = false;
    LinkAnswer linkAnswer = LinkAnswer::connects;
    QList<BleCharacteristic> offered;
    std::optional<qsizetype> failingWrite; // the index of the write that fails

    // What happened.
    int adapterQuestions = 0;
    QStringList connectAttempts;
    QStringList disconnects;
    QList<Write> writes;
    QSet<QString> connected;
    QElapsedTimer clock;

    void announce(const QList<BlePrinterDevice> &devices) { Q_EMIT devicesChanged(devices); }

    QCoro::Task<> startScan() override
    {
        co_await later();
        if (scanFailure)
            throw BleClientError(*scanFailure);
    }

    QCoro::Task<> stopScan() override { co_await later(); }

    QCoro::Task<BleAdapterState> adapterState() override
    {
        const int question = adapterQuestions++;
        co_await later();
        if (adapterStateFails)
            throw BleClientError("the adapter did not answer");
        co_return adapterStates.value(question, adapterStates.constLast());
    }

    bool isConnected(const QString &address) const override { return connected.contains(address); }

    QCoro::Task<> connectDevice(QString address) override
    {
        connectAttempts.append(address);
        co_await later();
        if (linkAnswer == LinkAnswer::fails)
            throw BleClientError("the device refused the connection");
        if (linkAnswer == LinkAnswer::connects) {
            connected.insert(address);
            co_return;
        }
        // Like the platform's, a silent attempt ends only when it is abandoned.
        ++m_openAttempts;
        while (!disconnects.contains(address))
            co_await later(std::chrono::milliseconds(1));
        --m_openAttempts;
        throw BleClientError("abandoned");
    }

    // Completes once an abandoned attempt has ended, so no attempt outlives the client.
    QCoro::Task<> disconnectDevice(QString address) override
    {
        disconnects.append(address);
        connected.remove(address);
        do
            co_await later();
        while (m_openAttempts > 0);
    }

    QCoro::Task<QList<BleCharacteristic>> characteristics(QString) override
    {
        co_await later();
        co_return offered;
    }

    QCoro::Task<> write(QString address, BleCharacteristic target, QByteArray chunk) override
    {
        const qsizetype index = writes.size();
        writes.append({address, target, chunk, clock.elapsed()});
        co_await later();
        writes[index].finishedMs = clock.elapsed();
        if (failingWrite == index)
            throw BleClientError("the printer refused the data");
    }

private:
    int m_openAttempts = 0;

    static QCoro::Task<> later(std::chrono::milliseconds delay = std::chrono::milliseconds(0))
    {
        co_await QCoro::sleepFor(delay);
    }
};
