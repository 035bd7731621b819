// ZIP archives: the directory, then every member, within a small budget so
// that declared sizes cannot make one run slow.
#include "Import/ZipReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace VodudAde;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto list = ZipReader::entries(bytes);
    if (!list)
        return 0;
    std::uint64_t budget = 64ull << 20;
    for (const ZipReader::Entry& entry : *list) {
        const auto member = ZipReader::extract(entry, bytes, &budget);
        if (member && std::uint64_t(member->size()) != entry.size)
            __builtin_trap();
    }
    if (!list->isEmpty())
        (void)ZipReader::read(list->first().path.toUpper(), bytes, &*list, &budget);
    return 0;
}
