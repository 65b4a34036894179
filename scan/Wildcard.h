#pragma once

#include <QByteArrayView>
#include <QString>

// File-name match of '*' (any run) and '?' (one character), letter case
// ignored; "*.*" matches every name, with or without a full stop. Names come
// as raw bytes from the directory; plain ASCII names are matched without
// building a QString.
class WildcardMatcher {
public:
    explicit WildcardMatcher(const QString& pattern);

    [[nodiscard]] bool matchesAll() const { return m_all; }
    [[nodiscard]] bool matches(QByteArrayView name) const;
    [[nodiscard]] bool matches(const QString& name) const;

private:
    QString m_folded;   // pattern, case folded
    QByteArray m_ascii; // pattern in upper case when it is plain ASCII
    bool m_isAscii = false;
    bool m_all = false;
};
