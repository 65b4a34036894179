#pragma once

#include <QWidget>

#include <array>

class TableDataset;
class QToolButton;

// The record navigator under a grid: eleven buttons that work on a dataset.
// It only shows the buttons and their enabled state; the browser does the
// work, so that every action runs under the main window's error display.
class RecordNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button {
        First,
        Prior,
        Next,
        Last,
        Insert,
        Delete,
        Edit,
        Post,
        Cancel,
        Refresh,
        Search,
        ButtonCount
    };

    explicit RecordNavigator(QWidget* parent = nullptr);

    [[nodiscard]] QToolButton* button(Button b) const { return m_buttons.at(b); }
    // Enables the buttons that make sense for the dataset's position and state.
    void updateButtons(const TableDataset* dataset);

Q_SIGNALS:
    void clicked(RecordNavigator::Button button);

private:
    std::array<QToolButton*, ButtonCount> m_buttons{};
};
