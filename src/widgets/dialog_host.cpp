#include "dialog_host.h"

#include <QCoroFuture>

QCoro::Task<bool> WindowDialogHost::confirm(ConfirmRequest request)
{
    QFuture<bool> answered = m_confirmation.open();
    m_request = std::move(request);
    Q_EMIT asked();
    // Only the future is touched from here on: this host may be gone when it resolves.
    co_return co_await answered;
}

void WindowDialogHost::answer(bool yes)
{
    m_confirmation.resolve(yes);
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
