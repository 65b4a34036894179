#pragma once

#include <QCoreApplication>
#include <QString>

#include <functional>

class Catalog;
class OperationHost;

// Dropping a disk table at the user's request.
class DiskTables {
    Q_DECLARE_TR_FUNCTIONS(DiskTables)

public:
    enum class DropResult {
        Dropped,   // the table is gone
        Missing,   // it was not in the catalogue (dropped elsewhere); the user was told
        Cancelled, // the user said Cancel: nothing changed
        Failed,    // the drop failed and was rolled back; the user was warned
    };

    DiskTables(Catalog& catalog, OperationHost& host) : m_catalog(catalog), m_host(host) {}

    // Asks "…を削除します。よろしいですか？" and drops the table in a transaction.
    // `beforeDrop` runs once the table is known to be going (or gone), so the
    // caller can let go of datasets reading it.
    [[nodiscard]] DropResult drop(const QString& HDD, const std::function<void()>& beforeDrop = {});

    static constexpr auto ConfirmText =
        QT_TRANSLATE_NOOP("DiskTables", "を削除します。よろしいですか？");
    static constexpr auto MissingText =
        QT_TRANSLATE_NOOP("DiskTables", " は、テーブルリストにありません。");
    static constexpr auto FailureText =
        QT_TRANSLATE_NOOP("DiskTables", "テーブルの削除に失敗しました．");

private:
    Catalog& m_catalog;
    OperationHost& m_host;
};
