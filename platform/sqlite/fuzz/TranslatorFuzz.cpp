// libFuzzer entry for the Oracle-dialect translator: any text must either translate or fail
// with a DatabaseError, and a translated text must either prepare on the engine or fail the
// same way; nothing may crash, hang or leak.

#include "sqlite/SqliteConnection.h"
#include "sqlite/Translation.h"

#include "data/DatabaseError.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static auto connection = sqlite::openMemory();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        sqlite::translate(text);
    } catch (const data::DatabaseError&) {
        return 0;
    }
    try {
        auto statement = connection->prepare(text);
        // Only read-only texts run: a fuzzed DDL must not change the schema between inputs.
        if (text.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive)) {
            int rows = 0;
            while (statement->step() && ++rows < 100) {
            }
        }
    } catch (const data::DatabaseError&) {
    }
    return 0;
}
