#pragma once

// Shared by the window tests: start the main window on a temporary catalogue
// and answer message boxes as a user would.

#include "TempCatalog.h"

#include "app/Forms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sqlite3.h>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Answers every message box that opens: records its text and presses the
// button with the given role (OK by default).
class MessageBoxAnswerer : public QObject {
public:
    explicit MessageBoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok)
        : m_answer(answer) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, &MessageBoxAnswerer::poll);
        m_timer.start();
    }
    void setAnswer(QMessageBox::StandardButton answer) { m_answer = answer; }

    QStringList texts;
    // The text of each box's default button, as Enter would press it.
    QStringList defaults;
    // Runs when a box opens, before it is answered (with the box's text).
    std::function<void(const QString&)> onBox;

private:
    void poll() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box == nullptr || !box->isVisible() || m_seen.contains(box))
                continue;
            m_seen.append(box);
            texts.append(box->text());
            defaults.append(box->defaultButton() != nullptr ? box->defaultButton()->text()
                                                            : QString());
            if (onBox)
                onBox(box->text());
            QAbstractButton* b = box->button(m_answer);
            if (b == nullptr)
                b = box->button(QMessageBox::Ok);
            if (b != nullptr)
                b->click();
            else
                box->reject();
        }
        m_seen.removeAll(nullptr);
    }

    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
    QList<QPointer<QMessageBox>> m_seen;
};

// Runs action the first time sender emits signal. A long operation waits for
// the window when it shows its first file or enters progress mode, so an
// action hooked there is taken while the operation is known to be running.
template <class Sender, class Signal>
void onceOn(Sender* sender, Signal signal, std::function<void()> action) {
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(sender, signal, sender, [connection, action] {
        QObject::disconnect(*connection);
        action();
    });
}

// Counts the row-key reads of datasets run on one connection (the window's):
// a table of millions must have its keys read on a worker instead.
class KeyReadCounter {
public:
    explicit KeyReadCounter(sqlite3* db) : m_db(db) {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &KeyReadCounter::traced, this);
    }
    ~KeyReadCounter() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    KeyReadCounter(const KeyReadCounter&) = delete;
    KeyReadCounter& operator=(const KeyReadCounter&) = delete;
    [[nodiscard]] int count() const { return m_count; }

private:
    static int traced(unsigned, void* self, void*, void* sql) {
        if (std::strstr(static_cast<const char*>(sql), "tobrel_collect") != nullptr)
            ++static_cast<KeyReadCounter*>(self)->m_count;
        return 0;
    }
    sqlite3* m_db;
    int m_count = 0;
};

// Fills root with 20 folders of 250 empty files: a tree large enough for a
// scan or registration to let events through. Returns how many files.
inline int makeBigTree(const QString& root) {
    const QByteArray base = QFile::encodeName(root);
    int count = 0;
    for (int d = 0; d < 20; ++d) {
        const QByteArray dir = base + "/d" + QByteArray::number(d);
        ::mkdir(dir.constData(), 0755);
        for (int f = 0; f < 250; ++f) {
            const QByteArray p = dir + "/file" + QByteArray::number(f) + ".dat";
            const int fd = ::open(p.constData(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0)
                ::close(fd);
            ++count;
        }
    }
    return count;
}

// Status panel 1, which turns from text to progress bar while an operation runs.
inline QStackedWidget* progressPanel(const TMainForm& m) {
    return qobject_cast<QStackedWidget*>(m.statusPanel(1));
}

// A started application on a catalogue of its own: a file in a temporary
// folder, or a database on the test server when the program runs on it.
struct AppFixture {
    QTemporaryDir dir;
    // The catalogue's file, or its server address.
    QString location = TestEngine::newCatalogue(dir.path());
    // Where the window remembers its layout and the catalogue's place; empty: nowhere.
    QString settingsFile;
    std::unique_ptr<TMainForm> main;
    // Empty: files are opened through QDesktopServices, whose handlers tests set.
    QString fileLauncher;
    QString startupNotice; // what the program entry passes on (a lock taken over)
    QString deviceLinks = QStringLiteral("/dev/disk"); // udev's by-uuid and by-label
    // Answers the CSV export's question where to write (the save dialog's part).
    std::function<QString(const QString& suggested)> chooseExportFile;

    // Starts the program (no update wizard, no waits). `prepare` may fill the
    // catalogue before start-up.
    void start() {
        TMainForm::Options o;
        o.folder = dir.path();
        o.catalogue = TestEngine::onServer() ? location : QString();
        o.settingsFile = settingsFile;
        o.updateWizard = false;
        o.startupWaits = false;
        o.fileLauncher = fileLauncher;
        o.startupNotice = startupNotice;
        o.deviceLinks = deviceLinks;
        o.chooseExportFile = chooseExportFile;
        main = createForms(o);
        main->resize(1200, 800);
        main->show();
        QCoreApplication::processEvents();
    }
    [[nodiscard]] QString catalogPath() const { return location; }
};
