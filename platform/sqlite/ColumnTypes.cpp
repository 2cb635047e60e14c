/*
 * Sorts a declared SQL column type into a field type by testing name fragments in a fixed order,
 * the first match winning; an empty or unmatched declaration stays Unknown with size 0.
 */
#include "ColumnTypes.h"

#include <QRegularExpression>

namespace sqlite {

DeclaredType declaredType(const QString& decl)
{
    using data::FieldType;
    const QString d = decl.trimmed().toUpper();
    DeclaredType out;
    if (d.isEmpty())
        return out;
    // Captures the first number after an opening bracket: "VARCHAR2(20 CHAR)" gives 20. The
    // pattern is static, so it is built once.
    static const QRegularExpression width(QStringLiteral("\\(\\s*(\\d+)"));
    if (d.startsWith(QLatin1String("DATE")) || d.startsWith(QLatin1String("TIMESTAMP")))
        out.type = FieldType::DateTime;
    else if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("CLOB")) || d.startsWith(QLatin1String("TEXT"))) {
        // A text type without a bracketed width, such as CLOB, keeps size 0.
        out.type = FieldType::Text;
        const auto m = width.match(d);
        if (m.hasMatch())
            out.size = m.captured(1).toInt();
    } else if (d.startsWith(QLatin1String("INT")) || d == QLatin1String("BIGINT") || d == QLatin1String("SMALLINT"))
        out.type = FieldType::Integer;
    else if (d.startsWith(QLatin1String("NUMBER")) || d.startsWith(QLatin1String("NUMERIC"))
             || d.startsWith(QLatin1String("DECIMAL")) || d.startsWith(QLatin1String("FLOAT"))
             || d.startsWith(QLatin1String("REAL")) || d.startsWith(QLatin1String("DOUBLE")))
        out.type = FieldType::Number;
    else if (d.startsWith(QLatin1String("BLOB")) || d.startsWith(QLatin1String("RAW")) || d.startsWith(QLatin1String("LONG RAW")))
        out.type = FieldType::Blob;
    return out;
}

} // namespace sqlite
