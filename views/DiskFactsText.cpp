#include "views/DiskFactsText.h"

#include "scan/FileNameCodec.h"

#include <QLocale>

namespace DiskFactsText {

namespace {

QString unknown() {
    return QString::fromUtf8(Unknown);
}

QString orUnknown(const QString& s) {
    return s.isEmpty() ? unknown() : s;
}

QString labelText(const DiskFacts& f) {
    if (!f.label)
        return unknown();
    return f.label->isEmpty() ? QStringLiteral("なし") : *f.label;
}

QString uuidText(const DiskFacts& f) {
    return f.hasUuid() ? f.uuid : unknown();
}

QString bytes(qint64 n) {
    return n < 0 ? unknown() : QLocale::system().formattedDataSize(n);
}

QString connection(const DiskFacts& f, const QString& mountedRoot) {
    if (!mountedRoot.isEmpty())
        return QStringLiteral("接続中（%1）").arg(displayFileName(mountedRoot));
    return f.identifiable() ? QStringLiteral("未接続") : QStringLiteral("接続は不明");
}

} // namespace

QString partialNote(const DiskFacts& f) {
    const QString why =
        f.outcome == QLatin1String(DiskFacts::Cancelled) ? QStringLiteral("キャンセル")
        : f.outcome == QLatin1String(DiskFacts::Failed)  ? QStringLiteral("エラー")
        : f.outcome == QLatin1String(DiskFacts::Running) ? QStringLiteral("終わっていません")
                                                         : QStringLiteral("以前の登録が途中まで");
    return QStringLiteral("登録は途中まで（%1）").arg(why);
}

QString summary(const std::optional<DiskFacts>& facts, const QString& mountedRoot) {
    if (!facts)
        return QStringLiteral("ディスク情報: ") + unknown();
    QString line =
        QStringLiteral("ラベル %1、%2").arg(labelText(*facts), connection(*facts, mountedRoot));
    if (facts->isPartial())
        line += QStringLiteral("、") + partialNote(*facts);
    return line;
}

QString details(const std::optional<DiskFacts>& facts, const QString& mountedRoot) {
    if (!facts)
        return QStringLiteral("ディスク情報: %1（この機能より前に登録されたディスク）")
            .arg(unknown());
    const DiskFacts& f = *facts;
    const QLocale locale = QLocale::system();
    QStringList lines{
        QStringLiteral("ラベル: ") + labelText(f),
        QStringLiteral("UUID: ") + uuidText(f),
    };
    if (!f.hasUuid() && !f.uuid.isEmpty())
        lines.append(QStringLiteral("ファイルシステムID: ") + f.uuid);
    lines << QStringLiteral("ファイルシステム: ") + orUnknown(f.fsType)
          << QStringLiteral("容量: %1（空き %2）").arg(bytes(f.capacity), bytes(f.free))
          << QStringLiteral("登録元: %1（%2）")
                 .arg(orUnknown(displayFileName(f.scanRoot)), orUnknown(f.scanMode))
          << QStringLiteral("フィルター: ") + orUnknown(f.filter)
          << QStringLiteral("登録日時: ") + orUnknown(f.registeredAt);
    if (f.updatedAt != f.registeredAt)
        lines << QStringLiteral("最後の登録: ") + orUnknown(f.updatedAt);
    lines << QStringLiteral("ファイル数: %1（合計 %2）")
                 .arg(f.files < 0 ? unknown() : locale.toString(f.files), bytes(f.totalSize))
          << QStringLiteral("登録: ") + (f.isPartial() ? partialNote(f) : QStringLiteral("完了"))
          << QStringLiteral("接続: ") + connection(f, mountedRoot)
          << QStringLiteral("登録したバージョン: ") + orUnknown(f.version);
    return lines.join(u'\n');
}

QString connectRequest(const DiskFacts& f) {
    return QStringLiteral("ディスク「%1」（ラベル %2、UUID %3）を接続してください。")
        .arg(f.disk, labelText(f), uuidText(f));
}

} // namespace DiskFactsText
