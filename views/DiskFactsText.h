#pragma once

#include "ops/DiskFacts.h"

#include <QCoreApplication>
#include <QString>

#include <optional>

// The texts a user reads about a disk's facts; "不明" for what is not known.
namespace DiskFactsText {

inline constexpr auto Unknown = QT_TRANSLATE_NOOP("DiskFactsText", "不明");

// How a registration that did not finish ended, e.g. "登録は途中まで（キャンセル）".
[[nodiscard]] QString partialNote(const DiskFacts& facts);
// One line: label, whether the disk is connected (mountedRoot, empty when
// not) and a partial registration.
[[nodiscard]] QString summary(const std::optional<DiskFacts>& facts, const QString& mountedRoot);
// Every fact, one a line.
[[nodiscard]] QString details(const std::optional<DiskFacts>& facts, const QString& mountedRoot);
// The request to connect a disk that is not mounted.
[[nodiscard]] QString connectRequest(const DiskFacts& facts);

} // namespace DiskFactsText
