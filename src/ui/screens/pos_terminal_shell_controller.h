#pragma once

// The signed-in cashier's frame: the selected section, the sidebar, the header's texts, the
// connection badge (the network and whether the back office answers) and the counts of held sales
// and unsent events, the cart (which outlives the register's screen), and a recalled held cart on
// its way from the held-sales section to the register.

#include "register/register_cart_model.h"
#include "screen_controller.h"
#include "screens/pos_terminal_section.h"

#include <QNetworkInformation>
#include <QTimer>
#include <QVariant>

#include <optional>

class PosTerminalShellController : public ScreenController
{
    Q_OBJECT
    QML_ELEMENT
    // [{key, icon, label}] in sidebar order.
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)
    Q_PROPERTY(QString sectionKey READ sectionKey NOTIFY sectionChanged)
    Q_PROPERTY(QString sectionLabel READ sectionLabel NOTIFY sectionChanged)
    Q_PROPERTY(bool sidebarExpanded READ sidebarExpanded NOTIFY changed)
    Q_PROPERTY(QString menuTooltip READ menuTooltip NOTIFY changed)
    Q_PROPERTY(QString headerText READ headerText NOTIFY changed)
    // "online" while the back office answered recently, "offline" without a network,
    // "unreachable" when the network is up but the back office has not answered.
    Q_PROPERTY(QString connection READ connection NOTIFY changed)
    Q_PROPERTY(QString connectionText READ connectionText NOTIFY changed)
    Q_PROPERTY(QString themeTooltip READ themeTooltip NOTIFY changed)
    Q_PROPERTY(bool darkTheme READ darkTheme NOTIFY changed)
    // Section key to badge text; a section without a count is absent.
    Q_PROPERTY(QVariantMap badges READ badges NOTIFY changed)
    // A HeldCartSnapshot for the register, or nothing.
    Q_PROPERTY(QVariant pendingRecall READ pendingRecall NOTIFY pendingRecallChanged)
    // The cart of the signed-in cashier, kept while the register is not shown.
    Q_PROPERTY(RegisterCartModel *cart READ cart CONSTANT)

public:
    explicit PosTerminalShellController(QObject *parent = nullptr);
    explicit PosTerminalShellController(AppState &state, QObject *parent = nullptr);

    QVariantList sections() const;
    PosTerminalSection section() const { return m_section; }
    QString sectionKey() const { return sectionInfo(m_section).key; }
    QString sectionLabel() const { return sectionInfo(m_section).label; }
    bool sidebarExpanded() const { return m_sidebarExpanded; }
    QString menuTooltip() const;
    QString headerText() const;
    // The network, as connectivity last said.
    bool online() const { return m_online; }
    QString connection() const;
    QString connectionText() const;
    QString themeTooltip() const;
    bool darkTheme() const;
    qint64 pendingCount() const { return m_pendingCount; }
    qint64 heldCount() const { return m_heldCount; }
    QVariantMap badges() const;
    QVariant pendingRecall() const;
    const std::optional<HeldCartSnapshot> &pendingRecallSnapshot() const { return m_recall; }
    RegisterCartModel *cart() { return &m_cart; }

    // Also when the section is already shown: the counts it shows are refreshed.
    Q_INVOKABLE void selectSection(const QString &key);
    Q_INVOKABLE void toggleSidebar();
    Q_INVOKABLE void toggleTheme();
    // With a cart that is not empty, asks first: hold it, discard it, or stay.
    Q_INVOKABLE void signOut();
    // The sync queue screen calls this after it changed the outbox.
    Q_INVOKABLE void refreshPendingCount();
    // The register calls this after it held a cart.
    Q_INVOKABLE void refreshHeldCount();
    // From the held-sales screen: a HeldCartSnapshot in a QVariant.
    Q_INVOKABLE void recall(const QVariant &snapshot);
    void recall(HeldCartSnapshot snapshot);
    // From the register, once it has put the recalled cart in place.
    Q_INVOKABLE void recallConsumed();

    // A connectivity answer; stored only when it differs.
    void updateOnline(bool online);

    // Listens to connectivity, asks it once, counts, and then counts every 15 seconds.
    void start() override;

    // Unknown reachability (or no way to know) counts as online.
    static bool isOnline(QNetworkInformation::Reachability reachability);
    // "" for nothing, the digit up to 9, then "9+".
    static QString badgeText(qint64 count);

    static constexpr int refreshIntervalMs = 15000;
    // An answer older than this no longer counts as recent: three missed drains.
    static constexpr qint64 answerFreshSecs = 90;

Q_SIGNALS:
    void changed();
    void sectionChanged();
    void pendingRecallChanged();

private:
    // The latest drain had an answer, and a recent one.
    bool backOfficeAnswers() const;
    QCoro::Task<> countPending();
    QCoro::Task<> countHeld();
    QCoro::Task<> countBoth();
    QCoro::Task<> signOutNow();

    PosTerminalSection m_section = PosTerminalSection::sale;
    bool m_sidebarExpanded = false;
    bool m_online = true;
    qint64 m_pendingCount = 0;
    qint64 m_heldCount = 0;
    std::optional<HeldCartSnapshot> m_recall;
    RegisterCartModel m_cart;
    QTimer m_refreshTimer;
};
