/*
 * Turns engine failures into DbError values whose text the user is shown. Each text is a
 * translated explanation of the kind of failure, followed by the engine's own text in full-width
 * parentheses on a new line. SQLite codes reach meaning() through explain(). PostgreSQL states are
 * first mapped in fromPostgres to the nearest SQLite code, and only states that meaning() cannot
 * express get a head of their own. The code kept on the error lets isBusy() and sqliteCode()
 * answer alike for both engines, and currentExceptionText() gives the display text for whatever
 * exception a catch-all handler holds.
 */
#include "db/DbError.h"

#include <QCoreApplication>
#include <sqlite3.h>

namespace {

// What the user is told for each kind of engine failure. The engine's own
// text follows, so that a report can still be matched to its cause.
QString meaning(int primary, const QString& engineText) {
    // Only primary codes arrive here, because explain() masks the extended bits first:
    // SQLITE_BUSY_SNAPSHOT arrives as SQLITE_BUSY and SQLITE_IOERR_READ as SQLITE_IOERR.
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QCoreApplication::translate(
            "DbError", "カタログが他のプログラムに使われているため、今は読み書きできません。"
                       "そのプログラムを終えるか、少し待ってからもう一度操作してください。");
    case SQLITE_READONLY:
        return QCoreApplication::translate(
            "DbError", "カタログに書き込めません（読み取り専用です）。"
                       "カタログのファイルとそのフォルダーに書き込めるか確かめてください。");
    case SQLITE_FULL:
        return QCoreApplication::translate(
            "DbError", "ディスクの空きが足りないため、カタログに書き込めません。"
                       "空きを作ってから、もう一度操作してください。");
    case SQLITE_IOERR:
        return QCoreApplication::translate(
            "DbError", "カタログのファイルを読み書きできませんでした（入出力エラー）。"
                       "ディスクの接続と状態を確かめてから、もう一度操作してください。");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QCoreApplication::translate(
            "DbError", "カタログのファイルが壊れているか、データベースではありません。"
                       "控えがあれば、それと入れ替えてください。");
    case SQLITE_CANTOPEN:
        return QCoreApplication::translate(
            "DbError", "カタログのファイルを開けません。"
                       "ファイルとフォルダーがあり、読み書きできるか確かめてください。");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QCoreApplication::translate("DbError", "カタログへのこの操作は許可されていません。");
    case SQLITE_NOMEM:
        return QCoreApplication::translate(
            "DbError", "メモリが足りません。"
                       "他のプログラムを終えてから、もう一度操作してください。");
    case SQLITE_TOOBIG:
        return QCoreApplication::translate("DbError", "扱うデータが大きすぎます。");
    case SQLITE_CONSTRAINT:
        return QCoreApplication::translate(
            "DbError", "同じIDのレコードが既にあるなど、表の決まりに合わないため書き込めません。");
    case SQLITE_INTERRUPT:
        return QCoreApplication::translate("DbError", "データベースの処理が中断されました。");
    case SQLITE_SCHEMA:
        return QCoreApplication::translate("DbError",
                                           "カタログの表が他のプログラムに変えられました。"
                                           "もう一度操作してください。");
    // The engine reports an over-long LIKE or GLOB pattern under this generic code with the words
    // "pattern too complex", and that is checked anywhere in the text.
    case SQLITE_ERROR:
        // The generic code: the text tells the cases apart.
        if (engineText.contains(QLatin1String("pattern too complex")))
            return QCoreApplication::translate(
                "DbError", "検索キーワードが長すぎます。短くしてから、もう一度検索してください。");
        // The engine's text begins with the phrase and then names the table ("no such table: x"),
        // so only the start is compared.
        if (engineText.startsWith(QLatin1String("no such table")))
            return QCoreApplication::translate("DbError", "表が見つかりません。");
        if (engineText.startsWith(QLatin1String("no such column")))
            return QCoreApplication::translate("DbError", "表に必要な列がありません。");
        return QCoreApplication::translate("DbError", "データベースの操作に失敗しました。");
    // Any primary code not listed above gets this general message, and the engine's text still
    // follows it.
    default:
        return QCoreApplication::translate("DbError", "データベースでエラーが発生しました。");
    }
}

} // namespace

