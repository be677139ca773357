#pragma once

// The manager hub's Activity page: the terminal's audit trail, newest first, narrowed to one
// kind of action and one person at a time.

#include "screen_controller.h"

#include <QStringList>
#include <QVariantList>

class ActivityController : public ScreenController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // "All activity", then each kind's label; the index chooses the filter.
    Q_PROPERTY(QStringList kindLabels READ kindLabels CONSTANT)
    Q_PROPERTY(int kindIndex READ kindIndex WRITE setKindIndex NOTIFY changed)
    // "Everyone", then each person named in the trail.
    Q_PROPERTY(QStringList personLabels READ personLabels NOTIFY changed)
    Q_PROPERTY(int personIndex READ personIndex WRITE setPersonIndex NOTIFY changed)
    // [{when, kind, actor, approver, detail}] newest first.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // Says when nothing matches, or when only the newest entries are listed.
    Q_PROPERTY(QString footnote READ footnote NOTIFY changed)

public:
    explicit ActivityController(QObject *parent = nullptr);
    explicit ActivityController(AppState &state, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    QStringList kindLabels() const;
    int kindIndex() const { return m_kindIndex; }
    void setKindIndex(int index);
    QStringList personLabels() const;
    int personIndex() const { return m_personIndex; }
    void setPersonIndex(int index);
    QVariantList rows() const;
    QString footnote() const;

    Q_INVOKABLE void refresh();
    void start() override;
    QCoro::Task<> load();

    // "Sign-in", "Receipt reprint", …; an unknown kind is shown as stored.
    static QString kindLabel(const QString &kind);

    static constexpr qint64 listedEntries = 500;

Q_SIGNALS:
    void changed();

private:
    quint64 m_generation = 0;
    bool m_loading = true;
    int m_kindIndex = 0;
    int m_personIndex = 0;
    QStringList m_people;
    QList<AuditEntry> m_entries;
};
