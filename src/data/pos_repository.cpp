/*
 * Runs the smaller reads and writes behind the register: two lookups pass straight to the database
 * object, and the fiscal methods hand it a closure with their own SQL. Fiscal data arrives after a
 * sale is stored, so one method finds sales without it and the other fills it in by sale id.
 */
#include "pos_repository.h"

#include "data/database.h"
#include "row_writer.h"
#include "utils/json.h"
#include "utils/vocabulary.h"

PosRepository::PosRepository(AppDatabase &database, Clock clock)
    : m_database(database)
    , m_clock(std::move(clock))
{
}

QCoro::Task<QList<HeldSale>> PosRepository::listHeldSales(std::optional<QString> cashierId)
{
    return m_database.listHeldSales(std::move(cashierId));
}

QCoro::Task<std::optional<DrawerSession>> PosRepository::activeDrawerSession(QString terminalId)
{
    return m_database.activeDrawerSession(std::move(terminalId));
}

QCoro::Task<QStringList> PosRepository::recentSaleIdsAwaitingFiscal()
{
    return m_database.run([](SQLite::Database &db) {
        // NULL needs its own test, since in SQL an equals comparison never matches it.
        SQLite::Statement st(db,
            "SELECT id FROM sales "
            "WHERE fiscal_status IS NULL OR fiscal_status = ? "
            "ORDER BY completed_at DESC LIMIT 10");
        sqlvalue::bind(st, 1, FiscalStatus::pending);
        QStringList ids;
        while (st.executeStep())
            ids << sqlvalue::read<QString>(st.getColumn(0));
        return ids;
    });
}

QCoro::Task<> PosRepository::updateSaleFiscal(UpdateSaleFiscalInput in)
{
    return m_database.run([in = std::move(in)](SQLite::Database &db) {
        // Slots left empty in the input keep their stored values; with all three empty no
        // statement runs. An unknown sale id changes no row and raises no error.
        updateRows(db,
            PartialSale{.fiscalNumber = in.fiscalNumber,
                .fiscalQrUrl = in.qrUrl,
                .fiscalStatus = in.status},
            "id = ?", in.saleId);
    });
}
