#pragma once

#include "ops/DiskFacts.h"
#include "ops/Registration.h"
#include "ops/ScanRun.h"

#include <QString>

class Catalog;

// Keeps a disk's facts in step with one registration: written when its
// records begin, completed with how it ended.
class RegistrationFacts {
public:
    // links: where udev keeps its by-uuid and by-label links to the devices.
    RegistrationFacts(Catalog& catalog, const QString& disk, const ScanChoices& choices,
                      const QString& links, bool append)
        : m_table(catalog), m_catalog(catalog), m_disk(disk), m_choices(choices), m_links(links),
          m_append(append) {}

    // Hooks the start of the records into the registration.
    void attach(Registration& reg);
    void ended(Registration::Outcome outcome);

private:
    DiskFactsTable m_table;
    Catalog& m_catalog;
    QString m_disk;
    ScanChoices m_choices;
    QString m_links;
    bool m_append;
};
