#include "views/DBNavigator.h"

#include "db/TableDataset.h"
#include "db/TableModel.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QTableView>
#include <QToolButton>

namespace {

struct ButtonText {
    const char* glyph;
    const char* name; // accessible name and tool tip
};

constexpr ButtonText Texts[DBNavigator::ButtonCount] = {
    {"|◀", "先頭"},      {"◀", "前へ"},   {"▶", "次へ"}, {"▶|", "最後"},
    {"+", "挿入"},       {"−", "削除"},   {"▲", "編集"}, {"✓", "保存"},
    {"✕", "キャンセル"}, {"↻", "再表示"}, {"検索", "検索"},
};

constexpr const char* ObjectNames[DBNavigator::ButtonCount] = {
    "nbFirst", "nbPrior", "nbNext",   "nbLast",    "nbInsert", "nbDelete",
    "nbEdit",  "nbPost",  "nbCancel", "nbRefresh", "nbSearch"};

} // namespace

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    for (int i = 0; i < ButtonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(ObjectNames[i]));
        b->setText(QString::fromUtf8(Texts[i].glyph));
        b->setToolTip(QString::fromUtf8(Texts[i].name));
        b->setAccessibleName(QString::fromUtf8(Texts[i].name));
        b->setMinimumSize(32, 28);
        connect(b, &QToolButton::clicked, this, [this, i] { click(static_cast<Button>(i)); });
        layout->addWidget(b);
        m_buttons[i] = b;
    }
    layout->addStretch(1);
    setFixedHeight(36);
    updateButtons();
}

void DBNavigator::setDataSource(TableModel* source) {
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = source;
    if (source != nullptr) {
        m_connections.append(
            connect(source, &QAbstractItemModel::modelReset, this, &DBNavigator::updateButtons));
        m_connections.append(
            connect(source, &QAbstractItemModel::rowsInserted, this, &DBNavigator::updateButtons));
        m_connections.append(
            connect(source, &QAbstractItemModel::rowsRemoved, this, &DBNavigator::updateButtons));
    }
    updateButtons();
}

void DBNavigator::setGrid(QTableView* grid) {
    m_grid = grid;
}

void DBNavigator::updateButtons() {
    TableDataset* ds = m_source != nullptr ? m_source->dataset() : nullptr;
    const bool open = ds != nullptr && ds->isOpen();
    const bool rows = open && ds->recordCount() > 0;
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i]->setEnabled(open);
    for (Button b : {First, Prior, Next, Last, Delete, Edit})
        m_buttons[b]->setEnabled(rows);
}

void DBNavigator::syncDatasetFromGrid() {
    TableDataset* ds = m_source != nullptr ? m_source->dataset() : nullptr;
    if (ds == nullptr || m_grid == nullptr || m_grid->model() != m_source)
        return;
    const QModelIndex current = m_grid->currentIndex();
    if (current.isValid() && current.row() != ds->currentRow())
        ds->setCurrentRow(current.row());
}

void DBNavigator::syncGridFromDataset() {
    TableDataset* ds = m_source != nullptr ? m_source->dataset() : nullptr;
    if (ds == nullptr || m_grid == nullptr || m_grid->model() != m_source || ds->currentRow() < 0)
        return;
    const int column = std::max(0, m_grid->currentIndex().column());
    const QModelIndex target = m_source->index(ds->currentRow(), column);
    m_grid->setCurrentIndex(target);
    m_grid->scrollTo(target);
}

void DBNavigator::click(Button b) {
    TableDataset* ds = m_source != nullptr ? m_source->dataset() : nullptr;
    if (ds == nullptr || !ds->isOpen())
        return;
    syncDatasetFromGrid();
    switch (b) {
    case First:
        ds->first();
        break;
    case Prior:
        ds->prior();
        break;
    case Next:
        ds->next();
        break;
    case Last:
        ds->last();
        break;
    case Insert: {
        // A new empty record at the end, numbered after the last ID.
        qint64 id = 0;
        const int idField = ds->fieldIndex(QStringLiteral("ID"));
        const int rows = ds->recordCount();
        if (idField >= 0 && rows > 0 && ds->sortById()) {
            id = ds->valueAt(rows - 1, idField).toLongLong() + 1;
        } else {
            for (int r = 0; idField >= 0 && r < rows; ++r)
                id = std::max(id, ds->valueAt(r, idField).toLongLong() + 1);
        }
        ds->append();
        if (idField >= 0)
            ds->setFieldValue(QStringLiteral("ID"), id);
        ds->post();
        ds->last();
        break;
    }
    case Delete:
        if (ds->currentRow() < 0)
            return;
        if (m_confirmDelete && QMessageBox::question(this, QStringLiteral("Tobrel"),
                                                     QStringLiteral("レコードを削除しますか?"),
                                                     QMessageBox::Ok | QMessageBox::Cancel,
                                                     QMessageBox::Cancel) != QMessageBox::Ok)
            return;
        ds->deleteCurrent();
        break;
    case Edit:
        if (m_grid != nullptr && m_grid->editTriggers() != QAbstractItemView::NoEditTriggers)
            m_grid->edit(m_grid->currentIndex());
        else
            ds->edit();
        break;
    case Post:
        ds->post();
        break;
    case Cancel:
        ds->cancel();
        break;
    case Refresh:
        ds->refresh();
        break;
    case Search:
        search();
        break;
    }
    syncGridFromDataset();
    updateButtons();
}

void DBNavigator::search() {
    TableDataset* ds = m_source->dataset();
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, QStringLiteral("検索"), QStringLiteral("検索する文字列:"),
                              QLineEdit::Normal, QString(), &ok);
    if (!ok || text.isEmpty())
        return;
    // From the row after the current one, wrapping once round.
    const int rows = ds->recordCount();
    const int fields = ds->fieldCount();
    for (int step = 1; step <= rows; ++step) {
        const int r = (ds->currentRow() + step) % rows;
        for (int f = 0; f < fields; ++f) {
            if (ds->valueAt(r, f).toString().contains(text, Qt::CaseInsensitive)) {
                ds->setCurrentRow(r);
                return;
            }
        }
    }
    QMessageBox::information(this, QStringLiteral("Tobrel"),
                             QStringLiteral("\"%1\" は見つかりません。").arg(text));
}
