/*
 * Passes a request from the toolkit's RTU slave to the simulated module as one PDU and hands the
 * answer back for the toolkit to frame and send. The restart check comes first, then the drop
 * decision, then execution. The journal gets the request, its events and the reply in that order,
 * with frames rebuilt here because the toolkit hands over only the PDU.
 */
#include "toolkitrtuslave.h"

#include "dropdecider.h"
#include "journal.h"
#include "rtuframe.h"
#include "simmodule.h"

namespace {
const QString kLink = QStringLiteral("serial");
} // namespace

ToolkitRtuSlave::ToolkitRtuSlave(SimModule *module, Journal *journal, DropDecider *dropper, QObject *parent)
    : QModbusRtuSerialSlave(parent), module(module), journal(journal), dropper(dropper)
{
}

QModbusResponse ToolkitRtuSlave::processRequest(const QModbusPdu &request)
{
    // An invalid response makes the toolkit send nothing at all.
    if (module->isRestarting()) {
        // A request during a restart leaves no journal entry and uses up no drop decision.
        return QModbusResponse();
    }
    QByteArray pdu;
    pdu.append(static_cast<char>(request.functionCode()));
    pdu.append(request.data());
    // The toolkit has checked the CRC; the frame it received is exactly this.
    const QByteArray raw = RtuFrame::build(processesBroadcast() ? 0 : serverAddress(), pdu);
    if (dropper->shouldDrop()) {
        journal->dropped(module->uidHex(), kLink, QStringLiteral("fault"), raw);
        return QModbusResponse();
    }
    const SimModule::Answer answer = module->execute(pdu);
    journal->received(module->uidHex(), kLink, answer.request, raw);
    journal->events(module->uidHex(), kLink, answer.events);
    if (processesBroadcast()) {
        return QModbusResponse(); // address 0: executed, never answered
    }
    journal->sent(module->uidHex(), kLink, answer.reply, RtuFrame::build(serverAddress(), answer.response));
    if (answer.reply.exception != 0) {
        // The exception class sets the high bit of the function code itself, so 0x03 is passed in
        // and 0x83 goes out.
        return QModbusExceptionResponse(static_cast<QModbusPdu::FunctionCode>(answer.request.function),
                                        static_cast<QModbusPdu::ExceptionCode>(answer.reply.exception));
    }
    // The response begins with the function code, which is passed separately here. Leaving it in
    // would send it twice: 03 02 00 07 becomes code 3 with data 02 00 07.
    return QModbusResponse(static_cast<QModbusPdu::FunctionCode>(answer.request.function),
                           answer.response.mid(1));
}
