#include "dialog_host.h"

#include <QCoroFuture>

WindowDialogHost::~WindowDialogHost()
{
    answer(false); // whoever waits resumes with "no" instead of waiting for ever
}

QCoro::Task<bool> WindowDialogHost::confirm(ConfirmRequest request)
{
    answer(false);
    m_request = std::move(request);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> answered = promise->future();
    m_pending = std::move(promise);
    Q_EMIT asked();
    // Only the future is touched from here on: this host may be gone when it resolves.
    co_return co_await answered;
}

void WindowDialogHost::answer(bool yes)
{
    if (!m_pending)
        return;
    const std::shared_ptr<QPromise<bool>> pending = std::exchange(m_pending, nullptr);
    pending->addResult(yes);
    pending->finish();
}
