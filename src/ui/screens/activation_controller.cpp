/*
 * Filters the store code as it is typed, checks it on submit and starts the enrolment through the
 * application state. The banner has two sources, the form check and the state's error text, and
 * the form check wins. While an attempt runs, submit, restore and openManagerLogin do nothing.
 */
#include "activation_controller.h"

#include "interface_context.h"
#include "utils/api_errors.h"

ActivationController::ActivationController(QObject *parent)
    : ActivationController(InterfaceContext::appState(), parent)
{
}

ActivationController::ActivationController(AppState &state, QObject *parent)
    : ScreenController(state, parent)
{
    connect(&state, &AppState::changed, this, &ActivationController::changed);
    // The label and the progress line follow the attempt.
    connect(this, &ScreenController::busyChanged, this, &ActivationController::changed);
}

QString ActivationController::activateLabel() const
{
    return busy() ? QStringLiteral("Setting up…") : QStringLiteral("Activate this terminal");
}

QString ActivationController::progressText() const
{
    if (!busy())
        return {};
    // Busy with an idle phase is possible, and then no progress line is shown.
    switch (state().activationPhase()) {
    case AppState::ActivationPhase::verifying:
        return QStringLiteral("Verifying your store code…");
    case AppState::ActivationPhase::downloadingCatalog:
        return QStringLiteral("Downloading your catalog and staff profiles…");
    case AppState::ActivationPhase::idle:
        break;
    }
    return {};
}

QString ActivationController::bannerMessage() const
{
    return m_validationMessage.value_or(state().errorText());
}

void ActivationController::edit(const QString &typed)
{
    // Only the digits 0 to 9 pass: "12a-34567" becomes "123456", the seventh digit being dropped.
    QString digits;
    for (const QChar c : typed) {
        if (c >= u'0' && c <= u'9' && digits.size() < codeLength)
            digits.append(c);
    }
    const bool edited = digits != m_code;
    m_code = digits;
    // Always announced, so that the field drops what the filter refused.
    Q_EMIT codeChanged();
    // The comparison uses the filtered text, so typing a refused letter leaves a shown message in
    // place.
    if (!edited || (!m_validationMessage && !state().errorMessage()))
        return;
    m_validationMessage.reset();
    Q_EMIT changed();
    state().clearError();
}

void ActivationController::submit()
{
    if (busy())
        return;
    const QString code = m_code.trimmed();
    // A code that passes yields no message, which also removes the one from an earlier try.
    m_validationMessage = validateActivationCode(code);
    Q_EMIT changed();
    if (m_validationMessage)
        return;
    // Never throws: failures land in the error text. On success the root replaces this screen.
    launch(whileBusy(state().activate(code)));
}

void ActivationController::restore()
{
    if (busy() || !canRestore())
        return;
    // A leftover form message would hide any error text from this attempt.
    m_validationMessage.reset();
    // Never throws, as activate.
    launch(whileBusy(state().restoreEnrolment()));
}

void ActivationController::openManagerLogin()
{
    if (!busy())
        state().openManagerLogin();
}
