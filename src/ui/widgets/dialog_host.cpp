#include "dialog_host.h"

#include <QCoroFuture>

QCoro::Task<bool> DialogHost::confirm(ConfirmRequest request)
{
    co_return co_await ask(std::move(request)) == ConfirmAnswer::confirmed;
}

QCoro::Task<ConfirmAnswer> WindowDialogHost::ask(ConfirmRequest request)
{
    QFuture<ConfirmAnswer> answered = m_confirmation.open();
    m_request = std::move(request);
    Q_EMIT asked();
    // Only the future is touched from here on: this host may be gone when it resolves.
    co_return co_await answered;
}

void WindowDialogHost::answer(bool yes)
{
    m_confirmation.resolve(yes ? ConfirmAnswer::confirmed : ConfirmAnswer::dismissed);
}

void WindowDialogHost::answerAlternative()
{
    m_confirmation.resolve(ConfirmAnswer::alternative);
}

QCoro::Task<std::optional<SplitPaymentResult>> WindowDialogHost::showPaymentDialog(
    PaymentRequest request)
{
    QFuture<std::optional<SplitPaymentResult>> answered = m_paymentAnswer.open();
    m_payment.start(std::move(request));
    Q_EMIT paymentAsked();
    // Only the future is touched from here on: this host may be gone when it resolves.
    co_return co_await answered;
}

void WindowDialogHost::answerPayment(bool complete)
{
    m_paymentAnswer.resolve(complete ? m_payment.buildResult() : std::nullopt);
}

QCoro::Task<std::optional<Employee>> WindowDialogHost::showSupervisorPinDialog(AppState &state)
{
    QFuture<std::optional<Employee>> answered = m_approval.open();
    m_supervisor.start(state, [this](const Employee &approver) {
        m_approval.resolve(approver);
        Q_EMIT supervisorAnswered();
    });
    Q_EMIT supervisorAsked();
    // Only the future is touched from here on: this host may be gone when it resolves.
    co_return co_await answered;
}

void WindowDialogHost::cancelSupervisor()
{
    m_approval.resolve(std::nullopt);
    Q_EMIT supervisorAnswered();
}

QCoro::Task<std::optional<QString>> WindowDialogHost::askSerialNumber(SerialNumberRequest request)
{
    QFuture<std::optional<QString>> answered = m_serialAnswer.open();
    m_serialRequest = std::move(request);
    Q_EMIT serialAsked();
    // Only the future is touched from here on: this host may be gone when it resolves.
    co_return co_await answered;
}

void WindowDialogHost::answerSerial(const QString &serialNumber)
{
    const QString entered = serialNumber.trimmed();
    m_serialAnswer.resolve(entered.isEmpty() ? std::nullopt : std::optional(entered));
    Q_EMIT serialAnswered();
}
