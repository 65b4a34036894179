#pragma once

#include <QWidget>

class TMainForm;

// The file selection window ("ファイルの設定"); nothing in the program opens it.
class TfrmProject : public QWidget {
    Q_OBJECT
public:
    explicit TfrmProject(TMainForm& main, QWidget* parent = nullptr);

private:
    TMainForm& m_main;
};
