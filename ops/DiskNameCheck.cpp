/*
 * Checks a disk's name before a scan and reports through the host. problem() turns the identifier
 * check's fault into a message, naming each refused character, and then refuses names holding a
 * marker word. accept() adds a byte limit for server catalogues, looks for a table of the same
 * name, and asks before a new registration replaces it. It remembers the agreed table for
 * agreedTable().
 */
#include "ops/DiskNameCheck.h"

#include "db/Catalog.h"
#include "db/Identifier.h"
#include "ops/OperationHost.h"

#include <QStringList>

namespace {

// How a refused character is named to the user: blanks cannot be seen.
QString describe(const QString& c) {
    if (c == QStringLiteral(" "))
        return DiskNameCheck::tr("空白");
    if (c == QStringLiteral("\u3000"))
        return DiskNameCheck::tr("全角空白");
    if (c == QStringLiteral("\t"))
        return DiskNameCheck::tr("タブ");
    // A single control, format, space or lone surrogate character is shown by its code, padded to
    // four hex digits: 0x200B gives "U+200B" and 0x7 gives "U+0007". Anything else is quoted.
    const QChar first = c.at(0);
    if (c.size() == 1 &&
        (first.category() == QChar::Other_Control || first.category() == QChar::Other_Format ||
         first.isSpace() || first.isSurrogate())) {
        return DiskNameCheck::tr("見えない文字（U+%1）")
            .arg(QString::number(first.unicode(), 16).toUpper().rightJustified(4, u'0'));
    }
    return DiskNameCheck::tr("「%1」").arg(c);
}

// A valid high-low surrogate pair stays one item, so a character outside the BMP is named once; a
// lone surrogate is an item of its own.
QStringList characters(const QString& text) {
    QStringList out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        out.append(text.mid(i, pair ? 2 : 1));
        if (pair)
            ++i;
    }
    return out;
}

} // namespace

QString DiskNameCheck::markerWordIn(const QString& name) {
    // Words are tried in this order and the first hit wins, so a name holding both "AllHDDSearch"
    // and "Folders" reports "Folders".
    for (const char* word : {"Folders", "Model", "AllHDDSearch"}) {
        if (name.contains(QLatin1String(word), Qt::CaseInsensitive))
            return QString::fromLatin1(word);
    }
    return {};
}

QString DiskNameCheck::problem(const QString& name) {
    QString bad;
    // Identifier faults come first; marker words are checked only in an otherwise valid name.
    switch (identifierFault(name, &bad)) {
    case IdentifierFault::None:
        break;
    case IdentifierFault::Empty:
        return tr("HDDの名前を入力してください。");
    case IdentifierFault::BadCharacter: {
        QStringList named;
        for (const QString& c : characters(bad))
            named.append(describe(c));
        //: Separates the listed characters.
        return tr("HDDの名前に使えない文字があります：") + named.join(tr("、"));
    }
    case IdentifierFault::LeadingDigit:
        return tr("数字で始まる名前は使えません");
    case IdentifierFault::TooLong:
        // Length is counted in code points via toUcs4(), so a surrogate pair counts as one
        // character.
        return tr("HDDの名前が長すぎます：%1文字（%2文字まで）")
            .arg(name.toUcs4().size())
            .arg(MaxTableNameLength);
    case IdentifierFault::Keyword:
        return tr("SQLの予約語は使えません");
    case IdentifierFault::EngineReserved:
        return tr("「sqlite_」で始まる名前は使えません（データベースが使う名前です）");
    }
    const QString word = markerWordIn(name);
    if (word.isEmpty())
        return {};
    const QString kind = word == QLatin1String("Folders") ? tr("フォルダー分析の表")
                         : word == QLatin1String("Model") ? tr("機種の表")
                                                          : tr("全HDD検索の結果の表");
    return tr("「%1」を含む名前は使えません（大文字・小文字を問いません）："
              "%2の名前に使う語なので、HDDの表と区別できません")
        .arg(word, kind);
}

QString DiskNameCheck::existingTable(const QString& name) {
    for (const QString& table : m_catalog.tableNames()) {
        if (sameTableName(table, name))
            return table;
    }
    return {};
}

bool DiskNameCheck::confirmReplace(const QString& existing) {
    return m_host.question(tr(ReplaceQuestion).arg(existing));
}

bool DiskNameCheck::accept(const QString& name, bool append, bool& replaceAgreed) {
    // Both outputs are reset first, so any refusal leaves replaceAgreed false and agreedTable()
    // empty.
    replaceAgreed = false;
    m_agreed.clear();
    if (const QString why = problem(name); !why.isEmpty()) {
        m_host.warning(why);
        return false;
    }
    // For example, 19 kana at 3 bytes each are 57 bytes, more than the 56 allowed, and are refused
    // in a server catalogue only.
    if (const qsizetype bytes = name.toUtf8().size();
        m_catalog.isServer() && bytes > MaxServerNameBytes) {
        m_host.warning(tr("HDDの名前が長すぎます：%1バイト（サーバーのカタログでは、UTF-8で"
                          "%2バイトまで。漢字・かなは1文字3バイト）")
                           .arg(bytes)
                           .arg(MaxServerNameBytes));
        return false;
    }
    const QString existing = existingTable(name);
    if (existing.isEmpty()) {
        replaceAgreed = true;
        return true;
    }
    // Appending keeps the disk; should the box be unticked before 登録,
    // the question comes then.
    if (append)
        return true;
    if (!confirmReplace(existing))
        return false;
    replaceAgreed = true;
    m_agreed = existing;
    return true;
}
