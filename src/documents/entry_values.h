#pragma once
// Values typed into the document windows' entry fields, and back to text: dates and
// numbers in the program's formats (a typed number may mark its decimals with a comma or
// a period), blank or unreadable text being no value.
#include "platform/core/formats.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace DocEntry {

inline QString DateText(const QDate& d) { return d.isValid() ? DateToStr(d) : QString(); }

inline QDate TextDate(const QString& s)
{
    QDate d;
    if (s.trimmed().isEmpty() || !TryStrToDate(s.trimmed(), d)) return {};
    return d;
}

inline std::optional<double> TextNumber(const QString& s)
{
    double v = 0;
    if (s.trimmed().isEmpty() || !TryStrToFraction(s.trimmed(), v)) return std::nullopt;
    return v;
}

inline QString NumberText(const std::optional<double>& v, const QString& mask = QStringLiteral("0.##"))
{
    return v ? FormatFloat(mask, *v) : QString();
}

// A field value handed to an editor model: a number, or text read as one.
inline std::optional<double> NumberFrom(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return std::nullopt;
    if (v.typeId() == QMetaType::QString) return TextNumber(v.toString());
    return v.toDouble();
}

}  // namespace DocEntry
