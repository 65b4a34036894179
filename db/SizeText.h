#pragma once

#include <QString>

// A file size stored as decimal text, in units a reader takes in at once:
// "n B" under 1024 bytes, else KB, MB, GB or TB (1024-based) with one
// decimal, e.g. "1.5 MB". Empty for text that is not a whole number of bytes.
[[nodiscard]] QString humanSize(const QString& storedSize);
