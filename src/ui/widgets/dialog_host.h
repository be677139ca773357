#pragma once

// How a controller asks the user a question in the middle of an action and waits for the
// answer. The window's host opens a dialog; tests inject a scripted one.

#include "payment_dialog.h"
#include "supervisor_pin_dialog.h"

#include <QCoroTask>
#include <QObject>
#include <QPromise>
#include <QQmlEngine>
#include <QString>

#include <memory>
#include <utility>

struct ConfirmRequest {
    QString title;
    QString body;
    QString cancelLabel; // a text button that answers no
    QString confirmLabel; // a filled button that answers yes
    QString detail = {}; // small print under the body, or nothing
    QString alternativeLabel = {}; // an outlined button for a second way forward, or none

    bool operator==(const ConfirmRequest &) const = default;
};

// The serial number of one unit of a product, scanned or typed.
struct SerialNumberRequest {
    QString product; // "ELE-7001 Solar lantern"
    QString error = {}; // why the last answer was refused, or nothing

    bool operator==(const SerialNumberRequest &) const = default;
};

// Declaration order matters: the first is what a dismissal or a dropped question answers.
enum class ConfirmAnswer { dismissed, confirmed, alternative };

class DialogHost : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("DialogHost is an interface; the window creates a WindowDialogHost")

public:
    using QObject::QObject;

    // Which button answered; a dismissal is `dismissed`.
    virtual QCoro::Task<ConfirmAnswer> ask(ConfirmRequest request) = 0;
    // True for the confirming button; false for anything else.
    QCoro::Task<bool> confirm(ConfirmRequest request);
    // The payments to record, or nothing when the cashier cancelled or dismissed the dialog.
    virtual QCoro::Task<std::optional<SplitPaymentResult>> showPaymentDialog(PaymentRequest request)
        = 0;
    // The supervisor or manager who approved with a PIN, or nothing when the dialog was
    // cancelled. A tap outside does not dismiss it.
    virtual QCoro::Task<std::optional<Employee>> showSupervisorPinDialog(AppState &state) = 0;
    // The serial as entered, or nothing when the cashier cancelled.
    virtual QCoro::Task<std::optional<QString>> askSerialNumber(SerialNumberRequest request) = 0;
};

// The one open question of a kind and the promise of its answer. The asker waits on the future
// alone, so it may outlive the host; an answer of T{} means "no" or "nothing".
template <typename T> class PendingAnswer
{
public:
    PendingAnswer() = default;
    PendingAnswer(const PendingAnswer &) = delete;
    PendingAnswer &operator=(const PendingAnswer &) = delete;
    // Whoever waits resumes with T{} instead of waiting for ever.
    ~PendingAnswer() { resolve(T{}); }

    // Answers the open question, if any, with T{} first.
    QFuture<T> open()
    {
        resolve(T{});
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        QFuture<T> future = promise->future();
        m_promise = std::move(promise);
        return future;
    }

    void resolve(T value)
    {
        if (!m_promise)
            return;
        const std::shared_ptr<QPromise<T>> promise = std::exchange(m_promise, nullptr);
        promise->addResult(std::move(value));
        promise->finish();
    }

private:
    std::shared_ptr<QPromise<T>> m_promise;
};

// The window's host: QML shows the current question when `asked` (or `paymentAsked`,
// `supervisorAsked`) is emitted and reports the choice through answer() (or answerPayment(),
// cancelSupervisor()). One question of each kind at a time: a new one answers the open one with
// no, or nothing.
class WindowDialogHost : public DialogHost
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY asked)
    Q_PROPERTY(QString body READ body NOTIFY asked)
    Q_PROPERTY(QString cancelLabel READ cancelLabel NOTIFY asked)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY asked)
    Q_PROPERTY(QString detail READ detail NOTIFY asked)
    Q_PROPERTY(QString alternativeLabel READ alternativeLabel NOTIFY asked)
    Q_PROPERTY(PaymentDialogController *payment READ payment CONSTANT)
    Q_PROPERTY(SupervisorPinController *supervisor READ supervisor CONSTANT)
    Q_PROPERTY(QString serialProduct READ serialProduct NOTIFY serialAsked)
    Q_PROPERTY(QString serialError READ serialError NOTIFY serialAsked)

public:
    using DialogHost::DialogHost;

    QCoro::Task<ConfirmAnswer> ask(ConfirmRequest request) override;
    QCoro::Task<std::optional<SplitPaymentResult>> showPaymentDialog(
        PaymentRequest request) override;
    // Both do nothing when no question is open, so a dialog may report a close after its answer.
    Q_INVOKABLE void answer(bool yes);
    Q_INVOKABLE void answerAlternative();
    // "Complete sale" answers with the controller's result; anything else with nothing.
    Q_INVOKABLE void answerPayment(bool complete);
    QCoro::Task<std::optional<Employee>> showSupervisorPinDialog(AppState &state) override;
    // "Cancel": the approval answers with nothing.
    Q_INVOKABLE void cancelSupervisor();
    QCoro::Task<std::optional<QString>> askSerialNumber(SerialNumberRequest request) override;
    // The serial entered; an empty one (a cancel) answers with nothing.
    Q_INVOKABLE void answerSerial(const QString &serialNumber);

    QString title() const { return m_request.title; }
    QString body() const { return m_request.body; }
    QString cancelLabel() const { return m_request.cancelLabel; }
    QString confirmLabel() const { return m_request.confirmLabel; }
    QString detail() const { return m_request.detail; }
    QString alternativeLabel() const { return m_request.alternativeLabel; }
    PaymentDialogController *payment() { return &m_payment; }
    SupervisorPinController *supervisor() { return &m_supervisor; }
    QString serialProduct() const { return m_serialRequest.product; }
    QString serialError() const { return m_serialRequest.error; }

Q_SIGNALS:
    void asked();
    void paymentAsked();
    void supervisorAsked();
    // The supervisor approval has its answer; the dialog closes.
    void supervisorAnswered();
    void serialAsked();
    // The serial prompt has its answer; it closes.
    void serialAnswered();

private:
    ConfirmRequest m_request;
    PendingAnswer<ConfirmAnswer> m_confirmation;
    PaymentDialogController m_payment{this};
    PendingAnswer<std::optional<SplitPaymentResult>> m_paymentAnswer;
    SupervisorPinController m_supervisor{this};
    PendingAnswer<std::optional<Employee>> m_approval;
    SerialNumberRequest m_serialRequest;
    PendingAnswer<std::optional<QString>> m_serialAnswer;
};
