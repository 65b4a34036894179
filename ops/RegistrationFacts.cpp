/*
 * Keeps the disk facts table in step with one registration: attach makes the registration's start
 * callback record the facts along with the scanned volume's identity, and ended stores how the
 * registration ended.
 */
#include "ops/RegistrationFacts.h"

#include "db/Catalog.h"
#include "scan/VolumeIdentity.h"

void RegistrationFacts::attach(Registration& reg) {
    reg.setStarted([this] {
        m_table.started(m_disk, identifyVolumeOf(DiskFactsTable::scanRootOf(m_choices), m_links),
                        m_choices, m_append, QStringLiteral(TOBREL_VERSION));
    });
}

void RegistrationFacts::ended(Registration::Outcome outcome) {
    switch (outcome) {
    case Registration::Outcome::Finished:
        return m_table.ended(m_disk, QString::fromLatin1(DiskFacts::Finished));
    case Registration::Outcome::Cancelled:
        return m_table.ended(m_disk, QString::fromLatin1(DiskFacts::Cancelled));
    case Registration::Outcome::Failed:
        return m_table.ended(m_disk, QString::fromLatin1(DiskFacts::Failed));
    // No end mark is stored for a registration that never started; only a new registration, never
    // an append, may forget the disk's facts.
    case Registration::Outcome::NotStarted:
        // A disk of that name that is gone now takes its facts with it.
        if (!m_append && !m_catalog.hasTable(m_disk))
            m_table.forget(m_disk);
        return;
    }
}
