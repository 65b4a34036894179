#pragma once

#include <QFileIconProvider>
#include <QObject>

// Icons for a folder model without the file types the standard provider
// works out by reading each file: told that files changed in a folder it
// shows (a catalogue being written there), a model would read every one of
// them on the window's thread. The icons stay the desktop's own folder and
// file icons. Owned by the application object, so that it outlives the
// model's background thread whatever order the windows close in.
class FolderIconProvider : public QObject, public QFileIconProvider {
public:
    // A provider for one model.
    [[nodiscard]] static FolderIconProvider* create();

    using QFileIconProvider::icon;
    [[nodiscard]] QIcon icon(const QFileInfo& info) const override;
    // The model's type column, which no view here shows.
    [[nodiscard]] QString type(const QFileInfo& info) const override;

private:
    explicit FolderIconProvider(QObject* parent) : QObject(parent) {}
};
