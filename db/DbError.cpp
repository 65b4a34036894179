#include "db/DbError.h"

#include <sqlite3.h>

namespace {

// What the user is told for each kind of engine failure. The engine's own
// text follows, so that a report can still be matched to its cause.
QString meaning(int primary, const QString& engineText) {
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("カタログが他のプログラムに使われているため、今は読み書きできません。"
                              "そのプログラムを終えるか、少し待ってからもう一度操作してください。");
    case SQLITE_READONLY:
        return QStringLiteral("カタログに書き込めません（読み取り専用です）。"
                              "カタログのファイルとそのフォルダーに書き込めるか確かめてください。");
    case SQLITE_FULL:
        return QStringLiteral("ディスクの空きが足りないため、カタログに書き込めません。"
                              "空きを作ってから、もう一度操作してください。");
    case SQLITE_IOERR:
        return QStringLiteral("カタログのファイルを読み書きできませんでした（入出力エラー）。"
                              "ディスクの接続と状態を確かめてから、もう一度操作してください。");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("カタログのファイルが壊れているか、データベースではありません。"
                              "控えがあれば、それと入れ替えてください。");
    case SQLITE_CANTOPEN:
        return QStringLiteral("カタログのファイルを開けません。"
                              "ファイルとフォルダーがあり、読み書きできるか確かめてください。");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("カタログへのこの操作は許可されていません。");
    case SQLITE_NOMEM:
        return QStringLiteral("メモリが足りません。"
                              "他のプログラムを終えてから、もう一度操作してください。");
    case SQLITE_TOOBIG:
        return QStringLiteral("扱うデータが大きすぎます。");
    case SQLITE_CONSTRAINT:
        return QStringLiteral(
            "同じIDのレコードが既にあるなど、表の決まりに合わないため書き込めません。");
    case SQLITE_INTERRUPT:
        return QStringLiteral("データベースの処理が中断されました。");
    case SQLITE_SCHEMA:
        return QStringLiteral("カタログの表が他のプログラムに変えられました。"
                              "もう一度操作してください。");
    case SQLITE_ERROR:
        // The generic code: the text tells the cases apart.
        if (engineText.contains(QLatin1String("pattern too complex")))
            return QStringLiteral(
                "検索キーワードが長すぎます。短くしてから、もう一度検索してください。");
        if (engineText.startsWith(QLatin1String("no such table")))
            return QStringLiteral("表が見つかりません。");
        if (engineText.startsWith(QLatin1String("no such column")))
            return QStringLiteral("表に必要な列がありません。");
        return QStringLiteral("データベースの操作に失敗しました。");
    default:
        return QStringLiteral("データベースでエラーが発生しました。");
    }
}

} // namespace

QString DbError::explain(int code, const QString& engineText) {
    const QString head = meaning(code & 0xff, engineText);
    return engineText.isEmpty() ? head : head + QStringLiteral("\n（") + engineText + u'）';
}

DbError DbError::fromSqlite(int code, const QString& engineText) {
    return DbError(explain(code, engineText), code);
}

DbError DbError::fromSqlite(sqlite3* db) {
    if (db == nullptr)
        return fromSqlite(SQLITE_NOMEM, QString());
    return fromSqlite(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

bool DbError::isBusy() const {
    const int primary = m_code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

QString currentExceptionText() {
    try {
        throw;
    } catch (const DbError& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("予期しないエラーが発生しました。");
    }
}
