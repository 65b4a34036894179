/*
 * Turns an optional DiskFacts record into translated text for the user: a one-line summary, a
 * block of details, a note on a partial registration and a request to connect the disk. Private
 * helpers map each missing value to the translated "不明": an absent label, a UUID that fails
 * hasUuid, negative sizes or counts, and empty strings. The connection text prefers a non-empty
 * mountedRoot, and otherwise depends on whether the facts are identifiable. Every string uses the
 * "DiskFactsText" translation context, the same context the header's Unknown is marked under.
 */
#include "views/DiskFactsText.h"

#include "scan/FileNameCodec.h"

#include <QCoreApplication>
#include <QLocale>

namespace DiskFactsText {

namespace {

QString unknown() {
    // Unknown is only marked for translation in the header; the lookup happens here at run time,
    // under the same context.
    return QCoreApplication::translate("DiskFactsText", Unknown);
}

QString orUnknown(const QString& s) {
    return s.isEmpty() ? unknown() : s;
}

QString labelText(const DiskFacts& f) {
    // An absent label is unknown, while a label that is present but empty is known to be none
    // ("なし").
    if (!f.label)
        return unknown();
    return f.label->isEmpty() ? QCoreApplication::translate("DiskFactsText", "なし") : *f.label;
}

QString uuidText(const DiskFacts& f) {
    // A non-empty uuid that fails hasUuid shows here as unknown; details lists it separately as a
    // file-system ID.
    return f.hasUuid() ? f.uuid : unknown();
}

QString bytes(qint64 n) {
    // Negative means unknown; otherwise the system locale formats the size, e.g. 1500000 gives
    // "1.43 MiB" in the C locale.
    return n < 0 ? unknown() : QLocale::system().formattedDataSize(n);
}

QString connection(const DiskFacts& f, const QString& mountedRoot) {
    // A mounted root wins over everything else and is shown through displayFileName.
    if (!mountedRoot.isEmpty())
        return QCoreApplication::translate("DiskFactsText", "接続中（%1）")
            .arg(displayFileName(mountedRoot));
    // With no mount, identifiable facts read as not connected; facts that cannot be identified
    // leave the connection unknown.
    return f.identifiable() ? QCoreApplication::translate("DiskFactsText", "未接続")
                            : QCoreApplication::translate("DiskFactsText", "接続は不明");
}

} // namespace

QString partialNote(const DiskFacts& f) {
    // Outcomes are checked in the order Cancelled, Failed, Running; any other value falls through
    // to the text for an earlier registration left partway.
    const QString why = f.outcome == QLatin1String(DiskFacts::Cancelled)
                            ? QCoreApplication::translate("DiskFactsText", "キャンセル")
                        : f.outcome == QLatin1String(DiskFacts::Failed)
                            ? QCoreApplication::translate("DiskFactsText", "エラー")
                        : f.outcome == QLatin1String(DiskFacts::Running)
                            ? QCoreApplication::translate("DiskFactsText", "終わっていません")
                            : QCoreApplication::translate("DiskFactsText", "以前の登録が途中まで");
    return QCoreApplication::translate("DiskFactsText", "登録は途中まで（%1）").arg(why);
}

QString summary(const std::optional<DiskFacts>& facts, const QString& mountedRoot) {
    // Without facts, the summary is just "ディスク情報: 不明".
    if (!facts)
        return QCoreApplication::translate("DiskFactsText", "ディスク情報: ") + unknown();
    QString line = QCoreApplication::translate("DiskFactsText", "ラベル %1、%2")
                       .arg(labelText(*facts), connection(*facts, mountedRoot));
    // The partial note is appended after a Japanese comma, and only when isPartial holds.
    if (facts->isPartial())
        //: Before the note on a partial registration.
        line += QCoreApplication::translate("DiskFactsText", "、") + partialNote(*facts);
    return line;
}

QString details(const std::optional<DiskFacts>& facts, const QString& mountedRoot) {
    if (!facts)
        return QCoreApplication::translate("DiskFactsText",
                                           "ディスク情報: %1（この機能より前に登録されたディスク）")
            .arg(unknown());
    const DiskFacts& f = *facts;
    const QLocale locale = QLocale::system();
    QStringList lines{
        QCoreApplication::translate("DiskFactsText", "ラベル: ") + labelText(f),
        QStringLiteral("UUID: ") + uuidText(f),
    };
    // This line appears only when the uuid is non-empty yet not a UUID, so the raw value is not
    // lost.
    if (!f.hasUuid() && !f.uuid.isEmpty())
        lines.append(QCoreApplication::translate("DiskFactsText", "ファイルシステムID: ") + f.uuid);
    lines << QCoreApplication::translate("DiskFactsText", "ファイルシステム: ") +
                 orUnknown(f.fsType)
          << QCoreApplication::translate("DiskFactsText", "容量: %1（空き %2）")
                 .arg(bytes(f.capacity), bytes(f.free))
          << QCoreApplication::translate("DiskFactsText", "登録元: %1（%2）")
                 .arg(orUnknown(displayFileName(f.scanRoot)), orUnknown(f.scanMode))
          << QCoreApplication::translate("DiskFactsText", "フィルター: ") + orUnknown(f.filter)
          << QCoreApplication::translate("DiskFactsText", "登録日時: ") + orUnknown(f.registeredAt);
    // The last-registration line is skipped when both timestamps match, which includes both being
    // empty.
    if (f.updatedAt != f.registeredAt)
        lines << QCoreApplication::translate("DiskFactsText", "最後の登録: ") +
                     orUnknown(f.updatedAt);
    lines << QCoreApplication::translate("DiskFactsText", "ファイル数: %1（合計 %2）")
                 .arg(f.files < 0 ? unknown() : locale.toString(f.files), bytes(f.totalSize))
          << QCoreApplication::translate("DiskFactsText", "登録: ") +
                 (f.isPartial() ? partialNote(f)
                                : QCoreApplication::translate("DiskFactsText", "完了"))
          << QCoreApplication::translate("DiskFactsText", "接続: ") + connection(f, mountedRoot)
          << QCoreApplication::translate("DiskFactsText", "登録したバージョン: ") +
                 orUnknown(f.version);
    // Lines are joined with '\n' and the text has no trailing newline.
    return lines.join(u'\n');
}

QString connectRequest(const DiskFacts& f) {
    return QCoreApplication::translate("DiskFactsText",
                                       "ディスク「%1」（ラベル %2、UUID %3）を接続してください。")
        .arg(f.disk, labelText(f), uuidText(f));
}

} // namespace DiskFactsText
