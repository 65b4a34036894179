/*
 * Picks only between the generic folder and file icons by QFileInfo::isDir, and reports an empty
 * type text for every entry.
 */
#include "views/FolderIconProvider.h"

#include <QCoreApplication>
#include <QFileInfo>

FolderIconProvider* FolderIconProvider::create() {
    return new FolderIconProvider(QCoreApplication::instance());
}

QIcon FolderIconProvider::icon(const QFileInfo& info) const {
    return QFileIconProvider::icon(info.isDir() ? QFileIconProvider::Folder
                                                : QFileIconProvider::File);
}

QString FolderIconProvider::type(const QFileInfo& info) const {
    Q_UNUSED(info);
    return QString();
}
