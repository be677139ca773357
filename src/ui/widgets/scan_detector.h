#pragma once

// Tells a keyboard-wedge barcode scanner from a person at the keyboard of the cashier's window:
// characters much closer together than anyone types, ended by Enter, are a scan. A scan goes to
// the section's scan target (the register's search, the returns screen's invoice field)
// whatever has the focus, and its Enter never presses a focused button or answers a dialog.
// Any other field with the focus gets its keys at once; elsewhere keys typed by hand reach the
// focused item a key gap later.

#include "widgets/notice_queue.h"

#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <memory>
#include <vector>

class PosSettingsStore;

class ScanDetector : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The window whose keys are read.
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    // Off where a screen reads the keyboard itself (the sign-in pads).
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // Where scans go; none where the section takes no scans.
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    // Where a scan that cannot be used says so.
    Q_PROPERTY(NoticeQueue *notices MEMBER m_notices NOTIFY noticesChanged)

public:
    explicit ScanDetector(QObject *parent = nullptr);
    // The key gap follows the settings' scanKeyGapMs.
    explicit ScanDetector(PosSettingsStore &settings, QObject *parent = nullptr);
    ~ScanDetector() override;

    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);
    bool active() const { return m_active; }
    void setActive(bool active);
    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);

    // Shorter runs ended by Enter are typing: no code a scanner reads is this short.
    static constexpr int minimumScanLength = 3;

Q_SIGNALS:
    void windowChanged();
    void activeChanged();
    void targetChanged();
    void noticesChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool keyPressed(const QKeyEvent &key);
    void releaseHeld();
    void endBurst();
    void dropBurst();
    void deliver(const QString &code, const QKeyEvent &enter);
    void refuse(const QString &text);
    void followFocus();
    static bool inDialog(const QQuickItem *item);

    PosSettingsStore *m_settings = nullptr;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_target;
    QPointer<NoticeQueue> m_notices;
    bool m_active = false;
    bool m_replaying = false;
    bool m_focusWasInDialog = false;
    // The keys typed quickly one after the other so far, and how many of them the focused item
    // already has.
    std::vector<std::unique_ptr<QKeyEvent>> m_burst;
    std::size_t m_released = 0;
    ulong m_lastPressAt = 0;
    QTimer m_releaseTimer;
};
