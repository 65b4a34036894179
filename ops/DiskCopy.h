#pragma once

#include "ops/OperationStatus.h"

#include <QCoreApplication>
#include <QString>

#include <atomic>
#include <optional>

class Catalog;
class OperationHost;

// Copies one disk from one catalogue into another, a file or a server on
// either side: its table with every row as stored (the seven values, IDs as
// they are, the stored order kept), and what its catalogue knew of its
// volume (DiskFacts), when anything.
//
// The rows go into a new table under a name no list shows; the renaming
// that gives it the disk's name (replacing a disk of that name, after
// asking) and the disk's facts follow in the same transaction. So a failure
// or a Cancel at any point, a killed program or a dropped connection
// included, leaves the target catalogue as it was, and until the end other
// programs on it see the old disk, if any, unhindered.
//
// Status, progress and Cancel follow the long-operation conventions of the host.
class DiskCopy {
    Q_DECLARE_TR_FUNCTIONS(DiskCopy)

public:
    enum class Outcome {
        Finished,
        Cancelled,
        Refused, // the user kept the target's disk of that name
        Missing, // no such disk in the source catalogue
        Failed,  // told to the user; the target is as it was
    };

    DiskCopy(Catalog& from, Catalog& to, OperationHost& host)
        : m_from(from), m_to(to), m_host(host) {}

    [[nodiscard]] Outcome copy(const QString& disk);

    // The disk's name in both catalogues (the source's spelling), once found.
    [[nodiscard]] QString diskName() const { return m_disk; }
    // Rows written by the last copy (all of them once it finished).
    [[nodiscard]] qint64 copied() const { return m_copied; }

    // The target's search index for the copied disk, as after a
    // registration; true once it is ready, false when stopped first. Throws
    // DbError.
    [[nodiscard]] bool buildSearchIndex(const std::atomic_bool& stop);

    // Whether two locations (file paths or server addresses) name the same
    // catalogue, and whether two connections reach the same one.
    [[nodiscard]] static bool sameLocation(const QString& a, const QString& b);
    [[nodiscard]] static bool sameCatalogue(const Catalog& a, const Catalog& b);

    // The beginning of the name the rows are written under.
    static constexpr auto PreparedPrefix = "tobrel:copy:";

private:
    // The checks before anything is written: the outcome when one fails.
    [[nodiscard]] std::optional<Outcome> check(const QString& disk);
    [[nodiscard]] Outcome write(const QString& prepared);
    void stopped();

    Catalog& m_from;
    Catalog& m_to;
    OperationHost& m_host;
    OperationStatus m_status{m_host};
    QString m_disk;
    QString m_replaced; // the target's table of that name, if any
    qint64 m_copied = 0;
};
