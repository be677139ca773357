#pragma once

// Drives the interface in UI tests: a terminal over files of its own, the root window loaded
// from the QML module, and clicks and keys on its items by object name.

#include "data/secure_store.h"
#include "scanner_keys.h"
#include "screen_capture.h"
#include "screens/interface_context.h"
#include "settle.h"
#include "terminal_fixture.h"
#include "widgets/notice_queue.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

// Stored credentials of an enrolled terminal, for MemorySecureStore.
inline QHash<QString, QString> enrolledCredentials(const QString &storeName = {})
{
    QHash<QString, QString> values{{QStringLiteral("orvane.terminalToken"), QStringLiteral("tok")},
        {QStringLiteral("orvane.branchId"), QStringLiteral("b1")},
        {QStringLiteral("orvane.terminalId"), QStringLiteral("t1")},
        {QStringLiteral("orvane.tenantId"), QStringLiteral("ten")}};
    if (!storeName.isEmpty())
        values.insert(QStringLiteral("orvane.storeName"), storeName);
    return values;
}

// A terminal over a database file in a folder of its own and credentials in memory.
struct UiTerminal : TerminalFolder, Terminal {
    explicit UiTerminal(QUrl baseUrl, QHash<QString, QString> stored = {}, QString caFile = {})
        : Terminal({.apiBaseUrl = std::move(baseUrl),
            .caFile = std::move(caFile),
            .databasePath = dir.path() + QStringLiteral("/orvane_pos.sqlite"),
            .secureStore = std::make_unique<MemorySecureStore>(std::move(stored))})
    {
    }

    // Where a screen test starts: default device settings with printing off, and the stored
    // credentials read.
    void startWithPrintingOff()
    {
        QSettings().clear();
        settingsStore.load();
        PosTerminalSettings settings = settingsStore.settings();
        settings.printerType = ReceiptPrinterType::disabled;
        settingsStore.update(settings);
        await(session.load());
    }

    // In the terminal these objects live as long as the process; here whatever a test's last
    // action left running (a sign-in reading the till, the drain it starts) must end first.
    ~UiTerminal()
    {
        const auto databaseIdle = [this] { settle(database.run([](SQLite::Database &) {})); };
        databaseIdle();
        syncWorker.dispose();
        if (!QTest::qWaitFor([this] { return !syncWorker.running(); }, 10000))
            ADD_FAILURE() << "a drain did not end";
        databaseIdle();
    }
};

// Every notice waiting in `queue`, oldest first; the queue is empty afterwards.
inline QStringList takeNotices(NoticeQueue &queue)
{
    QStringList shown;
    for (; !queue.current().isEmpty(); queue.dismiss())
        shown.append(queue.current());
    return shown;
}

// Searches the visual tree, pop-ups included (they live in the window's overlay).
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name && root->isVisible())
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Adds to `outside` the visible controls under `item` (buttons, fields, choosers, dialogs) that
// stand even partly outside `area`. What a view scrolls to is left alone once the view itself
// fits: the cashier scrolls to it.
inline void collectControlsOutside(QQuickItem *item, const QRectF &area, QStringList &outside)
{
    if (!item->isVisible() || item->opacity() <= 0 || item->width() <= 0 || item->height() <= 0)
        return;
    const bool control = item->inherits("QQuickControl") || item->inherits("QQuickTextInput")
        || item->inherits("QQuickFlickable");
    const QRectF place = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (control && !area.adjusted(-0.5, -0.5, 0.5, 0.5).contains(place)) {
        QDebug(&outside.emplace_back()).nospace()
            << item->metaObject()->className() << " " << item->objectName() << " at " << place;
    }
    if (item->inherits("QQuickFlickable"))
        return;
    for (QQuickItem *child : item->childItems())
        collectControlsOutside(child, area, outside);
}

