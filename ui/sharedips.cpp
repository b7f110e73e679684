/*
 * Groups the uids by current address, then keeps the groups of two or more in a map ordered by
 * address.
 */
#include "sharedips.h"

QMap<quint32, QStringList> sharedCurrentIps(const QHash<QString, DEV_CONF_DATA> &modules)
{
    QHash<quint32, QStringList> users;
    for (auto it = modules.cbegin(); it != modules.cend(); ++it) {
        const quint32 ip = it.value().eth.curIpAddr;
        if (ip != 0) {
            users[ip] << it.key();
        }
    }
    QMap<quint32, QStringList> shared;
    for (auto it = users.begin(); it != users.end(); ++it) {
        if (it.value().size() > 1) {
            // A QHash is walked in no fixed order; sorting makes the same modules give the same
            // list.
            it.value().sort();
            shared.insert(it.key(), it.value());
        }
    }
    return shared;
}
