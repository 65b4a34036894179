#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

struct sqlite3;

// A failure of the data layer; the text is what the user is shown.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& text, int code = 0)
        : std::runtime_error(text.toStdString()), m_text(text), m_code(code) {}

    // The engine's last failure on a connection, told in Japanese: what
    // happened and what to do, followed by the engine's own text.
    [[nodiscard]] static DbError fromSqlite(sqlite3* db);
    [[nodiscard]] static DbError fromSqlite(int code, const QString& engineText);
    // The user's text for an engine failure (extended codes accepted).
    [[nodiscard]] static QString explain(int code, const QString& engineText);
    // A PostgreSQL failure: its five-character state and the server's text.
    // The code is the nearest SQLite one, so that isBusy() and the user's
    // texts hold on both engines.
    [[nodiscard]] static DbError fromPostgres(const QByteArray& sqlState,
                                              const QString& engineText);

    [[nodiscard]] const QString& text() const { return m_text; }
    // The engine's extended result code; 0 when the failure is not the engine's.
    [[nodiscard]] int code() const { return m_code; }
    // The engine's primary result code; 0 when the failure is not the engine's.
    [[nodiscard]] int sqliteCode() const { return m_code & 0xff; }
    // The catalogue was held locked by another connection until the wait ended.
    [[nodiscard]] bool isBusy() const;
    // PostgreSQL's state of the failure ("42P07" ...); empty otherwise.
    [[nodiscard]] const QByteArray& sqlState() const { return m_sqlState; }
    // The connection to the catalogue's server was lost.
    [[nodiscard]] bool isConnectionLost() const { return m_sqlState.startsWith("08"); }

private:
    QString m_text;
    int m_code = 0;
    QByteArray m_sqlState;
};

// The text of the exception being handled, as the error display shows it.
// Only for use inside a catch block: where a slot catches everything at its edge.
[[nodiscard]] QString currentExceptionText();
