#pragma once

#include "ops/FileSizeReader.h"
#include "ops/OperationStatus.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoreApplication>
#include <QString>

#include <functional>
#include <optional>

class Catalog;
class DetectionList;
class OperationHost;
class TableDataset;
class VolumeResolver;

// The values written for one listed path, worked out on its UTF-8 bytes so
// that a million records need no text conversions: DRIVEName (root of the
// volume holding the file, looked up once per folder), FileName, EX and the
// current FileSize ("-1" when the file is gone). The views stay valid until
// the next load().
class RecordFacts {
public:
    explicit RecordFacts(const VolumeResolver& volumes) : m_volumes(volumes) {}
    void load(QByteArrayView pathUtf8);
    // With the size already looked up (SizeLookahead).
    void load(QByteArrayView pathUtf8, qint64 fileSize);

    QByteArrayView drive;
    QByteArrayView path;
    QByteArrayView fileName;
    QByteArrayView ex;
    QByteArrayView size;

private:
    const VolumeResolver& m_volumes;
    QByteArray m_folder; // folder of the last path, with its '/'
    QByteArray m_drive;
    FileSizeReader m_sizes;
    char m_size[24] = {};
};

// Writes the detection list into a disk table: a new registration (the table
// created anew, one prepared INSERT per file) or an append through the table
// dataset. Writes are grouped into transactions committed about ten times a
// second and always before a cancel, an error or the end is reported, so
// exactly the records written before any stop remain.
class Registration {
    Q_DECLARE_TR_FUNCTIONS(Registration)

public:
    enum class Outcome {
        Finished,
        Cancelled,
        Failed,     // a write failed; the records before it stay
        NotStarted, // the table could not be created; nothing written
    };

    Registration(Catalog& catalog, OperationHost& host, const DetectionList& list,
                 TableDataset& table);

    // Called where the operation selects the set-up window's tab.
    void setSelectTab(std::function<void()> selectTab) { m_selectTab = std::move(selectTab); }
    // The stored name of the table a new registration may replace: the one
    // its user agreed to replace, or empty when there was none. Without it,
    // any table of the name is replaced (see TableCreator::setReplaceable).
    void setReplaceable(const QString& stored) { m_replaceable = stored; }
    // Called once the disk table is open, before the first record is written.
    void setStarted(std::function<void()> started) { m_started = std::move(started); }

    // New registration up to the end of its loop; a cancel or failure is
    // reported here, the completion by completeNew().
    [[nodiscard]] Outcome registNew(const QString& HDDName);
    void completeNew();
    // Number of tables in the catalogue before registNew created its table.
    [[nodiscard]] int tableCountBefore() const { return m_tableCount; }

    // Append to an existing disk table, reported to its end. Throws DbError
    // when the table cannot be opened.
    [[nodiscard]] Outcome append(const QString& HDDName);

    [[nodiscard]] qint64 written() const { return m_written; }

    [[nodiscard]] static QString insertStatement(const QString& HDDName);

private:
    // The server's path for both: the rows go by the bulk copy protocol
    // (RegistrationCopy.cpp).
    [[nodiscard]] Outcome copyToServer(const QString& table, const QString& HDDName, qint64 firstId,
                                       bool showIds);
    void startStatus();
    Outcome cancelled();
    // A write failed; `lost` records counted as written did not stay.
    Outcome failedAt(qint64 lost, const QString& error);
    void finished(const QString& message);
    void selectTab();

    Catalog& m_catalog;
    OperationHost& m_host;
    const DetectionList& m_list;
    TableDataset& m_table;
    std::function<void()> m_selectTab;
    std::function<void()> m_started;
    std::optional<QString> m_replaceable;
    OperationStatus m_status{m_host};
    int m_tableCount = 0;
    qint64 m_written = 0;
};
