#pragma once

// How a controller asks the user a question in the middle of an action and waits for the
// answer. The window's host opens a dialog; tests inject a scripted one.

#include <QCoroTask>
#include <QObject>
#include <QPromise>
#include <QQmlEngine>
#include <QString>

#include <memory>

struct ConfirmRequest {
    QString title;
    QString body;
    QString cancelLabel; // a text button that answers no
    QString confirmLabel; // a filled button that answers yes

    bool operator==(const ConfirmRequest &) const = default;
};

class DialogHost : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("DialogHost is an interface; the window creates a WindowDialogHost")

public:
    using QObject::QObject;

    // True for the confirming button; false for the other one or a dismissal.
    virtual QCoro::Task<bool> confirm(ConfirmRequest request) = 0;
};

// The window's host: QML shows the current question when `asked` is emitted and reports the
// choice through answer(). One question at a time: a new one answers the open one with no.
class WindowDialogHost : public DialogHost
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY asked)
    Q_PROPERTY(QString body READ body NOTIFY asked)
    Q_PROPERTY(QString cancelLabel READ cancelLabel NOTIFY asked)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY asked)

public:
    using DialogHost::DialogHost;
    ~WindowDialogHost() override;

    QCoro::Task<bool> confirm(ConfirmRequest request) override;
    // Does nothing when no question is open, so a dialog may report a close after its answer.
    Q_INVOKABLE void answer(bool yes);

    QString title() const { return m_request.title; }
    QString body() const { return m_request.body; }
    QString cancelLabel() const { return m_request.cancelLabel; }
    QString confirmLabel() const { return m_request.confirmLabel; }

Q_SIGNALS:
    void asked();

private:
    ConfirmRequest m_request;
    std::shared_ptr<QPromise<bool>> m_pending;
};
