#pragma once

// The till of the signed-in shift: open it with a counted float, follow the session's ledger,
// print an X-report, and close it with the cash counted in each currency and a Z-report. A
// count too far from the expected cash needs a supervisor's PIN before the till closes. With no
// till open it shows the ledger of the current UTC day. Every figure comes from the ledger.

#include "domain/till_report.h"
#include "screen_controller.h"
#include "utils/clock.h"

#include <QVariant>

#include <optional>

class ShiftDrawerController : public ScreenController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY changed)
    // The store's base currency, which the float and the first count are in.
    Q_PROPERTY(QString baseCurrency READ baseCurrency NOTIFY changed)
    // The typed float while no till is open; the session's float while one is.
    Q_PROPERTY(QString floatText READ floatText WRITE setFloatText NOTIFY changed)
    Q_PROPERTY(QString countedText READ countedText WRITE setCountedText NOTIFY changed)
    // [{currency}]: a count for each other currency the drawer held this session. Changes with a
    // load only, so that the fields stay put while the cashier types in them.
    Q_PROPERTY(QVariantList otherCounts READ otherCounts NOTIFY otherCountsChanged)
    Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(QString statusIcon READ statusIcon NOTIFY changed)
    // "good", "attention" or "error" while a till is open, else "muted".
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY changed)
    // [{label, amount, tone, bold, divider}] while a till is open; tone is empty, "accent" or a
    // theme tone.
    Q_PROPERTY(QVariantList reconciliation READ reconciliation NOTIFY changed)
    // [{icon, label, caption, value, tone}].
    Q_PROPERTY(QVariantList metrics READ metrics NOTIFY changed)
    Q_PROPERTY(QString salesSummary READ salesSummary NOTIFY changed)
    // [{id, time, detail, amount, returned, isReturn}], sales and returns, the newest first; id is
    // the sale's.
    Q_PROPERTY(QVariantList saleRows READ saleRows NOTIFY changed)
    // [{summary, time}], the newest first.
    Q_PROPERTY(QVariantList eventRows READ eventRows NOTIFY changed)
    // Why the drawer is to be opened without a sale; the opening asks for it.
    Q_PROPERTY(QString noSaleReason READ noSaleReason WRITE setNoSaleReason NOTIFY changed)
    // Openings without a sale in the open till, as the reports count them.
    Q_PROPERTY(int drawerOpenedWithoutSale READ drawerOpenedWithoutSale NOTIFY changed)

public:
    explicit ShiftDrawerController(QObject *parent = nullptr);
    explicit ShiftDrawerController(AppState &state, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    bool hasSession() const { return state().drawerSession().has_value(); }
    QString baseCurrency() const { return m_ledger.baseCurrency; }
    QString floatText() const { return m_floatText; }
    void setFloatText(const QString &text);
    QString countedText() const { return m_countedText; }
    void setCountedText(const QString &text);
    QVariantList otherCounts() const;
    Q_INVOKABLE void setOtherCountedText(const QString &currencyCode, const QString &text);
    QString statusTitle() const;
    QString statusLine() const;
    QString statusIcon() const;
    QString statusTone() const;
    QVariantList reconciliation() const;
    QVariantList metrics() const;
    QString salesSummary() const;
    QVariantList saleRows() const;
    QVariantList eventRows() const;
    QString noSaleReason() const { return m_noSaleReason; }
    void setNoSaleReason(const QString &text);
    int drawerOpenedWithoutSale() const { return int(m_ledger.drawerOpenedWithoutSale); }

    // The ledger of the last load, with the counts typed so far.
    const TillLedger &ledger() const { return m_ledger; }
    qint64 floatMinor() const;

    // The report of the open till from the ledger of the last load; an X-report has no count.
    ShiftReportData buildReportData(const QString &title) const;

    // "now" for the day a closed till shows and for reports.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openTill();
    Q_INVOKABLE void printXReport();
    Q_INVOKABLE void closeShift();
    // A copy of a listed sale's receipt; any but the latest sale needs a supervisor.
    Q_INVOKABLE void reprintReceipt(const QString &saleId);
    // Opens the cash drawer without a sale once a supervisor or manager approves with a PIN.
    Q_INVOKABLE void openDrawer();

    void start() override;
    // Each resolves when its action has finished and reports through notices, for tests.
    QCoro::Task<> load();
    QCoro::Task<> openTillNow();
    QCoro::Task<> printXReportNow();
    QCoro::Task<> closeShiftNow();
    QCoro::Task<> reprintReceiptNow(QString saleId);
    QCoro::Task<> openDrawerNow();

    // The events panel's line for one outbox event; a return listed in the ledger reads in the
    // currency it handed back.
    static QString outboxSummary(const OutboxEvent &event, const TillLedger &ledger);

Q_SIGNALS:
    void changed();
    void otherCountsChanged();
    // An open or a close queued an event; the shell counts its pending events again.
    void outboxChanged();

private:
    // The reading half of load; only the load of `ticket` may publish what it read.
    QCoro::Task<> fetch(quint64 ticket);
    QCoro::Task<> loadReportingFailure();
    // The actions' work once the button is taken; each runs while the screen is busy.
    QCoro::Task<> runOpenTill(qint64 openingMinor);
    QCoro::Task<> runXReport();
    QCoro::Task<> runCloseShift(QString sessionId);
    QCoro::Task<> runOpenDrawer(QString reason);
    // The cashier confirms the count and, when it is too far off, a supervisor approves.
    struct ShiftEndAnswer {
        bool agreed = false;
        std::optional<Employee> approver = std::nullopt; // when the variance needed one
    };
    QCoro::Task<ShiftEndAnswer> endShiftAgreed(TillLedger counted, qint64 thresholdMinor);
    // A till is open and its cash has been counted: the variance means something.
    bool counting() const;
    // The ledger again from the activity of the last load and the counts typed.
    void recount();
    TillReportHeading reportHeading(const QString &title) const;
    QString money(qint64 baseMinor) const;

    bool m_loading = true;
    quint64 m_generation = 0;
    QString m_floatText = QStringLiteral("0.00");
    QString m_countedText = QStringLiteral("0.00");
    bool m_countEntered = false; // the cashier has typed a count since the till opened
    QMap<QString, QString> m_otherCountedTexts; // by currency code
    TillActivity m_activity;
    TillLedger m_ledger = buildTillLedger({.baseCurrency = QStringLiteral("USD")});
    QList<OutboxEvent> m_events;
    QString m_noSaleReason;
    Clock m_clock = systemClock;
};
