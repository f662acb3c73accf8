#pragma once
// Values between the document services and their tables: what a statement binds (a blank
// key text is the empty text, a blank text, number or date outside a key is NULL) and what a
// row read back gives (NULL is no value).
#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace DocSql {

// Key texts are never NULL: inside the primary key a blank is the empty text.
inline QVariant keyText(const QString& s) { return QVariant(s.isNull() ? QStringLiteral("") : s); }
// Text outside a primary key: blank is NULL.
inline QVariant text(const QString& s)
{
    return s.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}
inline QVariant num(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double)); }
inline QVariant date(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate)); }

inline std::optional<double> optNum(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return std::nullopt;
    return v.toDouble();
}
inline QDate toDate(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return {};
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}
inline QString str(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

}  // namespace DocSql