QString DbError::explain(int code, const QString& engineText) {
    // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff gives 10, which is SQLITE_IOERR.
    const QString head = meaning(code & 0xff, engineText);
    // With no engine text only the explanation is returned, so no empty parentheses are shown.
    return engineText.isEmpty() ? head : head + QStringLiteral("\n（") + engineText + u'）';
}

DbError DbError::fromSqlite(int code, const QString& engineText) {
    // The code is stored unmasked, so code() keeps the extended detail and sqliteCode() masks it
    // when asked.
    return DbError(explain(code, engineText), code);
}

DbError DbError::fromSqlite(sqlite3* db) {
    // The engine leaves the handle null when it could not even allocate the connection, so a null
    // handle is reported as out of memory, with no engine text.
    if (db == nullptr)
        return fromSqlite(SQLITE_NOMEM, QString());
    // The extended code is read rather than the primary one, so the stored code keeps the detail
    // and explain() still finds its meaning by masking.
    return fromSqlite(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

DbError DbError::fromPostgres(const QByteArray& sqlState, const QString& engineText) {
    const auto is = [&](const char* prefix) { return sqlState.startsWith(prefix); };
    // A state matched by none of the branches keeps SQLITE_ERROR and an empty head. explain() then
    // gives the generic message and the server's text.
    int code = SQLITE_ERROR;
    QString head;
    // An empty state is taken as a lost connection. fail() passes one when no result carries a
    // state and the connection is not marked bad.
    if (is("08") || sqlState.isEmpty()) {
        head = QCoreApplication::translate(
            "DbError", "カタログのサーバーとの接続が切れました。"
                       "ネットワークとサーバーを確かめてから、もう一度操作してください。");
        code = SQLITE_IOERR;
    } else if (is("28")) {
        head = QCoreApplication::translate(
            "DbError", "カタログのサーバーにログインできません。"
                       "利用者名とパスワード（~/.pgpass または PGPASSWORD）を確かめてください。");
        code = SQLITE_AUTH;
    } else if (is("40") || is("55P03")) {
        code = SQLITE_BUSY;
    } else if (is("23")) {
        code = SQLITE_CONSTRAINT;
    } else if (is("53")) {
        code = SQLITE_FULL;
    } else if (is("57014")) {
        code = SQLITE_INTERRUPT;
    } else if (is("57")) {
        head = QCoreApplication::translate(
            "DbError", "カタログのサーバーが処理を止めました（停止または再起動）。"
                       "サーバーを確かめてから、もう一度操作してください。");
        code = SQLITE_IOERR;
    } else if (is("42501")) {
        code = SQLITE_PERM;
    } else if (is("25006")) {
        code = SQLITE_READONLY;
    } else if (is("42P01")) {
        head = QCoreApplication::translate("DbError", "表が見つかりません。");
    } else if (is("42703")) {
        head = QCoreApplication::translate("DbError", "表に必要な列がありません。");
    } else if (is("42P07")) {
        head = QCoreApplication::translate("DbError", "同じ名前の表が既にあります。");
        code = SQLITE_CONSTRAINT;
    }
    // A head set above is used as it is. Otherwise explain() builds the text from the mapped code,
    // so a deadlock ("40P01") is shown with the same busy message as a locked SQLite file.
    const QString text = head.isEmpty() ? explain(code, engineText)
                         : engineText.isEmpty()
                             ? head
                             : head + QStringLiteral("\n（") + engineText + u'）';
    DbError error(text, code);
    // The state is kept so that isConnectionLost() and sqlState() can tell server failures apart
    // beyond what the mapped SQLite code says.
    error.m_sqlState = sqlState;
    return error;
}

bool DbError::isBusy() const {
    // The code is masked first, so extended codes such as SQLITE_BUSY_SNAPSHOT and the SQLITE_BUSY
    // that fromPostgres assigns both count as busy.
    const int primary = m_code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

QString currentExceptionText() {
    try {
        // The bare throw rethrows the exception being handled. With none active, the language
        // calls std::terminate.
        throw;
    } catch (const DbError& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QCoreApplication::translate("DbError", "予期しないエラーが発生しました。");
    }
}
