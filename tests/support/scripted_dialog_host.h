#pragma once

// A dialog host for controller tests: it records every question and answers from a script,
// a moment later (as a person would), and "no" once the script runs out.

#include "widgets/dialog_host.h"

#include <QCoroTimer>
#include <QList>

#include <chrono>

class ScriptedDialogHost : public DialogHost
{
public:
    explicit ScriptedDialogHost(QList<bool> answers = {}) { setAnswers(std::move(answers)); }

    // Yes or no to the next questions.
    void setAnswers(const QList<bool> &answers)
    {
        m_answers.clear();
        for (const bool yes : answers)
            m_answers.append(yes ? ConfirmAnswer::confirmed : ConfirmAnswer::dismissed);
    }
    void setAnswers(QList<ConfirmAnswer> answers) { m_answers = std::move(answers); }

    QCoro::Task<ConfirmAnswer> ask(ConfirmRequest request) override
    {
        asked.append(std::move(request));
        const ConfirmAnswer answer
            = m_answers.isEmpty() ? ConfirmAnswer::dismissed : m_answers.takeFirst();
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return answer;
    }

    // Answers payment requests from `payments` in order, and "cancelled" once it runs out.
    QCoro::Task<std::optional<SplitPaymentResult>> showPaymentDialog(
        PaymentRequest request) override
    {
        paymentRequests.append(std::move(request));
        const std::optional<SplitPaymentResult> answer
            = payments.isEmpty() ? std::nullopt : payments.takeFirst();
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return answer;
    }

    // Approves with `approvals` in order, and "cancelled" once it runs out.
    QCoro::Task<std::optional<Employee>> showSupervisorPinDialog(AppState &) override
    {
        ++approvalsAsked;
        const std::optional<Employee> answer
            = approvals.isEmpty() ? std::nullopt : approvals.takeFirst();
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return answer;
    }

    // Answers serial prompts from `serials` in order, and "cancelled" once it runs out.
    QCoro::Task<std::optional<QString>> askSerialNumber(SerialNumberRequest request) override
    {
        serialRequests.append(std::move(request));
        const std::optional<QString> answer
            = serials.isEmpty() ? std::nullopt : serials.takeFirst();
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return answer;
    }

    QList<ConfirmRequest> asked;
    QList<std::optional<Employee>> approvals;
    int approvalsAsked = 0;
    QList<std::optional<SplitPaymentResult>> payments;
    QList<PaymentRequest> paymentRequests;
    QList<std::optional<QString>> serials;
    QList<SerialNumberRequest> serialRequests;

private:
    QList<ConfirmAnswer> m_answers;
};
