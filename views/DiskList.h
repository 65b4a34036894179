#pragma once

#include <QComboBox>
#include <QStringList>

// The disk lists of the tool windows: every change selects the first entry.
namespace DiskList {

// Replaces the list.
void setTableList(QComboBox* combo, const QStringList& list);
// Replaces the list with the names read again from the catalogue: the entry
// chosen stays chosen while it is listed (else the first is), and text
// typed into an editable list stays as typed.
void refresh(QComboBox* combo, const QStringList& list);
// Appends a name unless an entry equals it exactly.
void setTableName(QComboBox* combo, const QString& name);
// Replaces the list with the disk tables among the names.
void setHDDName(QComboBox* combo, const QStringList& list);
// The chosen entry; empty when nothing is selected or the typed text names no entry.
[[nodiscard]] QString selected(const QComboBox* combo);
// The entries in order.
[[nodiscard]] QStringList entries(const QComboBox* combo);

} // namespace DiskList
