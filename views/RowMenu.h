#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class ErrorDisplay;
class QMenu;
class QTableView;
class QWidget;

// The context menu of a grid's rows. It opens on a right click (on the row
// clicked, which becomes current) and on the menu key or Shift+F10 (on the
// current row). Where the rows are files it offers to open the file and its
// folder, as the page's double-click does; every page offers to copy what
// identifies its row. The menu is built in one place, fill().
class RowMenu : public QObject {
    Q_OBJECT
public:
    // What opening a row means on the grid's page; without them, or on a
    // table whose rows are no files (folders, models), the menu only copies.
    struct Openers {
        std::function<void(int row)> openFile;
        std::function<void(int row)> openFolder;
    };

    // A child of the grid; follows whatever data source the grid shows.
    // With an exporter, every page's menu also writes its rows to CSV.
    explicit RowMenu(QTableView* grid, Openers openers = {}, ErrorDisplay* exporter = nullptr);

    static constexpr auto OpenText = QT_TRANSLATE_NOOP("RowMenu", "開く");
    static constexpr auto OpenFolderText = QT_TRANSLATE_NOOP("RowMenu", "フォルダーを開く");
    static constexpr auto CopyPathText = QT_TRANSLATE_NOOP("RowMenu", "パスをコピー");
    static constexpr auto CopyFileNameText = QT_TRANSLATE_NOOP("RowMenu", "ファイル名をコピー");
    static constexpr auto CopyModelNameText = QT_TRANSLATE_NOOP("RowMenu", "モデル名をコピー");
    static constexpr auto ExportText = QT_TRANSLATE_NOOP("RowMenu", "表示中の行をCSVに書き出す...");

    // The actions for `row` of the grid, added to menu.
    void fill(QMenu& menu, int row) const;
    // Shows the menu of `row` at pos (grid viewport coordinates); it closes
    // and goes away by itself.
    void popup(int row, const QPoint& pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void popupAtCurrent();
    // The text of `field` in `row`, as the grid shows stored names.
    [[nodiscard]] QString cellText(int row, const QString& field) const;

    QTableView* m_grid;
    Openers m_openers;
    ErrorDisplay* m_exporter;
};
