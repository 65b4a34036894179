/*
 * Keeps QComboBox disk lists in order. Each change runs under a QSignalBlocker, so clearing,
 * adding and selecting emit no change signals. selected() is the only reading path that treats
 * edited text as choosing nothing, and refresh uses it to carry the choice across a reload.
 */
#include "views/DiskList.h"

#include "db/TableKinds.h"

namespace DiskList {

namespace {
void selectFirst(QComboBox* combo) {
    // The first entry is chosen when there is one; an empty list gets -1, meaning no selection.
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}
} // namespace

void setTableList(QComboBox* combo, const QStringList& list) {
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(list);
    selectFirst(combo);
}

void refresh(QComboBox* combo, const QStringList& list) {
    // An unchanged list returns early, so the selection and any typed text stay exactly as they
    // are.
    if (entries(combo) == list)
        return;
    const QSignalBlocker block(combo);
    // The choice and typed text are read before clear(), which discards both.
    const QString chosen = selected(combo);
    const QString typed = combo->currentText();
    combo->clear();
    combo->addItems(list);
    // Example: with "B" chosen and the new list A, B, index 1 is kept; if B is gone, the first
    // entry is chosen.
    const int at = chosen.isEmpty() ? -1 : int(list.indexOf(chosen));
    if (at >= 0)
        combo->setCurrentIndex(at);
    else
        selectFirst(combo);
    // Only when nothing was chosen is the typed text restored, since the selection has just
    // overwritten the edit text.
    if (combo->isEditable() && chosen.isEmpty())
        combo->setEditText(typed);
}

void setTableName(QComboBox* combo, const QString& name) {
    const QSignalBlocker block(combo);
    // Matching is exact and case-sensitive, so "disk1" and "Disk1" are both kept.
    if (combo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        combo->addItem(name);
    selectFirst(combo);
}

void setHDDName(QComboBox* combo, const QStringList& list) {
    // diskTableNames picks the disk tables out of the names before the list is replaced.
    setTableList(combo, diskTableNames(list));
}

QString selected(const QComboBox* combo) {
    if (combo->currentIndex() < 0)
        return {};
    const QString item = combo->itemText(combo->currentIndex());
    // In an editable list, text typed over the entry chooses nothing.
    if (combo->isEditable() && combo->currentText() != item)
        return {};
    return item;
}

QStringList entries(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out.append(combo->itemText(i));
    return out;
}

} // namespace DiskList
