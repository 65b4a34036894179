#pragma once

// File systems mounted for a test (root only), unmounted when the test ends.
// Every step returns why it could not be done, for a skip with that reason.

#include "scan/Volumes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <unistd.h>

// Runs a system program; empty on success, else what went wrong.
inline QString runProgram(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted())
        return program + QStringLiteral(" is not available");
    p.waitForFinished(-1);
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return {};
    return QStringLiteral("%1 %2 failed: %3")
        .arg(program, args.join(u' '), QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
}

// An ext4 image of 8 MiB with the given UUID and label.
inline QString makeExt4(const QString& image, const QString& uuid, const QString& label) {
    QFile f(image);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(8 << 20))
        return QStringLiteral("cannot write the image ") + image;
    f.close();
    return runProgram(QStringLiteral("mkfs.ext4"),
                      {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-U"), uuid,
                       QStringLiteral("-L"), label, image});
}

class TestMount {
public:
    TestMount() = default;
    TestMount(const TestMount&) = delete;
    TestMount& operator=(const TestMount&) = delete;
    ~TestMount() { (void)unmount(); }

    [[nodiscard]] QString mountTmpfs(const QString& at,
                                     const QString& size = QStringLiteral("16m")) {
        return mount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                      QStringLiteral("size=") + size, QStringLiteral("tobrel-test"), at},
                     at);
    }
    [[nodiscard]] QString mountImage(const QString& image, const QString& at) {
        return mount({QStringLiteral("-o"), QStringLiteral("loop"), image, at}, at);
    }
    [[nodiscard]] QString unmount() {
        if (m_at.isEmpty())
            return {};
        const QString why = runProgram(QStringLiteral("umount"), {m_at});
        if (why.isEmpty())
            m_at.clear();
        return why;
    }
    // The device the mount's file system is on (the loop device of an image).
    [[nodiscard]] QString device() const {
        for (const VolumeInfo& v : mountedVolumes()) {
            if (v.root == m_at + u'/')
                return v.device;
        }
        return {};
    }

private:
    QString mount(const QStringList& args, const QString& at) {
        if (::geteuid() != 0)
            return QStringLiteral("mounting needs root; run the tests as root to cover this");
        if (const QString why = unmount(); !why.isEmpty())
            return why;
        QDir().mkpath(at);
        const QString why = runProgram(QStringLiteral("mount"), args);
        if (why.isEmpty())
            m_at = at;
        return why.isEmpty() ? QString() : QStringLiteral("mounting is not allowed here: ") + why;
    }

    QString m_at;
};

// The links udev makes under /dev/disk (by-uuid/<uuid>, by-label/<label>
// to the device), made in `folder` since test machines and containers often
// run without udev. Like udev, the links of devices gone are removed first.
inline void linkDevice(const QString& folder, const QString& uuid, const QString& label,
                       const QString& device) {
    for (const auto& [sub, name] : {std::pair{QStringLiteral("by-uuid"), uuid},
                                    std::pair{QStringLiteral("by-label"), label}}) {
        QDir(folder + u'/' + sub).removeRecursively();
        QDir().mkpath(folder + u'/' + sub);
        const QString link = folder + u'/' + sub + u'/' + name;
        QFile::remove(link);
        QFile::link(device, link);
    }
}
