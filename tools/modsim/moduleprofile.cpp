/*
 * Reads a JSON profile into memory and lays it over a module's generated identity and its register
 * store. load checks the whole file first; the two applyTo methods then change only what the
 * profile named, and being const they can serve one module after another.
 */
#include "moduleprofile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "moduleidentity.h"
#include "registerstore.h"

namespace {

// Takes a JSON number or a string such as "0x81", since JSON has no hex notation. A fraction is
// cut off, so 3.7 gives 3. Other types turn into an empty string and fail.
bool readNumber(const QJsonValue &value, quint32 *number)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (d < 0 || d > 4294967295.0) {
            return false;
        }
        *number = static_cast<quint32>(d);
        return true;
    }
    bool ok = false;
    *number = value.toString().toUInt(&ok, 0);
    return ok;
}

} // namespace

// A false return can leave the members partly filled, as they are set while reading. Nothing is
// reset at the start, so call it on a fresh object.
bool ModuleProfile::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the profile %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        *error = QStringLiteral("profile %1 is not a JSON object: %2").arg(path, parseError.errorString());
        return false;
    }
    const QJsonObject root = document.object();
    if (root.contains(QStringLiteral("model"))) {
        hasModel = true;
        // Cut to 16 bytes, the room that registers 2-9 offer.
        model = root.value(QStringLiteral("model")).toString().toLatin1().left(16);
    }
    if (root.contains(QStringLiteral("interfaceMask"))) {
        hasMask = readNumber(root.value(QStringLiteral("interfaceMask")), &mask);
        if (!hasMask) {
            *error = QStringLiteral("profile %1: interfaceMask must be a number").arg(path);
            return false;
        }
    }
    // A missing "blocks" gives an empty object, and the loop does nothing.
    const QJsonObject blockObject = root.value(QStringLiteral("blocks")).toObject();
    for (auto it = blockObject.begin(); it != blockObject.end(); ++it) {
        const int index = RegisterStore::blockByName(it.key());
        if (index < 0 || !it.value().isArray()) {
            *error =
                QStringLiteral("profile %1: %2 is not a block with an array of values").arg(path, it.key());
            return false;
        }
        QVector<quint16> values;
        for (const QJsonValue &entry : it.value().toArray()) {
            quint32 number = 0;
            // readNumber accepts 32 bits but a register holds 16, so 65536 is refused here.
            if (!readNumber(entry, &number) || number > 0xFFFF) {
                *error = QStringLiteral("profile %1: values of %2 must be 0 to 65535").arg(path, it.key());
                return false;
            }
            values.append(static_cast<quint16>(number));
        }
        // If two keys name the same block, the later one in the object's order replaces the first.
        blocks.insert(index, values);
    }
    return true;
}

// Without a model or mask in the profile, the identity keeps its own.
void ModuleProfile::applyTo(ModuleIdentity *identity) const
{
    if (hasModel) {
        identity->model = model;
    }
    if (hasMask) {
        identity->interfaceMask = mask;
    }
}

void ModuleProfile::applyTo(RegisterStore *store) const
{
    // Blocks absent from the profile are not touched.
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
        store->setBlock(it.key(), it.value());
    }
}