class UiWindow
{
public:
    // Loads the root over `state`; the window shows at the given size.
    explicit UiWindow(AppState &state, QUrl downloadsOrigin = {}, QSize size = {1280, 800})
    {
        InterfaceContext::install(state, {.downloadsOrigin = std::move(downloadsOrigin)});
        InterfaceContext::loadRoot(m_engine);
        if (m_engine.rootObjects().size() == 1)
            m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().first());
        if (!m_window)
            throw std::runtime_error("the root window did not load");
        m_window->resize(size);
        if (!QTest::qWaitForWindowExposed(m_window))
            throw std::runtime_error("the root window was not exposed");
    }

    QQuickWindow &window() { return *m_window; }

    QQuickItem *item(const QString &name) { return findItem(m_window->contentItem(), name); }

    // Waits until the item exists and is visible; null after the time-out.
    QQuickItem *waitForItem(const QString &name, int timeoutMs = 10000)
    {
        QQuickItem *found = nullptr;
        return QTest::qWaitFor([&] { return (found = item(name)) != nullptr; }, timeoutMs)
            ? found
            : nullptr;
    }

    QVariant property(const QString &name, const char *property)
    {
        QQuickItem *found = item(name);
        return found ? found->property(property) : QVariant();
    }

    QString text(const QString &name) { return property(name, "text").toString(); }

    // Until every pop-up shown has come all the way in: a dialog takes the focus once opened.
    bool waitForPopupsOpened()
    {
        return QTest::qWaitFor([this] {
            const QList<QObject *> objects = m_window->findChildren<QObject *>();
            return std::none_of(objects.begin(), objects.end(), [](QObject *object) {
                return object->inherits("QQuickPopup") && object->property("visible").toBool()
                    && !object->property("opened").toBool();
            });
        });
    }

    // Lets layouts and pop-ups take their places: they are laid out just before a frame.
    void nextFrame()
    {
        QSignalSpy frames(m_window, &QQuickWindow::frameSwapped);
        m_window->requestUpdate();
        frames.wait(1000);
    }

    // Clicks the item and returns once the named StackView has brought in its next page, as a page
    // takes no clicks while it slides or fades in; false when no page comes.
    bool clickToPage(const QString &name, const QString &stackName)
    {
        QQuickItem *stack = item(stackName);
        if (!stack)
            return false;
        const auto shown = [stack] { return stack->property("currentItem").value<QQuickItem *>(); };
        QQuickItem *before = shown();
        click(name);
        return QTest::qWaitFor(
            [&] { return shown() != before && !stack->property("busy").toBool(); });
    }

    bool openSection(const QString &key)
    {
        return clickToPage(QStringLiteral("sidebarItem_") + key, QStringLiteral("sectionStack"));
    }

    void click(const QString &name)
    {
        atCentreOf(name,
            [this](QPoint centre) { QTest::mouseClick(m_window, Qt::LeftButton, {}, centre); });
    }

    // A finger on the touch screen: Qt places the cursor of a text field as the finger lifts.
    void tap(const QString &name)
    {
        static QPointingDevice *const touchScreen = QTest::createTouchDevice();
        atCentreOf(name, [this](QPoint centre) {
            QTest::touchEvent(m_window, touchScreen).press(0, centre, m_window);
            QTest::touchEvent(m_window, touchScreen).release(0, centre, m_window);
        });
    }

    // Into the item that has the focus.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }

    // As a keyboard-wedge scanner types into whatever has the focus.
    void scan(const QString &code) { sendScan(*m_window, code); }

    void typeText(const QString &name, const QString &text)
    {
        click(name);
        type(text);
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(m_window, key, modifiers);
    }

    QImage capture(const QString &name) { return captureWindow(*m_window, name); }

    // The visible controls that stand outside the window, described; none when all fit.
    QStringList controlsOutside()
    {
        nextFrame();
        QStringList outside;
        collectControlsOutside(
            m_window->contentItem(), QRectF(QPointF(), QSizeF(m_window->size())), outside);
        return outside;
    }

private:
    // Scrolls the views holding the item until it is in sight, as the user does on a short
    // screen before tapping it.
    void bringIntoView(QQuickItem &target)
    {
        for (QQuickItem *view = target.parentItem(); view; view = view->parentItem()) {
            if (!view->inherits("QQuickFlickable"))
                continue;
            const QRectF place
                = target.mapRectToItem(view, QRectF(0, 0, target.width(), target.height()));
            const qreal shift = place.bottom() > view->height() ? place.bottom() - view->height()
                : place.top() < 0                               ? place.top()
                                                                : 0;
            view->setProperty("contentY", view->property("contentY").toReal() + shift);
        }
    }

    // Acts at the named item's centre once it is laid out and in sight; found again after each
    // frame, as a view may make its delegates anew meanwhile.
    void atCentreOf(const QString &name, const std::function<void(QPoint)> &act)
    {
        nextFrame();
        QQuickItem *target = waitForItem(name);
        ASSERT_NE(target, nullptr) << "no visible item " << name.toStdString();
        bringIntoView(*target);
        nextFrame();
        target = waitForItem(name);
        ASSERT_NE(target, nullptr) << "no visible item " << name.toStdString();
        act(target->mapToScene(QPointF(target->width(), target->height()) / 2).toPoint());
    }

    QQmlApplicationEngine m_engine;
    QQuickWindow *m_window = nullptr;
};

inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// The same once `count` notices are there: some arrive after the action that caused them, as
// the sync that follows a sale does.
inline QStringList takeNotices(NoticeQueue &queue, qsizetype count)
{
    waitUntil([&queue, count] { return queue.size() >= count; });
    return takeNotices(queue);
}
