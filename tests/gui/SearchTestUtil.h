#pragma once

// Shared by the search and table window tests: catalogues made before the
// program starts, and picking a disk list entry as a user does.

#include "GuiTestUtil.h"

#include "db/Catalog.h"
#include "db/Identifier.h"
#include "ops/TableCreator.h"

#include <QAbstractItemView>
#include <QComboBox>

// Disk tables written into the catalogue before start-up; paths give
// the rows (IDs 0, 1, 2 ...).
inline void writeDisks(const QString& file, const QList<std::pair<QString, QStringList>>& disks) {
    Catalog c;
    QVERIFY(c.open(file) != Catalog::OpenResult::Failed);
    for (const auto& [name, paths] : disks) {
        c.exec(TableCreator::createStatementFor(c, name, TableCreator::diskColumnLines()));
        for (int i = 0; i < paths.size(); ++i) {
            const QString& p = paths.at(i);
            c.exec(
                QStringLiteral("INSERT INTO %1 VALUES (?,?,?,?,?,?,?)").arg(quotedIdentifier(name)),
                {i, name, QStringLiteral("/media/user/") + name + u'/', p,
                 p.mid(p.lastIndexOf(u'/') + 1), QStringLiteral("10"), QStringLiteral(".txt")});
        }
    }
    c.disconnect();
}

// Opens the list and clicks the entry, as a user picks one (even the one
// already shown). A disk list is read again as it opens.
inline void pickEntry(QComboBox* combo, const QString& text) {
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QTRY_VERIFY(view->isVisible());
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    QVERIFY2(index >= 0, qPrintable(text));
    const QRect rect = view->visualRect(view->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(combo->currentIndex(), index);
}

inline QStringList comboEntries(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out.append(combo->itemText(i));
    return out;
}
