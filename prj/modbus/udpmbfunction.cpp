#include "udpmbfunction.h"

#include "llog.h"

namespace {
const char kLogLabel[] = "UdPMbFunction";
// The search is a read of the whole device-information block at device 1.
constexpr REG_BLOCK kSearchBlock = VirMbFunction::regTable[REG_DEV_COMM_DATA_A000];
const uchar kSearchDevId = 1;
} // namespace

UdPMbFunction::UdPMbFunction(QObject *parent) : PortMbFunction(parent)
{
    LOG_INFO(kLogLabel) << "create UdPMbFunction.";
    port = new ModbusPortForUdpBroadcast(nullptr);
    useTransport(port);
}

UdPMbFunction::~UdPMbFunction()
{
    port->closePort();
    delete port;
    port = nullptr;
}

QByteArray UdPMbFunction::buildSearchFrame(QString mcuUid)
{
    bool ok = false;
    const QByteArray uidBytes = mcuUidToBytes(mcuUid, &ok);
    if (!ok) {
        return QByteArray();
    }
    return ModbusPortForUdpBroadcast::buildRequestDatagram(
        uidBytes,
        getMbOriCommDataReadHoldingReg(kSearchBlock.startAddress, kSearchBlock.regCount, kSearchDevId));
}

// A read like any other, so that the port knows which answers it asked for:
// to the all-ones uid every module may answer it, each once.
void UdPMbFunction::searchDevByEth(QString mcuUid)
{
    LOG_DEBUG(kLogLabel) << "searchDevByEth";
    port->readHoldingReg(kSearchDevId, kSearchBlock.startAddress, kSearchBlock.regCount, mcuUid);
}

int UdPMbFunction::readDevCommData(QString mcuUid)
{
    searchDevByEth(mcuUid);
    return 0;
}
