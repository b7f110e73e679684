/*
 * Executes Modbus request PDUs against the register store and returns the parsed request, the
 * reply and the response bytes, without address or checksum. The handlers check size and count
 * first, then ask refusal about the range, and only then read or call applyWrite, so a refused
 * request changes no register. Configured faults act at two points: refusal can force an
 * exception, and faultyValues can alter what is stored behind a normal reply. A write to the
 * command block is an order, not data: it commits, or starts a restart that ends later through the
 * timer and the restarted signal.
 */
#include "simmodule.h"

#include "modbusfunction.h"

namespace {

constexpr quint16 kCommitWord = 0x5A51;
constexpr quint16 kRestartWord = 0x5AA2;
constexpr int kIllegalFunction = 1;
constexpr int kIllegalDataAddress = 2;
constexpr int kIllegalDataValue = 3;

quint16 wordAt(const QByteArray &bytes, int offset)
{
    // The first byte is the high one: 5A 51 gives 0x5A51. Callers must have checked that offset +
    // 1 lies inside the PDU.
    return static_cast<quint16>(static_cast<quint8>(bytes.at(offset)) << 8 |
                                static_cast<quint8>(bytes.at(offset + 1)));
}

void appendWord(QByteArray &bytes, quint16 value)
{
    bytes.append(static_cast<char>(value >> 8));
    bytes.append(static_cast<char>(value & 0xFF));
}

SimModule::Answer exceptionAnswer(SimModule::Answer answer, int code)
{
    // The request stays as parsed, so the caller can still show what was asked. The response
    // shrinks to two bytes, for a refused read 0x83 and the code.
    answer.reply.function = answer.request.function | ModbusFunction::ExceptionFlag;
    answer.reply.start = answer.request.start;
    answer.reply.count = answer.request.count;
    answer.reply.exception = code;
    answer.response.clear();
    answer.response.append(static_cast<char>(answer.reply.function));
    answer.response.append(static_cast<char>(code));
    return answer;
}

} // namespace

SimModule::SimModule(const ModuleIdentity &identity, const QString &link, QObject *parent)
    : QObject(parent), ident(identity), uidText(identity.uidHex()), link(link)
{
    restartTimer.setSingleShot(true);
    connect(&restartTimer, &QTimer::timeout, this, &SimModule::endRestart);
}

SimModule::Answer SimModule::execute(const QByteArray &pdu)
{
    Answer answer;
    // An empty PDU becomes function 0, which no case takes, so it is answered with exception 1.
    answer.request.function = pdu.isEmpty() ? 0 : static_cast<quint8>(pdu.at(0));
    switch (answer.request.function) {
    case ModbusFunction::ReadHoldingRegisters:
        return executeRead(pdu);
    case ModbusFunction::WriteSingleRegister:
        return executeWriteSingle(pdu);
    case ModbusFunction::WriteMultipleRegisters:
        return executeWrite(pdu);
    default:
        return exceptionAnswer(answer, kIllegalFunction);
    }
}

SimModule::Answer SimModule::executeRead(const QByteArray &pdu)
{
    Answer answer;
    answer.request.function = ModbusFunction::ReadHoldingRegisters;
    if (pdu.size() != 5) {
        return exceptionAnswer(answer, kIllegalDataValue);
    }
    answer.request.start = wordAt(pdu, 1);
    answer.request.count = wordAt(pdu, 3);
    if (answer.request.count < 1 || answer.request.count > 125) {
        return exceptionAnswer(answer, kIllegalDataValue);
    }
    if (const int code = refusal(answer.request.start, answer.request.count, false)) {
        return exceptionAnswer(answer, code);
    }
    const QVector<quint16> values = store.read(answer.request.start, answer.request.count);
    answer.reply = answer.request;
    answer.reply.values = values;
    answer.response.append(static_cast<char>(ModbusFunction::ReadHoldingRegisters));
    answer.response.append(static_cast<char>(2 * values.size()));
    for (quint16 value : values) {
        appendWord(answer.response, value);
    }
    return answer;
}

