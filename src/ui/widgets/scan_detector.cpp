#include "scan_detector.h"

#include "app_state.h"
#include "screens/interface_context.h"
#include "services/pos_settings.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

bool isEnter(const QKeyEvent &key)
{
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// What a scanner types: one printable character, without a modifier that makes it a command.
bool isScanCharacter(const QKeyEvent &key)
{
    constexpr Qt::KeyboardModifiers commands
        = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return !key.isAutoRepeat() && !(key.modifiers() & commands) && key.text().size() == 1
        && key.text().front().isPrint();
}

// Shift comes before every capital a scanner types: it is part of the code, not a key of its own.
bool isModifierKey(const QKeyEvent &key)
{
    switch (key.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

bool isEditable(const QQuickItem *item)
{
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        && !item->property("readOnly").toBool();
}

} // namespace

ScanDetector::ScanDetector(QObject *parent)
    : ScanDetector(InterfaceContext::appState().settingsStore(), parent)
{
}

ScanDetector::ScanDetector(PosSettingsStore &settings, QObject *parent)
    : QObject(parent)
    , m_settings(&settings)
{
    m_releaseTimer.setSingleShot(true);
    connect(&m_releaseTimer, &QTimer::timeout, this, &ScanDetector::releaseHeld);
}

ScanDetector::~ScanDetector()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void ScanDetector::setWindow(QQuickWindow *window)
{
    if (window == m_window)
        return;
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    dropBurst();
    m_window = window;
    // On the application, not the window: the question whether a key is a shortcut goes to the
    // focused item, before the key itself comes to the window.
    QCoreApplication::instance()->removeEventFilter(this);
    if (m_window) {
        QCoreApplication::instance()->installEventFilter(this);
        connect(m_window, &QQuickWindow::activeFocusItemChanged, this, &ScanDetector::followFocus);
    }
    Q_EMIT windowChanged();
}

void ScanDetector::setActive(bool active)
{
    if (active == m_active)
        return;
    endBurst();
    m_active = active;
    Q_EMIT activeChanged();
}

void ScanDetector::setTarget(QQuickItem *target)
{
    if (target == m_target)
        return;
    m_target = target;
    Q_EMIT targetChanged();
}

bool ScanDetector::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_active || m_replaying || !m_window)
        return false;
    // A shortcut (F2 for the quantity typed just before it) acts before its key press comes;
    // the question whether one applies goes to the focused item.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto &key = *static_cast<QKeyEvent *>(event);
        const auto *item = qobject_cast<QQuickItem *>(watched);
        if ((watched == m_window || (item && item->window() == m_window)) && !isScanCharacter(key)
            && !isEnter(key) && !isModifierKey(key))
            endBurst();
        return false;
    }
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return keyPressed(*static_cast<QKeyEvent *>(event));
    // Behind their presses: a button pressed with Space must not see its release first.
    case QEvent::KeyRelease:
        if (m_released == m_burst.size())
            return false;
        m_burst.emplace_back(static_cast<QKeyEvent *>(event)->clone());
        return true;
    // Whatever the cashier does next comes after the keys typed before it.
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::FocusOut:
        endBurst();
        return false;
    default:
        return false;
    }
}

bool ScanDetector::keyPressed(const QKeyEvent &key)
{
    // A field other than the scan target (an amount, a reason, a printer's address) gets what is
    // typed into it, however fast, at once.
    QQuickItem *focused = m_window->activeFocusItem();
    if (isEditable(focused) && focused != m_target) {
        endBurst();
        return false;
    }
    if (isModifierKey(key))
        return false;
    const auto keyGapMs = ulong(m_settings->settings().scanKeyGapMs);
    // The keys' own times, not when they are handled: a busy moment of this process must not
    // split a scan in two.
    const bool quick = !m_burst.empty() && key.timestamp() - m_lastPressAt <= keyGapMs;
    if (!quick)
        endBurst();
    if (isScanCharacter(key)) {
        m_burst.emplace_back(key.clone());
        m_lastPressAt = key.timestamp();
        m_releaseTimer.start(int(keyGapMs));
        return true;
    }
    QString code;
    for (const std::unique_ptr<QKeyEvent> &typed : m_burst) {
        if (typed->type() == QEvent::KeyPress)
            code += typed->text();
    }
    if (!isEnter(key) || code.size() < minimumScanLength) {
        endBurst();
        return false;
    }

    // A dialog that asks for a scan (the serial prompt) is the target itself.
    const bool dialogOpen = inDialog(focused) && !(m_target && inDialog(m_target));
    if (dialogOpen || !m_target) {
        dropBurst();
        refuse(dialogOpen
                ? u"Scanned %1 while a dialog was open: close it, then scan again."_s.arg(code)
                : u"Scanned %1: scans are read on the register and on Returns."_s.arg(code));
    } else {
        deliver(code, key);
    }
    return true;
}

// Hands the keys of the burst not yet handed on to the focused item, in order; the burst goes on
// if the next key comes quickly (the timer may run late).
void ScanDetector::releaseHeld()
{
    m_releaseTimer.stop();
    if (!m_window)
        return;
    m_replaying = true;
    for (; m_released < m_burst.size(); ++m_released)
        QCoreApplication::sendEvent(m_window, m_burst[m_released].get());
    m_replaying = false;
}

void ScanDetector::endBurst()
{
    releaseHeld();
    dropBurst();
}

void ScanDetector::dropBurst()
{
    m_releaseTimer.stop();
    m_burst.clear();
    m_released = 0;
}

// As if the cashier had cleared the target and typed the whole code and Enter there (keys the
// timer had handed on too early included), so the screen reacts as it does to typing.
void ScanDetector::deliver(const QString &code, const QKeyEvent &enter)
{
    m_target->forceActiveFocus(Qt::OtherFocusReason);
    if (!m_target->hasActiveFocus()) {
        dropBurst();
        refuse(u"Scanned %1, but the screen cannot take it now: scan again."_s.arg(code));
        return;
    }
    QMetaObject::invokeMethod(m_target, "selectAll");
    m_released = 0;
    releaseHeld();
    dropBurst();
    m_replaying = true;
    const std::unique_ptr<QKeyEvent> copy(enter.clone());
    QCoreApplication::sendEvent(m_window, copy.get());
    m_replaying = false;
}

void ScanDetector::refuse(const QString &text)
{
    if (m_notices)
        m_notices->show(text);
}

// Back from a dialog the section's target has the keyboard again, whatever had it before.
void ScanDetector::followFocus()
{
    const bool focusInDialog = inDialog(m_window->activeFocusItem());
    if (m_focusWasInDialog && !focusInDialog && m_active && m_target)
        m_target->forceActiveFocus(Qt::PopupFocusReason);
    m_focusWasInDialog = focusInDialog;
}

// Popups (dialogs, a chooser's list) each put their content in an item of this class.
bool ScanDetector::inDialog(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickPopupItem"))
            return true;
    }
    return false;
}
