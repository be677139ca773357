#pragma once

// The activation screen: the store code as typed (digits only, at most six), its form check,
// the enrolment in progress and the one banner message; after a damaged database was set aside,
// what happened; and, while the terminal still holds an enrolment whose catalog is missing (set
// aside, or refused by a full disk), the way back without a new code.

#include "screen_controller.h"

#include <optional>

class ActivationController : public ScreenController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString code READ code NOTIFY codeChanged)
    Q_PROPERTY(QString activateLabel READ activateLabel NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(QString bannerMessage READ bannerMessage NOTIFY changed)
    // Empty unless the start set a damaged database aside.
    Q_PROPERTY(QString recoveryText READ recoveryText NOTIFY changed)
    Q_PROPERTY(bool canRestore READ canRestore NOTIFY changed)

public:
    explicit ActivationController(QObject *parent = nullptr);
    explicit ActivationController(AppState &state, QObject *parent = nullptr);

    QString code() const { return m_code; }
    QString activateLabel() const;
    // The enrolment step under way, only while this screen's attempt runs.
    QString progressText() const;
    // The form check's message, else the application state's error text.
    QString bannerMessage() const;
    QString recoveryText() const { return state().recoveryReport().value_or(QString()); }
    // The terminal is still enrolled but lacks its store, which can simply be downloaded again.
    bool canRestore() const { return state().storeMissing(); }

    // Every edit of the field: the text is cut down to its first six digits, and a shown
    // message goes away.
    Q_INVOKABLE void edit(const QString &typed);
    Q_INVOKABLE void submit();
    Q_INVOKABLE void restore();
    Q_INVOKABLE void openManagerLogin();

    static constexpr int codeLength = 6;

Q_SIGNALS:
    void codeChanged();
    void changed();

private:
    QString m_code;
    std::optional<QString> m_validationMessage;
};