SimModule::Answer SimModule::executeWrite(const QByteArray &pdu)
{
    Answer answer;
    answer.request.function = ModbusFunction::WriteMultipleRegisters;
    if (pdu.size() < 6) {
        return exceptionAnswer(answer, kIllegalDataValue);
    }
    answer.request.start = wordAt(pdu, 1);
    answer.request.count = wordAt(pdu, 3);
    const int byteCount = static_cast<quint8>(pdu.at(5));
    const int count = answer.request.count;
    // Both lengths must agree with the count: 2 registers need a byte count of 4 and a PDU of 10
    // bytes. This also keeps the wordAt calls below inside the PDU.
    if (count < 1 || count > 123 || byteCount != 2 * count || pdu.size() != 6 + byteCount) {
        return exceptionAnswer(answer, kIllegalDataValue);
    }
    // Parsed before the refusal check, so that a refused write still reports its values.
    for (int k = 0; k < count; ++k) {
        answer.request.values.append(wordAt(pdu, 6 + 2 * k));
    }
    if (const int code = refusal(answer.request.start, count, true)) {
        return exceptionAnswer(answer, code);
    }
    if (const int code = applyWrite(answer.request.start, answer.request.values, &answer.events)) {
        return exceptionAnswer(answer, code);
    }
    answer.reply.function = ModbusFunction::WriteMultipleRegisters;
    answer.reply.start = answer.request.start;
    answer.reply.count = count;
    answer.response.append(static_cast<char>(ModbusFunction::WriteMultipleRegisters));
    appendWord(answer.response, static_cast<quint16>(answer.request.start));
    appendWord(answer.response, static_cast<quint16>(count));
    return answer;
}

SimModule::Answer SimModule::executeWriteSingle(const QByteArray &pdu)
{
    Answer answer;
    answer.request.function = ModbusFunction::WriteSingleRegister;
    if (pdu.size() != 5) {
        return exceptionAnswer(answer, kIllegalDataValue);
    }
    answer.request.start = wordAt(pdu, 1);
    answer.request.count = 1;
    answer.request.values = {wordAt(pdu, 3)};
    // Parsed all the same, so the journal shows what the master tried.
    if (functionSet == FunctionSet::Contract) {
        return exceptionAnswer(answer, kIllegalFunction);
    }
    if (const int code = refusal(answer.request.start, 1, true)) {
        return exceptionAnswer(answer, code);
    }
    if (const int code = applyWrite(answer.request.start, answer.request.values, &answer.events)) {
        return exceptionAnswer(answer, code);
    }
    answer.reply.function = ModbusFunction::WriteSingleRegister;
    answer.reply.start = answer.request.start;
    answer.reply.count = 1;
    answer.response = pdu; // the echo is the answer
    return answer;
}

int SimModule::refusal(int start, int count, bool isWrite) const
{
    // The configured exception comes before the normal checks and needs only an overlap, so a
    // range that runs past the end of the block still triggers it. The test for a negative
    // exceptionBlock keeps a blockTouching result of -1 from matching.
    if (faults.exceptionBlock >= 0 && RegisterStore::blockTouching(start, count) == faults.exceptionBlock) {
        return faults.exceptionCode;
    }
    const int block = RegisterStore::blockHolding(start, count);
    if (block < 0) {
        return kIllegalDataAddress;
    }
    // The device information is read only, the command register write only.
    if (isWrite ? block == RegisterStore::DeviceInfo : block == RegisterStore::Command) {
        return kIllegalDataAddress;
    }
    return 0;
}

int SimModule::applyWrite(int start, const QVector<quint16> &values, QStringList *events)
{
    // The callers have already passed the range through refusal, so block is valid here, and a
    // write to the one-register command block carries exactly one value.
    const int block = RegisterStore::blockHolding(start, values.size());
    if (block != RegisterStore::Command) {
        store.write(start, faultyValues(block, start, values));
        return 0;
    }
    const quint16 word = values.value(0);
    if (word == kCommitWord) {
        store.commit();
        events->append(QStringLiteral("commit"));
        return 0;
    }
    if (word == kRestartWord) {
        events->append(QStringLiteral("restart"));
        // Even with a delay of 0 the timer fires from the event loop, so restarted comes only
        // after this answer has been returned.
        beginRestart();
        return 0;
    }
    return kIllegalDataValue;
}

// What a faulty module keeps of a write it acknowledges.
QVector<quint16> SimModule::faultyValues(int block, int start, const QVector<quint16> &values) const
{
    if (block == faults.unwrittenBlock) {
        // Writing back what is already there leaves the registers unchanged. This fault wins if
        // both settings name the same block.
        return store.read(start, values.size());
    }
    if (block != faults.alteredBlock) {
        return values;
    }
    QVector<quint16> altered = values;
    for (int k = 0; k < altered.size(); ++k) {
        // The block's first register is spared: 1, 2, 3 written from its start are kept as 1, 3,
        // 4. A value of 0xFFFF wraps to 0.
        if (start + k != RegisterStore::block(block).start) {
            ++altered[k];
        }
    }
    return altered;
}

void SimModule::beginRestart()
{
    // Uncommitted values are lost at once, not when the timer ends. A second restart in the
    // meantime starts the timer again, so restarted is emitted once for both.
    store.dropUncommitted();
    restartTimer.start(qMax(0, restartMs));
}

void SimModule::endRestart()
{
    // The journal may be unset. The entry is made before the signal, so it precedes what receivers
    // do, such as SerialModule changing its protocol.
    if (journal) {
        journal->event(uidText, link, QStringLiteral("restarted"));
    }
    emit restarted();
}
