#pragma once

#include <QSplashScreen>
#include <QString>

// The splash screen of start-up: the version, one list item saying what is
// being loaded, and a progress bar 0-100 shown as a percentage.
class TSplash : public QSplashScreen {
    Q_OBJECT
public:
    explicit TSplash(const QString& version);

    [[nodiscard]] QString versionText() const { return m_version; }
    [[nodiscard]] QString itemText() const { return m_item; }
    [[nodiscard]] int progress() const { return m_progress; }
    // Sets the bar and repaints once.
    void setProgress(int percent);

protected:
    void drawContents(QPainter* painter) override;

private:
    QString m_version;
    QString m_item;
    int m_progress = 0;
};
