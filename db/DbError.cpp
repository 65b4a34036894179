#include "db/DbError.h"

#include <sqlite3.h>

bool DbError::isBusy() const {
    const int primary = m_code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}
