// The main window on the desktop: its size on the screen, the layout it
// remembers between runs, and its keys.
#include "app/Main.h"

#include "views/FolderAnal.h"
#include "views/SearchFormUnit.h"
#include "views/SetHDDUnit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace {

// Raised when the docks' set changes so much that an old layout no longer fits.
constexpr int DockLayoutVersion = 1;
const auto GeometryKey = QStringLiteral("MainWindow/geometry");
const auto DockLayoutKey = QStringLiteral("MainWindow/docks");

[[nodiscard]] bool takesTab(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && w->isVisible() &&
           w->focusProxy() == nullptr;
}

} // namespace

QString TMainForm::userSettingsFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Tobrel/Tobrel.conf"));
}

void TMainForm::showOnScreen() {
    bool restored = false;
    if (!m_options.settingsFile.isEmpty()) {
        const QSettings settings(m_options.settingsFile, QSettings::IniFormat);
        restored = restoreGeometry(settings.value(GeometryKey).toByteArray());
    }
    // A window larger than the screen hides 終了 and the status bar; the
    // layout's minimum fits a small screen, so the window can always be
    // brought inside (also where no window manager maximises it).
    if (const QScreen* s = screen()) {
        const QRect available = s->availableGeometry();
        resize(size().boundedTo(available.size()));
        // Its top left corner stays on the screen when even the minimum is larger.
        const QRect g = geometry();
        move(std::max(available.left(), std::min(g.left(), available.right() - g.width() + 1)),
             std::max(available.top(), std::min(g.top(), available.bottom() - g.height() + 1)));
    }
    if (restored)
        show();
    else
        showMaximized();
}

void TMainForm::restoreDockLayout() {
    if (m_options.settingsFile.isEmpty())
        return;
    const QSettings settings(m_options.settingsFile, QSettings::IniFormat);
    restoreState(settings.value(DockLayoutKey).toByteArray(), DockLayoutVersion);
    keepDockTabsWhole();
}

void TMainForm::keepDockTabsWhole() {
    for (QTabBar* bar : findChildren<QTabBar*>(Qt::FindDirectChildrenOnly)) {
        bar->setElideMode(Qt::ElideNone);
        bar->setUsesScrollButtons(true);
    }
}

void TMainForm::rememberLayout() {
    if (m_options.settingsFile.isEmpty())
        return;
    QSettings settings(m_options.settingsFile, QSettings::IniFormat);
    settings.setValue(GeometryKey, saveGeometry());
    // Docks are made by the start-up sequence; one that stopped early has
    // nothing to remember, and must not forget the layout of last time.
    if (!m_docks.isEmpty())
        settings.setValue(DockLayoutKey, saveState(DockLayoutVersion));
}

// --- keys -------------------------------------------------------------------------

void TMainForm::buildShortcuts() {
    const auto add = [this](const QList<QKeySequence>& keys, auto handler) {
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
    };
    // Ctrl+Q closes as 終了 does: the same close, the same compaction.
    add({QKeySequence(Qt::CTRL | Qt::Key_Q)}, &TMainForm::btnquitClick);
    add({QKeySequence(Qt::CTRL | Qt::Key_F)}, &TMainForm::focusSearchKeyword);
    add({QKeySequence(Qt::Key_Escape)}, &TMainForm::cancelByKey);
    add({QKeySequence(Qt::CTRL | Qt::Key_Tab)}, [this] { leaveFocusedWidget(true); });
    // Shift+Tab arrives as Backtab, with or without Shift among the modifiers.
    add({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
         QKeySequence(Qt::CTRL | Qt::Key_Backtab),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)},
        [this] { leaveFocusedWidget(false); });
}

void TMainForm::focusSearchKeyword() {
    TSearchFrm* search = m_forms.SearchFrm;
    if (search == nullptr)
        return;
    // Docked again when the user had closed it; its disk list stays as it is.
    if (QDockWidget* dock = dockOf(search); dock == nullptr || dock->isHidden())
        dockTool(search);
    SetDockTab(search->windowTitle());
    if (QDockWidget* dock = dockOf(search); dock != nullptr && dock->isFloating())
        dock->activateWindow();
    search->edtSearch->setFocus(Qt::ShortcutFocusReason);
    search->edtSearch->selectAll();
}

void TMainForm::cancelByKey() {
    // What the running operation's own Cancel button does.
    if (TSetupHDDfrm* setup = m_forms.SetupHDDfrm; setup != nullptr && setup->cancelFlag()) {
        setup->CancelBtnClick();
        return;
    }
    if (TfrmFolderAnal* folder = m_forms.frmFolderAnal; folder != nullptr && folder->isBusy()) {
        folder->btnCancelClick();
        return;
    }
    // An operation without a Cancel button of its own (the all-disk search).
    if (operationRunning())
        AutoCancel();
}

void TMainForm::leaveFocusedWidget(bool next) {
    QWidget* focused = QApplication::focusWidget();
    QWidget* window = focused != nullptr ? focused->window() : this;
    // A plain Tab sent to the window itself moves on from its focused widget,
    // in a floating dock as well; the focused widget never sees it.
    QKeyEvent tab(QEvent::KeyPress, next ? Qt::Key_Tab : Qt::Key_Backtab,
                  next ? Qt::NoModifier : Qt::ShiftModifier);
    QApplication::sendEvent(window, &tab);
}

QList<QWidget*> TMainForm::tabChain() const {
    QList<QWidget*> regions{OperationPanel};
    for (QDockWidget* d : m_docks) {
        if (!d->isFloating() && d->isVisible() && !d->visibleRegion().isEmpty())
            regions.append(d);
    }
    // The dock area's tab bars, so that another dock can be brought forward.
    for (QTabBar* bar : findChildren<QTabBar*>(Qt::FindDirectChildrenOnly)) {
        if (bar->isVisible())
            regions.append(bar);
    }
    regions.append(AdvOfficePager1);

    QList<QList<QWidget*>> members(regions.size());
    int guard = 0;
    for (QWidget* w = nextInFocusChain(); w != this && w != nullptr && guard < 100000;
         w = w->nextInFocusChain(), ++guard) {
        if (w->window() != this || !takesTab(w))
            continue;
        for (qsizetype r = 0; r < regions.size(); ++r) {
            if (regions[r] == w || regions[r]->isAncestorOf(w)) {
                members[r].append(w);
                break;
            }
        }
    }
    QList<QWidget*> chain;
    for (const QList<QWidget*>& m : members)
        chain.append(m);
    return chain;
}

bool TMainForm::focusNextPrevChild(bool next) {
    const QList<QWidget*> chain = tabChain();
    if (chain.isEmpty())
        return QMainWindow::focusNextPrevChild(next);
    const QWidget* focused = focusWidget();
    qsizetype at = chain.indexOf(focused);
    // Inside a composite (a grid's cell editor): the composite's place.
    for (qsizetype i = 0; at < 0 && focused != nullptr && i < chain.size(); ++i) {
        if (chain[i]->isAncestorOf(focused))
            at = i;
    }
    const qsizetype n = chain.size();
    const qsizetype target = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    QWidget* to = chain[target];
    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // A tool window scrolled on a small screen brings the control into view.
    for (QWidget* p = to->parentWidget(); p != nullptr; p = p->parentWidget()) {
        if (auto* scroller = qobject_cast<QScrollArea*>(p)) {
            scroller->ensureWidgetVisible(to);
            break;
        }
    }
    return true;
}
