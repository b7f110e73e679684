// Any bytes as a configuration file, as an engineer might hand-edit one. A
// file that is accepted must be written back in a form that is accepted
// again, holds the same configuration, and is written the same way.
#include "prj/document/configdiff.h"
#include "prj/document/moduleconfigjson.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray document(reinterpret_cast<const char *>(data), static_cast<int>(size));
    ModuleConfig first;
    QVector<ConfigProblem> problems;
    if (!ModuleConfigJson::read(document, &first, &problems)) {
        if (problems.isEmpty()) {
            std::abort();
        }
        return 0;
    }
    const QByteArray written = ModuleConfigJson::write(first, ModuleConfigJson::Secrets::Include);
    ModuleConfig second;
    if (!ModuleConfigJson::read(written, &second, &problems) ||
        !ConfigDiff::compare(first, second).isEmpty() ||
        ModuleConfigJson::write(second, ModuleConfigJson::Secrets::Include) != written) {
        std::abort();
    }
    return 0;
}
