#pragma once

#include <QCoreApplication>
#include <QString>

class Catalog;
class OperationHost;

// The checks on a disk's name made at START, before anything is scanned: a
// name the registration could not take as a table name, or one that another
// kind of table would share (its name holds "Folders", "Model" or
// "AllHDDSearch", in any letter case, as the catalogue compares names), is
// refused with the reason; a new registration over an existing disk asks
// first.
class DiskNameCheck {
    Q_DECLARE_TR_FUNCTIONS(DiskNameCheck)

public:
    DiskNameCheck(Catalog& catalog, OperationHost& host) : m_catalog(catalog), m_host(host) {}

    // What is wrong with the name, as the user is told; empty when a
    // registration can take it.
    [[nodiscard]] static QString problem(const QString& name);
    // The first marker word of another kind of table in the name, letter
    // case ignored; empty when there is none.
    [[nodiscard]] static QString markerWordIn(const QString& name);

    // Refuses a name with its reason, or asks before a new registration
    // replaces an existing disk. True when the scan may go on; `replaceAgreed`
    // then tells whether a new registration may replace a table of that name
    // without asking again (the user agreed, or there was none).
    [[nodiscard]] bool accept(const QString& name, bool append, bool& replaceAgreed);
    // The stored name of the table accept() found and the user agreed to
    // replace; empty when there was none (see Registration::setReplaceable).
    [[nodiscard]] QString agreedTable() const { return m_agreed; }

    // The stored name of the table a new registration under `name` would
    // replace; empty when there is none.
    [[nodiscard]] QString existingTable(const QString& name);
    // Asks whether the disk may be replaced; いいえ is the default.
    [[nodiscard]] bool confirmReplace(const QString& existing);

    // A server cuts table names beyond 63 bytes of UTF-8; a disk's name
    // leaves room for its folder table's "Folders".
    static constexpr int MaxServerNameBytes = 63 - 7;

    static constexpr auto ReplaceQuestion =
        QT_TRANSLATE_NOOP("DiskNameCheck", "「%1」は既に登録されています。置き換えますか？");

private:
    Catalog& m_catalog;
    OperationHost& m_host;
    QString m_agreed;
};
