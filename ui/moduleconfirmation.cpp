/*
 * Keeps search answers by uid until they are confirmed, and meters the follow-up reads out on a
 * timer. The two stores are separate: confirm() queues nothing, and dropUnconfirmed() leaves
 * queued reads in place. They meet in release(), where uids still waiting make the batch smaller.
 */
#include "moduleconfirmation.h"

ModuleConfirmation::ModuleConfirmation(QObject *parent) : QObject(parent)
{
    releaseTimer.setInterval(kReleaseIntervalMs);
    releaseTimer.setTimerType(Qt::PreciseTimer);
    connect(&releaseTimer, &QTimer::timeout, this, &ModuleConfirmation::release);
}

ModuleConfirmation::Reads ModuleConfirmation::laterReads(quint32 interfaceMask)
{
    // With serial and Ethernet bits set, 1 + 2 + 8 less the first read 1 leaves EthRead and
    // MqttRead. With no known bit the result is empty, as blockReads() does not contain
    // DeviceInformationRead.
    return blockReads(interfaceMask) & ~Reads(firstRead(interfaceMask));
}

ModuleConfirmation::Reads ModuleConfirmation::blockReads(quint32 interfaceMask)
{
    Reads reads;
    if (interfaceMask & DEV_COMM_DATA_A000::kSerialInterfaceBits) {
        reads |= UartRead;
    }
    if (interfaceMask & DEV_COMM_DATA_A000::kCanInterfaceBits) {
        reads |= CanRead;
    }
    if (interfaceMask & DEV_COMM_DATA_A000::kEthernetInterfaceBit) {
        reads |= EthRead;
        reads |= MqttRead;
    }
    return reads;
}

// The serial block first: every module has one, and it fills the list's
// address column.
ModuleConfirmation::Read ModuleConfirmation::firstRead(quint32 interfaceMask)
{
    if (interfaceMask & DEV_COMM_DATA_A000::kSerialInterfaceBits) {
        return UartRead;
    }
    if (interfaceMask & DEV_COMM_DATA_A000::kEthernetInterfaceBit) {
        return EthRead;
    }
    if (interfaceMask & DEV_COMM_DATA_A000::kCanInterfaceBits) {
        return CanRead;
    }
    return DeviceInformationRead;
}

ModuleConfirmation::Read ModuleConfirmation::readOf(VirMbFunction::EFUNC func)
{
    switch (func) {
    case VirMbFunction::R_UART_CONF_V1:
        return UartRead;
    case VirMbFunction::R_ETH_CONF_V1:
        return EthRead;
    case VirMbFunction::R_CAN_CONF_V1:
        return CanRead;
    case VirMbFunction::R_MQTT_CONF_V1:
        return MqttRead;
    case VirMbFunction::R_DEV_COMM_DATA_A000_V1:
        return DeviceInformationRead;
    default:
        return NoRead;
    }
}

bool ModuleConfirmation::addUnconfirmed(const QString &mcuUid, const DEV_COMM_DATA_A000 &information)
{
    // A uid already waiting is let through even when full: insert() replaces its entry and the
    // count stays the same.
    if (unconfirmed.size() >= kMaxUnconfirmed && !unconfirmed.contains(mcuUid)) {
        return false;
    }
    unconfirmed.insert(mcuUid, information);
    return true;
}

DEV_COMM_DATA_A000 ModuleConfirmation::confirm(const QString &mcuUid)
{
    // A uid that is not waiting yields a default-constructed value, so ask isUnconfirmed() first
    // where that matters.
    return unconfirmed.take(mcuUid);
}

int ModuleConfirmation::dropUnconfirmed()
{
    const int dropped = unconfirmed.size();
    unconfirmed.clear();
    return dropped;
}

void ModuleConfirmation::queueReads(const QString &mcuUid, Reads reads)
{
    if (reads == NoRead) {
        return;
    }
    queued.enqueue({mcuUid, reads});
    // Starting a running timer again would restart its interval, and steady queueing could then
    // put off every release.
    if (!releaseTimer.isActive()) {
        releaseTimer.start();
    }
}

void ModuleConfirmation::clear()
{
    unconfirmed.clear();
    queued.clear();
    releaseTimer.stop();
}

void ModuleConfirmation::release()
{
    const int modules = unconfirmed.isEmpty() ? kModulesPerRelease : kModulesPerReleaseWhileConfirming;
    for (int released = 0; released < modules && !queued.isEmpty(); ++released) {
        // Taken off the queue before the signal goes out, so a slot may queue more reads or call
        // clear() during the loop.
        const QueuedReads next = queued.dequeue();
        emit readsDue(next.mcuUid, next.reads);
    }
    if (queued.isEmpty()) {
        releaseTimer.stop();
    }
}
