// The bootstrap reply's bytes, read and hydrated into an in-memory database through the
// repository's own entry point, as the terminal does with a download.

#include "data/database.h"
#include "data/pos_repository.h"
#include "fuzz_support.h"
#include "settle.h"

#include <SQLiteCpp/Exception.h>

namespace {

PosRepository &repository()
{
    static AppDatabase database(QStringLiteral(":memory:"));
    static PosRepository repository(database);
    return repository;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    startQt(argc, argv); // the database thread answers through the event loop
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    refusingBadInput([&] {
        try {
            await(repository().hydrate(
                QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))));
        } catch (const SQLite::Exception &) {
            // rows the schema refuses (a repeated id) roll the whole reply back
        }
    });
    return 0;
}
