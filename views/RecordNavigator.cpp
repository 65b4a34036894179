/*
 * Builds a row of tool buttons, one per RecordNavigator::Button, and turns each click into
 * clicked(Button); it performs no dataset action itself. The widget does not watch the dataset, so
 * its owner calls updateButtons whenever the position or state changes.
 */
#include "views/RecordNavigator.h"

#include "db/TableDataset.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {

struct ButtonFace {
    const char* objectName;
    const char* glyph; // what the picture shows
    const char* name;  // what it is called (tooltip and accessible name)
};

// Glyphs drawn as text so that they scale with the font and need no images.
constexpr ButtonFace Faces[RecordNavigator::ButtonCount] = {
    {"nbFirst", "|◀", "First"},    {"nbPrior", "◀", "Prior"},    {"nbNext", "▶", "Next"},
    {"nbLast", "▶|", "Last"},      {"nbInsert", "+", "Insert"},  {"nbDelete", "−", "Delete"},
    {"nbEdit", "▲", "Edit"},       {"nbPost", "✓", "Post"},      {"nbCancel", "✕", "Cancel"},
    {"nbRefresh", "↻", "Refresh"}, {"nbSearch", "検", "Search"},
};

} // namespace

RecordNavigator::RecordNavigator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DBNavigator1"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(2);
    for (int i = 0; i < ButtonCount; ++i) {
        const ButtonFace& f = Faces[i];
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(f.objectName));
        b->setText(QString::fromUtf8(f.glyph));
        b->setToolTip(QString::fromUtf8(f.name));
        b->setAccessibleName(QString::fromUtf8(f.name));
        b->setMinimumSize(36, 26);
        b->setAutoRaise(false);
        const auto which = static_cast<Button>(i);
        connect(b, &QToolButton::clicked, this, [this, which] { Q_EMIT clicked(which); });
        layout->addWidget(b);
        m_buttons.at(static_cast<size_t>(i)) = b;
    }
    layout->addStretch(1);
    // With no dataset every button starts disabled.
    updateButtons(nullptr);
}

void RecordNavigator::updateButtons(const TableDataset* dataset) {
    const bool open = dataset != nullptr && dataset->isOpen();
    const bool editing = open && (dataset->state() == TableDataset::State::Edit ||
                                  dataset->state() == TableDataset::State::Insert);
    const int count = open ? dataset->recordCount() : 0;
    const int row = open ? dataset->currentRow() : -1;
    const bool browsing = open && !editing;
    // Moving while editing posts first, as grids do.
    const bool notFirst = open && row > 0;
    // Example: five records with row 4 current gives notFirst true and notLast false, because 4 <
    // 4 fails; with no records count - 1 is -1, so notLast is false for any row.
    const bool notLast = open && row >= 0 && row < count - 1;
    m_buttons[First]->setEnabled(notFirst);
    m_buttons[Prior]->setEnabled(notFirst);
    m_buttons[Next]->setEnabled(notLast);
    m_buttons[Last]->setEnabled(notLast);
    m_buttons[Insert]->setEnabled(browsing);
    // Delete and Edit need a current record; Insert does not, so an empty table can still get its
    // first record.
    m_buttons[Delete]->setEnabled(browsing && row >= 0);
    m_buttons[Edit]->setEnabled(browsing && row >= 0);
    m_buttons[Post]->setEnabled(editing);
    m_buttons[Cancel]->setEnabled(editing);
    m_buttons[Refresh]->setEnabled(browsing);
    // Search needs at least one record.
    m_buttons[Search]->setEnabled(browsing && count > 0);
}
