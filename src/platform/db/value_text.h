#pragma once
// Texts that name a refused value.
#include <QString>
#include <QVariant>

// A date or moment as day.month.year (and the time when it has one), also for the years
// outside 1..9999 that the ISO text cannot show: what a refusal names.
QString DateValueText(const QVariant& v);

namespace DbRefusal {
inline const char* DateOutOfRange = "Data %1 nu este intre anii 1 si 9999";
inline const char* TextTooLongFor = "Valoare prea lunga pentru campul %1: cel mult %2 caractere";
inline const char* ValueRefusedFor = "Valoare nepermisa pentru campul %1";
}  // namespace DbRefusal
